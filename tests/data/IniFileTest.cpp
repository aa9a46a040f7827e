/*
 * Tests the INI model and the file classes built on it. Parsing trims each line, matches section
 * and key names without regard to case, keeps the first of repeated names, and writes each section
 * back followed by an empty line. THashIniFile keeps its data as XorText-scrambled text ending in
 * an unscrambled CRLF, creates a missing file, and keeps the old file and its model when a write
 * fails. TMemIniFile reads plain text with any line ending and never creates a file. OpenDataIni
 * chooses between the two forms from the global RawMode and a plain flag.
 */
#include "platform/core/FileError.h"
#include "platform/core/SaveFile.h"
#include "platform/core/TextCodec.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// Parses a literal as plain, unscrambled text so that each test can start from an INI text written
// inline.
IniModel plain(const QByteArray &text)
{
    IniModel m;
    m.loadPlainText(text);
    return m;
}

} // namespace

TEST(IniModel, TrimsLinesAndFindsSectionsAndKeysIgnoringCase)
{
    const IniModel m = plain("  [ Info ]  \r\n   0 = 12   \r\n");
    EXPECT_EQ(m.readInteger("info", "0", 0), 12);
    EXPECT_EQ(m.readString("INFO", "0", "x"), QByteArray("12"));
    // writeOut joins lines with the separator it is given and closes every section with an empty
    // line, which is why the text ends in a doubled separator.
    EXPECT_EQ(m.writeOut("\n"), QByteArray("[Info]\n0=12\n\n"));
}

TEST(IniModel, SkipsCommentsBlankLinesAndLinesBeforeTheFirstSection)
{
    // Here 'a=1' stands before any section and lines starting with ';' are comments, so neither
    // survives writeOut; 'bare text' has no '=' and is kept as a line, but it is not a key.
    const IniModel m = plain("a=1\n;x\n\n[S]\n;c=3\nk=v\nbare text\n");
    EXPECT_EQ(m.writeOut("\n"), QByteArray("[S]\nk=v\nbare text\n\n"));
    EXPECT_FALSE(m.valueExists("S", "bare text"));
    EXPECT_FALSE(m.valueExists("S", "c"));
}

TEST(IniModel, ValueKeepsFurtherEqualsSignsAndEmptyValues)
{
    // Only the first '=' splits key from value, and the value is trimmed as well, so ' a=b ' is
    // read back as 'a=b'.
    const IniModel m = plain("[S]\nk = a=b \ne=\n");
    EXPECT_EQ(m.readString("S", "k", ""), QByteArray("a=b"));
    EXPECT_EQ(m.readString("S", "e", "default"), QByteArray(""));
    // An empty value still exists for readString, but it is no number, so readInteger falls back
    // to its default.
    EXPECT_EQ(m.readInteger("S", "e", 7), 7);
}

TEST(IniModel, ReadIntegerForms)
{
    struct Case {
        const char *value;
        int32_t expected;
    };
    // Hex numbers take a 0x, 0X or $ prefix, and a sign may come before $, so '-$10' gives -16.
    // '$FFFFFFFF' is read as a 32-bit pattern and gives -1, while decimal 2147483648 is out of
    // range and gives the default. Inner blanks, trailing letters, a bare prefix and the empty
    // string also give the default -5.
    const Case cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"12abc", -5},
        {"", -5},
        {"0x", -5},
        {"-17", -17},
        {"+4", 4},
        {"2147483647", 2147483647},
        {"2147483648", -5},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"0xFF", 255},
        {"1 2", -5},
        {"$", -5},
        {"-$10", -16},
    };
    for (const Case &c : cases) {
        IniModel m;
        // writeString stores the value exactly as given, without the trimming a load applies, so
        // each case reaches readInteger unchanged.
        m.writeString("S", "k", c.value);
        EXPECT_EQ(m.readInteger("S", "k", -5), c.expected) << c.value;
    }
}

