/*
 * GetText returns empty bytes until LoadLanguageAndSkin has accepted a pair of language and
 * picture-map files, and it goes on returning them when the pair is invalid. A pair is valid when
 * Info has a BVT key and Backgrounds a Hello key, whatever their values and letter case. Texts
 * come from the Deutsch section, keys are matched ignoring case, and RawMode makes the loader read
 * plain files.
 */
#include "presentation/core/Language.h"
#include "data/RunState.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

TEST(Language, TextBeforeLoadingIsEmpty)
{
    ProgramFolder folder;
    EXPECT_EQ(GetText("ErrorLists"), QByteArray());
}

TEST(Language, ValidityNeedsBvtAndHelloOnlyByPresence)
{
    struct Case {
        const char *language;
        const char *map;
        bool valid;
    };
    // In the first case BVT and Hello with empty values still count; the fourth shows that
    // lower-case section and key names are accepted.
    const Case cases[] = {
        {"[Info]\nBVT=\n[Deutsch]\nA=Text\n", "[Backgrounds]\nHello=\n", true},
        {"[Info]\nBVX=1\n[Deutsch]\nA=Text\n", "[Backgrounds]\nHello=1\n", false},
        {"[Info]\nBVT=1\n[Deutsch]\nA=Text\n", "[Backgrounds]\nHallo=1\n", false},
        {"[info]\nbvt=1\n[DEUTSCH]\nA=Text\n", "[backgrounds]\nhello=1\n", true},
    };
    for (const Case &c : cases) {
        ProgramFolder folder;
        folder.writeData("res/languages.txt", c.language);
        folder.writeData("res/backgrounds.txt", c.map);
        EXPECT_EQ(LoadLanguageAndSkin(), c.valid) << c.language << c.map;
        // An invalid pair gives no texts, also for keys that the file holds.
        EXPECT_EQ(GetText("a"), c.valid ? QByteArray("Text") : QByteArray());
    }
}

TEST(Language, MissingFilesAreCreatedEmptyAndInvalid)
{
    ProgramFolder folder;
    // Only the res folder exists, so both files are missing when loading starts.
    QDir().mkpath(folder.path("res"));
    EXPECT_FALSE(LoadLanguageAndSkin());
    EXPECT_TRUE(folder.exists("res/languages.txt"));
    EXPECT_TRUE(folder.exists("res/backgrounds.txt"));
}

TEST(Language, ValidPairWithoutTheLanguageSectionGivesEmptyTexts)
{
    ProgramFolder folder;
    folder.writeData("res/languages.txt", "[Info]\nBVT=1\n[English]\nErrorLists=Lists missing\n");
    folder.writeData("res/backgrounds.txt", "[Backgrounds]\nHello=1\n");
    EXPECT_TRUE(LoadLanguageAndSkin());
    EXPECT_EQ(GetText("ErrorLists"), QByteArray());
}

TEST(Language, RawModeReadsThePlainFile)
{
    ProgramFolder folder;
    // RawMode is set in the shared run state before loading, and both files are written with
    // writeRaw.
    runState().RawMode = true;
    folder.writeRaw("res/languages.txt", "[Info]\r\nBVT=1\r\n[Deutsch]\r\nPleaseWait=Bitte warten\r\n");
    folder.writeRaw("res/backgrounds.txt", "[Backgrounds]\r\nHello=1\r\n");
    EXPECT_TRUE(LoadLanguageAndSkin());
    EXPECT_EQ(GetText("pleasewait"), QByteArray("Bitte warten"));
}
