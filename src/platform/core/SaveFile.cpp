#include "platform/core/SaveFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace bvt {

static int s_failWrites = 0;

namespace testing {
void failNextWrites(int count) { s_failWrites = count; }
} // namespace testing

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    if (info.exists() && (info.isDir() || !info.isWritable())) {
        *error = QStringLiteral("Zugriff verweigert");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (s_failWrites > 0) {
        --s_failWrites;
        file.cancelWriting();
        *error = QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger");
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace bvt
