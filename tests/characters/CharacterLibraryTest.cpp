// The character library's index of a real folder tree, its search rule and bvt-tool library.
#include "characters/core/CharacterLibrary.h"

#include "characters/core/CharacterFile.h"
#include "characters/core/LibraryActions.h"
#include "data/Catalogue.h"
#include "support/ProgramFolder.h"
#include "support/ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// The small catalogue: Feuerball (Magier, Feuermagie, Kapitel Eins), Heilung (Mönch, elite,
// Heilgebete, Kapitel Zwei), Schlag (Krieger, Stärke, Kapitel Eins).
class CharacterLibraryTest : public ::testing::Test {
protected:
    // The small program folder is written before LoadCatalogue, so the numbers in the characters
    // below resolve against it. The search cases show that 101 is Feuerball, 102 is Heilung and
    // 103 is Schlag.
    void SetUp() override
    {
        writeSmallProgramFolder(folder);
        catalogue().LoadCatalogue();
        character("chars/ruhig.fcd", "Ruhig", "Magier", "Keine", {"101"});
        character("chars/pve/heiler.fcd", "Bruder Tuk", "M\xF6nch", "Krieger", {"102", "103"});
        // The \xE4 byte goes through QString::fromLatin1 in character(), so the path on disk is
        // schläger.fcd. It lies two levels deep, which tests the nested folder() and folders()
        // values.
        character("chars/pve/tief/schl\xE4ger.fcd", "Hau Drauf", "Krieger", "Magier", {"103", "101"});
        // A .fcd file that holds no character: it is indexed as foreign and never changed.
        folder.writeRaw(QStringLiteral("chars/notiz.fcd"), "nur ein Text\n");
        // Character-like text in a .txt file is never indexed, which is why only four entries
        // appear.
        folder.writeRaw(QStringLiteral("chars/pve/liesmich.txt"), "[Char]\n0=Kein fcd\n");
        // An empty folder holds no files, but it must still appear in folders().
        QDir(folder.path()).mkpath(QStringLiteral("chars/leer"));
    }

    QString root() const { return folder.path(QStringLiteral("chars")); }

    // Builds the text section by section. For example, ("chars/ruhig.fcd", "Ruhig", "Magier",
    // "Keine", {"101"}) gives
    // "[Char]\n0=Ruhig\n1=Magier\n2=Keine\n[Info]\n0=1\n1=1\n[List]\n0=101\n", where [Info] key 1
    // holds the skill count.
    void character(const char *file, const QByteArray &name, const QByteArray &class1, const QByteArray &class2,
                   const QList<QByteArray> &numbers) const
    {
        QByteArray text = "[Char]\n0=" + name + "\n1=" + class1 + "\n2=" + class2
                          + "\n[Info]\n0=1\n1=" + QByteArray::number(numbers.size()) + "\n[List]\n";
        for (qsizetype k = 0; k < numbers.size(); ++k)
            text += QByteArray::number(k) + "=" + numbers[k] + "\n";
        // Stored through writeData, the form the reader accepts. The notes in SetUp go through
        // writeRaw as plain bytes instead.
        folder.writeData(QString::fromLatin1(file), text);
    }

    // Scans afresh on every call, so no state passes between the search cases. It maps the indices
    // that librarySearch returns to relative paths, in the order returned.
    QStringList found(const QString &text) const
    {
        CharacterLibrary library;
        library.scan(root(), catalogue());
        QStringList paths;
        for (const int i : librarySearch(library, LibrarySearch(text, catalogue())))
            paths << library.entries()[size_t(i)].relativePath();
        return paths;
    }

    ProgramFolder folder;
};

