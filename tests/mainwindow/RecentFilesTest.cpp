// The list of characters opened last, kept in bvt.ini.
#include "app/core/RecentFiles.h"
#include "platform/core/SaveFile.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "support/ProgramFolder.h"
#include "support/ScopedWorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

class RecentFilesTest : public ::testing::Test {
protected:
    // Creates the program folders so that settings can be written in every test.
    RecentFilesTest() { createProgramFolders(); }

    // A real file below the program folder; returns its canonical path.
    QString makeFile(const QString &relative) const
    {
        // The file must exist, since canonicalFilePath returns an empty string for a missing file.
        folder.writeRaw(relative, "[Char]\r\n0=x\r\n");
        return QFileInfo(folder.path(relative)).canonicalFilePath();
    }
    // Returns an empty array when the settings file cannot be opened, for example before anything
    // was written.
    QByteArray settingsBytes() const
    {
        QFile file(settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ProgramFolder folder;
};

} // namespace

TEST_F(RecentFilesTest, NewestComeFirstRepeatsMoveUpAndOnlyTheNewestEightStay)
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << makeFile(QStringLiteral("chars/c%1.fcd").arg(i));
    EXPECT_TRUE(readRecentFiles().isEmpty());

    for (int i = 0; i < 10; ++i)
        addRecentFile(files[i]);
    // The list holds eight entries: adding files 0 to 9 keeps 9 down to 2, newest first.
    EXPECT_EQ(readRecentFiles(),
              (QStringList{files[9], files[8], files[7], files[6], files[5], files[4], files[3], files[2]}));

    // A repeat moves to the front without duplicating, and the list keeps all eight entries.
    addRecentFile(files[5]);
    EXPECT_EQ(readRecentFiles(),
              (QStringList{files[5], files[9], files[8], files[7], files[6], files[4], files[3], files[2]}));
    // An entry that fell off the list comes back at the front and pushes the oldest out.
    addRecentFile(files[0]);
    // Before this add, files[2] was the oldest, so it is the one that falls off.
    EXPECT_EQ(readRecentFiles(),
              (QStringList{files[0], files[5], files[9], files[8], files[7], files[6], files[4], files[3]}));
}

TEST_F(RecentFilesTest, PathsAreStoredCanonicalAndComparedExactly)
{
    const QString held = makeFile(QStringLiteral("chars/Held.fcd"));
    const QString heldLower = makeFile(QStringLiteral("chars/held.fcd"));
    // The two names must be distinct files, which needs a case-sensitive file system. Otherwise
    // the test stops here.
    ASSERT_NE(held, heldLower);
    QDir().mkpath(folder.path(QStringLiteral("other")));
    ASSERT_TRUE(QFile::link(folder.path(QStringLiteral("chars")), folder.path(QStringLiteral("link"))));

    // The same file under a detour and through a link is one entry, stored canonical.
    addRecentFile(folder.path(QStringLiteral("other/../chars/Held.fcd")));
    addRecentFile(folder.path(QStringLiteral("link/Held.fcd")));
    EXPECT_EQ(readRecentFiles(), QStringList{held});

    // A relative name is taken against the working folder.
    {
        // The previous working folder comes back when the block ends.
        const bvt::test::ScopedWorkingFolder inChars(folder.path(QStringLiteral("chars")));
        ASSERT_TRUE(inChars.changed());
        addRecentFile(QStringLiteral("held.fcd"));
    }
    // "held.fcd" resolves to the lower-case file, which is a separate entry before Held.fcd.
    EXPECT_EQ(readRecentFiles(), (QStringList{heldLower, held}));

    removeRecentFile(heldLower);
    EXPECT_EQ(readRecentFiles(), QStringList{held});
}

TEST_F(RecentFilesTest, AFileThatNoLongerExistsIsRemovedByTheNameItWasOpenedUnder)
{
    const QString gone = makeFile(QStringLiteral("chars/weg.fcd"));
    const QString kept = makeFile(QStringLiteral("chars/bleibt.fcd"));
    addRecentFile(gone);
    addRecentFile(kept);
    ASSERT_TRUE(QFile::remove(gone));

    // Both entries are still read, although one file is gone.
    EXPECT_EQ(readRecentFiles(), (QStringList{kept, gone})); // reading checks nothing
    // The "./" detour still matches, so removal normalises the name without needing the file to
    // exist.
    removeRecentFile(folder.path(QStringLiteral("chars/./weg.fcd")));
    EXPECT_EQ(readRecentFiles(), QStringList{kept});
}

