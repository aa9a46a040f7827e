// The start-up's decisions that need no window: options, connection wait, update decision,
// the recovery's design downloads, the windows opened at the end and the fixed messages.
#include "network/ServiceFixture.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "platform/core/FileName.h"
#include "startup/core/StartupSequence.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// An in-memory INI from plain text (the file itself is never written).
std::unique_ptr<TMemIniFile> iniFrom(const QByteArray &text)
{
    // The model is filled straight from the text, so an empty QByteArray gives an INI with no
    // sections at all, which the tests use to reach every default.
    auto ini = std::make_unique<TMemIniFile>(QStringLiteral("/nonexistent/never-written.ini"));
    ini->model().loadPlainText(text);
    return ini;
}

// Gives count placeholder arguments "x0", "x1" and so on, so a test can push an option to a chosen
// position; fillers(8) followed by "-raw" makes "-raw" the ninth argument.
QStringList fillers(int count)
{
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments << QStringLiteral("x%1").arg(i);
    return arguments;
}

} // namespace

// Each case hands a whole argument list to parseStartOptions and checks both flags; the cases
// expect only the exact, case-sensitive spellings "-raw" and "-offline" to count, allow them after
// a file name, and accept the ninth argument but not the tenth (fillers(9) makes "-raw" the tenth
// and "-offline" the eleventh).
TEST(StartOptions, OnlyExactOptionsAmongTheFirstNineArgumentsCount)
{
    // what names the case in a failure message; raw and offline are the values expected in rawMode
    // and offline.
    struct Case {
        const char *what;
        QStringList arguments;
        bool raw;
        bool offline;
    };
    // Leading or trailing blanks, a doubled dash and a missing dash all expect neither flag, so
    // the parser does no trimming or loose matching.
    const Case cases[] = {
        {"none", {}, false, false},
        {"raw", {"-raw"}, true, false},
        {"offline", {"-offline"}, false, true},
        {"both, after a file", {"C:/a.fcd", "-offline", "-raw"}, true, true},
        {"capitals", {"-RAW", "-Offline"}, false, false},
        {"blanks and dashes", {" -raw", "-raw ", "--offline", "offline"}, false, false},
        {"ninth argument", fillers(8) << "-raw", true, false},
        {"tenth argument",
         fillers(9) << "-raw"
                    << "-offline",
         false, false},
    };
    for (const Case &c : cases) {
        const StartOptions options = parseStartOptions(c.arguments);
        EXPECT_EQ(options.rawMode, c.raw) << c.what;
        EXPECT_EQ(options.offline, c.offline) << c.what;
    }
}

// awaitConnection gets a question callback and a pause callback; the expectations show that it
// asks first, pauses only between two questions, and gives up after the eleventh pause, that is
// after twelve questions.
TEST(StartConnection, AsksAgainAfterEachPauseUntilOnlineOrElevenPausesPassed)
{
    struct Case {
        // The number of the first question that answers true; 4 means three false answers, then
        // true.
        int onlineAtQuestion; // 0: never
        bool online;
        int pauses;
    };
    // Worked case {4, true, 3}: questions 1 to 3 answer false and each is followed by a pause,
    // question 4 answers true, so there are 3 pauses. {12, true, 11} is the latest possible
    // success, and {0, false, 11} stops after the eleventh pause.
    const Case cases[] = {{1, true, 0}, {4, true, 3}, {12, true, 11}, {0, false, 11}};
    for (const Case &c : cases) {
        int questions = 0;
        int pauses = 0;
        const bool online = awaitConnection(
            [&] {
                ++questions;
                // The counter starts at 1, so with onlineAtQuestion 0 no question ever answers
                // true.
                return questions == c.onlineAtQuestion;
            },
            [&] {
                // Every pause comes before a further question.
                EXPECT_EQ(pauses, questions - 1);
                ++pauses;
            });
        EXPECT_EQ(online, c.online) << c.onlineAtQuestion;
        EXPECT_EQ(pauses, c.pauses) << c.onlineAtQuestion;
        // There is always one more question than pauses: the wait ends on an answer, never on a
        // pause.
        EXPECT_EQ(questions, c.pauses + 1) << c.onlineAtQuestion;
    }
}

