/*
 * Runs the keygen and sign commands with the helpers from Signing.h. keygen refuses a folder that
 * already holds secret.hex, then has makeKeyPair write a new pair there. sign loads the secret key
 * from a folder and signs the whole contents of one file. It writes the detached signature beside
 * that file as FILE.sig. Both commands return 2 for wrong arguments and 1 for a failure while
 * running, each with one error line.
 */
#include "Keys.h"

#include "Signing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bvt::tool {

int keygen(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "error: expected keygen FOLDER\n";
        return 2;
    }
    const QDir folder(args[0]);
    // A secret key that is replaced can no longer sign updates for programs already out there.
    if (QFileInfo::exists(folder.filePath(QStringLiteral("secret.hex")))) {
        err << "error: " << folder.filePath(QStringLiteral("secret.hex")) << " exists; not replaced\n";
        return 1;
    }
    QString error;
    if (!makeKeyPair(args[0], &error)) {
        err << "error: " << error << "\n";
        return 1;
    }
    out << "wrote " << folder.filePath(QStringLiteral("secret.hex")) << " and "
        << folder.filePath(QStringLiteral("public.hex")) << "\n";
    return 0;
}

int sign(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The order is fixed: FILE first, then --key, then the key folder as the third argument.
    if (args.size() != 3 || args[1] != QLatin1String("--key")) {
        err << "error: expected sign FILE --key FOLDER\n";
        return 2;
    }
    QByteArray secretKey;
    QString error;
    if (!loadSecretKey(args[2], &secretKey, &error)) {
        err << "error: " << error << "\n";
        return 1;
    }
    QFile file(args[0]);
    // isFile is false for folders and missing paths, so both give the same cannot-read error as a
    // failed open.
    if (!QFileInfo(args[0]).isFile() || !file.open(QIODevice::ReadOnly)) {
        err << "error: cannot read " << args[0] << "\n";
        return 1;
    }
    const QByteArray signature = signDetached(file.readAll(), secretKey);
    QFile sigFile(args[0] + QStringLiteral(".sig"));
    // An empty signature is reported as a write failure, the same as a failed open or a short
    // write of the .sig file.
    if (signature.isEmpty() || !sigFile.open(QIODevice::WriteOnly) || sigFile.write(signature) != signature.size()) {
        err << "error: cannot write " << sigFile.fileName() << "\n";
        return 1;
    }
    out << "wrote " << sigFile.fileName() << "\n";
    return 0;
}

} // namespace bvt::tool
