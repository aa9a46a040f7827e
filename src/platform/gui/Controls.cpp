/*
 * Gives a control its accessible name; an editable combo box's text field gets the same name.
 */
#include "platform/gui/Controls.h"

#include <QComboBox>
#include <QLineEdit>

namespace bvt {

void setControlName(QWidget *control, const QString &name)
{
    control->setAccessibleName(name);
    if (auto *box = qobject_cast<QComboBox *>(control); box && box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
}

} // namespace bvt
