#pragma once
// Shared by the fuzz targets: a failed check ends the run with a message (libFuzzer then keeps the
// input), one input is split into several files, and the program folder is a temporary one.
#include "platform/core/Environment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bvt::fuzz {

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::bvt::fuzz::fail(#condition);                                                                             \
    } while (false)

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The parts of an input separated by the byte 0x1E (the seeds join files with it); always count
// parts, the missing ones empty and everything after the last separator in the last part.
inline std::vector<QByteArray> splitParts(const QByteArray &input, size_t count)
{
    std::vector<QByteArray> parts;
    qsizetype start = 0;
    while (parts.size() + 1 < count) {
        const qsizetype sep = input.indexOf('\x1E', start);
        if (sep < 0)
            break;
        parts.push_back(input.mid(start, sep - start));
        start = sep + 1;
    }
    parts.push_back(input.mid(start));
    parts.resize(count);
    return parts;
}

// A program folder of this process, removed when it ends; the program's paths point into it.
// In memory where the system offers it: targets write files on every input.
inline const QString &programFolder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/bvt-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/bvt-fuzz-XXXXXX"));
    static const QString path = [] {
        QDir(dir.path()).mkpath(QStringLiteral("res"));
        setApplicationFolderOverride(dir.path());
        return dir.path();
    }();
    return path;
}

inline void writeFile(const QString &relative, const QByteArray &content)
{
    QFile file(programFolder() + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fail("cannot write a file into the program folder");
}

inline void startApplication(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    (void)programFolder();
}

} // namespace bvt::fuzz
