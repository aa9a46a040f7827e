// Reading and writing character files against a small catalogue: Feuerball 101, Heilung 102, Schlag 103.
#include "characters/core/CharacterFile.h"

#include "platform/core/FileError.h"
#include "platform/core/SaveFile.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/RunState.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

namespace bvt {
// Readable failure output for whole characters.
void PrintTo(const CharacterData &d, std::ostream *os)
{
    *os << "{" << d.name.toStdString() << "|" << d.class1.toStdString() << "|" << d.class2.toStdString();
    // gtest finds this PrintTo by argument lookup in bvt; filters print in stored order, [Sort]
    // keys 0 to 7, so a failing comparison shows which slot differs.
    for (const QByteArray &f : d.filters)
        *os << "|" << f.toStdString();
    *os << " skills:";
    for (const QByteArray &s : d.skills)
        *os << " [" << s.toStdString() << "]";
    *os << "}";
}
} // namespace bvt

namespace {

using bvt::CharacterData;
using bvt::test::ProgramFolder;

// Language file whose texts are what a character reads for absent Char and Sort keys; defaults()
// repeats them.
const QByteArray kLanguage =
    "[Info]\nBVT=1\n[Deutsch]\nFilterClass=Klassenfilter\nFilterType=Typfilter\n"
    "FilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\n"
    "CharakterName=Name eingeben\nCharakterClass1=Erste Klasse\nCharakterClass2=Zweite Klasse\n";

// The values read from a file with no Char or Sort keys: the name and class prompts, and the four
// filter texts twice, filters[k] being [Sort] key k.
CharacterData defaults()
{
    CharacterData d;
    d.name = "Name eingeben";
    d.class1 = "Erste Klasse";
    d.class2 = "Zweite Klasse";
    d.filters = {"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter",
                 "Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};
    return d;
}

// Values chosen to survive a round trip: non-ASCII bytes and " = " inside the name, and a filter
// holding '=' and two spaces; the three skills are the catalogue names stored as 101 to 103.
CharacterData sample()
{
    CharacterData d;
    d.name = "M\xFCller der Gro\xDF"
             "e = K\xF6nig";
    d.class1 = "M\xF6nch";
    d.class2 = "Keine";
    d.filters = {"Klassenfilter", "Elite-Fertigkeit", "Attributfilter", "Kapitel Zwei",
                 "Magier",        "Typfilter",        "Feuermagie",     "a=b  c"};
    d.skills = {"Feuerball", "Heilung", "Schlag"};
    return d;
}

// Each test gets a fresh program folder with the three-skill catalogue and the language file
// loaded; FullVersion 42 is what written files carry as [Info] key 0.
class CharacterFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bvt::test::writeSmallProgramFolder(folder);
        folder.writeData(QStringLiteral("res/languages.txt"), kLanguage);
        bvt::catalogue().LoadCatalogue();
        ASSERT_TRUE(bvt::LoadLanguageAndSkin());
        ASSERT_EQ(bvt::catalogue().rowCount(), 3);
        bvt::runState().FullVersion = 42;
    }

    QString file(const QString &name = QStringLiteral("held.fcd")) const { return folder.path(name); }

    // Reads through the real reader; the progress callback appends each reported percentage when
    // positions is given and ignores it otherwise.
    bvt::CharacterReadResult read(const QString &name = QStringLiteral("held.fcd"),
                                  std::vector<int> *positions = nullptr) const
    {
        return bvt::readCharacterFile(file(name), [positions](int p) {
            if (positions)
                positions->push_back(p);
        });
    }

    ProgramFolder folder;
};

// ---- reading the skill list ----------------------------------------------------------------

struct SkillListCase {
    // what is the failure text, info the line after [Info], list the [List] body and expected the
    // skills read.
    const char *what;
    QByteArray info;
    QByteArray list;
    QList<QByteArray> expected;
};

class SkillListForms : public CharacterFileTest, public ::testing::WithParamInterface<SkillListCase> {};

