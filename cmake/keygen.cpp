// Makes an Ed25519 key pair as hex files in the folder given as argument.
#include <sodium.h>
#include <cstdio>
#include <string>

// Writes each byte as two lowercase hex digits and ends the text with a newline. It returns false
// when the file cannot be opened, or when fclose reports a failure, such as one while flushing.
static bool writeHex(const std::string &path, const unsigned char *data, size_t n)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    for (size_t i = 0; i < n; ++i)
        std::fprintf(f, "%02x", data[i]);
    std::fprintf(f, "\n");
    return std::fclose(f) == 0;
}

int main(int argc, char **argv)
{
    // The program exits with 1 when no folder is given or sodium cannot start, before any key is
    // made.
    if (argc < 2 || sodium_init() < 0)
        return 1;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string dir = argv[1];
    // Because of &&, the public key is written only once the secret key has been written.
    return writeHex(dir + "/secret.hex", sk, sizeof sk) && writeHex(dir + "/public.hex", pk, sizeof pk) ? 0 : 1;
}
