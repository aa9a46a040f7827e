#include "app/core/RecentFiles.h"

#include "platform/core/FileError.h"
#include "platform/core/FileName.h"
#include "platform/core/FileIdentity.h"
#include "data/Folders.h"
#include "data/IniFile.h"

#include <QFile>

namespace bvt {

namespace {

constexpr QByteArrayView kSection = "Recent";

// File names are stored in the file system's own encoding, so every path round-trips,
// also names that Windows-1252 cannot spell.
QStringList readFrom(const TMemIniFile &settings)
{
    QStringList paths;
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        const QByteArray stored = settings.ReadString(kSection, QByteArray::number(i), "");
        if (stored.isEmpty())
            continue;
        const QString path = decodeFileName(stored);
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}

// The list is a comfort: when bvt.ini cannot be read or written, the action that recorded the
// file (opening or saving a character) has still succeeded, so the failure is not passed on.
void store(const QStringList &paths)
{
    try {
        const auto settings = openSettings();
        settings->model().clearSection(kSection);
        int key = 0;
        for (const QString &path : paths) {
            // A name that would not read back as itself (a line break in it) is not listed.
            const QByteArray stored = encodeFileName(path);
            if (key < kMaxRecentFiles && readsBackAsIniValue(stored)
                && settings->WriteString(kSection, QByteArray::number(key), stored))
                ++key;
        }
        settings->UpdateFile();
    } catch (const FileError &) {
    }
}

QStringList readOrEmpty()
{
    try {
        return readFrom(*openSettings());
    } catch (const FileError &) {
        return {};
    }
}

} // namespace

QStringList readRecentFiles() { return readOrEmpty(); }

void addRecentFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString key = fileIdentity(path);
    QStringList paths = readOrEmpty();
    paths.removeAll(key);
    paths.prepend(key);
    store(paths);
}

void removeRecentFile(const QString &path)
{
    QStringList paths = readOrEmpty();
    // The caller may hold the stored text itself or any other name of the file.
    const qsizetype removed = paths.removeAll(path) + paths.removeAll(fileIdentity(path));
    if (removed > 0)
        store(paths);
}

} // namespace bvt
