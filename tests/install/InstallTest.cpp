// The installation: cmake --install into a temporary prefix lays out what a Linux desktop
// expects, the desktop's own tools accept it, and the installed launcher starts the program from
// a program folder of the user's own and hands files to a running instance.
#include "characters/core/ShareCode.h"
#include "data/IniFile.h"
#include "startup/helpers/ProcessTools.h"
#include "startup/helpers/XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace bvt::test;

namespace {

// Window titles that waitForWindow and windows() match to find the main window and the character
// editor.
const QString kMainCaption = QStringLiteral("Brevant - Hauptfenster");
const QString kEditorCaption = QStringLiteral("Brevant - Charakter Editor");
// The MIME type name that the compiled database must give to *.fcd files.
const QString kMimeType = QStringLiteral("application/x-brevant-character");

// exitCode stays -1 when the process timed out or did not end normally.
struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Waits up to 120 s for the process. On a timeout it kills the process, waits up to 5 s more, and
// returns -1 with a note in err instead of any output.
ProcessRun run(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               const QString &workingFolder = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProcessRun result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = "did not end: " + program.toLocal8Bit();
        return result;
    }
    // A crash counts as -1, so it can never match an expected exit code of 0 or 1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// An unreadable file gives an empty array, so content checks on it simply fail.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders, writes the bytes and, if asked, adds execute rights for owner, group
// and others. It returns false on a failed open, a short write or a failed permission change.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Replaces a file the way a package manager or the updater does: a new file renamed over the old.
bool replaceFile(const QString &path, const QByteArray &bytes, bool executable)
{
    // The .neu file sits beside the target, so rename(2) swaps it in within one folder and the
    // path always names either the whole old file or the whole new one.
    const QString fresh = path + QStringLiteral(".neu");
    return writeFile(fresh, bytes, executable)
           && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

// The environment of a user who has nothing of the program yet: home folder of its own, the
// desktop's defaults for the XDG folders and APPDATA, a runtime folder of its own.
QProcessEnvironment userEnvironment(const QString &home, const QString &runtime)
{
    // Starts from the test's own environment so that PATH and the display settings stay. It then
    // removes the folder variables and the two service URL variables that would otherwise come
    // from the developer's session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "APPDATA", "BVT_TOOLS_URL", "BVT_SKILLDB_URL"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

// Installs the build once per suite into a temporary prefix. If that install failed, every test of
// the fixture stops at once and shows the install log, instead of failing on missing files.
class Installed : public ::testing::Test {
protected:
    // BVT_CMAKE_COMMAND is the cmake executable given at compile time, and buildPath({}) names the
    // build tree.
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        const ProcessRun install =
            run(QStringLiteral(BVT_CMAKE_COMMAND),
                {QStringLiteral("--install"), buildPath({}), QStringLiteral("--prefix"), s_prefix->path()});
        s_installLog = install.out + install.err;
        s_installed = install.exitCode == 0;
    }
    // Dropping the QTemporaryDir deletes the prefix and everything installed in it.
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog.toStdString(); }

    // Builds a path below the prefix; an empty relative part gives the prefix with a trailing
    // slash.
    static QString prefix(const QString &relative = {}) { return s_prefix->path() + QLatin1Char('/') + relative; }
    static void requireTool(const char *tool)
    {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_FAIL() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }

    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline bool s_installed = false;
    static inline QByteArray s_installLog;
};

TEST_F(Installed, LaysOutLauncherToolProgramFolderEntryIconsAndFileType)
{
    // Each installed file, with whether it must be executable: launcher, tool, the two program
    // files, data files, the desktop entry and the MIME package.
    const struct {
        const char *path;
        bool executable;
    } files[] = {
        {"bin/brevant", true},
        {"bin/bvt-tool", true},
        {"lib/brevant/BVT.exe", true},
        {"lib/brevant/update.exe", true},
        {"lib/brevant/res/info.txt", false},
        {"lib/brevant/res/skills.txt", false},
        {"lib/brevant/gfx/design/style.ini", false},
        {"share/applications/brevant.desktop", false},
        {"share/mime/packages/brevant.xml", false},
    };
    for (const auto &f : files) {
        const QFileInfo info(prefix(QLatin1String(f.path)));
        EXPECT_TRUE(info.isFile()) << f.path;
        EXPECT_EQ(info.isExecutable(), f.executable) << f.path;
    }
    // One PNG per hicolor size, each with pixel dimensions that match its folder name.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(prefix(QStringLiteral("share/icons/hicolor/%1x%1/apps/brevant.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << "icon " << size;
    }

