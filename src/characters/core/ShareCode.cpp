#include "characters/core/ShareCode.h"

#include "browsing/core/SkillFilters.h"
#include "characters/core/ShareLink.h"
#include "data/Catalogue.h"

#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace bvt {

namespace {

const QString kPrefix = QStringLiteral("BVT%1:").arg(kShareCodeVersion);

const QString kNotACode = QString::fromUtf8("Das ist kein Charakter-Code: Ein Code beginnt mit „%1“.").arg(kPrefix);
const QString kBroken = QString::fromUtf8("Der Charakter-Code ist beschädigt oder unvollständig.");
const QString kTooLarge = QString::fromUtf8("Der Charakter-Code ist zu groß.");
const QString kOtherVersion =
    QString::fromUtf8("Der Charakter-Code hat die Version %1; dieses Programm liest nur Codes der Version %2.");
const QString kTrimmedText =
    QString::fromUtf8("Ein Text im Charakter-Code beginnt oder endet mit einem Leer- oder Steuerzeichen; so kann ihn "
                      "keine Charakterdatei aufnehmen.");
const QString kNoCode = QString::fromUtf8("Der Charakter kann nicht als Code weitergegeben werden: %1");
const QString kTextTooLong = QString::fromUtf8("Ein Text ist länger als %1 Bytes.").arg(kMaxShareText);
const QString kTooManySkills = QString::fromUtf8("Er hat mehr als %1 Fertigkeiten.").arg(kMaxShareSkills);
const QString kCodeTooLarge = QString::fromUtf8("Der Code würde zu groß.");

ShareCodeResult refused(const QString &message) { return {std::nullopt, message}; }

// ---- content ----

void putNumber(QByteArray &out, uint64_t value)
{
    do {
        const auto low = uint8_t(value & 0x7F);
        value >>= 7;
        out.append(char(value ? (low | 0x80) : low));
    } while (value);
}

void putText(QByteArray &out, QByteArrayView text)
{
    putNumber(out, uint64_t(text.size()));
    out.append(text);
}

// The content is read front to back; any step past its end or any value out of range marks it
// broken, and every later step then reads nothing.
class ContentReader final {
public:
    explicit ContentReader(QByteArrayView content) : m_content(content) {}

    bool broken() const { return m_broken; }
    bool atEnd() const { return m_at == m_content.size(); }
    qsizetype remaining() const { return m_content.size() - m_at; }

