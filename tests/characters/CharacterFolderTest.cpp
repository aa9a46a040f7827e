// The folder the character dialogs start in, kept in bvt.ini from one run to the next.
#include "characters/core/CharacterFolder.h"

#include "data/Folders.h"
#include "data/IniFile.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using bvt::characterFolder;
using bvt::openSettings;
using bvt::rememberCharacterFolder;
using bvt::settingsFilePath;
using bvt::test::ProgramFolder;

// Each test gets its own ProgramFolder. SetUp only creates the settings folder below
// GetAppDataPath(), so every test starts with no bvt.ini and writes or reads it through
// settingsFilePath().
class CharacterFolder : public ::testing::Test {
protected:
    // As start-up leaves it: the settings folder exists, bvt.ini does not yet.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(bvt::GetAppDataPath() + QStringLiteral("felsgrund/BVT"))); }
    // Creates the folder below the test's ProgramFolder and returns it in QDir::cleanPath form,
    // the form the tests compare characterFolder() with. A failed mkpath is a non-fatal
    // expectation that names the path, so the test still goes on.
    QString makeFolder(const QString &relative) const
    {
        const QString path = folder.path(relative);
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        return QDir::cleanPath(path);
    }
    QByteArray stored() const { return openSettings()->ReadString("Settings", "CharacterFolder", "<none>"); }

    ProgramFolder folder;
};

TEST_F(CharacterFolder, WithoutAStoredFolderTheDialogsStartAtHome)
{
    // No bvt.ini exists yet at this point, because SetUp only made its folder.
    EXPECT_EQ(characterFolder(), QDir::homePath());
    // A bvt.ini of an older version: other keys, no folder.
    QFile ini(settingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Two sections with CRLF line ends, neither of them holding CharacterFolder, so the fallback
    // must also hold when the file exists.
    ini.write("[Settings]\r\nSkin=nacht\r\n[Web]\r\nShow=false\r\n");
    ini.close();
    EXPECT_EQ(characterFolder(), QDir::homePath());
}

TEST_F(CharacterFolder, TheFolderOfTheChosenFileIsStoredAndLastsAcrossRuns)
{
    const QString chars = makeFolder(QStringLiteral("chars"));
    // The argument is a file path and only its folder is stored, so held.fcd itself never needs to
    // exist.
    rememberCharacterFolder(chars + QStringLiteral("/held.fcd"));
    // Every read opens bvt.ini afresh, as the next run does.
    EXPECT_EQ(characterFolder(), chars);
    EXPECT_EQ(openSettings()->ReadString("Settings", "Skin", "<none>"), QByteArray("<none>"))
        << "other keys are not written";

    const QString other = makeFolder(QStringLiteral("andere"));
    // A name without an extension is still taken as a file, so its parent folder is what gets
    // stored.
    rememberCharacterFolder(other + QStringLiteral("/zwerg"));
    EXPECT_EQ(characterFolder(), other);
}

TEST_F(CharacterFolder, KeepsTheOtherSettings)
{
    QFile ini(settingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\r\nSkin=nacht\r\n[Web]\r\nViewed=http://x/news.html\r\n");
    ini.close();
    // The file exists with keys in two sections before the folder is stored. Rewriting it must
    // carry both values over unchanged.
    rememberCharacterFolder(makeFolder(QStringLiteral("c")) + QStringLiteral("/a.fcd"));
    const auto settings = openSettings();
    EXPECT_EQ(settings->ReadString("Settings", "Skin", ""), QByteArray("nacht"));
    EXPECT_EQ(settings->ReadString("Web", "Viewed", ""), QByteArray("http://x/news.html"));
}

TEST_F(CharacterFolder, AFolderThatNoLongerExistsFallsBackToHome)
{
    const QString gone = makeFolder(QStringLiteral("weg"));
    rememberCharacterFolder(gone + QStringLiteral("/held.fcd"));
    // Only the folder is removed and the stored value stays in bvt.ini, so the fallback to home
    // has to come from a check made while reading.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_EQ(characterFolder(), QDir::homePath());
}

TEST_F(CharacterFolder, NamesOutsideWindows1252RoundTripExactly)
{
    // File names are bytes (UTF-8 here); letters that Windows-1252 lacks must survive too.
    for (const QString &name :
         {QStringLiteral("Charaktere für Müller"), QString::fromUtf8("Łódź 東京"), QStringLiteral("a=b [c]; d")}) {
        // The third name holds '=', '[', ']' and ';', characters that INI syntax uses, so the
        // value must be stored without being split or read as a section.
        const QString path = makeFolder(name);
        rememberCharacterFolder(path + QStringLiteral("/x.fcd"));
        EXPECT_EQ(characterFolder(), path) << name.toStdString();
    }
}

TEST_F(CharacterFolder, AFolderAnIniLineCannotCarryIsNotStored)
{
    const QString kept = makeFolder(QStringLiteral("gut"));
    // A good folder is stored first, so that each refused name below can be shown to leave it in
    // place.
    rememberCharacterFolder(kept + QStringLiteral("/held.fcd"));
    for (const QString &name :
         {QStringLiteral("zwei\nzeilen"), QStringLiteral("wagen\rruecklauf"), QStringLiteral("leer am ende ")}) {
        const QString bad = makeFolder(name);
        // The names hold a line feed, a carriage return and a trailing blank. Each of them is
        // refused, and the earlier value must survive.
        rememberCharacterFolder(bad + QStringLiteral("/held.fcd"));
        EXPECT_EQ(characterFolder(), kept) << "after " << name.toStdString();
    }
    // The stored bytes equal QFile::encodeName(kept), so the refused calls changed nothing in the
    // key, byte for byte.
    EXPECT_EQ(stored(), QFile::encodeName(kept));
}

TEST_F(CharacterFolder, NothingChosenChangesNothing)
{
    // An empty path is what a cancelled dialog hands over. Because SetUp leaves no bvt.ini, any
    // write at all would show up as the file's existence.
    rememberCharacterFolder({});
    EXPECT_FALSE(QFile::exists(settingsFilePath())) << "a cancelled dialog writes no bvt.ini";
}

TEST_F(CharacterFolder, ASettingsFileThatCannotBeReadOrWrittenStopsNothing)
{
    // Removes the whole tree, including the settings folder that SetUp made, so bvt.ini can be
    // neither created nor read.
    ASSERT_TRUE(QDir(bvt::GetAppDataPath() + QStringLiteral("felsgrund")).removeRecursively());
    EXPECT_NO_THROW(rememberCharacterFolder(makeFolder(QStringLiteral("c")) + QStringLiteral("/a.fcd")));
    EXPECT_EQ(characterFolder(), QDir::homePath());

    // A folder where the file should be: it can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(settingsFilePath()));
    EXPECT_NO_THROW(rememberCharacterFolder(makeFolder(QStringLiteral("d")) + QStringLiteral("/a.fcd")));
    // Both the write and the read failed without throwing, so the dialogs start at home.
    EXPECT_EQ(characterFolder(), QDir::homePath());
}

} // namespace
