// What is written reads back: character files and share codes keep every text exactly, values
// never break the lines of an INI text, file names are bytes, and files too large to be ours are
// refused before they are read. Catalogue: Feuerball 101, Heilung 102, Schlag 103.
#include "characters/core/CharacterFile.h"
#include "characters/core/ShareCode.h"

#include "app/core/RecentFiles.h"
#include "network/core/Transfer.h"
#include "platform/core/FileError.h"
#include "platform/core/FileName.h"
#include "presentation/core/Language.h"
#include "startup/core/HandOff.h"
#include "data/Catalogue.h"
#include "data/CatalogueChanges.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace bvt {
// Declared in the type's own namespace, so gtest finds it by argument-dependent lookup and prints
// CharacterData values in failure messages.
void PrintTo(const CharacterData &d, std::ostream *os);
}

namespace bvt::test {
namespace {

// A language file whose filter names match the filters character() fills in, with the German texts
// for the name and class placeholders.
const QByteArray kLanguage =
    "[Info]\nBVT=1\n[Deutsch]\nFilterClass=Klassenfilter\nFilterType=Typfilter\n"
    "FilterAttribute=Attributfilter\nFilterChapter=Kapitelfilter\n"
    "CharakterName=Name eingeben\nCharakterClass1=Erste Klasse\nCharakterClass2=Zweite Klasse\n";

// Builds a full character named Held. The skills are sorted by sortSkillNames first, the order a
// read gives back, so a written and reread character compares equal.
CharacterData character(QList<QByteArray> skills)
{
    CharacterData d;
    d.name = "Held";
    d.class1 = "Magier";
    d.class2 = "Keine";
    // Eight filters: the four names twice.
    d.filters = {"Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter",
                 "Klassenfilter", "Typfilter", "Attributfilter", "Kapitelfilter"};
    sortSkillNames(skills);
    d.skills = skills;
    return d;
}

// The peak memory of this process so far, in MiB.
long peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size in KiB on Linux, so 204800 KiB gives 200 MiB. Because it
    // is a peak, it rises if any read so far held a whole large file in memory.
    return usage.ru_maxrss / 1024;
}

// A file of the size whose blocks are never written (a sparse file): costs no disk.
void makeSparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A failed assertion returns from this helper only, and the caller goes on.
    ASSERT_TRUE(file.resize(size));
}

class ReadsBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSmallProgramFolder(folder);
        createProgramFolders();
        folder.writeData(QStringLiteral("res/languages.txt"), kLanguage);
        catalogue().LoadCatalogue();
        ASSERT_TRUE(LoadLanguageAndSkin());
        // The three catalogue skills. The tests rely on their numbers.
        ASSERT_EQ(catalogue().rowCount(), 3);
        // Saved files record this value as key 0 of [Info], as the expected texts below show with
        // 0=42.
        runState().FullVersion = 42;
    }

    QString file(const QString &name = QStringLiteral("held.fcd")) const { return folder.path(name); }
    // Returns only the data; the file path of the result is dropped.
    CharacterData read(const QString &name = QStringLiteral("held.fcd")) const
    {
        return readCharacterFile(file(name)).data;
    }
    QByteArray settingsText() const
    {
        QFile f(settingsFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ProgramFolder folder;
};

// ---- character files ----------------------------------------------------------------------

TEST_F(ReadsBackTest, SkillTextsThatWouldReadAsNumbersKeepTheirTextThroughASave)
{
    const struct {
        const char *what;
        QByteArray list;
        QList<QByteArray> skills;
    } cases[] = {
        {"the number of a catalogue skill as a name", "0=101\n1=Heilung\n", {"101", "Heilung"}},
        {"zero, negative and hexadecimal texts", "0=0\n1=-7\n2=0x0\n3=$0\n", {"$0", "-7", "0", "0x0"}},
        {"with skills the catalogue lacks and knows",
         "0=Zauber\n1=0x65\n2=Feuerball\n3=102\n",
         {"0x65", "102", "Feuerball", "Zauber"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QByteArray> expected = c.skills;
        // The read gives skills in sortSkillNames order, so the expected list is sorted the same
        // way.
        sortSkillNames(expected);
        folder.writeRaw(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n0=1\n1=0\n[List]\n" + c.list);
        ASSERT_EQ(read().skills, expected);
        // Saves what was read and reads it again: the texts must not have turned into catalogue
        // skills.
        writeCharacterFile(file(), read());
        EXPECT_EQ(read().skills, expected) << folder.readData(QStringLiteral("held.fcd")).toStdString();
        // Stored by name, so every reader takes the texts as texts.
        EXPECT_TRUE(folder.readData(QStringLiteral("held.fcd")).contains("[Info]\n0=42\n1=0\n"));
        // A second save starts from the first save's output, so the stored form itself must read
        // back the same.
        writeCharacterFile(file(), read());
        EXPECT_EQ(read().skills, expected) << "saved twice";
        // Removes the file so each case starts without one.
        QFile::remove(file());
    }
}

TEST_F(ReadsBackTest, AnOrdinaryListIsStillStoredByNumber)
{
    // Unknown numbers and names that read back by number leave the number form as it was.
    writeCharacterFile(file(), character({"Feuerball", "Zauber", "999", "012", "Schlag"}));
    // The skills sort as texts, so 012 and 999 come before Feuerball and Schlag, which are then
    // written as 101 and 103. Zauber stays a name, and key 1 of [Info] is 5, the list's length.
    EXPECT_TRUE(folder.readData(QStringLiteral("held.fcd"))
                    .contains("[Info]\n0=42\n1=5\n\n[List]\n0=012\n1=999\n2=101\n3=103\n4=Zauber\n"))
        << folder.readData(QStringLiteral("held.fcd")).toStdString();
}

TEST_F(ReadsBackTest, ACharacterThatNoFileCanHoldIsRefusedAndTheOldFileStays)
{
    writeCharacterFile(file(), character({"Heilung"}));
    // The raw bytes of a good file, to show that each refused write leaves it untouched.
    const QByteArray before = folder.readRaw(QStringLiteral("held.fcd"));
    CharacterData lineBreak = character({"Heilung"});
    // A name whose line break would start a new [Info] section in the file.
    lineBreak.name = "Held\r\n[Info]\r\n1=0";
    CharacterData classBreak = character({});
    classBreak.class2 = "a\nb";
    const struct {
        const char *what;
        CharacterData data;
        const char *message;
    } cases[] = {
        {"a line break in the name", lineBreak, "Zeilenumbruch"},
        {"a line break in a class", classBreak, "Zeilenumbruch"},
        {"a skill with a blank at its start", character({" Feuerball"}), "Leer- oder Steuerzeichen"},
        {"None beside a text that reads as a number", character({"None", "101"}), "„None“ und „101“"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The check alone reports each case, without writing anything.
        EXPECT_FALSE(characterStorageProblem(c.data).isEmpty());
        try {
            // Must throw FileError; reaching the next line fails the case.
            writeCharacterFile(file(), c.data);
            ADD_FAILURE() << "written";
        } catch (const FileError &e) {
            // The message must name the cause.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
        // The earlier file is byte for byte as it was.
        EXPECT_EQ(folder.readRaw(QStringLiteral("held.fcd")), before);
    }
    // "None" alone stays in the number form, where it is a text.
    writeCharacterFile(file(), character({"None", "Heilung"}));
    // Read back in sorted order, Heilung before None.
    EXPECT_EQ(read().skills, (QList<QByteArray>{"Heilung", "None"}));
}

TEST_F(ReadsBackTest, BlanksAtTheEndsOfANameAreStoredAsReadingGivesThem)
{
    CharacterData typed = character({"Heilung"});
    typed.name = "  Aldric \t";
    writeCharacterFile(file(), typed);
    // Reading trims blanks and tabs at both ends of the name.
    EXPECT_EQ(read().name, QByteArray("Aldric"));
    // storedCharacter gives what a save stores, so the saved name equals the name a later read
    // yields.
    EXPECT_EQ(storedCharacter(typed).name, QByteArray("Aldric"));
}

// ---- share codes through a real file --------------------------------------------------------

TEST_F(ReadsBackTest, ACodeSavedToAFileAndMadeAgainIsTheSameCode)
{
    // Tabs and control characters inside a text, not at its ends, are allowed.
    CharacterData tab = character({"Feuerball", "Zauber\tAlt"});
    tab.name = "Held\tder Zweite";
    tab.filters[3] = "Kapitel\x01Eins";
    CharacterData numbers = character({"101", "0", "-7", "0x0", "Heilung", "Schlag", "Unbekannt", "999"});
    CharacterData none = character({"None", "Feuerball", "4711"});
    // The cases range from an empty skill list up to names, numbers and None together.
    for (const CharacterData &d : {character({}), character({"Feuerball", "Heilung"}), tab, numbers, none}) {
        QString error;
        const QString code = makeShareCode(d, &error);
        ASSERT_FALSE(code.isEmpty()) << error.toStdString();
        const ShareCodeResult pasted = readShareCode(code);
        ASSERT_TRUE(pasted.character) << pasted.error.toStdString();
        // The code gives back the character exactly.
        EXPECT_EQ(*pasted.character, d);
        writeCharacterFile(file(), *pasted.character);
        const CharacterData saved = read();
        // Saving the pasted character and reading it gives the same data.
        EXPECT_EQ(saved, d);
        // A code made from the saved character is the first code again, byte for byte.
        EXPECT_EQ(makeShareCode(saved), code) << d.name.toStdString();
        QFile::remove(file());
    }
}

TEST_F(ReadsBackTest, CodesWithTextsThatAFileWouldChangeAreRefused)
{
    // Packs the character straight into a code, past the writer's checks, so what is tested is the
    // reader's own refusal.
    const auto codeWith = [](CharacterData d) {
        // Packed by hand: the writer itself refuses such characters.
        return shareCodeFromContent(shareCodeContent(d, catalogue()));
    };
    CharacterData padded = character({"Heilung"});
    padded.name = "  Held  ";
    CharacterData classReturn = character({});
    classReturn.class1 = "Mag\rier";
    const struct {
        const char *what;
        CharacterData data;
        const char *message;
    } cases[] = {
        {"blanks around the name", padded, "beginnt oder endet mit einem Leer- oder Steuerzeichen"},
        {"a blank before a skill", character({" Feuerball"}), "beginnt oder endet mit einem Leer- oder Steuerzeichen"},
        {"a tab after a skill", character({"Zauber\t"}), "beginnt oder endet mit einem Leer- oder Steuerzeichen"},
        {"a carriage return in a class", classReturn, "Zeilenumbruch"},
        {"None beside a number text", character({"None", "101"}), "„None“ und „101“"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ShareCodeResult r = readShareCode(codeWith(c.data));
        // The reader gives no character and an error naming the cause.
        EXPECT_FALSE(r.character.has_value());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
    }
}

TEST_F(ReadsBackTest, MakingACodeRefusesWhatTheReaderWouldRefuseWithAMessage)
{
    CharacterData longName = character({"Heilung"});
    // One byte over the share-text limit.
    longName.name = QByteArray(kMaxShareText + 1, 'a');
    CharacterData lineBreak = character({});
    lineBreak.name = "a\nb";
    const struct {
        const char *what;
        CharacterData data;
        const char *message;
    } cases[] = {
        {"a name over the text limit", longName, "Ein Text ist länger als 4096 Bytes."},
        {"a line break", lineBreak, "Zeilenumbruch"},
        {"a skill the file cannot hold", character({"Zauber "}), "Leer- oder Steuerzeichen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // A refused character gives an empty code and sets the error.
        EXPECT_TRUE(makeShareCode(c.data, &error).isEmpty());
        EXPECT_TRUE(error.startsWith(QString::fromUtf8("Der Charakter kann nicht als Code weitergegeben werden: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
    // At the limit the code is made and reads back.
    longName.name.chop(1);
    const QString code = makeShareCode(longName);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(readShareCode(code).character, longName);
    // A name typed with blanks around it travels as saving stores it.
    CharacterData typed = character({});
    typed.name = " Aldric ";
    // The blanks are gone in the pasted name, just as a save drops them.
    EXPECT_EQ(readShareCode(makeShareCode(typed)).character->name, QByteArray("Aldric"));
}

// ---- lines of INI texts ----------------------------------------------------------------------

TEST_F(ReadsBackTest, TheIniModelRefusesLineBreaksInWhatItWrites)
{
    // An INI model held in memory; writeString reports whether it took the entry.
    IniModel model;
    EXPECT_TRUE(model.writeString("Settings", "Skin", "standard"));
    for (const QByteArray &value :
         {QByteArray("x\r\n[Settings]\r\nSkin=nacht"), QByteArray("a\nb"), QByteArray("a\rb")}) {
        // Each text with CR, LF or both is refused as a value, as a key and as a section name.
        EXPECT_FALSE(model.writeString("Recent", "0", value));
        EXPECT_FALSE(model.writeString("Recent", value, "1"));
        EXPECT_FALSE(model.writeString(value, "0", "1"));
    }
    // Only the first entry is there. writeOut ends each line with the given separator and closes a
    // section with a blank line.
    EXPECT_EQ(model.writeOut("\r\n"), QByteArray("[Settings]\r\nSkin=standard\r\n\r\n"));
    // An empty value, also one without any data behind it, is a value like any other.
    EXPECT_TRUE(model.writeString("Settings", "Leer", QByteArrayView()));
    EXPECT_TRUE(model.writeString("Settings", "Auch", QByteArray()));
    EXPECT_EQ(model.writeOut("\r\n"), QByteArray("[Settings]\r\nSkin=standard\r\nLeer=\r\nAuch=\r\n\r\n"));
}

TEST_F(ReadsBackTest, AFileNameWithLineBreaksLeavesTheSettingsAsTheyWere)
{
    // The same name as in the editor test: written into the INI as is, it would add lines of its
    // own.
    const QString name = QStringLiteral("x\r\n[Settings]\r\nSkin=nacht\r\n[Recent]\r\n0=evil.fcd");
    folder.writeRaw(name, "[Char]\n0=Held\n[Info]\n0=1\n1=0\n");
    addRecentFile(file(QStringLiteral("held.fcd")));
    const QByteArray before = settingsText();
    addRecentFile(file(name));
    // The settings file is unchanged, and the list keeps only the earlier entry.
    EXPECT_EQ(settingsText(), before);
    EXPECT_FALSE(settingsText().contains("nacht"));
    EXPECT_FALSE(settingsText().contains("evil"));
    EXPECT_EQ(readRecentFiles(), QStringList{file(QStringLiteral("held.fcd"))});
}

// ---- file names are bytes ----------------------------------------------------------------------

TEST(FileNameBytes, EveryByteSurvivesTheTripIntoTextAndBack)
{
    // Every byte except zero, together in one name.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    // Valid and invalid UTF-8 sequences within a path.
    const QList<QByteArray> names = {all,
                                     "/tmp/held\xFF.fcd",
                                     "/tmp/M\xC3\xBCller.fcd",
                                     "/tmp/\xC3(.fcd",
                                     "/tmp/\xED\xA0\x80.fcd",
                                     "/tmp/\xF0\x9F\x98\x80.fcd",
                                     "/tmp/\xC0\xAF.fcd"};
    for (const QByteArray &bytes : names) {
        const QString name = decodeFileName(bytes);
        // Decoding and then encoding again gives every byte back.
        EXPECT_EQ(encodeFileName(name), bytes) << bytes.toHex().toStdString();
        // The hand-off text carries the decoded name through unchanged.
        EXPECT_EQ(handOffPath(handOffText(name)), name);
    }
    // Valid UTF-8 decodes as Qt decodes it.
    EXPECT_EQ(decodeFileName("/tmp/M\xC3\xBCller.fcd"), QFile::decodeName("/tmp/M\xC3\xBCller.fcd"));
    // A valid four-byte sequence holds no foreign byte; a lone 0xFF does.
    EXPECT_FALSE(holdsForeignBytes(decodeFileName("/tmp/\xF0\x9F\x98\x80.fcd")));
    EXPECT_TRUE(holdsForeignBytes(decodeFileName("/tmp/held\xFF.fcd")));
    const char *argv[] = {"BVT.exe", "/tmp/held\xFF.fcd"};
    // Argument 1 decodes to the same bytes the command line gave.
    EXPECT_EQ(encodeFileName(argumentsAsFileNames(2, argv).at(1)), QByteArray("/tmp/held\xFF.fcd"));
    // A desktop passes a file to an entry that takes addresses as a file: URL.
    EXPECT_EQ(encodeFileName(argumentAsFileName("file:///tmp/held%FF%20neu.fcd")), QByteArray("/tmp/held\xFF neu.fcd"));
    // A "localhost" host is accepted like an empty one, and %25 decodes to a single %.
    EXPECT_EQ(encodeFileName(argumentAsFileName("file://localhost/tmp/a%25b.fcd")), QByteArray("/tmp/a%b.fcd"));
    // A file URL with another host, or an argument with another scheme, is left as the text it
    // was.
    EXPECT_EQ(argumentAsFileName("file://anderer/tmp/a.fcd"), QStringLiteral("file://anderer/tmp/a.fcd"));
    EXPECT_EQ(argumentAsFileName("brevant:BVT1:abc"), QStringLiteral("brevant:BVT1:abc"));
}

TEST_F(ReadsBackTest, ACharacterFileWhoseNameIsNotUtf8OpensAndSavesInPlace)
{
    const QByteArray bytes = encodeFileName(QDir(folder.path()).absolutePath()) + "/Gr\xFCn.fcd";
    {
        // Written with a raw POSIX open, so the name on disk is exactly these bytes.
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray text = "[Char]\r\n0=Gr\xFCn\r\n[Info]\r\n0=1\r\n1=1\r\n[List]\r\n0=102\r\n";
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    }
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    const QString path = decodeFileName(bytes);
    // Opened through the decoded name; the result keeps that path.
    CharacterReadResult read = readCharacterFile(path);
    EXPECT_EQ(read.filePath, path);
    EXPECT_EQ(read.data.name, QByteArray("Gr\xFC"
                                         "n"));
    // Skill 102 reads back as Heilung.
    EXPECT_EQ(read.data.skills, QList<QByteArray>{"Heilung"});

    read.data.skills.append("Schlag");
    // Saved to the path the read gave.
    writeCharacterFile(read.filePath, read.data);
    EXPECT_EQ(readCharacterFile(path).data.skills, (QList<QByteArray>{"Heilung", "Schlag"}));
    // No second file beside it, no temporary file left.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);

    // The recent list keeps the name as bytes.
    addRecentFile(path);
    // Compared as hex so that a failure shows the bytes.
    EXPECT_EQ(encodeFileName(readRecentFiles().value(0)).toHex().toStdString(), bytes.toHex().toStdString());
    // The settings file holds the raw name bytes, ended by CRLF.
    EXPECT_TRUE(settingsText().contains("/Gr\xFCn.fcd\r\n"));
    // Removed through its encoded name.
    removeFileByName(path);
}

// ---- sizes -------------------------------------------------------------------------------------

TEST_F(ReadsBackTest, FilesFarTooLargeAreRefusedBeforeTheyAreRead)
{
    constexpr qint64 gibibyte = qint64(1) << 30;
    // A 1 GiB character file and a skills file one byte over its limit, both sparse.
    makeSparseFile(file(), gibibyte);
    makeSparseFile(folder.path(QStringLiteral("res/skills.prev.txt")), MaxListAnswerBytes + 1);
    // The baseline for the peak memory check below.
    const long before = peakMemoryMiB();

    // Both read modes refuse the file by its size. RawMode is reset after the loop for the rest of
    // the test.
    for (const bool raw : {false, true}) {
        runState().RawMode = raw;
        try {
            readCharacterFile(file());
            ADD_FAILURE() << "read";
        } catch (const FileError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8("zu groß (mehr als 8 MiB)")))
                << e.what();
        }
        // Writing over the oversized file throws as well.
        EXPECT_THROW(writeCharacterFile(file(), character({})), FileError);
    }
    runState().RawMode = false;

    // The settings folder may not exist yet.
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    makeSparseFile(settingsFilePath(), gibibyte);
    // A settings file of 1 GiB is refused with FileError.
    EXPECT_THROW(openSettings(), FileError);

    Catalogue earlier;
    QString error;
    // Loading a skills file over the limit it is given returns false and sets the error.
    EXPECT_FALSE(
        loadSkillFile(folder.path(QStringLiteral("res/skills.prev.txt")), false, earlier, &error, MaxListAnswerBytes));
    EXPECT_TRUE(error.contains(QString::fromUtf8("zu groß"))) << error.toStdString();

    // Had the 1 GiB file been read whole, the peak would have grown by about 1024 MiB, so the rise
    // must stay under 64.
    EXPECT_LT(peakMemoryMiB() - before, 64) << "nothing was read whole";
    // The refused write left the file's size alone.
    EXPECT_EQ(QFileInfo(file()).size(), gibibyte) << "the file stays as it was";

    // Just under the limit a character file is read.
    QFile::resize(file(), 0);
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The head is 42 bytes, so the padding is kMaxCharacterFileBytes - 44, and with the closing
    // CRLF the file is exactly kMaxCharacterFileBytes long.
    const QByteArray head = "[Char]\r\n0=Gross\r\n[Info]\r\n0=1\r\n1=0\r\n[Pad]\r\n";
    f.write(head);
    f.write(QByteArray(kMaxCharacterFileBytes - head.size() - 2, 'x'));
    f.write("\r\n");
    f.close();
    // A file of that size is read, and the name before the padding comes through.
    EXPECT_EQ(readCharacterFile(file()).data.name, QByteArray("Gross"));
}

} // namespace
} // namespace bvt::test
