#pragma once
// The authenticity check of downloaded program files: an Ed25519 detached signature
// over the whole file, made with the maker's secret key.
#include <QByteArray>

namespace bvt {

// The maker's public key (32 bytes) fixed at build time; empty when the build setting is malformed.
QByteArray makersPublicKey();

// True only when signature (64 bytes) is a valid signature of data under the maker's key.
bool verifyDetachedSignature(const QByteArray &data, const QByteArray &signature);
// The same under the given public key (32 bytes). Anything malformed fails.
bool verifyDetachedSignature(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

} // namespace bvt