TEST_F(CharacterLibraryTest, IndexesEveryCharacterFileOfTheTreeAndMarksFilesWithoutACharacter)
{
    const QByteArray foreignBytes = folder.readRaw(QStringLiteral("chars/notiz.fcd"));
    CharacterLibrary library;
    library.scan(root(), catalogue());
    const std::vector<LibraryEntry> &entries = library.entries();
    // Four .fcd files, including the foreign notiz.fcd. The entries come in order of relative
    // path: "notiz.fcd" < "pve/…" < "ruhig.fcd".
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].relativePath(), QStringLiteral("notiz.fcd"));
    EXPECT_TRUE(entries[0].foreign);
    EXPECT_TRUE(entries[0].name.isEmpty());
    EXPECT_EQ(entries[1].relativePath(), QStringLiteral("pve/heiler.fcd"));
    EXPECT_EQ(entries[1].folder(), QStringLiteral("pve"));
    EXPECT_EQ(entries[1].name, "Bruder Tuk");
    // The names follow the list order 102, 103. eliteCount is 1 because Heilung is the elite skill
    // of the catalogue.
    EXPECT_EQ(skillNames(entries[1], catalogue()), (QList<QByteArray>{"Heilung", "Schlag"}));
    EXPECT_EQ(entries[1].eliteCount, 1);
    EXPECT_EQ(entries[1].skillCount(), 2);
    EXPECT_EQ(entries[2].relativePath(), QString::fromUtf8("pve/tief/schläger.fcd"));
    EXPECT_EQ(entries[2].folder(), QStringLiteral("pve/tief"));
    EXPECT_EQ(entries[2].eliteCount, 0);
    EXPECT_EQ(entries[3].relativePath(), QStringLiteral("ruhig.fcd"));
    EXPECT_FALSE(entries[3].foreign);
    // A file directly in the root has an empty folder(). folders() likewise leaves out the root
    // and lists only the subfolders, empty ones included.
    EXPECT_EQ(entries[3].folder(), QString());
    EXPECT_EQ(library.folders(),
              (QStringList{QStringLiteral("leer"), QStringLiteral("pve"), QStringLiteral("pve/tief")}));
    // Listed, never changed.
    EXPECT_EQ(folder.readRaw(QStringLiteral("chars/notiz.fcd")), foreignBytes);
}

TEST_F(CharacterLibraryTest, SearchCombinesWordsAndFilters)
{
    struct Case {
        const char *text;
        QStringList expected;
    };
    const QString heiler = QStringLiteral("pve/heiler.fcd");
    const QString schlaeger = QString::fromUtf8("pve/tief/schläger.fcd");
    const QString ruhig = QStringLiteral("ruhig.fcd");
    const QString notiz = QStringLiteral("notiz.fcd");
    // An empty text returns every entry, the foreign one too. Words and filters must all hold for
    // one character, but they need not hold for the same skill. For example, "klasse:krieger
    // feuerball" rejects heiler, whose class2 is Krieger but which lacks Feuerball, and "heilung
    // attribut:feuer" finds nothing, since no character holds both.
    const Case cases[] = {
        {"", {notiz, heiler, schlaeger, ruhig}},
        {"bruder", {heiler}},                      // the name
        {"SCHLÄGER", {schlaeger}},                 // the file name, German letters in any case
        {"feuerball", {schlaeger, ruhig}},         // a skill name
        {"notiz", {notiz}},                        // a file without a character by its file name
        {"schlag hau", {schlaeger}},               // every word must occur
        {"\"hau drauf\"", {schlaeger}},            // quotes keep the blank
        {"klasse:mön", {heiler}},                  // the first class, by its beginning
        {"Klasse:magier", {schlaeger, ruhig}},     // or the second
        {"klasse:krieger klasse:mönch", {heiler}}, // two class filters both hold
        {"attribut:stärke", {heiler, schlaeger}},
        {"kapitel:\"kapitel zwei\"", {heiler}},
        {"elite", {heiler}},
        {"ELITE schlag", {heiler}},
        {"klasse:krieger feuerball", {schlaeger}},
        {"klasse:druide", {}},
        {"heilung attribut:feuer", {}},
        {"elitär", {}}, // a word, not the filter
    };
    for (const Case &c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(CharacterLibraryTest, ARescanSeesNewChangedAndRemovedFiles)
{
    CharacterLibrary library;
    library.scan(root(), catalogue());
    ASSERT_EQ(library.entries().size(), 4u);

    // A new character with an empty skill list is still an entry.
    character("chars/neu.fcd", "Neuling", "Magier", "Keine", {});
    QFile::remove(folder.path(QStringLiteral("chars/ruhig.fcd")));
    const QString heiler = folder.path(QStringLiteral("chars/pve/heiler.fcd"));
    // heiler is rewritten with only skill 102 and a new name, so a rescan that kept the old entry
    // would still show two skills.
    character("chars/pve/heiler.fcd", "Bruder Tuk der Zweite", "M\xF6nch", "Krieger", {"102"});
    // The same size and time would keep the old entry: the file must look changed.
    QFile file(heiler);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Setting the time five seconds ahead makes the modification time differ from the one seen at
    // the first scan, even on a coarse clock.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();

    library.scan(root(), catalogue());
    QStringList paths;
    for (const LibraryEntry &e : library.entries())
        paths << e.relativePath();
    // ruhig.fcd is gone, and neu.fcd sorts first.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("neu.fcd"), QStringLiteral("notiz.fcd"),
                                  QStringLiteral("pve/heiler.fcd"), QString::fromUtf8("pve/tief/schläger.fcd")}));
    // indexOf takes the absolute path, not the relative one, and the ASSERT_GE shows that a
    // negative result means the file was not found.
    const int i = library.indexOf(heiler);
    ASSERT_GE(i, 0);
    EXPECT_EQ(library.entries()[size_t(i)].name, "Bruder Tuk der Zweite");
    EXPECT_EQ(skillNames(library.entries()[size_t(i)], catalogue()), QList<QByteArray>{"Heilung"});
}

