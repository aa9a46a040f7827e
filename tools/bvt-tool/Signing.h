#pragma once
// The maker's side of the authenticity check: Ed25519 key pairs and detached signatures.
#include <QByteArray>
#include <QString>

namespace bvt::tool {

// Writes secret.hex and public.hex (hex text, one line each) into folder. False with *error on failure.
bool makeKeyPair(const QString &folder, QString *error);
// Reads the secret key (64 bytes) from folder/secret.hex.
bool loadSecretKey(const QString &folder, QByteArray *secretKey, QString *error);
// The detached signature (64 bytes) of data.
QByteArray signDetached(const QByteArray &data, const QByteArray &secretKey);

} // namespace bvt::tool