    // The shipped program folder is complete: the program starts from it without an update.
    const ProcessRun check =
        run(prefix(QStringLiteral("bin/bvt-tool")), {QStringLiteral("check"), prefix(QStringLiteral("lib/brevant"))});
    // bvt-tool check on the installed program folder must exit 0 and report no missing pictures.
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("missing_pictures=0\n")) << check.out.toStdString();
}

TEST_F(Installed, TheDesktopEntryIsValidAndHandlesCharacterFiles)
{
    requireTool("desktop-file-validate");
    requireTool("update-desktop-database");
    const QString entry = prefix(QStringLiteral("share/applications/brevant.desktop"));
    const ProcessRun validate = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validate.exitCode, 0);
    // desktop-file-validate prints warnings as well, so empty output means it found nothing at
    // all.
    EXPECT_EQ(validate.out + validate.err, QByteArray()) << "desktop-file-validate reports nothing";

    const QList<QByteArray> lines = readAll(entry).split('\n');
    // %u: a desktop hands over a file (as a path or a file: URL) or a brevant: address.
    EXPECT_TRUE(lines.contains("Exec=" + QFile::encodeName(prefix(QStringLiteral("bin/brevant"))) + " %u"));
    EXPECT_TRUE(lines.contains("MimeType=application/x-brevant-character;x-scheme-handler/brevant;"));
    EXPECT_TRUE(lines.contains("Icon=brevant"));

    // update-desktop-database builds mimeinfo.cache from the entry's MimeType line.
    const ProcessRun database =
        run(QStringLiteral("update-desktop-database"), {prefix(QStringLiteral("share/applications"))});
    EXPECT_EQ(database.exitCode, 0) << database.err.toStdString();
    EXPECT_TRUE(readAll(prefix(QStringLiteral("share/applications/mimeinfo.cache")))
                    .contains("application/x-brevant-character=brevant.desktop;"));

    // What a desktop asks when a browser opens a brevant: address: the installed entry handles it.
    requireTool("xdg-mime");
    // xdg-mime runs with an empty home, config and data folder, and only PATH is taken over, so
    // only the prefix's share folder, given through XDG_DATA_DIRS, can supply the handler.
    QTemporaryDir empty;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), empty.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), empty.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), empty.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), empty.path() + QStringLiteral("/etc"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), prefix(QStringLiteral("share")));
    const ProcessRun query =
        run(QStringLiteral("xdg-mime"),
            {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/brevant")}, env);
    EXPECT_EQ(query.exitCode, 0) << query.err.toStdString();
    EXPECT_EQ(query.out.trimmed(), QByteArray("brevant.desktop")) << query.err.toStdString();
}

TEST_F(Installed, APrefixWithABlankGetsAQuotedLauncherInTheEntry)
{
    requireTool("desktop-file-validate");
    QTemporaryDir dir;
    // A blank in the prefix has to be quoted in the Exec line, or a desktop would split the
    // launcher path at the blank.
    const QString spaced = dir.path() + QStringLiteral("/Meine Programme");
    const ProcessRun install = run(QStringLiteral(BVT_CMAKE_COMMAND),
                                   {QStringLiteral("--install"), buildPath({}), QStringLiteral("--prefix"), spaced});
    ASSERT_EQ(install.exitCode, 0) << (install.out + install.err).toStdString();
    const QString entry = spaced + QStringLiteral("/share/applications/brevant.desktop");
    const QList<QByteArray> lines = readAll(entry).split('\n');
    EXPECT_TRUE(lines.contains("Exec=\"" + QFile::encodeName(spaced) + "/bin/brevant\" %u"));
    const ProcessRun validate = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validate.exitCode, 0);
    EXPECT_EQ(validate.out + validate.err, QByteArray());
}