TEST_P(SkillListForms, ReadsTheSkillsOfTheFile)
{
    const SkillListCase &c = GetParam();
    // The Char name makes the file a character; the case supplies the Info line and the List body.
    folder.writeData(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n" + c.info + "\n[List]\n" + c.list);
    EXPECT_EQ(read().data.skills, c.expected) << c.what;
}

// [Info] key 1 is the count; a positive count reads List keys 0 to count-1, looks numbers of 1 and
// above up, keeps unknown ones and names as text and drops 0 and negatives, and a huge count only
// reads keys that exist, 0, 5 and 2147483646 here. A count of 0, a negative one, a non-number or
// none selects the name form, read from key 0 until a missing key or None. Results come back
// sorted: Schlag, Feuerball gives Feuerball, Schlag.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkillListForms,
    ::testing::Values(
        SkillListCase{"count 3, keys 0 2 3: the missing 1 adds nothing, 3 lies beyond the count",
                      "1=3",
                      "0=101\n2=103\n3=102\n",
                      {"Feuerball", "Schlag"}},
        SkillListCase{"a number whose text is not in the catalogue stays as its text", "1=1", "0=012\n", {"012"}},
        SkillListCase{"the same number twice gives the skill twice", "1=2", "0=102\n1=102\n", {"Heilung", "Heilung"}},
        SkillListCase{
            "unknown number, number below 1, and a name", "1=4", "0=999\n1=-5\n2=Zauber\n3=0\n", {"999", "Zauber"}},
        SkillListCase{"hexadecimal is a number, looked up as its text", "1=1", "0=0x65\n", {"0x65"}},
        SkillListCase{"name form stops at the first missing key",
                      "1=0",
                      "0=Schlag\n1=Feuerball\n3=Heilung\n",
                      {"Feuerball", "Schlag"}},
        SkillListCase{"name form stops at None", "0=1", "0=Heilung\n1=None\n2=Schlag\n", {"Heilung"}},
        SkillListCase{"a negative count is the name form", "1=-1", "0=Heilung\n", {"Heilung"}},
        SkillListCase{"a count that is no number is the name form", "1=drei", "0=Heilung\n1=101\n", {"101", "Heilung"}},
        SkillListCase{"no skills", "1=0", "", {}},
        SkillListCase{"hostile count: bounded by the stored keys",
                      "1=2147483647",
                      "0=101\n5=102\n2147483646=103\n99999999999=101\n",
                      {"Feuerball", "Heilung", "Schlag"}},
        SkillListCase{"only the plain decimal key is List/k", "1=3", "00=101\n+1=102\n2=103\n", {"Schlag"}}));

TEST_F(CharacterFileTest, SortsWithoutRegardToCaseAndKeepsEqualNamesInFileOrder)
{
    // Names equal but for case keep file order: Apfel (key 4) before apfel (key 6), b (key 3)
    // before B (key 5).
    folder.writeData(QStringLiteral("held.fcd"),
                     "[Info]\n1=0\n[List]\n0=schlag\n1=\xC4rger\n2=Zorn\n3=b\n4=Apfel\n5=B\n6=apfel\n");
    const QList<QByteArray> expected = {"Apfel", "apfel", "\xC4rger", "b", "B", "schlag", "Zorn"};
    EXPECT_EQ(read().data.skills, expected);
}

TEST(SkillNameOrder, IgnoresCaseAndPlacesUmlautsBesideTheirLetter)
{
    // compareSkillNames answers like strcmp: zero for names differing only in case, negative when
    // the first sorts earlier.
    EXPECT_EQ(bvt::compareSkillNames("Heilung", "HEILUNG"), 0);
    EXPECT_LT(bvt::compareSkillNames("apfel", "Birne"), 0);
    EXPECT_LT(bvt::compareSkillNames("\xC4pfel", "Birne"), 0);
    EXPECT_GT(bvt::compareSkillNames("Zorn", "\xD6l"), 0);
}

// ---- reading the values --------------------------------------------------------------------

