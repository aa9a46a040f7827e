#pragma once
// Writes a whole file at once: into a temporary file beside the target, then renamed over it,
// so a failed write never leaves a half-written target behind.
#include <QByteArray>
#include <QString>

namespace bvt {

// Returns false and sets *error when the file could not be written; the old file then stays as it was.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

namespace testing {
// Makes the next `count` atomic writes fail after the temporary file was written (a full disk at commit).
void failNextWrites(int count);
} // namespace testing

} // namespace bvt