TEST_F(Installed, CharacterFilesGetTheirOwnTypeWithGermanAndEnglishNames)
{
    requireTool("update-mime-database");
    // update-mime-database compiles share/mime/packages into globs2 and one XML file per type.
    const ProcessRun database = run(QStringLiteral("update-mime-database"), {prefix(QStringLiteral("share/mime"))});
    ASSERT_EQ(database.exitCode, 0) << database.err.toStdString();
    EXPECT_TRUE(
        readAll(prefix(QStringLiteral("share/mime/globs2"))).contains(":application/x-brevant-character:*.fcd"));
    const QByteArray type = readAll(prefix(QStringLiteral("share/mime/application/x-brevant-character.xml")));
    EXPECT_TRUE(type.contains("<comment>Brevant character</comment>")) << type.toStdString();
    EXPECT_TRUE(type.contains("<comment xml:lang=\"de\">Brevant-Charakter</comment>")) << type.toStdString();

    // What a desktop program finds for a file name, through the compiled database of the prefix.
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    // XDG_DATA_DIRS is changed only around this lookup and restored right after it. MatchExtension
    // looks at the name alone, so no file named Held.fcd is needed.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(prefix(QStringLiteral("share"))));
    const QMimeType found = QMimeDatabase().mimeTypeForFile(QStringLiteral("Held.fcd"), QMimeDatabase::MatchExtension);
    qputenv("XDG_DATA_DIRS", oldDirs);
    EXPECT_EQ(found.name(), kMimeType);
}

// The launcher on a prefix of its own whose program files are scripts that say who they are.
class Launcher : public ::testing::Test {
protected:
    // Builds a fake installation in a temporary folder: the real launcher script and bvt-tool, a
    // script standing in as BVT.exe, an update.exe, one data file, and an empty home.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("usr/bin"))));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(BVT_SOURCE_DIR "/packaging/brevant"), path(QStringLiteral("usr/bin/brevant"))));
        // The launcher reads and writes the recorded version through the tool installed beside it.
        ASSERT_TRUE(QFile::copy(buildPath(QStringLiteral("tools/bvt-tool/bvt-tool")),
                                path(QStringLiteral("usr/bin/bvt-tool"))));
        ASSERT_TRUE(installProgram("eins"));
        ASSERT_TRUE(writeFile(path(QStringLiteral("usr/lib/brevant/update.exe")), "update eins"));
        ASSERT_TRUE(writeFile(path(QStringLiteral("usr/lib/brevant/res/liste.txt")), "geliefert"));
        QDir().mkpath(path(QStringLiteral("home")));
        m_env = userEnvironment(path(QStringLiteral("home")), path(QStringLiteral("runtime")));
    }

    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString user(const QString &relative) const
    {
        return path(QStringLiteral("home/.local/share/brevant/") + relative);
    }

    // A program that prints its name, APPDATA and every argument in brackets.
    static QByteArray program(const char *name)
    {
        // '$APPDATA' shows what the launcher exported, and the brackets show how the launcher
        // split and passed each argument.
        return QByteArrayLiteral("#!/bin/sh\nprintf '%s|%s|' '") + name
               + "' \"$APPDATA\"\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\n";
    }
    bool installProgram(const char *name)
    {
        return replaceFile(path(QStringLiteral("usr/lib/brevant/BVT.exe")), program(name), true);
    }

    // launch expects exit 0 and returns only stdout. tryLaunch returns the whole run, for tests
    // that expect a refusal.
    QByteArray launch(const QStringList &arguments = {})
    {
        const ProcessRun r = tryLaunch(arguments);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out;
    }
    ProcessRun tryLaunch(const QStringList &arguments = {}, const QString &workingFolder = {})
    {
        return run(path(QStringLiteral("usr/bin/brevant")), arguments, m_env, workingFolder);
    }

    // Sets FullVersion in the res/info.txt of a program folder (the installed one or the user's).
    static void recordVersion(const QString &folder, int fullVersion)
    {
        QDir().mkpath(folder + QStringLiteral("/res"));
        // WriteInteger only changes the model; UpdateFile writes it to disk.
        const auto info = bvt::OpenDataIni(folder + QStringLiteral("/res/info.txt"));
        info->WriteInteger("Info", "FullVersion", fullVersion);
        info->UpdateFile();
    }
    static int recordedVersion(const QString &folder)
    {
        // Gives -1 when the file or the key is missing.
        return bvt::OpenDataIni(folder + QStringLiteral("/res/info.txt"))->ReadInteger("Info", "FullVersion", -1);
    }
    // A new package: its program and update.exe, and its recorded version.
    void installPackage(const char *name, int fullVersion)
    {
        ASSERT_TRUE(installProgram(name));
        ASSERT_TRUE(
            replaceFile(path(QStringLiteral("usr/lib/brevant/update.exe")), QByteArray("update ") + name, false));
        recordVersion(path(QStringLiteral("usr/lib/brevant")), fullVersion);
    }
    // Group and other bits of a path's mode.
    static mode_t othersBits(const QString &file)
    {
        struct stat info {};
        // A failed stat gives 0777, so a missing path fails every check that expects 0.
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? (info.st_mode & 077) : 0777;
    }

    static void requireFlock()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            GTEST_FAIL() << "flock is not installed (util-linux)";
    }

    // The fake installation and the home are both deleted with the fixture.
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