TEST_F(CharacterFileTest, MissingKeysReadAsTheLanguageTexts)
{
    // Only Char key 1 and Sort key 6 are present; every other value falls back to its language
    // text, and Sort key 6 fills filters[AttributeRight].
    folder.writeData(QStringLiteral("held.fcd"), "[Char]\n1=Magier\n[Sort]\n6=Feuermagie\n[Info]\n1=0\n");
    CharacterData expected = defaults();
    expected.class1 = "Magier";
    expected.filters[CharacterData::AttributeRight] = "Feuermagie";
    EXPECT_EQ(read().data, expected);
}

TEST_F(CharacterFileTest, MissingFileIsRefusedAndNotCreated)
{
    // In both modes a missing file is Missing, is not created by the read, and its refusal message
    // names the path.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "scrambled");
        bvt::runState().RawMode = raw;
        const bvt::CharacterReadResult result = read(QStringLiteral("neu.fcd"));
        EXPECT_EQ(result.kind, bvt::CharacterReadResult::Kind::Missing);
        EXPECT_FALSE(folder.exists(QStringLiteral("neu.fcd")));
        EXPECT_TRUE(bvt::refusedCharacterMessage(result, file(QStringLiteral("neu.fcd")))
                        .contains(file(QStringLiteral("neu.fcd"))));
    }
}

// A scrambled file read in raw mode is refused as Foreign, and the refusal leaves its bytes
// untouched.
TEST_F(CharacterFileTest, ScrambledFileReadInRawModeIsRefused)
{
    folder.writeData(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n0=1\n1=1\n[List]\n0=101\n");
    const QByteArray before = folder.readRaw(QStringLiteral("held.fcd"));
    bvt::runState().RawMode = true;
    EXPECT_EQ(read().kind, bvt::CharacterReadResult::Kind::Foreign);
    EXPECT_EQ(folder.readRaw(QStringLiteral("held.fcd")), before);
}

// Files that are no characters: neither the plain nor the scrambled reading finds Char, Sort, Info
// or List. Each is refused by name and stays as it was.
TEST_F(CharacterFileTest, FilesWithoutACharacterAreRefusedAndKept)
{
    QByteArray noise;
    // Fixed noise: byte i is (i*7919+13) mod 256, so byte 0 is 13 and byte 1 is 7932 mod 256 =
    // 252.
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 7919 + 13) % 256);
    const struct {
        const char *what;
        QByteArray bytes;
        bool scramble;
    } cases[] = {
        {"a text file", "Einkaufsliste\nBrot\nMilch = 2 Liter\n", false},
        {"random bytes", noise, false},
        {"an empty file", "", false},
        {"an INI file of another kind", "[Settings]\nSkin=nacht\n[Recent]\n0=a.fcd\n", false},
        {"a scrambled data file of another kind", "[Klassen]\n0=Magier\n", true},
        {"empty character sections", "[Char]\n[Info]\n", false},
    };
    // Scrambled cases go through writeData, the rest are written byte for byte; each must come
    // back Foreign with no skills, unchanged on disk, and with a message naming the file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.scramble)
            folder.writeData(QStringLiteral("fremd.fcd"), c.bytes);
        else
            folder.writeRaw(QStringLiteral("fremd.fcd"), c.bytes);
        const QByteArray before = folder.readRaw(QStringLiteral("fremd.fcd"));
        const bvt::CharacterReadResult result = read(QStringLiteral("fremd.fcd"));
        EXPECT_EQ(result.kind, bvt::CharacterReadResult::Kind::Foreign);
        EXPECT_TRUE(result.data.skills.isEmpty());
        EXPECT_EQ(folder.readRaw(QStringLiteral("fremd.fcd")), before);
        const QString message = bvt::refusedCharacterMessage(result, file(QStringLiteral("fremd.fcd")));
        EXPECT_TRUE(message.contains(file(QStringLiteral("fremd.fcd")))) << message.toStdString();
    }
}

