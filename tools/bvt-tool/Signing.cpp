/*
 * Makes Ed25519 key pairs with libsodium, stores them as one-line hex files, reads the secret key
 * back and signs data with it. The expected order is makeKeyPair once, then loadSecretKey to get
 * the key that signDetached takes. The first two report failure as false with a message in *error,
 * which must not be null; signDetached returns an empty array instead.
 */
#include "Signing.h"

#include <QDir>
#include <QFile>
#include <sodium.h>

namespace bvt::tool {

// A short write counts as failure, just like a failed open.
static bool writeText(const QString &path, const QByteArray &text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool makeKeyPair(const QString &folder, QString *error)
{
    // libsodium must be initialised before any key is made; a negative result means it cannot be
    // used.
    if (sodium_init() < 0) {
        *error = QStringLiteral("libsodium could not be initialised");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray sk(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pk.data()), reinterpret_cast<unsigned char *>(sk.data()));
    // The && stops at the first failure, so public.hex is never written when secret.hex could not
    // be.
    const bool ok = writeText(QDir(folder).filePath(QStringLiteral("secret.hex")), sk.toHex() + '\n', error)
                    && writeText(QDir(folder).filePath(QStringLiteral("public.hex")), pk.toHex() + '\n', error);
    // The raw secret key is wiped from memory whether or not the files were written.
    sodium_memzero(sk.data(), size_t(sk.size()));
    // Only the owner may read and write the secret file, and only once both files exist.
    if (ok)
        QFile::setPermissions(QDir(folder).filePath(QStringLiteral("secret.hex")),
                              QFile::ReadOwner | QFile::WriteOwner);
    return ok;
}

bool loadSecretKey(const QString &folder, QByteArray *secretKey, QString *error)
{
    QFile file(QDir(folder).filePath(QStringLiteral("secret.hex")));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // trimmed() drops the newline that makeKeyPair writes. A secret key is 64 bytes (128 hex
    // digits), so public.hex, at 32 bytes, is rejected by the size check below.
    const QByteArray key = QByteArray::fromHex(file.readAll().trimmed());
    if (key.size() != crypto_sign_SECRETKEYBYTES) {
        *error = file.fileName() + QStringLiteral(": not an Ed25519 secret key");
        return false;
    }
    *secretKey = key;
    return true;
}

QByteArray signDetached(const QByteArray &data, const QByteArray &secretKey)
{
    // An empty result means libsodium failed or the key has the wrong size, so callers must test
    // isEmpty. A signature is always 64 bytes.
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sig;
}

} // namespace bvt::tool
