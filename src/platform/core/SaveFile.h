#pragma once
// Writes a whole file at once: into a temporary file beside the target, then renamed over it,
// so a failed write never leaves a half-written target behind.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bvt {

// Returns false and sets *error when the file could not be written; the old file then stays as it was.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

// Puts the complete file source in the place of target in one step: a rename, or across file systems
// a complete copy beside the target that is then renamed over it. Until that step the old target
// stays as it was. Nothing is synced to disk here (makeWritesDurable). source is gone afterwards in
// any case. False with *error when target could not be replaced.
bool moveFileInPlace(const QString &source, const QString &target, QString *error);

// Makes every write so far on the file systems that hold these paths durable, one sync per file
// system. False with *error when the system reports that it could not write something back.
bool makeWritesDurable(const QStringList &paths, QString *error);

namespace testing {
// Makes the next `count` atomic writes fail after the temporary file was written (a full disk at commit).
void failNextWrites(int count);
} // namespace testing

} // namespace bvt