TEST_F(CharacterFileTest, AnyOneCharacterSectionMakesACharacter)
{
    // One key in any one of the four sections is enough, while sections holding no keys are not,
    // as the last case above shows.
    for (const QByteArray &text : {QByteArray("[Char]\n0=Held\n"), QByteArray("[Sort]\n0=Magier\n"),
                                   QByteArray("[Info]\n1=0\n"), QByteArray("[List]\n0=Schlag\n")}) {
        SCOPED_TRACE(text.toStdString());
        folder.writeData(QStringLiteral("held.fcd"), text);
        EXPECT_EQ(read().kind, bvt::CharacterReadResult::Kind::Character);
    }
}

// A file cut short: the count promises more entries than the file holds.
TEST_F(CharacterFileTest, ACutFileTellsHowManyEntriesAreMissing)
{
    CharacterData whole = sample();
    whole.skills.clear();
    // Twenty skills cycling through the three names, sorted as a read would return them.
    for (int i = 0; i < 20; ++i)
        whole.skills.append(i % 3 == 0 ? "Feuerball" : i % 3 == 1 ? "Heilung" : "Schlag");
    bvt::sortSkillNames(whole.skills);
    bvt::runState().RawMode = true; // plain text, cut at a line
    bvt::writeCharacterFile(file(), whole);
    const QByteArray text = folder.readRaw(QStringLiteral("held.fcd"));
    // The search starts at [List] so Sort key 7 is not matched; the cut falls just after the
    // newline before List key 7, leaving keys 0 to 6: 7 of the promised 20 read, 13 missing.
    const qsizetype cut = text.indexOf("\n7=", text.indexOf("[List]")) + 1;
    ASSERT_GT(cut, 0);
    folder.writeRaw(QStringLiteral("held.fcd"), text.left(cut));

    const bvt::CharacterReadResult result = read();
    EXPECT_EQ(result.kind, bvt::CharacterReadResult::Kind::Character);
    EXPECT_EQ(result.data.name, whole.name);
    EXPECT_EQ(result.data.skills.size(), 7);
    EXPECT_EQ(result.listCount, 20);
    EXPECT_EQ(result.missingEntries, 13);
    EXPECT_TRUE(bvt::incompleteCharacterMessage(result, file()).contains(QStringLiteral("13 von 20")));
    EXPECT_TRUE(bvt::incompleteCharacterSaveQuestion(result, file()).contains(QStringLiteral("13 von 20")));

    // Writing the whole character again makes the file complete.
    bvt::writeCharacterFile(file(), whole);
    EXPECT_EQ(read().missingEntries, 0);
}

TEST_F(CharacterFileTest, PlainFileWithInfoIsReadOutsideRawModeAndSavedScrambled)
{
    // A plain CRLF file with an Info section is read even outside raw mode; saving it outside raw
    // mode writes the scrambled form, where [Char] no longer shows as text.
    folder.writeRaw(QStringLiteral("held.fcd"), "[Char]\r\n0=Held\r\n[Info]\r\n1=1\r\n[List]\r\n0=103\r\n");
    bvt::CharacterReadResult result = read();
    EXPECT_EQ(result.data.name, "Held");
    EXPECT_EQ(result.data.skills, QList<QByteArray>{"Schlag"});

    bvt::writeCharacterFile(file(), result.data);
    EXPECT_FALSE(folder.readRaw(QStringLiteral("held.fcd")).contains("[Char]"));
    EXPECT_EQ(read().data, result.data);
}

TEST_F(CharacterFileTest, PlainFileWithoutInfoIsReadPlainWhenTheScrambledReadingFindsNoCharacter)
{
    // Read scrambled it would open as defaults, and a save would replace "Held" with them.
    folder.writeRaw(QStringLiteral("held.fcd"), "[Char]\r\n0=Held\r\n");
    EXPECT_EQ(read().data.name, "Held");
}

