// Share codes: round trips, and codes from strangers that must be refused in bounded time and memory.
#include "characters/core/ShareCode.h"
#include "characters/core/ShareLink.h"

#include "support/HostileShareCodes.h"
#include "browsing/BrowsingFixtures.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace bvt {
void PrintTo(const CharacterData &d, std::ostream *os);
}

namespace bvt::test {
namespace {

const QByteArray kLanguage = kGermanFilterTexts;
const QString kBroken = QString::fromUtf8("Der Charakter-Code ist beschädigt oder unvollständig.");
const QString kTooLarge = QString::fromUtf8("Der Charakter-Code ist zu groß.");

class ShareCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skills 0..39 numbered 1000 + 7 * i; two rows with numbers that are not plain decimals.
        for (int i = 0; i < 40; ++i) {
            const QByteArray name = "Fertigkeit " + QByteArray::number(i) + (i % 3 ? "" : " \xE4\xF6\xFC");
            append(name, QByteArray::number(1000 + 7 * i));
        }
        append("Alte Nummer", "0815");
        append("Riesig", "99999999999");
        useLanguage(kLanguage);
    }
    void append(const QByteArray &name, const QByteArray &number)
    {
        const QByteArray cells[Catalogue::kColumns] = {
            name, "Magier", "Standard", "Feuermagie", "Eins", number, "Text", "x.jpg", "", "0", "0", "0", "0", "0"};
        for (int c = 0; c < Catalogue::kColumns; ++c)
            cat.mutableColumn(c).append(cells[c]);
    }
    void useLanguage(const QByteArray &lines)
    {
        writeLanguage(folder, lines);
        ASSERT_TRUE(LoadLanguageAndSkin());
    }
    CharacterData character(int skills) const
    {
        CharacterData d;
        d.name = "M\xFC"
                 "ller der Gro\xDF"
                 "e = K\xF6nig [Held]";
        d.class1 = "M\xF6nch";
        d.class2 = "Keine";
        d.filters = {"Klassenfilter", "Elite-Fertigkeit", "Attributfilter", "Kapitelfilter",
                     "Magier",        "Typfilter",        "Feuermagie",     "a=b  c"};
        for (int i = 0; i < skills; ++i)
            d.skills.append(cat.cell(Catalogue::Name, (i * 13) % 40).toByteArray());
        sortSkillNames(d.skills);
        return d;
    }
    CharacterData read(const QString &code) const
    {
        const ShareCodeResult r = readShareCode(code, cat);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        return r.character.value_or(CharacterData());
    }
    // The error of a code that must be refused; fails when it was read.
    QString refusal(const QString &code) const
    {
        const ShareCodeResult r = readShareCode(code, cat);
        EXPECT_FALSE(r.character.has_value());
        return r.error;
    }

    ProgramFolder folder;
    Catalogue cat;
};

QString codeOf(const QByteArray &content) { return shareCodeFromContent(content); }

QString base64url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TEST_F(ShareCodeTest, ACharacterComesBackAsItWasAndTwentySkillsFitAChatMessage)
{
    const CharacterData twenty = character(20);
    const QString code = makeShareCode(twenty, cat);
    EXPECT_TRUE(code.startsWith(QStringLiteral("BVT1:")));
    EXPECT_FALSE(code.contains(QLatin1Char('\n')));
    EXPECT_LE(code.size(), 200) << code.toStdString();
    EXPECT_EQ(read(code), twenty);

    // Repeats, names the catalogue lacks or has in other letter case, numbers that are not plain
    // decimals or that two rows share: each comes back exactly as it was.
    append("FERTIGKEIT 1", "9000");
    append("Doppelt", "1007");
    CharacterData odd = character(3);
    odd.skills += {"Fertigkeit 1", "FERTIGKEIT 1", "Unbekannt", "Alte Nummer", "Riesig",
                   "4711",         "fertigkeit 2", "Doppelt",   "Fertigkeit 1"};
    sortSkillNames(odd.skills);
    // Names that differ only in letter case sort as equals; their order among themselves may differ.
    const auto byBytes = [](CharacterData d) {
        std::sort(d.skills.begin(), d.skills.end());
        return d;
    };
    EXPECT_EQ(byBytes(read(makeShareCode(odd, cat))), byBytes(odd));

    CharacterData empty;
    EXPECT_EQ(read(makeShareCode(empty, cat)), empty);
}

