#pragma once
// The error raised when a file cannot be created, opened, read or written.
// It ends the operation at hand and is shown by the application's error display.
#include <QString>
#include <stdexcept>

namespace bvt {

class FileError final : public std::runtime_error {
public:
    FileError(const QString &path, const QString &reason);
    QString path() const { return m_path; }
    QString text() const { return m_text; }

private:
    QString m_path;
    QString m_text;
};

// An error of the system (a failed query, a broken invariant) with a user-readable text.
class SystemError final : public std::runtime_error {
public:
    explicit SystemError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The text of any exception for the error display.
QString errorText(const std::exception &e);

} // namespace bvt