TEST_F(CharacterFileTest, FilePathHasTheCharacterExtension)
{
    // Only the file name's last suffix is replaced: a dot in a folder name is ignored, held.x.FCD
    // keeps .x and gets lower-case fcd, and a name without a suffix gains one.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("/a/held.txt"), QStringLiteral("/a/held.fcd")},
        {QStringLiteral("/a/held"), QStringLiteral("/a/held.fcd")},
        {QStringLiteral("/a.b/held"), QStringLiteral("/a.b/held.fcd")},
        {QStringLiteral("/a/held.x.FCD"), QStringLiteral("/a/held.x.fcd")},
        {QStringLiteral("held.fcd"), QStringLiteral("held.fcd")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bvt::withCharacterExtension(c.in), c.out) << c.in.toStdString();

    // A file read under another extension reports the .fcd path as its filePath.
    folder.writeData(QStringLiteral("held.dat"), "[Char]\n0=Aus dat\n[Info]\n1=0\n");
    const bvt::CharacterReadResult result = read(QStringLiteral("held.dat"));
    EXPECT_EQ(result.data.name, "Aus dat");
    EXPECT_EQ(result.filePath, file(QStringLiteral("held.fcd")));
}

// ---- writing -------------------------------------------------------------------------------

TEST_F(CharacterFileTest, SaveAndReadKeepsEveryValueExactly)
{
    // Round trip in both modes; only raw mode writes plain text with CRLF, as the [Char] check
    // shows.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "scrambled");
        bvt::runState().RawMode = raw;
        const QString name = raw ? QStringLiteral("held-raw.fcd") : QStringLiteral("held.fcd");
        const CharacterData data = sample();
        bvt::writeCharacterFile(file(name), data);
        EXPECT_EQ(folder.readRaw(name).startsWith("[Char]\r\n"), raw);
        EXPECT_EQ(read(name).data, data);
    }
}

TEST_F(CharacterFileTest, NewFileHasTheSectionsInOrderAndSkillNumbers)
{
    CharacterData data = sample();
    data.skills = {"Feuerball", "SCHLAG", "Schlag", "Unbekannt"};
    bvt::writeCharacterFile(file(), data);
    // A fresh file has Char, Sort, Info and List in that order with an empty line after each; Info
    // holds FullVersion 42 and the count 4.
    const QByteArray expected =
        "[Char]\n0=M\xFCller der Gro\xDF"
        "e = K\xF6nig\n1=M\xF6nch\n2=Keine\n\n"
        "[Sort]\n0=Klassenfilter\n1=Elite-Fertigkeit\n2=Attributfilter\n3=Kapitel Zwei\n4=Magier\n5=Typfilter\n"
        "6=Feuermagie\n7=a=b  c\n\n"
        "[Info]\n0=42\n1=4\n\n"
        "[List]\n0=101\n1=SCHLAG\n2=103\n3=Unbekannt\n\n";
    EXPECT_EQ(folder.readData(QStringLiteral("held.fcd")), expected);
    // A skill is stored by number where its number reads back as exactly its spelling; the one the
    // catalogue lacks, and a name in other letter case, are written as their text and read back so.
    EXPECT_EQ(read().data.skills, (QList<QByteArray>{"Feuerball", "SCHLAG", "Schlag", "Unbekannt"}));
}

