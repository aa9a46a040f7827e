#pragma once
// The transfer helpers: every download goes through tmp/download.dat, finished files
// are moved over their targets, and checksums decide whether a local file is current.
#include <QByteArray>
#include <QString>

namespace bvt {

class HttpClient;

// Fetches base address + servicePath into target (full path). base 1: the skill-database site,
// anything else: the tool service. False, target untouched, when the transfer fails or a program
// file (update.exe, BVT2.exe) lacks a valid signature of the maker. Throws FileError when
// tmp/download.dat cannot be created.
bool DownloadFile(const QString &target, const QString &servicePath, int base, HttpClient &client);

// Copies source over target and removes source. overwrite 1 lets the copy replace a target that
// could not be deleted. False when source is missing or the copy failed.
bool ReplaceFile(const QString &source, const QString &target, int overwrite);

// Whether the system reports a connection; sends nothing.
bool IsOnline();

// MD5 of the file's content as 32 lower-case hex digits; empty when it is missing or unreadable.
QByteArray GetFileMD5(const QString &path);

} // namespace bvt
