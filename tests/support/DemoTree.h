#pragma once
// The demo packed into a service tree, and program folders dressed from such a tree as the tool
// service delivers it.
#include "support/ProgramFolder.h"

#include <QString>

namespace bvt::tool {
struct PackResult;
}

namespace bvt::test {

// Copies every file below from into to (folders created).
void copyTree(const QString &from, const QString &to);

// Packs data/demo into out; with updated, its second catalogue version (data/demo/update/) on top.
// Empty, or why packing failed; result, when given, receives what was packed.
QString packDemoTree(const QString &out, bool updated = false, tool::PackResult *result = nullptr);

// Copies the seven lists, the design pictures, the custom designs (unless told otherwise) and the
// skill pictures of a packed tree into the program folder. Empty, or the file that failed.
struct DressOptions {
    bool customDesigns = true;
};
QString dressFromTree(const QString &tree, const ProgramFolder &folder, const DressOptions &options = {});

} // namespace bvt::test
