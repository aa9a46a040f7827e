#pragma once
// The signed release manifest: the release's versions, a release number that only grows, and for
// every file the program takes whole from the tool service (the version answer, the lists, the
// program files) its role, size and SHA-256. It lies beside the version answer, signed with the
// maker's key like the program files. The skill pictures and design files keep their MD5 lists,
// which the manifest vouches for.
#include "network/core/UpdatePlan.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QString>

#include <optional>

struct crypto_hash_sha256_state;

namespace bvt {

// Size and SHA-256 (64 lower-case hex digits) of one file of a release.
struct ReleaseFile {
    qint64 size = -1;
    QByteArray sha256;
    friend bool operator==(const ReleaseFile &, const ReleaseFile &) = default;
};

struct ReleaseManifest {
    // Grows with every release; a manifest with a lower one than the last accepted is refused.
    qint64 number = 0;
    VersionState versions;
    // By role: the service path the file is fetched from ("updates/skilllist.php", "programm/BVT.exe").
    QMap<QString, ReleaseFile> files;

    // The file of a role, or none when the release does not name it.
    std::optional<ReleaseFile> file(const QString &role) const;
    // The plain text that is signed.
    QByteArray text() const;
    // None when the text is not a manifest (no release number, a file line that is not "size hash").
    static std::optional<ReleaseManifest> parse(const QByteArray &text);
};

// Where the manifest lies on the tool service; its signature has ".sig" appended.
QString releaseManifestPath();
// The largest manifest accepted.
inline constexpr qint64 MaxManifestBytes = 1024 * 1024;

// Whether this build checks releases: only a build with the maker's public key does; one without
// behaves as before the manifest existed.
bool releaseChecksEnabled();

// The manifest when signature is the maker's valid signature of text and it parses; none otherwise.
std::optional<ReleaseManifest> verifiedManifest(const QByteArray &text, const QByteArray &signature);
std::optional<ReleaseManifest> verifiedManifest(const QByteArray &text, const QByteArray &signature,
                                                const QByteArray &publicKey);

// SHA-256 of bytes as 64 lower-case hex digits.
QByteArray sha256Hex(const QByteArray &bytes);
// Of a file's content, read in pieces; empty when it cannot be read.
QByteArray fileSha256Hex(const QString &path);
// Size and SHA-256 of a file; size -1 when it cannot be read.
ReleaseFile describeFile(const QString &path);

// A sink that hashes what passes through it on the way into the file it wraps, so a download is
// checked without reading it again.
class HashingSink final : public QIODevice {
public:
    explicit HashingSink(QIODevice &target);
    ~HashingSink() override;
    // Size and SHA-256 of what was written so far.
    ReleaseFile written() const;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice &m_target;
    crypto_hash_sha256_state *m_state;
    qint64 m_written = 0;
};

// The number of the last release this program folder accepted (bvt.ini, Update/Release); 0 for none.
qint64 lastAcceptedRelease();
void recordAcceptedRelease(qint64 number);

// The accepted manifest kept in res/ (with its signature), verified again when read.
QString keptManifestPath();
QString keptSignaturePath();
std::optional<ReleaseManifest> keptManifest();

} // namespace bvt
