/*
 * Runs the tool's keygen and sign commands in-process through tool::run with string streams, then
 * checks the results with the signature functions. A signature from sign verifies with the public
 * key keygen wrote, but not for changed bytes and not against the build's own key. keygen will not
 * replace an existing secret key. sign fails with an "error: " message and writes no .sig when the
 * key, the file or the --key option is missing. The build's key has 32 bytes.
 */
#include "Commands.h"
#include "network/core/Signature.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bvt;

namespace {

int runTool(const QStringList &args, QString *output = nullptr)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = tool::run(args, outStream, errStream);
    // Standard output and standard error are joined in that order, so checks on the text see both.
    if (output)
        *output = out + err;
    return code;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which fails the comparisons that use it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(KeyCommands, SignatureOfSignVerifiesWithThePublicKeyOfKeygen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keys = dir.filePath(QStringLiteral("keys"));
    const QString program = dir.filePath(QStringLiteral("update.exe"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("program bytes");
    file.close();

    ASSERT_EQ(runTool({QStringLiteral("keygen"), keys}), 0);
    ASSERT_EQ(runTool({QStringLiteral("sign"), program, QStringLiteral("--key"), keys}), 0);
    // public.hex holds the key as hex text. It is trimmed before decoding, so a trailing newline
    // does not spoil the key.
    const QByteArray publicKey = QByteArray::fromHex(readAll(keys + QStringLiteral("/public.hex")).trimmed());
    const QByteArray signature = readAll(program + QStringLiteral(".sig"));
    ASSERT_EQ(signature.size(), 64);
    EXPECT_TRUE(verifyDetachedSignature("program bytes", signature, publicKey));
    EXPECT_FALSE(verifyDetachedSignature("program bytez", signature, publicKey));
    // Not the maker's key of this build.
    EXPECT_FALSE(verifyDetachedSignature("program bytes", signature));
}

TEST(KeyCommands, KeygenKeepsAnExistingKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(runTool({QStringLiteral("keygen"), dir.path()}), 0);
    const QByteArray secret = readAll(dir.filePath(QStringLiteral("secret.hex")));
    QString output;
    // The second keygen must fail, name secret.hex in its message and leave the key it found byte
    // for byte unchanged.
    EXPECT_NE(runTool({QStringLiteral("keygen"), dir.path()}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("secret.hex")));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("secret.hex"))), secret);
}

TEST(KeyCommands, SignReportsMissingKeyOrFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(runTool({QStringLiteral("keygen"), dir.filePath(QStringLiteral("keys"))}), 0);
    QFile file(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The cases are: a key directory that does not exist, an input file that does not exist, and
    // no --key option at all.
    const QStringList calls[] = {
        {QStringLiteral("sign"), file.fileName(), QStringLiteral("--key"), dir.filePath(QStringLiteral("nokeys"))},
        {QStringLiteral("sign"), dir.filePath(QStringLiteral("missing")), QStringLiteral("--key"),
         dir.filePath(QStringLiteral("keys"))},
        {QStringLiteral("sign"), file.fileName()},
    };
    for (const QStringList &call : calls) {
        QString output;
        EXPECT_NE(runTool(call, &output), 0) << call.join(' ').toStdString();
        EXPECT_TRUE(output.startsWith(QStringLiteral("error: "))) << output.toStdString();
    }
    // None of the failed calls may leave a signature file next to the input.
    EXPECT_FALSE(QFileInfo::exists(file.fileName() + QStringLiteral(".sig")));
}

TEST(Signature, TheBuildCarriesAWellFormedMakersKey) { EXPECT_EQ(makersPublicKey().size(), 32); }

} // namespace
