/*
 * Turns a share code into a web link on the tool service and recovers a code from pasted text or
 * an address. The link places the code after "code/#". shareCodeInText reverses this: it takes
 * what follows the scheme prefix, or what follows the first '#' of an http(s) text.
 * isSharedCharacterText reuses the same prefix and web-scheme tests to decide whether a text
 * carries a character at all.
 */
#include "characters/core/ShareLink.h"

#include "data/Folders.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

namespace bvt {

namespace {

// The scheme followed by a colon; both parsing functions match it without regard to letter case.
const QString kSchemePrefix = QLatin1String(kShareScheme) + QLatin1Char(':');

bool startsWithWebScheme(QStringView text)
{
    return text.startsWith(u"http://", Qt::CaseInsensitive) || text.startsWith(u"https://", Qt::CaseInsensitive);
}

// Percent-encoding undone byte by byte; a code is ASCII, so anything else makes it fail later.
QString percentDecoded(QStringView text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8())); }

} // namespace

QString shareLinkOf(const QString &code) { return shareLinkOf(code, GetToolsUrl()); }

QString shareLinkOf(const QString &code, const QString &toolsUrl)
{
    QString base = toolsUrl;
    // The slash is added only when missing, so a base of "x" and a base of "x/" both give
    // "x/code/#" followed by the code.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("code/#") + code;
}

QString shareCodeInText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(kSchemePrefix, Qt::CaseInsensitive))
        return percentDecoded(trimmed.sliced(kSchemePrefix.size()));
    if (startsWithWebScheme(trimmed)) {
        const qsizetype hash = trimmed.indexOf(QLatin1Char('#'));
        // An http(s) text without '#' yields an empty code rather than the link itself.
        return hash < 0 ? QString() : percentDecoded(trimmed.sliced(hash + 1));
    }
    return trimmed.toString();
}

bool isSharedCharacterText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    static const QRegularExpression codePrefix(QStringLiteral("^BVT\\d+:"));
    return trimmed.startsWith(kSchemePrefix, Qt::CaseInsensitive)
           || (startsWithWebScheme(trimmed) && trimmed.contains(QLatin1Char('#')))
           || codePrefix.match(trimmed).hasMatch();
}

} // namespace bvt