TEST(IniModel, WriteStringReplacesInPlaceAndAppendsNewKeysAndSections)
{
    IniModel m = plain("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // Section 'a' finds [A] and key 'X' replaces x=1 in place, taking the new spelling of the key
    // while the section keeps its name. New keys go to the end of their section, and new sections
    // go to the end of the text.
    m.writeString("a", "X", "10");
    m.writeString("B", "w", " spaced ");
    m.writeString("C", "n", "new");
    EXPECT_EQ(m.writeOut("\n"), QByteArray("[A]\nX=10\ny=2\n\n[B]\nz=3\nw= spaced \n\n[C]\nn=new\n\n"));
    // A written value keeps the blanks that a load would trim.
    EXPECT_EQ(m.readString("B", "w", ""), QByteArray(" spaced "));
}

TEST(IniModel, DeleteKeyAndSectionExists)
{
    // sectionExists counts only sections that hold a key: [Empty] reports false, and A does too
    // once its only key is deleted.
    IniModel m = plain("[A]\nx=1\n[Empty]\n");
    EXPECT_TRUE(m.sectionExists("a"));
    EXPECT_FALSE(m.sectionExists("Empty"));
    EXPECT_FALSE(m.sectionExists("Missing"));
    m.deleteKey("A", "X");
    // Deleting a key that is absent, or deleting from a section that is absent, changes nothing.
    m.deleteKey("A", "nothing");
    m.deleteKey("Missing", "x");
    EXPECT_FALSE(m.valueExists("A", "x"));
    EXPECT_FALSE(m.sectionExists("A"));
}

TEST(IniModel, RepeatedSectionsAndKeysReadTheFirstAndSurviveAWrite)
{
    // [A] and [a] share a name, so reads stop at the first of them. Its first k wins until it is
    // deleted, then the second k shows through, and writeOut still emits both sections.
    IniModel m = plain("[A]\nk=1\nk=2\n[a]\nk=3\n");
    EXPECT_EQ(m.readString("A", "k", ""), QByteArray("1"));
    m.deleteKey("A", "k");
    EXPECT_EQ(m.readString("A", "k", ""), QByteArray("2"));
    EXPECT_EQ(m.writeOut("\n"), QByteArray("[A]\nk=2\n\n[a]\nk=3\n\n"));
}

TEST(IniModel, ManyKeysStayFindableThroughTableGrowthAndDeletes)
{
    // 300 sections of 14 keys each, 4200 entries in all, grow the lookup tables many times.
    // Deleting key 5 from every even section then checks that a removal hides no neighbouring
    // entry.
    IniModel m;
    for (int s = 0; s < 300; ++s)
        for (int k = 0; k < 14; ++k)
            m.writeInteger(QByteArray::number(s), QByteArray::number(k), s * 100 + k);
    for (int s = 0; s < 300; s += 2)
        m.deleteKey(QByteArray::number(s), "5");
    for (int s = 0; s < 300; ++s)
        for (int k = 0; k < 14; ++k) {
            const bool deleted = s % 2 == 0 && k == 5;
            EXPECT_EQ(m.readInteger(QByteArray::number(s), QByteArray::number(k), -1), deleted ? -1 : s * 100 + k);
        }
}

TEST(IniModel, UmlautKeysCompareWithoutCase)
{
    IniModel m;
    // The upper- and lower-case byte forms of the same letters in the single-byte code page must
    // be treated as equal.
    m.writeString("M\xF6nch", "\xC4rger", "1");
    EXPECT_EQ(m.readString("M\xD6NCH", "\xE4RGER", ""), QByteArray("1"));
}

TEST(Scrambled, XorTextIsItsOwnInverseAndKeepsLength)
{
    // Every byte value goes through once: the length stays 256, the text changes, and a second
    // pass restores it.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QByteArray once = XorText(all);
    EXPECT_EQ(once.size(), 256);
    EXPECT_NE(once, all);
    EXPECT_EQ(XorText(once), all);
}

TEST(Scrambled, AnEntryWithoutItsLineFeedIsDropped)
{
    IniModel m;
    // The last entry lacks its line feed, so the scrambled loader drops it and the default 'x'
    // comes back.
    loadScrambledBytes(m, XorText("[A]\nk=v"));
    EXPECT_EQ(m.readString("A", "k", "x"), QByteArray("x"));
}

TEST(Scrambled, RoundTripThroughFilesIsByteExact)
{
    ProgramFolder folder;
    // The value holds every byte from 33 to 255 except '=', ';' and '[', which would change how
    // the line parses, so the round trip covers high bytes and punctuation.
    QByteArray value;
    for (int i = 33; i < 256; ++i)
        if (i != '=' && i != ';' && i != '[')
            value.append(char(i));
    {
        THashIniFile f(folder.path("data.txt"));
        f.WriteString("S", "k", value);
        f.WriteString("S", "e", "");
        f.UpdateFile();
    }
    const QByteArray bytes = folder.readRaw("data.txt");
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.right(2), QByteArray("\r\n"));
    // The file holds the scrambled text and then a plain CRLF. The scrambled part ends with the
    // empty line that closes the section.
    EXPECT_EQ(XorText(bytes.left(bytes.size() - 2)), "[S]\nk=" + value + "\ne=\n\n");
    THashIniFile again(folder.path("data.txt"));
    EXPECT_EQ(again.ReadString("S", "k", ""), value);
    // Loading the file and writing it again unchanged must give the same bytes.
    again.UpdateFile();
    EXPECT_EQ(folder.readRaw("data.txt"), bytes);
}

