#pragma once
// Small tools shared by the benchmark programs.
#include "data/IniFile.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace bvt::bench {

// The offscreen platform warns on every raise(); the figures matter here, not that.
inline void quietRaiseWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("does not support raise")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Writes a plain INI text in the scrambled data-file form.
inline void writeScrambled(const QString &path, const QByteArray &plain)
{
    IniModel model;
    model.loadPlainText(plain);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(scrambledBytes(model));
}

// CPU time of this thread in seconds.
inline double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace bvt::bench