TEST_F(Launcher, FirstStartCopiesTheProgramFolderAndPassesTheArgumentsOn)
{
    // APPDATA was removed from the environment, so the launcher sets it to ~/.config below the
    // test home.
    const QByteArray appData = QFile::encodeName(path(QStringLiteral("home/.config")));
    EXPECT_EQ(launch({QStringLiteral("mein held.fcd"), QStringLiteral("-offline")}),
              "eins|" + appData + "|[mein held.fcd][-offline]");
    EXPECT_EQ(readAll(user(QStringLiteral("res/liste.txt"))), QByteArray("geliefert"));
    EXPECT_EQ(readAll(user(QStringLiteral("update.exe"))), QByteArray("update eins"));
    EXPECT_TRUE(QFileInfo(user(QStringLiteral("BVT.exe"))).isExecutable());

    // An APPDATA set by the user reaches the program unchanged.
    m_env.insert(QStringLiteral("APPDATA"), QStringLiteral("/anderswo"));
    EXPECT_EQ(launch(), "eins|/anderswo|") << "an APPDATA of the user's is kept";
}

TEST_F(Launcher, KeepsWhatTheUpdaterPutInPlaceUntilTheInstallationChanges)
{
    launch();
    // The updater replaces the program and a data file in the user's folder.
    ASSERT_TRUE(replaceFile(user(QStringLiteral("BVT.exe")), program("aktualisiert"), true));
    ASSERT_TRUE(writeFile(user(QStringLiteral("res/liste.txt")), "vom Dienst"));
    EXPECT_TRUE(launch().startsWith("aktualisiert|"));

    // A newer package: its program files are taken over, the data the updater keeps stay.
    ASSERT_TRUE(installProgram("zwei"));
    // A changed installed program makes the next launch take over the program files, while
    // res/liste.txt keeps what the updater wrote.
    ASSERT_TRUE(replaceFile(path(QStringLiteral("usr/lib/brevant/update.exe")), "update zwei", false));
    EXPECT_TRUE(launch().startsWith("zwei|"));
    EXPECT_EQ(readAll(user(QStringLiteral("update.exe"))), QByteArray("update zwei"));
    EXPECT_EQ(readAll(user(QStringLiteral("res/liste.txt"))), QByteArray("vom Dienst"));
    EXPECT_TRUE(launch().startsWith("zwei|")) << "and kept from then on";
}

TEST_F(Launcher, AnInterruptedFirstCopyIsCompletedAndXdgDataHomeIsHonoured)
{
    // XDG_DATA_HOME moves the program folder. A half-done copy there, marked 'halb', is completed
    // with the packaged data, and nothing is put under ~/.local/share.
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("daten")));
    ASSERT_TRUE(writeFile(path(QStringLiteral("daten/brevant/res/liste.txt")), "halb"));
    EXPECT_TRUE(launch().startsWith("eins|"));
    EXPECT_EQ(readAll(path(QStringLiteral("daten/brevant/res/liste.txt"))), QByteArray("geliefert"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("daten/brevant/BVT.exe"))).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(user(QStringLiteral("BVT.exe"))));
}

// The updater wrote data and pictures into the user's folder; a missing program file does not make
// the next start a first one.
TEST_F(Launcher, AMissingProgramIsTakenAgainWithoutCopyingOverTheUpdatersData)
{
    launch();
    ASSERT_TRUE(writeFile(user(QStringLiteral("res/liste.txt")), "vom Dienst"));
    ASSERT_TRUE(writeFile(user(QStringLiteral("gfx/design/bild.jpg")), "neues Bild"));
    ASSERT_TRUE(writeFile(path(QStringLiteral("usr/lib/brevant/gfx/design/bild.jpg")), "altes Bild"));
    // Each round removes one program file. The next launch restores both from the installation but
    // keeps the data and pictures the updater wrote, including a bild.jpg that the installation
    // ships in an older form.
    for (const char *missing : {"BVT.exe", "update.exe"}) {
        SCOPED_TRACE(missing);
        ASSERT_TRUE(QFile::remove(user(QLatin1String(missing))));
        EXPECT_TRUE(launch().startsWith("eins|"));
        EXPECT_TRUE(QFileInfo(user(QStringLiteral("BVT.exe"))).isExecutable());
        EXPECT_EQ(readAll(user(QStringLiteral("update.exe"))), QByteArray("update eins"));
        EXPECT_EQ(readAll(user(QStringLiteral("res/liste.txt"))), QByteArray("vom Dienst"));
        EXPECT_EQ(readAll(user(QStringLiteral("gfx/design/bild.jpg"))), QByteArray("neues Bild"));
    }
}