TEST(Scrambled, MissingFileIsCreatedEmptyAndZeroByteFileLoadsEmpty)
{
    ProgramFolder folder;
    // Unlike TMemIniFile, the constructor creates a missing file, and it is empty.
    THashIniFile f(folder.path("new.txt"));
    EXPECT_TRUE(folder.exists("new.txt"));
    EXPECT_EQ(folder.readRaw("new.txt").size(), 0);
    EXPECT_EQ(f.ReadInteger("Info", "0", 9), 9);
    EXPECT_EQ(f.model().sectionCount(), 0);
}

TEST(Scrambled, UnreadablePathFailsWithAFileError)
{
    ProgramFolder folder;
    // A path under folders that do not exist and a path that names a folder both make the
    // constructor throw FileError.
    EXPECT_THROW(THashIniFile(folder.path("no/such/folder/x.txt")), FileError);
    folder.writeRaw("dir/x", "1");
    EXPECT_THROW(THashIniFile(folder.path("dir")), FileError);
}

TEST(Scrambled, FailedWriteKeepsTheOldFileAndTheModel)
{
    ProgramFolder folder;
    folder.writeData("res/info.txt", "[Info]\nFullVersion=3\n");
    const QByteArray before = folder.readRaw("res/info.txt");
    THashIniFile f(folder.path("res/info.txt"));
    f.WriteInteger("Info", "FullVersion", 4);
    // The next write is made to fail, so UpdateFile throws. The file keeps its old bytes, the
    // model keeps the change, no extra file stays in the folder, and the next UpdateFile succeeds.
    bvt::testing::failNextWrites(1);
    EXPECT_THROW(f.UpdateFile(), FileError);
    EXPECT_EQ(folder.readRaw("res/info.txt"), before);
    EXPECT_EQ(f.ReadInteger("Info", "FullVersion", 0), 4);
    EXPECT_EQ(QDir(folder.path("res")).entryList(QDir::Files), QStringList{"info.txt"}); // no temporary left
    f.UpdateFile();
    EXPECT_EQ(THashIniFile(folder.path("res/info.txt")).ReadInteger("Info", "FullVersion", 0), 4);
}

