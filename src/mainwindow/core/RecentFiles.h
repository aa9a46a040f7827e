#pragma once
// The characters opened last, kept in bvt.ini (section "Recent", keys "0" to "7", newest first).
// Paths are stored canonical and compared exactly: on Linux two names that differ only in
// letter case are two files.
#include <QString>
#include <QStringList>

namespace bvt {

constexpr int kMaxRecentFiles = 8;

// The stored paths, newest first, at most eight; empty entries and repeats left out.
QStringList readRecentFiles();
// Puts the file at the front (removing an older entry of it) and keeps the newest eight.
void addRecentFile(const QString &path);
// Drops the file from the list (a file that no longer exists is matched by its absolute path).
void removeRecentFile(const QString &path);

// The form a path is stored and compared in: canonical when the file exists, else absolute and cleaned.
QString recentFileKey(const QString &path);

} // namespace bvt
