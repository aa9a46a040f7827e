/*
 * Builds the user-readable texts of the two error classes and picks the best text for any
 * exception. Both classes keep a QString copy next to the std::string message so that errorText
 * can return the text without a lossy round trip through what().
 */
#include "platform/core/FileError.h"

namespace bvt {

static QString fileErrorText(const QString &path, const QString &reason)
{
    return QStringLiteral("Die Datei \"%1\" kann nicht verwendet werden.\n%2").arg(path, reason);
}

// The text is built twice, once as the narrow message for what() and once kept as QString.
FileError::FileError(const QString &path, const QString &reason)
    : std::runtime_error(fileErrorText(path, reason).toStdString()), m_path(path), m_text(fileErrorText(path, reason))
{}

SystemError::SystemError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

// Own error types give their QString text; any other exception falls back to what() read in the
// local encoding.
QString errorText(const std::exception &e)
{
    if (auto *f = dynamic_cast<const FileError *>(&e))
        return f->text();
    if (auto *s = dynamic_cast<const SystemError *>(&e))
        return s->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace bvt