TEST_F(RecentFilesTest, TheSectionSitsBesideTheOtherSettingsAndOlderFilesWithoutItStillWork)
{
    auto settings = openSettings();
    settings->WriteString("Settings", "Skin", "nacht");
    settings->WriteString("Web", "Viewed", "http://x/seite.html");
    settings->UpdateFile();
    EXPECT_TRUE(readRecentFiles().isEmpty());

    const QString a = makeFile(QStringLiteral("a.fcd"));
    const QString b = makeFile(QStringLiteral("b.fcd"));
    addRecentFile(a);
    addRecentFile(b);
    settings = openSettings();
    EXPECT_EQ(settings->ReadString("Settings", "Skin", ""), "nacht");
    EXPECT_EQ(settings->ReadString("Web", "Viewed", ""), "http://x/seite.html");
    // Key "0" holds the newest entry, stored as QFile::encodeName bytes.
    EXPECT_EQ(settings->ReadString("Recent", "0", ""), QFile::encodeName(b));
    EXPECT_EQ(settings->ReadString("Recent", "1", ""), QFile::encodeName(a));
    EXPECT_FALSE(settings->ValueExists("Recent", "2"));

    // Removing the last entry leaves no stale key behind.
    removeRecentFile(a);
    removeRecentFile(b);
    settings = openSettings();
    EXPECT_FALSE(settings->ValueExists("Recent", "0"));
    EXPECT_FALSE(settings->ValueExists("Recent", "1"));
    EXPECT_EQ(settings->ReadString("Settings", "Skin", ""), "nacht");
}

TEST_F(RecentFilesTest, AHandEditedSectionReadsWithoutGapsRepeatsOrExtraKeys)
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << makeFile(QStringLiteral("f%1.fcd").arg(i));
    auto settings = openSettings();
    const int keys[] = {0, 2, 3, 4, 5, 6, 7, 8, 9};
    // The entries pair key k with file fileOf[k] under a lower-case "recent" section. Reading it
    // shows that the section name is matched without regard to case.
    const int fileOf[] = {0, 1, 0, 2, 3, 4, 5, 6, 7};
    for (int k = 0; k < 9; ++k)
        settings->WriteString("recent", QByteArray::number(keys[k]), QFile::encodeName(files[fileOf[k]]));
    settings->UpdateFile();

    // Key "1" is missing, file 0 stands twice, keys "8" and "9" are beyond the eight places.
    EXPECT_EQ(readRecentFiles(), (QStringList{files[0], files[1], files[2], files[3], files[4], files[5]}));
}

TEST_F(RecentFilesTest, NamesOutsideTheSettingsCodePageRoundTrip)
{
    // The Polish letter and the dash lie outside a Latin-1 code page. The stored bytes must still
    // give back the exact name.
    const QString name = makeFile(QString::fromUtf8("Łucja – Mönch.fcd"));
    addRecentFile(name);
    ASSERT_EQ(readRecentFiles(), QStringList{name});
    EXPECT_TRUE(QFileInfo::exists(readRecentFiles().first()));
}

TEST_F(RecentFilesTest, ASettingsFileThatCannotBeWrittenLeavesTheListAsItWasWithoutAnError)
{
    const QString a = makeFile(QStringLiteral("a.fcd"));
    const QString b = makeFile(QStringLiteral("b.fcd"));
    addRecentFile(a);
    const QByteArray before = settingsBytes();

    // The next write fails. Neither adding nor removing throws, and the file keeps its earlier
    // bytes.
    bvt::testing::failNextWrites(1);
    EXPECT_NO_THROW(addRecentFile(b));
    EXPECT_EQ(settingsBytes(), before);
    bvt::testing::failNextWrites(1);
    EXPECT_NO_THROW(removeRecentFile(a));
    // Sets the counter back to zero, so later writes succeed.
    bvt::testing::failNextWrites(0);
    EXPECT_EQ(readRecentFiles(), QStringList{a});
}
