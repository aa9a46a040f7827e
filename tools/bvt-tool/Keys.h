#pragma once
// The maker's key commands. Keys belong outside the repository.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

// bvt-tool keygen FOLDER: writes secret.hex and public.hex; refuses to replace an existing key.
int keygen(const QStringList &args, QTextStream &out, QTextStream &err);
// bvt-tool sign FILE --key FOLDER: writes FILE.sig, the 64-byte detached signature of FILE.
int sign(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