TEST_F(ShareCodeTest, WhitespaceDoesNotMatterButThePrefixIsExact)
{
    const CharacterData d = character(5);
    QString code = makeShareCode(d, cat);
    QString wrapped = QStringLiteral("  \n") + code.left(3) + code.mid(3, 10);
    for (qsizetype at = 13; at < code.size(); at += 10)
        wrapped += QStringLiteral("\r\n ") + code.mid(at, 10);
    wrapped += QStringLiteral("\t\n");
    EXPECT_EQ(read(wrapped), d);

    const QString notACode = QString::fromUtf8("Das ist kein Charakter-Code: Ein Code beginnt mit „BVT1:“.");
    for (const QString &prefix : {QStringLiteral("bvt1:"), QStringLiteral("Bvt1:"), QStringLiteral("bvt01:"),
                                  QStringLiteral("BVT01:"), QStringLiteral("BVT+1:"), QStringLiteral("BVT1;")})
        EXPECT_EQ(refusal(prefix + code.mid(5)), notACode) << prefix.toStdString();
}

// The base64url letters in order: each stands for its index.
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

TEST_F(ShareCodeTest, OnlyTheTextTheWriterMakesIsACode)
{
    // Codes whose base64 text ends inside a group of four letters: the last letter carries bits
    // beyond the data, which decoding ignores.
    int tried = 0;
    for (int skills = 0; skills < 12; ++skills) {
        const QString good = makeShareCode(character(skills), cat);
        ASSERT_EQ(read(good), character(skills));
        EXPECT_EQ(refusal(good + QStringLiteral("A")), kBroken) << "a letter more";
        EXPECT_EQ(refusal(good + QStringLiteral("AA")), kBroken) << "two letters more";
        if ((good.size() - 5) % 4 == 0)
            continue;
        QString unusedBits = good;
        unusedBits.back() = kLetters.at(kLetters.indexOf(good.back()) ^ 1);
        const QByteArray body = good.mid(5).toLatin1();
        ASSERT_EQ(QByteArray::fromBase64(unusedBits.mid(5).toLatin1(), QByteArray::Base64UrlEncoding),
                  QByteArray::fromBase64(body, QByteArray::Base64UrlEncoding))
            << "the same bytes";
        EXPECT_EQ(refusal(unusedBits), kBroken) << "bits past the data";
        ++tried;
    }
    EXPECT_GT(tried, 0);
}

TEST_F(ShareCodeTest, SkillNumberDifferencesNeverWrapPastTheLargestNumber)
{
    // No filter texts, empty name and classes; two numbers: 5, then 5 + (2^64 - 3), which wraps to 2.
    const QByteArray wrapping("\xFF\0\0\0\x02\x05\xFD\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\0", 17);
    EXPECT_EQ(refusal(codeOf(wrapping)), kBroken);
    // Up to the largest number, and one past it.
    const QByteArray largest("\xFF\0\0\0\x02\x05\xFA\xFF\xFF\xFF\x07\0", 12);
    const std::optional<CharacterData> top = readShareCode(codeOf(largest), cat).character;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->skills, (QList<QByteArray>{"2147483647", "5"}));
    QByteArray past = largest;
    past[6] = char(0xFB);
    EXPECT_EQ(refusal(codeOf(past)), kBroken);
}

TEST_F(ShareCodeTest, FiltersAtTheirNoFilterTextsTakeTheReadersTexts)
{
    const QString code = makeShareCode(character(2), cat);
    useLanguage("FilterClass=Alle Klassen\nFilterType=Alle Typen\nFilterAttribute=Alle Attribute\nFilterChapter=Alle "
                "Kapitel\n");
    const CharacterData d = read(code);
    const std::array<QByteArray, 8> filters = {"Alle Klassen", "Elite-Fertigkeit", "Alle Attribute", "Alle Kapitel",
                                               "Magier",       "Alle Typen",       "Feuermagie",     "a=b  c"};
    EXPECT_EQ(d.filters, filters);
}

TEST_F(ShareCodeTest, CodesThatAreNotOursOrBrokenAreRefusedWithAClearMessage)
{
    const QString good = makeShareCode(character(20), cat);
    const QByteArray content = shareCodeContent(character(20), cat);
    // All filters at their no-filter texts, the name "a b", no classes, no skills: the fixture of the
    // line-break case reads when the line break is a blank.
    ASSERT_TRUE(readShareCode(codeOf(QByteArray("\xFF\x03"
                                                "a b"
                                                "\0\0\0\0",
                                                9)),
                              cat)
                    .character)
        << "the fixture reads";
    const std::vector<HostileShareCode> cases = hostileShareCodes(good, content);
    ASSERT_FALSE(cases.empty());
    for (const HostileShareCode &c : cases)
        EXPECT_EQ(refusal(c.code), c.error) << c.what;
}