TEST(PlainIni, LineEndsOfAllKindsAndNoFileCreatedWhenMissing)
{
    ProgramFolder folder;
    {
        // A missing plain file gives defaults, and the object going out of scope does not create
        // the file.
        TMemIniFile missing(folder.path("settings.ini"));
        EXPECT_EQ(missing.ReadString("Web", "Show", "true"), QByteArray("true"));
    }
    EXPECT_FALSE(folder.exists("settings.ini"));
    // Lone CR, LF and CRLF all end a line, and the last line needs no ending. UpdateFile writes
    // CRLF throughout.
    folder.writeRaw("p.ini", "[A]\rx=1\n[B]\r\ny=2");
    TMemIniFile f(folder.path("p.ini"));
    EXPECT_EQ(f.ReadString("A", "x", ""), QByteArray("1"));
    EXPECT_EQ(f.ReadString("B", "y", ""), QByteArray("2"));
    f.UpdateFile();
    EXPECT_EQ(folder.readRaw("p.ini"), QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n"));
}

TEST(OpenDataIni, ChoosesTheFormByRawModeAndPlainFlag)
{
    ProgramFolder folder;
    folder.writeRaw("plain.txt", "[Info]\nBVT=1\n");
    // With the plain flag the file is read as plain text. Without it, and with RawMode off, it is
    // read as scrambled, so the key is not found. With RawMode on, plain is the default.
    EXPECT_TRUE(OpenDataIni(folder.path("plain.txt"), true)->ValueExists("Info", "BVT"));
    EXPECT_FALSE(OpenDataIni(folder.path("plain.txt"))->ValueExists("Info", "BVT"));
    runState().RawMode = true;
    EXPECT_TRUE(OpenDataIni(folder.path("plain.txt"))->ValueExists("Info", "BVT"));
    // Opening a missing path through OpenDataIni does not create the file.
    auto missing = OpenDataIni(folder.path("missing.txt"));
    EXPECT_FALSE(folder.exists("missing.txt"));
}

TEST(GetFileSize, FileFolderAndNothing)
{
    ProgramFolder folder;
    folder.writeRaw("five.bin", "12345");
    // GetFileSize gives the byte count of a file, 0 for a folder and -1 for a path that does not
    // exist.
    EXPECT_EQ(GetFileSize(folder.path("five.bin")), 5);
    EXPECT_EQ(GetFileSize(folder.path()), 0);
    EXPECT_EQ(GetFileSize(folder.path("none")), -1);
}

TEST(TextCodec, RoundTripsAllByteValues)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // fromAnsi maps each byte to one character, so toAnsi can restore all 256 bytes. 0x80 becomes
    // the euro sign, 0x81 stays U+0081, and a character outside the code page becomes '?'.
    const QString text = fromAnsi(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
    EXPECT_EQ(fromAnsi("\x80\xE4\x81"), QString::fromUtf8("\u20AC\u00E4\u0081"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("\u4E2D")), QByteArray("?"));
}

// A value, key or section name read from the model and written back into it: the first append
// moves the arena, so each must be taken before anything is stored.
TEST(IniModel, WritesTextsThatPointIntoTheSameModel)
{
    enum Into { Value, Key, Section };
    for (const Into into : {Value, Key, Section}) {
        IniModel m = plain("[Quelle]\nname=Feuerball des Zorns\n");
        bool found = false;
        const QByteArrayView read = m.value("Quelle", "name", &found);
        ASSERT_TRUE(found);
        // copy holds the expected bytes, because the view can dangle once the arena moves.
        const QByteArray copy = read.toByteArray();
        // Long new names make the arena grow on the first append.
        const QByteArray fresh(4096, 'N');
        switch (into) {
        case Value:
            m.writeString(fresh, fresh + "k", read);
            break;
        case Key:
            m.writeString(fresh, read, fresh);
            break;
        case Section:
            m.writeString(read, fresh, fresh);
            break;
        }
        // The new entry is read back by the names it was given: the text that was read serves as
        // the value, the key or the section name. The original entry in Quelle must still read the
        // same.
        EXPECT_EQ(m.readString(into == Section ? copy : fresh,
                               into == Key ? copy : (into == Value ? fresh + "k" : fresh), "-"),
                  into == Value ? copy : fresh)
            << int(into);
        EXPECT_EQ(m.readString("Quelle", "name", ""), copy);
    }
}

namespace {

// The string hash the model once used: FNV-1a over the upper-cased bytes, without a key. Names that
// collide under it are cheap to make: equal states after each block stay equal, so choosing one of
// two colliding blocks at each of `stages` steps gives 2^stages names with one hash.
std::vector<QByteArray> namesCollidingUnderAnUnkeyedHash(int stages, std::mt19937 &rng)
{
    // step is the byte update of the hash. The blocks use only upper-case letters and digits, so
    // upper-casing leaves them unchanged. With 32-bit states, a birthday search among random
    // 5-character blocks needs roughly 2^16 to 2^17 tries per stage.
    const auto step = [](uint32_t h, const QByteArray &block) {
        for (char c : block)
            h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    };
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint32_t state = 2166136261u;
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (int s = 0; s < stages; ++s) {
        std::unordered_map<uint32_t, QByteArray> seen;
        for (;;) {
            QByteArray block(5, ' ');
            for (char &c : block)
                c = alphabet[rng() % 36];
            const uint32_t next = step(state, block);
            const auto [it, inserted] = seen.emplace(next, block);
            // A different block that reaches a state already seen completes the pair for this
            // stage. The search then goes on from that shared state, so later stages build on it.
            if (!inserted && it->second != block) {
                pairs.emplace_back(it->second, block);
                state = next;
                break;
            }
        }
    }
    std::vector<QByteArray> names;
    // Bit s of the counter picks the first or second block of stage s. With 13 stages that gives
    // 8192 names of 65 characters, all ending in one state.
    for (uint32_t bits = 0; bits < (1u << stages); ++bits) {
        QByteArray name;
        for (int s = 0; s < stages; ++s)
            name += (bits >> s) & 1 ? pairs[size_t(s)].second : pairs[size_t(s)].first;
        names.push_back(name);
    }
    return names;
}

// Random upper-case names of the same count and length give the baseline cost.
std::vector<QByteArray> randomNames(size_t count, qsizetype length, std::mt19937 &rng)
{
    std::vector<QByteArray> names;
    for (size_t i = 0; i < count; ++i) {
        QByteArray name(length, ' ');
        for (char &c : name)
            c = char('A' + rng() % 26);
        names.push_back(name);
    }
    return names;
}

} // namespace

// Names built to collide (as a shared character file or a list fetched over plain HTTP could hold)
// must cost about what as many random names cost: loading and reading every name back.
TEST(IniModel, NamesBuiltToCollideCostAboutWhatRandomNamesCost)
{
    std::mt19937 rng(7);
    const std::vector<QByteArray> crafted = namesCollidingUnderAnUnkeyedHash(13, rng);
    const std::vector<QByteArray> random = randomNames(crafted.size(), crafted.front().size(), rng);
    enum Layout { KeysOfOneSection, Sections };
    for (const Layout layout : {KeysOfOneSection, Sections}) {
        // The names are used either as keys of one section or as section names with one key each.
        // probes() gives the model's lookup count after the load and after reading every name.
        const auto work = [layout](const std::vector<QByteArray> &names) {
            QByteArray text = layout == KeysOfOneSection ? "[List]\n" : "";
            for (const QByteArray &name : names)
                text += layout == KeysOfOneSection ? name + "=1\n" : "[" + name + "]\nk=1\n";
            IniModel m;
            m.loadLfText(text);
            for (const QByteArray &name : names)
                if (m.readInteger(layout == KeysOfOneSection ? QByteArray("List") : name,
                                  layout == KeysOfOneSection ? name : QByteArray("k"), 0)
                    != 1)
                    ADD_FAILURE() << "lost " << name.constData();
            return m.probes();
        };
        const uint64_t craftedWork = work(crafted);
        const uint64_t randomWork = work(random);
        // Crafted names may cost at most three times the probes of random names in each layout.
        EXPECT_LE(craftedWork, 3 * randomWork)
            << "layout " << int(layout) << ": " << craftedWork << " vs " << randomWork;
    }
}

// The tables grow and shrink through writes and deletes in large sections the same way as in
// small ones: the first of equal keys is found, and a deleted key uncovers the next.
TEST(IniModel, LargeSectionsKeepTheFirstOfEqualKeysThroughDeletes)
{
    // 200 lines name k0 to k99 twice: the first k7 holds 7 and the second holds 107.
    QByteArray text = "[S]\n";
    for (int i = 0; i < 200; ++i)
        text += "k" + QByteArray::number(i % 100) + "=" + QByteArray::number(i) + "\n";
    IniModel m = plain(text);
    EXPECT_EQ(m.readInteger("s", "K7", -1), 7);
    m.deleteKey("S", "k7");
    EXPECT_EQ(m.readInteger("S", "k7", -1), 107);
    m.deleteKey("S", "k7");
    EXPECT_FALSE(m.valueExists("S", "k7"));
    // 1000 more keys grow the section's table, and the older keys must still be found afterwards.
    for (int i = 0; i < 1000; ++i)
        m.writeInteger("S", "n" + QByteArray::number(i), i);
    EXPECT_EQ(m.readInteger("S", "n999", -1), 999);
    EXPECT_EQ(m.readInteger("S", "k99", -1), 99);
    // clearSection removes every key of S, and a later write starts S again with one key.
    m.clearSection("S");
    EXPECT_FALSE(m.sectionExists("S"));
    m.writeString("S", "k1", "again");
    EXPECT_EQ(m.readString("S", "K1", ""), QByteArray("again"));
    EXPECT_EQ(m.writeOut("\n"), QByteArray("[S]\nk1=again\n\n"));
}