TEST_F(CharacterLibraryTest, AFileTheReaderRefusesIsListedAsNoCharacter)
{
    // Larger than a character file may be: the reader throws before reading it.
    folder.writeRaw(QStringLiteral("chars/riesig.fcd"),
                    "[Char]\n0=Riese\n" + QByteArray(kMaxCharacterFileBytes + 1, 'x'));
    CharacterLibrary library;
    library.scan(root(), catalogue());
    const int i = library.indexOf(folder.path(QStringLiteral("chars/riesig.fcd")));
    ASSERT_GE(i, 0);
    EXPECT_TRUE(library.entries()[size_t(i)].foreign);
    EXPECT_TRUE(library.entries()[size_t(i)].name.isEmpty());
}

TEST_F(CharacterLibraryTest, TouchedPathsAreThoseHoldingAChangedOrRemovedSkill)
{
    Catalogue before;
    // Copies every cell of the loaded catalogue column by column. Only the Energy of row 1 becomes
    // "99", so compareSkillTables reports exactly one changed skill.
    for (int row = 0; row < catalogue().rowCount(); ++row)
        for (int c = 0; c < Catalogue::kColumns; ++c)
            before.mutableColumn(c).append(c == Catalogue::Energy && row == 1 ? QByteArrayView("99")
                                                                              : catalogue().cell(c, row));
    CharacterLibrary library;
    library.scan(root(), catalogue());
    const QSet<QString> touched =
        touchedLibraryPaths(library, compareSkillTables(before, catalogue()), before, catalogue());
    // Only heiler holds skill 102 (Heilung, row 1), while schläger holds 103 and 101. The paths
    // come back absolute, hence the QFileInfo conversion.
    EXPECT_EQ(touched,
              QSet<QString>{QFileInfo(folder.path(QStringLiteral("chars/pve/heiler.fcd"))).absoluteFilePath()});
}