// readInstalledVersions reads [Info] into RunState; "$10" is hexadecimal and gives 16, and an
// empty INI gives 0 for both versions and "standard" as the design name.
TEST(StartVersions, InstalledVersionsAndTheirDefaults)
{
    RunState state;
    readInstalledVersions(*iniFrom("[Info]\nFullVersion=7\nImagVersion=$10\nCustomSkins=Nacht\n"), state);
    EXPECT_EQ(state.FullVersion, 7);
    EXPECT_EQ(state.ImagVersion, 16);
    EXPECT_EQ(state.CustomSkins, "Nacht");

    // The same state is reused, so the defaults are shown to overwrite the earlier 7, 16 and
    // "Nacht" rather than leave them in place.
    readInstalledVersions(*iniFrom(""), state);
    EXPECT_EQ(state.FullVersion, 0);
    EXPECT_EQ(state.ImagVersion, 0);
    EXPECT_EQ(state.CustomSkins, "standard");
}

// offeredVersionNeedsUpdate compares the service's INI with the installed state; the cases expect
// an update when either offered version is greater or when the offered design name differs, even
// in letter case only, and no update when the service is older.
TEST(StartVersions, AnUpdateIsNeededForAGreaterVersionOrOtherCustomDesigns)
{
    struct Case {
        const char *what;
        int32_t full;
        int32_t imag;
        QByteArray custom;
        QByteArray offered;
        bool needed;
    };
    // An empty answer needs an update only when the installed design is not "standard", the name
    // used when none is set. $80000000 is the lowest 32-bit value, so it too lies below the
    // installed 0. "neu" cannot be read as a number, counts as 0 and is not above 0.
    const Case cases[] = {
        {"same", 3, 5, "nacht", "[Info]\nFullVersion=3\nImagVersion=5\nCustomSkins=nacht\n", false},
        {"program newer", 3, 5, "nacht", "[Info]\nFullVersion=4\nImagVersion=5\nCustomSkins=nacht\n", true},
        {"pictures newer", 3, 5, "nacht", "[Info]\nFullVersion=3\nImagVersion=6\nCustomSkins=nacht\n", true},
        {"service older", 3, 5, "nacht", "[Info]\nFullVersion=2\nImagVersion=4\nCustomSkins=nacht\n", false},
        {"designs differ in case only", 3, 5, "nacht", "[Info]\nFullVersion=3\nImagVersion=5\nCustomSkins=Nacht\n",
         true},
        {"empty answer, nothing installed", 0, 0, "standard", "", false},
        {"empty answer, custom design installed", 0, 0, "nacht", "", true},
        {"any version above nothing", 0, 0, "standard", "[Info]\nFullVersion=1\n", true},
        // Signed: $FFFFFFFF is -1, which is below 0.
        {"all bits set", 0, 0, "standard", "[Info]\nFullVersion=$FFFFFFFF\nImagVersion=$80000000\n", false},
        {"installed negative", -5, 0, "standard", "[Info]\nFullVersion=0\n", true},
        {"unreadable number", 0, 0, "standard", "[Info]\nFullVersion=neu\n", false},
    };
    for (const Case &c : cases) {
        // A fresh RunState for each case, so no field from an earlier case carries over.
        RunState installed;
        installed.FullVersion = c.full;
        installed.ImagVersion = c.imag;
        installed.CustomSkins = c.custom;
        EXPECT_EQ(offeredVersionNeedsUpdate(*iniFrom(c.offered), installed), c.needed) << c.what;
    }
}