TEST_F(CharacterFileTest, SkillsTheCatalogueLacksSurviveSaveAndReload)
{
    // Each case reads a stored list, checks the sorted skills, saves and checks the List written:
    // unknown numbers and names stay text, while name-form names the catalogue knows are written
    // as numbers.
    const struct {
        const char *what;
        QByteArray stored;
        QList<QByteArray> skills;
        QByteArray written;
    } cases[] = {
        {"numbers the catalogue no longer knows",
         "[Info]\n1=3\n[List]\n0=101\n1=999\n2=012\n",
         {"012", "999", "Feuerball"},
         "[List]\n0=012\n1=999\n2=101\n"},
        {"names in the number form",
         "[Info]\n1=2\n[List]\n0=Zauber Alt\n1=103\n",
         {"Schlag", "Zauber Alt"},
         "[List]\n0=103\n1=Zauber Alt\n"},
        {"names of the name form",
         "[Info]\n0=1\n[List]\n0=Heilung\n1=Sturmruf\n2=Feuerball\n",
         {"Feuerball", "Heilung", "Sturmruf"},
         "[List]\n0=101\n1=102\n2=Sturmruf\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeRaw(QStringLiteral("held.fcd"), c.stored);
        const CharacterData first = read().data;
        ASSERT_EQ(first.skills, c.skills);
        bvt::writeCharacterFile(file(), first);
        EXPECT_TRUE(folder.readData(QStringLiteral("held.fcd")).contains(c.written))
            << folder.readData(QStringLiteral("held.fcd")).toStdString();
        // Saved twice, nothing is lost or added.
        bvt::writeCharacterFile(file(), read().data);
        EXPECT_EQ(read().data.skills, c.skills);
        QFile::remove(file());
    }
}

TEST_F(CharacterFileTest, NoSkillsAreWrittenAsCountZeroAndReadBackEmpty)
{
    // A save with three skills is overwritten by one with none: count 0 and an empty List section,
    // with no old keys left.
    bvt::writeCharacterFile(file(), sample());
    CharacterData data = sample();
    data.skills.clear();
    bvt::writeCharacterFile(file(), data);
    const QByteArray text = folder.readData(QStringLiteral("held.fcd"));
    EXPECT_TRUE(text.contains("[Info]\n0=42\n1=0\n\n[List]\n\n")) << text.toStdString();
    EXPECT_EQ(read().data, data);
}

TEST_F(CharacterFileTest, RewriteKeepsForeignSectionsAndKeysInPlace)
{
    // Unused sections and keys stay in place; Char key 1 is updated where it stood and new keys 0
    // and 2 follow the existing ones, List is replaced whole, dropping None and the old key 2, and
    // the missing Sort and Info are appended at the end.
    folder.writeData(QStringLiteral("held.fcd"),
                     "[Notiz]\nText=bleibt\n[Char]\nFarbe=rot\n1=Alt\n[List]\n0=101\n1=None\n2=102\n[Ende]\nx=1\n");
    CharacterData data = sample();
    data.skills = {"Schlag"};
    bvt::writeCharacterFile(file(), data);
    const QByteArray expected =
        "[Notiz]\nText=bleibt\n\n"
        "[Char]\nFarbe=rot\n1=M\xF6nch\n0=M\xFCller der Gro\xDF"
        "e = K\xF6nig\n2=Keine\n\n"
        "[List]\n0=103\n\n"
        "[Ende]\nx=1\n\n"
        "[Sort]\n0=Klassenfilter\n1=Elite-Fertigkeit\n2=Attributfilter\n3=Kapitel Zwei\n4=Magier\n5=Typfilter\n"
        "6=Feuermagie\n7=a=b  c\n\n"
        "[Info]\n0=42\n1=1\n\n";
    EXPECT_EQ(folder.readData(QStringLiteral("held.fcd")), expected);
}

TEST_F(CharacterFileTest, KeysOfALongerEarlierSaveDoNotSurvive)
{
    // A one-skill save after a three-skill one must not leave List keys 1 and 2 behind.
    CharacterData earlier = sample();
    earlier.skills = {"Feuerball", "Heilung", "Schlag"};
    bvt::writeCharacterFile(file(), earlier);
    ASSERT_TRUE(folder.readData(QStringLiteral("held.fcd")).contains("[List]\n0=101\n1=102\n2=103\n"));

    CharacterData now = sample();
    now.skills = {"Schlag"};
    bvt::writeCharacterFile(file(), now);
    EXPECT_TRUE(folder.readData(QStringLiteral("held.fcd")).contains("[List]\n0=103\n\n"));
    EXPECT_EQ(read().data.skills, QList<QByteArray>{"Schlag"});
}

TEST_F(CharacterFileTest, FailedWriteKeepsTheOldFile)
{
    bvt::writeCharacterFile(file(), sample());
    const QByteArray before = folder.readRaw(QStringLiteral("held.fcd"));
    CharacterData changed = sample();
    changed.name = "Anders";
    // failNextWrites(1) makes the next write fail, so writeCharacterFile throws FileError and the
    // earlier file must keep its exact bytes.
    bvt::testing::failNextWrites(1);
    EXPECT_THROW(bvt::writeCharacterFile(file(), changed), bvt::FileError);
    EXPECT_EQ(folder.readRaw(QStringLiteral("held.fcd")), before);
}

TEST_F(CharacterFileTest, FailedFirstWriteLeavesNoEmptyFileBehind)
{
    // A failed write of a new file must leave no file in either mode.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "scrambled");
        bvt::runState().RawMode = raw;
        bvt::testing::failNextWrites(1);
        EXPECT_THROW(bvt::writeCharacterFile(file(QStringLiteral("neu.fcd")), sample()), bvt::FileError);
        EXPECT_FALSE(folder.exists(QStringLiteral("neu.fcd")));
    }
}

