#pragma once
// Codes from strangers that every reader of share codes must refuse, each with its German message:
// the program's reader and the service's page share this table.
#include <QByteArray>
#include <QString>

#include <vector>

namespace bvt::test {

struct HostileShareCode {
    const char *what;
    QString code;
    QString error;
};

// Deflates `size` zero bytes without holding them: a code that inflates far beyond the limit.
QByteArray deflatedZeros(qint64 size);

// good: a code the reader accepts; content: its content before deflating (shareCodeContent).
std::vector<HostileShareCode> hostileShareCodes(const QString &good, const QByteArray &content);

} // namespace bvt::test
