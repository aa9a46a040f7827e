#pragma once
// Shared by the benchmarks that open windows on the offscreen platform.
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace bvt::bench {

// The offscreen platform warns on every raise(); the figures matter here, not that.
inline void quietRaiseWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("does not support raise")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace bvt::bench
