#pragma once
// The characters opened last, kept in bvt.ini (section "Recent", keys "0" to "7", newest first).
// Paths are stored as their file identity (fileIdentity: absolute, links and dot segments
// resolved) and compared exactly: on Linux two names that differ only in letter case are two files.
#include <QString>
#include <QStringList>

namespace bvt {

constexpr int kMaxRecentFiles = 8;

// The stored paths, newest first, at most eight; empty entries and repeats left out.
QStringList readRecentFiles();
// Puts the file at the front (removing an older entry of it) and keeps the newest eight.
void addRecentFile(const QString &path);
// Drops the file from the list (also one that no longer exists).
void removeRecentFile(const QString &path);

} // namespace bvt
