/*
 * Builds the table of share codes that every reader must refuse, and a deflate stream of zeros for
 * size-limit checks. Most entries are derived from the good code by editing its text or its
 * decoded bytes. Others are hand-built contents encoded with shareCodeFromContent, so they pass
 * the encoding layer and fail only when the content is read. Each entry pairs a case name with the
 * exact German message expected.
 */
#include "support/HostileShareCodes.h"

#include "characters/core/ShareCode.h"

#include <zlib.h>

#include <algorithm>

namespace bvt::test {

namespace {

QString base64url(const QByteArray &bytes)
{
    // Uses the URL-safe alphabet without padding, so '=' never appears; the "base64 padding" case
    // relies on this.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString codeOf(const QByteArray &content) { return shareCodeFromContent(content); }

} // namespace

// Deflates `size` zero bytes without holding them: a code that inflates far beyond the limit.
QByteArray deflatedZeros(qint64 size)
{
    z_stream stream{};
    // When deflate cannot be initialised the result is an empty array.
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return {};
    // One MiB of zeros is reused as input for every piece, so memory stays bounded for any size: 3
    // MiB is fed as three pieces.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    // The loop runs while input remains to be fed or the last piece is not yet fully consumed.
    for (qint64 left = size; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0 && left > 0) {
            const qint64 piece = std::min<qint64>(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream.avail_in = uInt(piece);
            left -= piece;
        }
        // Output is drained until deflate leaves room in the buffer, which shows it has taken all
        // it can of the current input.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    int code = Z_OK;
    // Z_FINISH is repeated until the stream ends, since the final output may not fit one 64 KiB
    // buffer.
    while (code != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        code = deflate(&stream, Z_FINISH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

std::vector<HostileShareCode> hostileShareCodes(const QString &good, const QByteArray &content)
{
    const QString broken = QString::fromUtf8("Der Charakter-Code ist beschädigt oder unvollständig.");
    const QString tooLarge = QString::fromUtf8("Der Charakter-Code ist zu groß.");
    const QString notACode = QString::fromUtf8("Das ist kein Charakter-Code: Ein Code beginnt mit „BVT1:“.");
    QString flipped = good;
    // The middle character is swapped between 'A' and something else, so the code always changes
    // at exactly one place.
    flipped[good.size() / 2] = flipped[good.size() / 2] == u'A' ? u'B' : u'A';
    // All filters at their no-filter texts, the name "a", line feed, "b", no classes, no skills.
    const QByteArray lineBreak("\xFF\x03"
                               "a\nb"
                               "\0\0\0\0",
                               9);
    // The BVT1: prefix is five characters, so good.mid(5) is the base64url payload. "bytes after
    // the stream" decodes it, appends two bytes after the deflate stream and encodes it again. The
    // last case is kMaxShareCodeLength characters plus the five of the prefix.
    return {
        {"empty", QString(), notACode},
        {"plain words", QStringLiteral("Hallo zusammen"), notACode},
        {"newer version", QStringLiteral("BVT2:") + good.mid(5),
         QStringLiteral("Der Charakter-Code hat die Version 2; dieses Programm liest nur Codes der Version 1.")},
        {"not base64url", good.left(20) + QStringLiteral("+/") + good.mid(20), broken},
        {"base64 padding", good + QStringLiteral("=="), broken},
        {"not deflated", QStringLiteral("BVT1:") + base64url("Das ist kein Datenstrom"), broken},
        {"truncated", good.left(good.size() - 4), broken},
        {"only the prefix", QStringLiteral("BVT1:"), broken},
        {"one character changed", flipped, broken},
        {"bytes after the stream",
         QStringLiteral("BVT1:")
             + base64url(QByteArray::fromBase64(good.mid(5).toLatin1(), QByteArray::Base64UrlEncoding) + "xy"),
         broken},
        {"content left over", codeOf(content + "x"), broken},
        {"content cut short", codeOf(content.left(content.size() - 1)), broken},
        {"a line break in the name", codeOf(lineBreak),
         QString::fromUtf8(
             "Ein Text des Charakters enthält einen Zeilenumbruch; so kann ihn keine Charakterdatei aufnehmen.")},
        {"skill number 0", codeOf(QByteArray("\xFF\0\0\0\1\0\0", 7)), broken},
        {"skill number beyond 32 bits", codeOf(QByteArray("\xFF\0\0\0\1\xFF\xFF\xFF\xFF\x0F\0", 11)), broken},
        {"more numbers than bytes", codeOf(QByteArray("\xFF\0\0\0\x7F\1", 6)), broken},
        {"a number of eleven bytes",
         codeOf(QByteArray("\xFF\0\0\0\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\0", 17)), broken},
        {"a text longer than allowed",
         codeOf(QByteArray("\xFF\x81\x20", 3) + QByteArray(4097, 'a') + QByteArray("\0\0\0\0", 4)), broken},
        {"a code longer than allowed", QStringLiteral("BVT1:") + QString(kMaxShareCodeLength, u'A'), tooLarge},
    };
}

} // namespace bvt::test
