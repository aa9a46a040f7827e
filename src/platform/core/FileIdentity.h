#pragma once
// One name per file: the absolute path with "." and ".." segments and symbolic links resolved, as
// the file system resolves them. Two paths name the same file exactly when their identities are
// equal; letter case counts, as it does for the file system.
#include <QString>

namespace bvt {

// The identity of the file at path (relative paths are taken from the current folder). A file that
// does not exist yet gets the identity of its folder followed by its name, so it keeps that identity
// once it is written. Empty for an empty path.
QString fileIdentity(const QString &path);

} // namespace bvt
