/*
 * Frames the hand-off text as a 4-byte little-endian length followed by the text, tells a reader
 * when it can stop waiting, and decodes the frame. decideHandOff chooses what the running instance
 * does with the text, and handOffMessageKey names the message for the two error outcomes.
 */
#include "startup/core/HandOff.h"

#include "characters/core/ShareLink.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/FileName.h"

#include <QFile>
#include <QtEndian>

namespace bvt {

namespace {

constexpr qsizetype LengthFieldSize = 4;

// Reads the first four bytes; every caller checks beforehand that they exist.
quint32 lengthField(const QByteArray &block) { return qFromLittleEndian<quint32>(block.constData()); }

} // namespace

QByteArray encodeHandOffBlock(const QByteArray &text)
{
    QByteArray block(LengthFieldSize, '\0');
    qToLittleEndian<quint32>(quint32(text.size()), block.data());
    // Example: "abc" becomes the bytes 3, 0, 0, 0 followed by a, b and c. A text longer than
    // MaxHandOffText is still framed.
    return block + text;
}

bool handOffBlockComplete(const QByteArray &received)
{
    if (received.size() < LengthFieldSize)
        return false;
    const quint32 length = lengthField(received);
    // An oversized length counts as complete, so the reader stops waiting and decodeHandOffBlock
    // rejects it. Example: a length of 5 with only 2 bytes after the field gives false.
    return length > quint32(MaxHandOffText) || received.size() - LengthFieldSize >= qsizetype(length);
}

bool decodeHandOffBlock(const QByteArray &block, QByteArray *text)
{
    // Cleared first, so every false return leaves the text empty.
    text->clear();
    if (block.size() < LengthFieldSize)
        return false;
    const quint32 length = lengthField(block);
    if (length > quint32(MaxHandOffText) || block.size() - LengthFieldSize < qsizetype(length))
        return false;
    *text = block.mid(LengthFieldSize, length);
    return true;
}

QByteArray handOffText(const QString &argument) { return encodeFileName(argument); }

QString handOffPath(const QByteArray &text) { return decodeFileName(text); }

HandOffDecision decideHandOff(const QString &text, const QStringList &openFiles, bool updaterOpen, bool listsLoaded)
{
    // Only the exact lower-case suffix marks a character file; ".fcd" alone is long enough.
    if (!text.endsWith(QLatin1String(".fcd"), Qt::CaseSensitive)) {
        if (!isSharedCharacterText(text))
            return HandOffDecision::BringToFrontOnly;
        if (updaterOpen)
            return HandOffDecision::ShowErrorCloseUpdate;
        return listsLoaded ? HandOffDecision::OpenSharedCharacter : HandOffDecision::ShowErrorLists;
    }
    // Checked before the updater, so a file that is already open reports AlreadyOpen even while
    // the updater is open.
    if (openFiles.contains(fileIdentity(text)))
        return HandOffDecision::AlreadyOpen;
    if (updaterOpen)
        return HandOffDecision::ShowErrorCloseUpdate;
    return listsLoaded ? HandOffDecision::OpenEditor : HandOffDecision::ShowErrorLists;
}

QByteArray handOffMessageKey(HandOffDecision decision)
{
    switch (decision) {
    case HandOffDecision::ShowErrorCloseUpdate:
        return "ErrorCloseUpdate";
    case HandOffDecision::ShowErrorLists:
        return "ErrorLists";
    case HandOffDecision::BringToFrontOnly:
    case HandOffDecision::AlreadyOpen:
    case HandOffDecision::OpenEditor:
    case HandOffDecision::OpenSharedCharacter:
        break;
    }
    return {};
}

} // namespace bvt