    uint64_t number()
    {
        uint64_t value = 0;
        for (int shift = 0; !m_broken; shift += 7) {
            if (m_at >= m_content.size() || shift > 63)
                return fail();
            const auto byte = static_cast<uint8_t>(m_content[m_at++]);
            if (shift == 63 && byte > 1)
                return fail();
            value |= uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
        return 0;
    }
    uint8_t byte()
    {
        if (m_broken || m_at >= m_content.size())
            return uint8_t(fail());
        return static_cast<uint8_t>(m_content[m_at++]);
    }
    // A text of a character, bounded. Whether a character file can hold it is asked of the whole
    // character once it is read.
    QByteArray text()
    {
        const uint64_t length = number();
        if (m_broken || length > uint64_t(kMaxShareText) || length > uint64_t(remaining())) {
            fail();
            return {};
        }
        const QByteArrayView bytes = m_content.sliced(m_at, qsizetype(length));
        m_at += qsizetype(length);
        return bytes.toByteArray();
    }
    // A count of entries that take at least one byte each, so it cannot exceed what is left.
    qsizetype count()
    {
        const uint64_t value = number();
        if (m_broken || value > uint64_t(remaining()))
            return qsizetype(fail());
        return qsizetype(value);
    }

private:
    uint64_t fail()
    {
        m_broken = true;
        return 0;
    }

    QByteArrayView m_content;
    qsizetype m_at = 0;
    bool m_broken = false;
};

// The skill's number when the number reads back as exactly this name: a plain positive decimal
// whose first row in the catalogue bears the name. Anything else (a name the catalogue lacks, one
// in other letter case, a number shared by two rows) travels as text, so every code reads back
// as the character it was made of.
std::optional<int32_t> codedNumber(const Catalogue &cat, const QByteArray &name)
{
    const int row = cat.column(Catalogue::Name).indexOfIgnoreCase(name);
    if (row < 0)
        return std::nullopt;
    const QByteArrayView text = cat.cell(Catalogue::Number, row);
    bool ok = false;
    const int32_t number = text.toByteArray().toInt(&ok);
    if (!ok || number <= 0 || QByteArray::number(number) != text)
        return std::nullopt;
    const int back = cat.column(Catalogue::Number).indexOfIgnoreCase(text);
    if (cat.cell(Catalogue::Name, back) != QByteArrayView(name))
        return std::nullopt;
    return number;
}

// ---- zlib, bounded ----

QByteArray deflated(const QByteArray &content)
{
    uLongf size = compressBound(uLong(content.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(content.constData()),
                  uLong(content.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

enum class Inflated { Ok, Broken, TooLarge };

// Inflates into a buffer that never grows beyond the limit (plus one byte that tells a bomb).
// The whole input must be one complete stream with its checksum, nothing after it.
Inflated inflateBounded(const QByteArray &in, qsizetype limit, QByteArray *out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Inflated::Broken;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = uInt(in.size());
    out->resize(std::min<qsizetype>(limit + 1, 64 * 1024));
    qsizetype produced = 0;
    Inflated result = Inflated::Ok;
    for (;;) {
        if (produced == out->size()) {
            if (produced > limit) {
                result = Inflated::TooLarge;
                break;
            }
            out->resize(std::min<qsizetype>(limit + 1, out->size() * 2));
        }
        stream.next_out = reinterpret_cast<Bytef *>(out->data() + produced);
        stream.avail_out = uInt(out->size() - produced);
        const int code = inflate(&stream, Z_NO_FLUSH);
        produced = out->size() - qsizetype(stream.avail_out);
        if (code == Z_STREAM_END) {
            if (produced > limit)
                result = Inflated::TooLarge;
            else if (stream.avail_in != 0)
                result = Inflated::Broken;
            break;
        }
        // Z_BUF_ERROR with room left means the input ended before the stream did.
        if (code == Z_OK || (code == Z_BUF_ERROR && stream.avail_out == 0))
            continue;
        result = Inflated::Broken;
        break;
    }
    inflateEnd(&stream);
    out->resize(produced);
    return result;
}

ShareCodeResult parseContent(const QByteArray &content, const Catalogue &cat)
{
    ContentReader in(content);
    CharacterData data;
    const uint8_t atNoFilter = in.byte();
    data.name = in.text();
    data.class1 = in.text();
    data.class2 = in.text();
    const FilterTexts noFilter = noFilterTexts();
    for (size_t i = 0; i < data.filters.size(); ++i)
        data.filters[i] = (atNoFilter & (1u << i)) ? noFilter.text(FilterBox(i % 4)) : in.text();

    const qsizetype numbers = in.count();
    if (numbers > kMaxShareSkills)
        return refused(kTooLarge);
    data.skills.reserve(numbers);
    const TextList &numberColumn = cat.column(Catalogue::Number);
    uint64_t number = 0;
    constexpr uint64_t largest = uint64_t(std::numeric_limits<int32_t>::max());
    for (qsizetype i = 0; i < numbers && !in.broken(); ++i) {
        // Compared before adding: a difference near 2^64 must not wrap round to a small number.
        const uint64_t difference = in.number();
        if (difference > largest - number)
            return refused(kBroken);
        number += difference;
        if (number == 0)
            return refused(kBroken);
        // As a character file's number entry: the catalogue's name, or the number where it has none.
        const QByteArray text = QByteArray::number(number);
        const int row = numberColumn.indexOfIgnoreCase(text);
        data.skills.append(row >= 0 ? cat.cell(Catalogue::Name, row).toByteArray() : text);
    }
    const qsizetype texts = in.count();
    if (numbers + texts > kMaxShareSkills)
        return refused(kTooLarge);
    for (qsizetype i = 0; i < texts && !in.broken(); ++i)
        data.skills.append(in.text());
    if (in.broken() || !in.atEnd())
        return refused(kBroken);
    if (storedCharacter(data) != data)
        return refused(kTrimmedText);
    if (const QString problem = characterStorageProblem(data, cat); !problem.isEmpty())
        return refused(problem);
    sortSkillNames(data.skills);
    return {std::move(data), {}};
}

} // namespace

QByteArray shareCodeContent(const CharacterData &data, const Catalogue &cat)
{
    const FilterTexts noFilter = noFilterTexts();
    uint8_t atNoFilter = 0;
    for (size_t i = 0; i < data.filters.size(); ++i)
        if (data.filters[i] == noFilter.text(FilterBox(i % 4)))
            atNoFilter |= uint8_t(1u << i);

    QByteArray out;
    out.append(char(atNoFilter));
    putText(out, data.name);
    putText(out, data.class1);
    putText(out, data.class2);
    for (size_t i = 0; i < data.filters.size(); ++i)
        if (!(atNoFilter & (1u << i)))
            putText(out, data.filters[i]);

    // Numbers ascending, each stored as its distance from the one before (short for near numbers).
    std::vector<int32_t> numbers;
    QList<QByteArray> texts;
    for (const QByteArray &skill : data.skills) {
        if (const std::optional<int32_t> number = codedNumber(cat, skill))
            numbers.push_back(*number);
        else
            texts.append(skill);
    }
    std::sort(numbers.begin(), numbers.end());
    putNumber(out, numbers.size());
    int32_t previous = 0;
    for (const int32_t number : numbers) {
        putNumber(out, uint64_t(number - previous));
        previous = number;
    }
    putNumber(out, uint64_t(texts.size()));
    for (const QByteArray &text : texts)
        putText(out, text);
    return out;
}

QString shareCodeFromContent(const QByteArray &content)
{
    return kPrefix
           + QString::fromLatin1(
               deflated(content).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString makeShareCode(const CharacterData &data, QString *error) { return makeShareCode(data, catalogue(), error); }

QString makeShareCode(const CharacterData &data, const Catalogue &cat, QString *error)
{
    const CharacterData stored = storedCharacter(data);
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = kNoCode.arg(reason);
        return QString();
    };
    if (const QString problem = characterStorageProblem(stored, cat); !problem.isEmpty())
        return refuse(problem);
    const auto tooLong = [](const QByteArray &text) { return text.size() > kMaxShareText; };
    if (tooLong(stored.name) || tooLong(stored.class1) || tooLong(stored.class2)
        || std::any_of(stored.filters.begin(), stored.filters.end(), tooLong)
        || std::any_of(stored.skills.begin(), stored.skills.end(), tooLong))
        return refuse(kTextTooLong);
    if (stored.skills.size() > kMaxShareSkills)
        return refuse(kTooManySkills);
    const QByteArray content = shareCodeContent(stored, cat);
    if (content.size() > kMaxShareContent)
        return refuse(kCodeTooLarge);
    QString code = shareCodeFromContent(content);
    if (code.size() > kMaxShareCodeLength)
        return refuse(kCodeTooLarge);
    return code;
}

ShareCodeResult readShareCode(QStringView code) { return readShareCode(code, catalogue()); }

ShareCodeResult readShareCode(QStringView pasted, const Catalogue &cat)
{
    // A link is a little longer than its code; the code itself is measured once it is taken out.
    if (pasted.size() > kMaxShareCodeLength + kMaxShareLinkExtra)
        return refused(kTooLarge);
    const QString code = shareCodeInText(pasted);
    if (code.size() > kMaxShareCodeLength)
        return refused(kTooLarge);
    QString text;
    text.reserve(code.size());
    for (const QChar c : code)
        if (!c.isSpace())
            text.append(c);

    // Exactly as written: upper case, a version without leading zeros.
    static const QRegularExpression prefix(QStringLiteral("^BVT([1-9]\\d{0,8}):"));
    const QRegularExpressionMatch match = prefix.match(text);
    if (!match.hasMatch())
        return refused(kNotACode);
    if (match.captured(1).toInt() != kShareCodeVersion)
        return refused(kOtherVersion.arg(match.captured(1).toInt()).arg(kShareCodeVersion));

    const QStringView body = QStringView(text).sliced(match.capturedLength());
    const bool base64url = std::all_of(body.begin(), body.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'_';
    });
    if (!base64url)
        return refused(kBroken);
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::Base64UrlEncoding
                                                                             | QByteArray::AbortOnBase64DecodingErrors);
    // Only the text the writer makes: a letter more, or bits set past the data in the last letter,
    // decode to the same bytes but are no code of this program.
    if (!decoded
        || decoded.decoded.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) != body.toLatin1())
        return refused(kBroken);

    QByteArray content;
    switch (inflateBounded(*decoded, kMaxShareContent, &content)) {
    case Inflated::TooLarge:
        return refused(kTooLarge);
    case Inflated::Broken:
        return refused(kBroken);
    case Inflated::Ok:
        break;
    }
    return parseContent(content, cat);
}

} // namespace bvt
