#pragma once
// The transfer helpers: every download goes through tmp/download.dat, finished files
// are moved over their targets, and checksums decide whether a local file is current.
#include "network/core/ReleaseManifest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace bvt {

class HttpClient;

// What a download must be before it may replace its target.
struct DownloadCheck {
    // The MD5 (GetFileMD5 form) the file must have; empty: any content.
    QByteArray md5;
    // The largest body accepted, in bytes; a larger one is refused (HttpClient::AnySize: no limit).
    qint64 maxBytes = -1;
    // The size and SHA-256 the signed release manifest gives; the body must match both (hashed as
    // it arrives). None: the release does not vouch for this file.
    std::optional<ReleaseFile> release = std::nullopt;
};

// The largest answer accepted for a list or a version answer (data files read whole into memory).
inline constexpr qint64 MaxListAnswerBytes = qint64(256) * 1024 * 1024;
// The largest detached signature fetched; a real one has 64 bytes.
inline constexpr qint64 MaxSignatureBytes = 1024;
// The largest program file accepted (update.exe, BVT2.exe).
inline constexpr qint64 MaxProgramBytes = qint64(512) * 1024 * 1024;

// Fetches base address + servicePath into target (full path). base 1: the skill-database site,
// anything else: the tool service. False, target untouched, when the transfer fails or is not
// complete, the body breaks the check (larger than check.maxBytes, another MD5 than check.md5, or
// another size or SHA-256 than check.release), a program file is larger than MaxProgramBytes,
// or a program file (update.exe, BVT2.exe) lacks a valid signature of the maker. False too when the
// complete file could not be put in place of target; true once it is there. Throws FileError when
// tmp/download.dat cannot be created.
bool DownloadFile(const QString &target, const QString &servicePath, int base, HttpClient &client,
                  const DownloadCheck &check = {});

// Puts the complete file source in the place of target in one step and removes source; the old
// target stays until then (every caller passes overwrite 1: the target is replaced). Nothing is
// synced to disk: a caller that records what it has written first makes its writes durable once
// (makeWritesDurable). False when source is missing or target could not be replaced.
bool ReplaceFile(const QString &source, const QString &target, int overwrite);

// Whether the system reports a connection; sends nothing.
bool IsOnline();

// MD5 of the file's content as 32 lower-case hex digits; empty when it is missing or unreadable.
QByteArray GetFileMD5(const QString &path);

} // namespace bvt