// missingDesignFiles walks entries 0 to Info of a section and returns, in list order, one
// ServiceFile for each named file that is absent under gfx/design; path is the service path below
// "design/", and target is the local path.
TEST(StartRecoveryList, MissingDesignFilesWithSafeNamesInListOrder)
{
    ProgramFolder folder;
    // da.jpg exists, so it is not in the result; only absent files are reported.
    folder.writeRaw(QStringLiteral("gfx/design/da.jpg"), "jpg");
    // Names that would leave the design folder (parent steps, an absolute path, a drive prefix,
    // backslash parent steps) and the empty entry 6 are expected to be left out, leaving fehlt.jpg
    // and the subfolder entry. Font's Info=0 means entry 0 alone; Leer's Info=-1 means none.
    const auto graphics = iniFrom("[Design]\nInfo=7\n0=da.jpg\n1=fehlt.jpg\n2=../raus.jpg\n3=/etc/passwd\n4=C:x.jpg\n"
                                  "5=unter/b\xE4r.jpg\n6=\n7=a\\..\\raus.jpg\n"
                                  "[Font]\nInfo=0\n0=schrift.ttf\n[Leer]\nInfo=-1\n0=nie.jpg\n");
    const QList<ServiceFile> design = missingDesignFiles(*graphics, "Design");
    ASSERT_EQ(design.size(), 2);
    EXPECT_EQ(design[0].path, QStringLiteral("design/fehlt.jpg"));
    EXPECT_EQ(design[0].target, QStringLiteral("gfx/design/fehlt.jpg"));
    // The service path carries the name percent-encoded as UTF-8, while the target holds the same
    // name as text, as these two checks expect.
    EXPECT_EQ(design[1].path, QStringLiteral("design/unter/b%C3%A4r.jpg"));
    EXPECT_EQ(design[1].target, QString::fromUtf8("gfx/design/unter/bär.jpg"));

    const QList<ServiceFile> font = missingDesignFiles(*graphics, "Font");
    ASSERT_EQ(font.size(), 1);
    // Font files are expected in the same gfx/design folder as the design files.
    EXPECT_EQ(font[0].target, QStringLiteral("gfx/design/schrift.ttf"));

    // A negative Info gives an empty result even though an entry 0 exists.
    EXPECT_TRUE(missingDesignFiles(*graphics, "Leer").isEmpty());
    // A missing section is one entry "0" without a name.
    EXPECT_TRUE(missingDesignFiles(*graphics, "Custom").isEmpty());
}

TEST(StartRecoveryList, AHugeCountEndsAtTheLastEntryPresent)
{
    ProgramFolder folder;
    // The folder is empty, so both a.jpg and b.jpg are missing; the walk has to stop at entry 1
    // although Info claims the int maximum.
    const auto graphics = iniFrom("[Design]\nInfo=2147483647\n0=a.jpg\n1=b.jpg\n");
    const QList<ServiceFile> design = missingDesignFiles(*graphics, "Design");
    ASSERT_EQ(design.size(), 2);
    EXPECT_EQ(design[1].target, QStringLiteral("gfx/design/b.jpg"));
}

// Found by fuzzing: one entry numbered two billion under a huge count made the recovery read two
// billion missing entries one by one.
TEST(StartRecoveryList, AnEntryNumberedTwoBillionIsReachedWithoutWalkingTheGap)
{
    ProgramFolder folder;
    // The entries lie far past 0, and the last one sits at the int maximum, so the walk has to
    // reach it and end there without stepping past; the result keeps list order a, b, c.
    const auto graphics = iniFrom("[Design]\nInfo=2147483647\n0=a.jpg\n2147483646=b.jpg\n2147483647=c.jpg\n");
    const QList<ServiceFile> design = missingDesignFiles(*graphics, "Design");
    ASSERT_EQ(design.size(), 3);
    EXPECT_EQ(design[2].target, QStringLiteral("gfx/design/c.jpg"));
}

