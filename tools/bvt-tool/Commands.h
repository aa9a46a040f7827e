#pragma once
// The commands of bvt-tool, callable from tests. Each returns the process exit code and
// writes its result to out and one clear line per error to err.
#include <QStringList>
#include <QTextStream>

namespace bvt::tool {

int run(const QStringList &args, QTextStream &out, QTextStream &err);

// The arguments without "--raw"; *raw tells whether it was among them.
QStringList withoutRawFlag(const QStringList &args, bool *raw);

int scramble(const QStringList &args, QTextStream &out, QTextStream &err);
int unscramble(const QStringList &args, QTextStream &out, QTextStream &err);
int check(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
