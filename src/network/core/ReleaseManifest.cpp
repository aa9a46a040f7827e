/*
 * Builds, parses and verifies the signed release manifest, and describes files as a size plus a
 * SHA-256. verifiedManifest parses text only after its detached signature checks, and keptManifest
 * repeats that check each time the copy in the program folder is read. describeFile hashes a file
 * on disk in pieces, while HashingSink hashes a download as it is written; both give a ReleaseFile
 * to compare with the manifest's entry. The last accepted release number is kept in the settings
 * under Update/Release.
 */
#include "network/core/ReleaseManifest.h"
#include "data/DataFileNames.h"

#include "data/Folders.h"
#include "data/IniFile.h"
#include "network/core/Signature.h"
#include "network/core/Transfer.h"

#include <QFile>

#include <sodium.h>

namespace bvt {

namespace {

constexpr char kReleaseSection[] = "Release";
constexpr char kFilesSection[] = "Files";
constexpr qint64 kHashPiece = 1 << 16;

// Lower case only, as toHex produces, so a manifest hash in upper case counts as malformed rather
// than being compared.
bool isLowerHex(QByteArrayView text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<qint64> parseNumber(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// A file that cannot be opened or is larger than limit reads as empty rather than being read
// whole.
QByteArray readBounded(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return file.read(limit);
}

} // namespace

std::optional<ReleaseFile> ReleaseManifest::file(const QString &role) const
{
    const auto it = files.find(role);
    if (it == files.end())
        return std::nullopt;
    return *it;
}

// Writes the Release section, then one "role=size hash" line per file in QMap key order, which
// sorts by role. For example, a 1234-byte skill list gives "updates/skilllist.php=1234 " followed
// by its 64 hex digits.
QByteArray ReleaseManifest::text() const
{
    QByteArray out = QByteArray("[") + kReleaseSection + "]\n";
    out += "Number=" + QByteArray::number(number) + "\n";
    out += "FullVersion=" + QByteArray::number(versions.fullVersion) + "\n";
    out += "ImagVersion=" + QByteArray::number(versions.imagVersion) + "\n";
    out += "CustomSkins=" + versions.customSkins + "\n";
    out += QByteArray("\n[") + kFilesSection + "]\n";
    for (auto it = files.begin(); it != files.end(); ++it)
        out += it.key().toUtf8() + "=" + QByteArray::number(it->size) + " " + it->sha256 + "\n";
    return out;
}

std::optional<ReleaseManifest> ReleaseManifest::parse(const QByteArray &text)
{
    IniModel model;
    model.loadPlainText(text);
    bool found = false;
    // The release number is the only required key; without it, or when it is negative or not a
    // number, there is no manifest.
    const auto number = parseNumber(model.value(kReleaseSection, "Number", &found));
    if (!found || !number)
        return std::nullopt;
    ReleaseManifest manifest;
    manifest.number = *number;
    manifest.versions.fullVersion = model.readInteger(kReleaseSection, "FullVersion", 0);
    manifest.versions.imagVersion = model.readInteger(kReleaseSection, "ImagVersion", 0);
    manifest.versions.customSkins = model.readString(kReleaseSection, "CustomSkins", "standard");
    bool wellFormed = true;
    // Each Files value must split on spaces into exactly a size of 0 or more and 64 lower-case hex
    // digits, and one bad line rejects the whole manifest. With another part count, size is none,
    // so the check stops before parts[1] is read; "5 abc" fails on its length.
    model.forEachEntry(model.sectionIndex(kFilesSection), [&](QByteArrayView key, QByteArrayView value) {
        const QList<QByteArray> parts = value.toByteArray().split(' ');
        const auto size = parts.size() == 2 ? parseNumber(parts[0]) : std::nullopt;
        if (!size || parts[1].size() != 2 * crypto_hash_sha256_BYTES || !isLowerHex(parts[1])) {
            wellFormed = false;
            return;
        }
        manifest.files.insert(QString::fromUtf8(key), ReleaseFile{*size, parts[1]});
    });
    if (!wellFormed)
        return std::nullopt;
    return manifest;
}

QString releaseManifestPath() { return QStringLiteral("updates/release.txt"); }

// A key setting that does not decode to a full public key leaves the key empty, and that alone
// turns release checks off.
bool releaseChecksEnabled() { return !makersPublicKey().isEmpty(); }

std::optional<ReleaseManifest> verifiedManifest(const QByteArray &text, const QByteArray &signature)
{
    return verifiedManifest(text, signature, makersPublicKey());
}

std::optional<ReleaseManifest> verifiedManifest(const QByteArray &text, const QByteArray &signature,
                                                const QByteArray &publicKey)
{
    // The signature is checked over the exact bytes received before anything is parsed.
    if (!verifyDetachedSignature(text, signature, publicKey))
        return std::nullopt;
    return ReleaseManifest::parse(text);
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

ReleaseFile describeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Sums the lengths of the pieces actually hashed, so size and digest describe the same bytes;
    // a read error gives the default ReleaseFile with size -1.
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    qint64 size = 0;
    QByteArray piece;
    while (!(piece = file.read(kHashPiece)).isEmpty()) {
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(piece.constData()),
                                  static_cast<unsigned long long>(piece.size()));
        size += piece.size();
    }
    if (file.error() != QFileDevice::NoError)
        return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return {size, QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex()};
}

QByteArray fileSha256Hex(const QString &path) { return describeFile(path).sha256; }

HashingSink::HashingSink(QIODevice &target) : m_target(target), m_state(new crypto_hash_sha256_state)
{
    crypto_hash_sha256_init(m_state);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

HashingSink::~HashingSink() { delete m_state; }

ReleaseFile HashingSink::written() const
{
    // Finalizing uses up a state, so a copy is finalized and the sink can keep hashing later
    // writes.
    crypto_hash_sha256_state copy = *m_state;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&copy, digest);
    return {m_written, QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex()};
}

qint64 HashingSink::writeData(const char *data, qint64 size)
{
    const qint64 done = m_target.write(data, size);
    // A short write returns -1 with the target's error and leaves those bytes out of the hash and
    // the count.
    if (done != size) {
        setErrorString(m_target.errorString());
        return -1;
    }
    crypto_hash_sha256_update(m_state, reinterpret_cast<const unsigned char *>(data),
                              static_cast<unsigned long long>(size));
    m_written += size;
    return size;
}

qint64 lastAcceptedRelease()
{
    const QByteArray value = openSettings()->ReadString("Update", "Release", "0");
    // A missing or unparsable setting reads as release 0.
    return parseNumber(value).value_or(0);
}

void recordAcceptedRelease(qint64 number)
{
    auto settings = openSettings();
    settings->WriteString("Update", "Release", QByteArray::number(number));
    settings->UpdateFile();
}

QString keptManifestPath() { return programPath(files::KeptManifest); }

QString keptSignaturePath() { return programPath(files::KeptManifestSignature); }

std::optional<ReleaseManifest> keptManifest()
{
    // Both files are read under their size caps and verified again, so a kept manifest changed on
    // disk comes back as none.
    return verifiedManifest(readBounded(keptManifestPath(), MaxManifestBytes),
                            readBounded(keptSignaturePath(), MaxSignatureBytes));
}

} // namespace bvt