// chooseStartWindows gets the arguments, whether the lists loaded and whether an update is needed;
// the cases expect alert and updater together when the catalogue is incomplete or an update is
// needed, and a character file only when the first argument names an existing file and the program
// is ready.
TEST(StartWindowsChoice, MainWindowWithUpdaterOrEditor)
{
    ProgramFolder folder;
    folder.writeRaw(QStringLiteral("held.fcd"), "[Info]\n");
    const QString file = folder.path(QStringLiteral("held.fcd"));
    const QString missing = folder.path(QStringLiteral("missing.fcd"));
    const QString aFolder = folder.path(QString());
    // A name that is not UTF-8 ("Grün" in Windows-1252), as the command line hands it over.
    const QByteArray foreignBytes = encodeFileName(folder.path(QString())) + "/Gr\xFCn.fcd";
    {
        // The file is made with fopen on raw bytes, so its name on disk is exactly those bytes;
        // decodeFileName then gives the QString a caller would pass on.
        FILE *made = std::fopen(foreignBytes.constData(), "wb");
        ASSERT_NE(made, nullptr);
        std::fputs("[Info]\n", made);
        std::fclose(made);
    }
    const QString foreign = decodeFileName(foreignBytes);

    struct Case {
        const char *what;
        QStringList arguments;
        bool listsLoaded;
        bool needsUpdate;
        bool alert;
        bool updater;
        QString characterFile;
    };
    // "file as second argument" expects no file, so only the first argument is looked at; "update
    // needed with a file" expects none either, so the updater comes before the editor.
    const Case cases[] = {
        {"ready", {}, true, false, false, false, {}},
        {"ready with a file", {file, "-raw"}, true, false, false, false, file},
        {"ready with a missing file", {missing}, true, false, false, false, {}},
        {"ready with a folder", {aFolder}, true, false, false, false, {}},
        {"ready with a file whose name is not UTF-8", {foreign}, true, false, false, false, foreign},
        {"file as second argument", {"-raw", file}, true, false, false, false, {}},
        {"catalogue incomplete", {}, false, false, true, true, {}},
        {"update needed", {}, true, true, true, true, {}},
        {"update needed with a file", {file}, true, true, true, true, {}},
    };
    for (const Case &c : cases) {
        const StartWindows windows = chooseStartWindows(c.arguments, c.listsLoaded, c.needsUpdate);
        EXPECT_EQ(windows.alert, c.alert) << c.what;
        EXPECT_EQ(windows.updater, c.updater) << c.what;
        EXPECT_EQ(windows.characterFile, c.characterFile) << c.what;
    }
    // Removed by its decoded name through removeFileByName, since it was made with fopen and not
    // through the folder helper.
    removeFileByName(foreign);
}

TEST(StartMessages, FixedTextsNameTheInstallationProgram)
{
    // ScopedEnv sets BVT_TOOLS_URL for this test only; both design texts are expected to name that
    // address with setup.exe appended.
    const bvt::test::ScopedEnv tools("BVT_TOOLS_URL", QStringLiteral("http://dienst.example/bvt/"));
    EXPECT_EQ(recoveryOfferText(),
              QString::fromUtf8("Es konnte kein Design/keine Sprache geladen werden.\n"
                                "Das Programm lädt nun die Dateien herunter und startet sich dann neu.\n"
                                "Sie können unter \"http://dienst.example/bvt/setup.exe\" das Programm erneut "
                                "herunterladen und installieren!"));
    EXPECT_EQ(cannotRunText(),
              QString::fromUtf8("Es konnte kein Design/keine Sprache geladen werden.\n"
                                "Das Programm ist somit nicht lauffähig und wird beendet.\n"
                                "Sie können unter \"http://dienst.example/bvt/setup.exe\" das Programm erneut "
                                "herunterladen und installieren!"));
    // The two connection texts name no address, so they do not depend on the variable.
    EXPECT_EQ(noConnectionText(),
              QString::fromUtf8("Es konnte keine Internetverbindung gefunden werden.\n"
                                "Das Programm wird im Offline-Modus betrieben.\n"
                                "Der Offline-Modus kann auch über den Startparameter -offline gestartet werden."));
    EXPECT_EQ(noAnswerText(), QStringLiteral("Es konnte keine Verbindung zum felsgrund Server hergestellt werden.\n"
                                             "Das Programm wird somit im Offline Modus betrieben."));
}