// A package upgrade to an older program than the updater installed keeps the updater's; a newer
// one is taken, and the recorded version follows it while the rest of res/info.txt stays.
TEST_F(Launcher, APackageUpgradeTakesTheProgramOnlyWhenItIsNewer)
{
    installPackage("fuenf", 5);
    EXPECT_TRUE(launch().startsWith("fuenf|"));
    EXPECT_EQ(recordedVersion(user({})), 5);

    // The updater installs version 7 and records it with pictures of its own.
    ASSERT_TRUE(replaceFile(user(QStringLiteral("BVT.exe")), program("sieben"), true));
    // The user's folder now records version 7, above the package's 5.
    recordVersion(user({}), 7);
    {
        const auto info = bvt::OpenDataIni(user(QStringLiteral("res/info.txt")));
        info->WriteInteger("Info", "ImagVersion", 9);
        info->WriteString("Info", "CustomSkins", "nacht");
        info->UpdateFile();
    }

    // Package 6 is older than the recorded 7, so neither BVT.exe nor update.exe is taken:
    // update.exe still holds what package 5 brought.
    installPackage("sechs", 6);
    EXPECT_TRUE(launch().startsWith("sieben|")) << "an older package leaves the updater's program";
    EXPECT_EQ(recordedVersion(user({})), 7);
    EXPECT_EQ(readAll(user(QStringLiteral("update.exe"))), QByteArray("update fuenf"));

    // Package 8 is newer, so both program files are taken and FullVersion becomes 8, while the
    // updater's ImagVersion and CustomSkins stay.
    installPackage("acht", 8);
    EXPECT_TRUE(launch().startsWith("acht|"));
    EXPECT_EQ(readAll(user(QStringLiteral("update.exe"))), QByteArray("update acht"));
    const auto info = bvt::OpenDataIni(user(QStringLiteral("res/info.txt")));
    EXPECT_EQ(info->ReadInteger("Info", "FullVersion", 0), 8);
    EXPECT_EQ(info->ReadInteger("Info", "ImagVersion", 0), 9);
    EXPECT_EQ(info->ReadString("Info", "CustomSkins", ""), QByteArray("nacht"));
    EXPECT_TRUE(launch().startsWith("acht|"));
}

TEST_F(Launcher, RefusesAProgramFolderThatIsNotTheUsersOrThatOthersCanChange)
{
    launch();
    const QByteArray folder = QFile::encodeName(user({}));
    const QByteArray program = QFile::encodeName(user(QStringLiteral("BVT.exe")));
    // The uid of nobody, or -1 when the system has no such user; the loop then skips that case.
    const uid_t nobody = ::getpwnam("nobody") ? ::getpwnam("nobody")->pw_uid : uid_t(-1);
    const struct {
        const char *what;
        QByteArray path;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"folder writable by all", folder, 0777, ::getuid()},
        {"folder writable by the group", folder, 0770, ::getuid()},
        {"program writable by others", program, 0702, ::getuid()},
        {"folder of another user", folder, 0700, nobody},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a folder to another owner needs root and a uid that exists.
        if (c.owner != ::getuid() && (::geteuid() != 0 || c.owner == uid_t(-1)))
            continue; // only root can give a folder away
        // The old owner and mode are put back after each case, so the next case starts from a
        // folder that works.
        struct stat before {};
        ASSERT_EQ(::stat(c.path.constData(), &before), 0);
        ASSERT_EQ(::chmod(c.path.constData(), c.mode), 0);
        ASSERT_EQ(::chown(c.path.constData(), c.owner, gid_t(-1)), 0);
        const ProcessRun refused = tryLaunch();
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.out.isEmpty()) << "the program ran: " << refused.out.toStdString();
        // The refusal goes to stderr in German and ends with exit 1 before the program runs.
        EXPECT_TRUE(QString::fromUtf8(refused.err)
                        .contains(QStringLiteral("gehört nicht Ihnen oder andere Benutzer dürfen darin schreiben")))
            << refused.err.toStdString();
        ASSERT_EQ(::chown(c.path.constData(), before.st_uid, gid_t(-1)), 0);
        ASSERT_EQ(::chmod(c.path.constData(), before.st_mode & 07777), 0);
    }
    // Mode 0755 is accepted: others may read the folder but not write to it.
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    EXPECT_TRUE(launch().startsWith("eins|")) << "others may read it";
}