TEST_F(CharacterLibraryTest, ToolPrintsMatchesByPathAndExitsByOutcome)
{
    // Every call puts the "library" subcommand before the arguments.
    const auto tool = [](const QStringList &args) {
        return runToolCommand(QStringList{QStringLiteral("library")} + args);
    };
    const QStringList program = {QStringLiteral("--program"), folder.path()};

    const ToolResult all = tool(QStringList{root()} + program);
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    // notiz.fcd is missing from the output, so files without a character are not printed. Paths
    // are relative to the root and written in UTF-8.
    EXPECT_EQ(all.out, "character=pve/heiler.fcd\ncharacter=pve/tief/schl\xC3\xA4ger.fcd\ncharacter=ruhig.fcd\n");

    const ToolResult some =
        tool(QStringList{root(), QStringLiteral("--search"), QStringLiteral("klasse:krieger elite")} + program);
    EXPECT_EQ(some.code, 0);
    EXPECT_EQ(some.out, "character=pve/heiler.fcd\n");

    const ToolResult none =
        tool(QStringList{root(), QStringLiteral("--search"), QStringLiteral("klasse:druide")} + program);
    // Exit code 1 means the search matched nothing. It is not an error: stderr holds no message
    // lines and stdout stays empty.
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.isEmpty());

    for (const QStringList &bad :
         {QStringList{folder.path(QStringLiteral("fehlt"))}, QStringList{},
          QStringList{root(), QStringLiteral("--search")}, QStringList{root(), QStringLiteral("--bunt")}}) {
        const ToolResult error = tool(bad);
        EXPECT_EQ(error.code, 2) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(error.err.startsWith(QStringLiteral("error: "))) << error.err.toStdString();
        EXPECT_EQ(error.err.count(QLatin1Char('\n')), 1) << error.err.toStdString();
        EXPECT_TRUE(error.out.isEmpty());
    }
}

} // namespace
} // namespace bvt::test

namespace bvt::test {
namespace {

// A per-user data folder that does not exist yet (a fresh account): the file goes to the trash in
// it, never into a "files" folder below the working folder.
TEST(LibraryTrash, ReachesTheHomeTrashWhenTheDataFolderIsMissing)
{
    QTemporaryDir dir;
    // XDG_DATA_HOME points to a path that does not exist yet. The working folder is moved to
    // work/, so a trash created relative to it would show up as work/files.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString data = dir.path() + QStringLiteral("/neu/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QDir().mkpath(dir.path() + QStringLiteral("/chars"));
    QDir().mkpath(dir.path() + QStringLiteral("/work"));
    const QString file = dir.path() + QStringLiteral("/chars/weg.fcd");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Char]\n0=Weg\n");
    f.close();
    const QString oldWorking = QDir::currentPath();
    QDir::setCurrent(dir.path() + QStringLiteral("/work"));

    const LibraryActionResult r = trashCharacterFile(file);

    // The working folder and the variable are restored straight after the call, before any check
    // is made.
    QDir::setCurrent(oldWorking);
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(r.path, data + QStringLiteral("/Trash/files/weg.fcd"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/weg.fcd")));
    // Both the file under Trash/files and its .trashinfo record under Trash/info must exist, as
    // the freedesktop trash layout requires.
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/info/weg.fcd.trashinfo")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/work/files")));
}

TEST(LibraryActions, DuplicateNeverReplacesAndMoveRefusesAnExistingName)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/held.fcd");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Char]\n0=Held\n");
    f.close();
    const LibraryActionResult first = duplicateCharacterFile(file);
    const LibraryActionResult second = duplicateCharacterFile(file);
    // The first copy gets " (Kopie)" and the next " (Kopie 2)", so an existing name is never
    // overwritten.
    EXPECT_EQ(first.path, dir.path() + QStringLiteral("/held (Kopie).fcd"));
    EXPECT_EQ(second.path, dir.path() + QStringLiteral("/held (Kopie 2).fcd"));

    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile::copy(file, dir.path() + QStringLiteral("/sub/held.fcd"));
    // sub/ already holds a held.fcd, so the move is refused and the source stays where it was.
    const LibraryActionResult move = moveCharacterFile(file, dir.path() + QStringLiteral("/sub"));
    EXPECT_FALSE(move.ok);
    EXPECT_TRUE(QFileInfo::exists(file));

    // The rejected names are empty, "..", a name with a slash and a lone blank. "Neu" is accepted
    // once, and the second request fails because the folder now exists.
    for (const char *bad : {"", "..", "a/b", " "})
        EXPECT_FALSE(createLibraryFolder(dir.path(), QString::fromLatin1(bad)).ok) << bad;
    EXPECT_TRUE(createLibraryFolder(dir.path(), QStringLiteral("Neu")).ok);
    EXPECT_FALSE(createLibraryFolder(dir.path(), QStringLiteral("Neu")).ok);
}

} // namespace
} // namespace bvt::test
