#pragma once
// Runs a bvt-tool command in the test's process and keeps what it wrote.
#include "Commands.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace bvt::test {

struct ToolResult {
    int code = -1;
    QByteArray out;
    QString err;
};

// args: the command and its arguments, as after "bvt-tool".
inline ToolResult runToolCommand(const QStringList &args)
{
    ToolResult r;
    {
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.code = bvt::tool::run(args, out, err);
    }
    return r;
}

} // namespace bvt::test