TEST_F(ShareCodeTest, LinksAndBrevantAddressesCarryTheCodeAndHostileOnesAreRefusedLikeCodes)
{
    const CharacterData d = character(7);
    const QString code = makeShareCode(d, cat);
    EXPECT_EQ(shareLinkOf(code, QStringLiteral("https://brevant.example.org/bvt/")),
              QStringLiteral("https://brevant.example.org/bvt/code/#") + code);
    EXPECT_EQ(shareLinkOf(code, QStringLiteral("http://127.0.0.1:1/bvt")),
              QStringLiteral("http://127.0.0.1:1/bvt/code/#") + code);
    QString encoded = code;
    encoded.replace(QLatin1Char(':'), QStringLiteral("%3A"));
    for (const QString &text :
         {shareLinkOf(code, QStringLiteral("http://127.0.0.1:8421/bvt/")),
          QStringLiteral("HTTPS://woanders.example/x/#") + code, QStringLiteral("brevant:") + code,
          QStringLiteral(" Brevant:") + encoded + QStringLiteral("\n"),
          QStringLiteral("http://127.0.0.1/bvt/code/#") + encoded}) {
        EXPECT_TRUE(isSharedCharacterText(text)) << text.toStdString();
        EXPECT_EQ(read(text), d) << text.toStdString();
    }

    const QString notACode = QString::fromUtf8("Das ist kein Charakter-Code: Ein Code beginnt mit „BVT1:“.");
    const struct {
        QString text;
        QString error;
    } refused[] = {
        {QStringLiteral("brevant:"), notACode},
        {QStringLiteral("brevant:Hallo"), notACode},
        {QStringLiteral("http://127.0.0.1/bvt/code/"), notACode},
        {QStringLiteral("http://127.0.0.1/bvt/code/#%42VT1:") + code.mid(5) + QStringLiteral("%zz"), kBroken},
        {QStringLiteral("brevant:") + code.left(code.size() - 3), kBroken},
        {QStringLiteral("brevant:BVT1:") + QString(kMaxShareCodeLength, u'A'), kTooLarge},
        {QStringLiteral("https://x/#") + QString(kMaxShareCodeLength + kMaxShareLinkExtra, u'A'), kTooLarge},
    };
    for (const auto &r : refused)
        EXPECT_EQ(refusal(r.text), r.error) << r.text.left(80).toStdString();
    // Only addresses and code-like texts open from the command line; a file name does not look like one.
    EXPECT_FALSE(isSharedCharacterText(QStringLiteral("/home/held/BVT1.fcd")));
    EXPECT_FALSE(isSharedCharacterText(QStringLiteral("BVT-Notizen.txt")));
    EXPECT_TRUE(isSharedCharacterText(QStringLiteral("BVT2:neuer")));
    EXPECT_FALSE(isSharedCharacterText(QStringLiteral("http://127.0.0.1/bvt/code/")));
}

TEST_F(ShareCodeTest, CodesThatInflateFarBeyondTheLimitAreRefusedAsTooLarge)
{
    // A gigabyte of zeros deflates to about a megabyte: a code well under the length limit.
    const QByteArray bomb = deflatedZeros(qint64(1) << 30);
    const QString code = QStringLiteral("BVT1:") + base64url(bomb);
    ASSERT_LT(code.size(), kMaxShareCodeLength);
    EXPECT_EQ(refusal(code), kTooLarge);

    // Just over and just at the limit of the content.
    EXPECT_EQ(refusal(codeOf(QByteArray(kMaxShareContent + 1, 'a'))), kTooLarge);
    EXPECT_EQ(refusal(codeOf(QByteArray(kMaxShareContent, 'a'))), kBroken);

    // More skills than a character may have, each a valid number.
    QByteArray many("\xFF\0\0\0", 4);
    const qsizetype count = kMaxShareSkills + 1;
    many += char(0x80 | (count & 0x7F));
    many += char(0x80 | ((count >> 7) & 0x7F));
    many += char(count >> 14);
    many += QByteArray(count, '\1');
    many += '\0';
    EXPECT_EQ(refusal(codeOf(many)), kTooLarge);
}

} // namespace
} // namespace bvt::test