TEST_F(CharacterFileTest, FailedWriteOntoAnEmptyExistingFileKeepsIt)
{
    // An existing empty file stays in place after a failed write.
    folder.writeRaw(QStringLiteral("leer.fcd"), "");
    bvt::testing::failNextWrites(1);
    EXPECT_THROW(bvt::writeCharacterFile(file(QStringLiteral("leer.fcd")), sample()), bvt::FileError);
    EXPECT_TRUE(folder.exists(QStringLiteral("leer.fcd")));
}

// ---- progress ------------------------------------------------------------------------------

TEST_F(CharacterFileTest, NumberFormReportsEachEntryOfTheCount)
{
    // Number form: each entry of the count reports its share in percent, so 1, 2, 3 of 3 give 33,
    // 67, 100 and 1 of 8 gives 12; with fewer entries, 100 follows the last one read, as 20, 40,
    // 100 for 2 of 5, and 1 of 2147483647 reports 0.
    const struct {
        QByteArray file;
        std::vector<int> positions;
    } cases[] = {
        {"[Info]\n1=3\n[List]\n0=101\n1=102\n2=103\n", {33, 67, 100}},
        {"[Info]\n1=8\n[List]\n0=101\n1=102\n2=103\n3=101\n4=101\n5=101\n6=101\n7=101\n",
         {12, 25, 38, 50, 62, 75, 88, 100}},
        {"[Info]\n1=5\n[List]\n0=101\n1=102\n", {20, 40, 100}},
        {"[Info]\n1=2147483647\n[List]\n0=101\n", {0, 100}},
    };
    for (const auto &c : cases) {
        folder.writeData(QStringLiteral("held.fcd"), c.file);
        std::vector<int> positions;
        read(QStringLiteral("held.fcd"), &positions);
        EXPECT_EQ(positions, c.positions) << c.file.toStdString();
    }
}

TEST_F(CharacterFileTest, NameFormStepsEverySixNamesAndWrapsAfter99)
{
    QByteArray text = "[Info]\n1=0\n[List]\n";
    // 611 names: a step every six names makes 101 steps, and the 5 left over make none; positions
    // run 1 to 99, then the 100th step wraps to 0 and the 101st to 1.
    const int names = 6 * 101 + 5;
    for (int k = 0; k < names; ++k)
        text += QByteArray::number(k) + "=Name" + QByteArray::number(k) + "\n";
    folder.writeData(QStringLiteral("held.fcd"), text);
    std::vector<int> positions;
    EXPECT_EQ(read(QStringLiteral("held.fcd"), &positions).data.skills.size(), names);
    std::vector<int> expected;
    for (int p = 1; p <= 99; ++p)
        expected.push_back(p);
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(positions, expected);
}

TEST_F(CharacterFileTest, WritingReportsEachSkill)
{
    std::vector<int> positions;
    // Writing reports once per skill, so three skills give 33, 67, 100.
    bvt::writeCharacterFile(file(), sample(), [&positions](int p) { positions.push_back(p); });
    EXPECT_EQ(positions, (std::vector<int>{33, 67, 100}));
}

} // namespace
