/*
 * Checks Ed25519 detached signatures with libsodium under a public key that is given as hex at
 * build time.
 */
#include "network/core/Signature.h"

#include <sodium.h>

#ifndef BVT_PUBLIC_KEY_HEX
#define BVT_PUBLIC_KEY_HEX ""
#endif

namespace bvt {

static bool isHex(QByteArrayView text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The build setting must be exactly 64 hex digits in either case; any other length or a stray
// character gives an empty key.
QByteArray makersPublicKey()
{
    const QByteArrayView hex(BVT_PUBLIC_KEY_HEX);
    if (hex.size() != 2 * crypto_sign_PUBLICKEYBYTES || !isHex(hex))
        return {};
    return QByteArray::fromHex(hex.toByteArray());
}

bool verifyDetachedSignature(const QByteArray &data, const QByteArray &signature)
{
    return verifyDetachedSignature(data, signature, makersPublicKey());
}

bool verifyDetachedSignature(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    // Wrong lengths fail before libsodium is touched. sodium_init runs on every check and does
    // nothing further once the library is set up; a failure to initialize counts as an invalid
    // signature.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
           == 0;
}

} // namespace bvt
