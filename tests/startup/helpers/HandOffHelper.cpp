// Behaves like the program entry: a second start hands its first argument over and prints "second";
// the first instance prints "ready", then "received:" and the text of every hand-off, and ends when
// its standard input closes.
#include "startup/core/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bvt::SingleInstance instance;
    if (bvt::handOffIfRunning(instance, QCoreApplication::arguments())) {
        printLine("second");
        return 0;
    }
    QObject::connect(&instance, &bvt::SingleInstance::handOff,
                     [](const QByteArray &text) { printLine("received:" + text); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });

    instance.setReady(true);
    printLine("ready");
    return QCoreApplication::exec();
}
