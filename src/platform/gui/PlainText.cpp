/*
 * Escapes text into a tooltip only when Qt would treat it as markup.
 */
#include "platform/gui/PlainText.h"

#include <QTextDocument>

namespace bvt {

QString plainTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace bvt
