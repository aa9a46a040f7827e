#pragma once
// File names are bytes. Qt decodes them as UTF-8 and turns every byte that is not valid UTF-8 into
// U+FFFD, so such a name no longer names its file. Here a name that is valid UTF-8 decodes as Qt
// decodes it, and every other byte becomes one of U+DC80..U+DCFF (a lone low surrogate, which no
// decoded name holds), so the name survives the trip into a QString and back. Qt's file classes
// cannot open such a name; the functions below can, and fall back to Qt for every other name.
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

class QFile;

namespace bvt {

QString decodeFileName(QByteArrayView bytes);
QByteArray encodeFileName(const QString &name);
// The arguments of the process, decoded as file names. A local "file:" URL, as a desktop passes a
// file to an entry whose command takes addresses (%u), becomes its path, byte for byte.
QString argumentAsFileName(QByteArrayView argument);
QStringList argumentsAsFileNames(int argc, const char *const *argv);
// True when the name holds a byte that is not valid UTF-8.
bool holdsForeignBytes(const QString &name);
// The name for showing: every foreign byte as U+FFFD.
QString shownFileName(const QString &name);

struct FileStatus {
    bool exists = false;
    bool isDir = false;
    bool writable = false;
    qint64 size = 0;
};
// What the directory entry says (links followed).
FileStatus fileStatus(const QString &name);
// Opens file on the name (a missing file is created for writing); error says why it could not.
bool openFileByName(QFile &file, const QString &name, QIODevice::OpenMode mode, QString *error);
bool removeFileByName(const QString &name);

} // namespace bvt