// Whatever umask the desktop gives, nobody else can swap the program the user runs, and the
// program itself starts with the private umask.
TEST_F(Launcher, MakesTheProgramFolderPrivateWhateverTheUmask)
{
    ASSERT_TRUE(replaceFile(path(QStringLiteral("usr/lib/brevant/BVT.exe")), "#!/bin/sh\numask\n", true));
    const mode_t old = ::umask(0);
    const ProcessRun r = tryLaunch();
    ::umask(old);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QByteArray("0077"));
    for (const QString &made :
         {path(QStringLiteral("home/.local")), user({}), user(QStringLiteral("BVT.exe")),
          user(QStringLiteral("update.exe")), user(QStringLiteral("res")), user(QStringLiteral("res/liste.txt"))})
        EXPECT_EQ(othersBits(made), mode_t(0)) << made.toStdString();
}

TEST_F(Launcher, IgnoresRelativeXdgFolders)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("arbeit"))));
    // Relative XDG paths would resolve against the working folder 'arbeit'. The launcher must use
    // ~/.local/share and ~/.config instead and create nothing there.
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("daten"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("konfig"));
    const ProcessRun r = tryLaunch({}, path(QStringLiteral("arbeit")));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "eins|" + QFile::encodeName(path(QStringLiteral("home/.config"))) + "|");
    EXPECT_TRUE(QFileInfo(user(QStringLiteral("BVT.exe"))).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("arbeit/daten"))));
}

TEST_F(Launcher, WaitsForItsLockOnlySoLongAndSaysWhy)
{
    requireFlock();
    launch();
    const QString lock = user(QStringLiteral(".launcher.lock"));
    QProcess holder;
    // One process that holds the lock itself, so that ending it lets go of the lock.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\" && flock 9 && exec sleep 60"), lock});
    ASSERT_TRUE(holder.waitForStarted(5000));
    // Polls flock -n until the lock is really held, where exit 1 means busy, so the launch below
    // cannot start before the holder has the lock.
    ASSERT_TRUE(waitUntil(
        [&] {
            return run(QStringLiteral("flock"), {QStringLiteral("-n"), lock, QStringLiteral("true")}).exitCode == 1;
        },
        10000))
        << "the lock is not taken";

    // BVT_LAUNCHER_LOCK_WAIT sets the wait to 1 s. The launcher must then give up with exit 1, say
    // how long it waited and why, and not start the program.
    m_env.insert(QStringLiteral("BVT_LAUNCHER_LOCK_WAIT"), QStringLiteral("1"));
    const ProcessRun waited = tryLaunch();
    EXPECT_EQ(waited.exitCode, 1);
    EXPECT_TRUE(waited.out.isEmpty()) << "the program ran: " << waited.out.toStdString();
    const QString said = QString::fromUtf8(waited.err);
    EXPECT_TRUE(said.contains(QStringLiteral("warte bis zu 1 Sekunden"))) << waited.err.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("noch von einem anderen Start gesperrt"))) << waited.err.toStdString();

    // Killing the holder ends the only process holding the lock, so launching works again.
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_TRUE(launch().startsWith("eins|"));
}

// The installed launcher with the real program on a private X server.
class InstalledOnTheDesktop : public Installed {
protected:
    void SetUp() override
    {
        Installed::SetUp();
        for (const char *tool : {"Xvfb", "xdotool"})
            requireTool(tool);
        ASSERT_TRUE(m_user.isValid());
        QDir(m_user.path()).mkpath(QStringLiteral("home"));
        QDir(m_user.path()).mkpath(QStringLiteral("chars"));
        // The runtime folder is created with owner-only rights through mkdir's permission
        // argument.
        ASSERT_TRUE(QDir(m_user.path())
                        .mkdir(QStringLiteral("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString problem = m_x.start();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        m_env = userEnvironment(home(), m_user.path() + QStringLiteral("/runtime"));
        m_env.insert(QStringLiteral("DISPLAY"), m_x.display());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        // Kills every process that processesIn finds in the user's program folder, then the first
        // launcher, and stops the X server last.
        for (qint64 pid : processesIn(programFolder()))
            ::kill(pid_t(pid), SIGKILL);
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished(5000);
        }
        m_x.stop();
    }
    QString home() const { return m_user.path() + QStringLiteral("/home"); }
    QString programFolder() const { return home() + QStringLiteral("/.local/share/brevant"); }

    QTemporaryDir m_user;
    XSession m_x;
    QProcessEnvironment m_env;
    QProcess m_first;
};

TEST_F(InstalledOnTheDesktop, TheLauncherStartsOfflineToTheMainWindowAndHandsACharacterOver)
{
    m_first.setProcessEnvironment(m_env);
    m_first.setWorkingDirectory(m_user.path());
    m_first.start(prefix(QStringLiteral("bin/brevant")), {QStringLiteral("-offline")});
    const QString main = m_x.waitForWindow(kMainCaption);
    ASSERT_FALSE(main.isEmpty()) << "no main window; program output: "
                                 << (m_first.readAllStandardOutput() + m_first.readAllStandardError()).toStdString();
    // The window's process must run BVT.exe from the user's program folder, as /proc/<pid>/exe
    // shows, and not the installed copy.
    const qint64 pid = m_x.processOf(main);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
              programFolder() + QStringLiteral("/BVT.exe"))
        << "the program runs from the user's own program folder";
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/.config/felsgrund/BVT")).isDir()) << "settings below ~/.config";

    // The desktop starts the launcher again with the file; the running program opens it.
    ASSERT_TRUE(writeFile(m_user.path() + QStringLiteral("/chars/held.fcd"),
                          "[Char]\r\n0=Testheld\r\n[Info]\r\n0=1\r\n1=-1\r\n"));
    // The file is named relative to the chars folder, which is this launcher's working folder, and
    // this launcher must end with exit 0.
    const ProcessRun second = run(prefix(QStringLiteral("bin/brevant")), {QStringLiteral("held.fcd")}, m_env,
                                  m_user.path() + QStringLiteral("/chars"));
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    const QString editor = m_x.waitForWindow(kEditorCaption);
    ASSERT_FALSE(editor.isEmpty()) << "the character was not opened";
    // The same pid shows that the first instance opened the editor, not a second instance.
    EXPECT_EQ(m_x.processOf(editor), pid) << "opened by the running program";
}

TEST_F(InstalledOnTheDesktop, ABrevantAddressGivenToTheLauncherOpensAnUnsavedEditor)
{
    // All filters at their no-filter texts, the name "Geteilt", classes "Krieger" and "Keine", no skills.
    const QString address = QStringLiteral("brevant:")
                            + bvt::shareCodeFromContent(QByteArray("\xFF\x07"
                                                                   "Geteilt"
                                                                   "\x07"
                                                                   "Krieger"
                                                                   "\x05"
                                                                   "Keine"
                                                                   "\0\0",
                                                                   25));
    // The address is the first argument, alongside -offline, on the first start.
    m_first.setProcessEnvironment(m_env);
    m_first.setWorkingDirectory(m_user.path());
    m_first.start(prefix(QStringLiteral("bin/brevant")), {address, QStringLiteral("-offline")});
    ASSERT_FALSE(m_x.waitForWindow(kMainCaption).isEmpty())
        << (m_first.readAllStandardOutput() + m_first.readAllStandardError()).toStdString();
    const QString first = m_x.waitForWindow(kEditorCaption);
    ASSERT_FALSE(first.isEmpty()) << "the first start's address opened no editor";
    const qint64 pid = m_x.processOf(first);

    // As a browser's "In Brevant öffnen" does: the launcher again, with the address.
    const ProcessRun second = run(prefix(QStringLiteral("bin/brevant")), {address}, m_env, m_user.path());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    // waitUntil polls until the running program shows a second editor window.
    EXPECT_TRUE(waitUntil([&] { return m_x.windows(kEditorCaption).size() == 2; }))
        << "the running program opened no second editor";
    for (const QString &editor : m_x.windows(kEditorCaption))
        EXPECT_EQ(m_x.processOf(editor), pid) << "opened by the running program";
}

} // namespace
