// bvt-tool character: the character as the editor loads it, as key=value lines in UTF-8.
#include "Commands.h"

#include "data/RunState.h"
#include "support/ProgramFolder.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using bvt::test::ProgramFolder;

using bvt::test::ToolResult;

// Prepends the "character" subcommand. The result holds the exit code, stdout and stderr.
ToolResult runTool(const QStringList &args)
{
    return bvt::test::runToolCommand(QStringList{QStringLiteral("character")} + args);
}

// There is no class2 key and only filter 1 is given in [Sort]. Skill 999 is not in the catalogue.
const QByteArray kCharacter = "[Char]\n0=M\xFCller\n1=M\xF6nch\n[Sort]\n1=Elite-Fertigkeit\n"
                              "[Info]\n0=7\n1=3\n[List]\n0=102\n1=101\n2=999\n";

class CharacterToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bvt::test::writeSmallProgramFolder(folder);
        folder.writeData(QStringLiteral("held.fcd"), kCharacter);
    }

    QString file(const QString &name = QStringLiteral("held.fcd")) const { return folder.path(name); }

    ProgramFolder folder;
};

TEST_F(CharacterToolTest, PrintsTheCharacterWithTheCatalogueAndLanguageOfTheProgramFolder)
{
    const ToolResult r = runTool({file(), QStringLiteral("--program"), folder.path()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Missing filter slots take the program folder's default names, repeating in the order
    // Klassen, Typ, Attribut, Kapitel for slots 0–3 and 4–7. The name's Windows-1252 bytes come
    // out as UTF-8. The skills are printed sorted, and the unknown 999 stays a number and sorts
    // before the letters.
    EXPECT_EQ(r.out, "name=M\xC3\xBCller\nclass1=M\xC3\xB6nch\nclass2=\n"
                     "filter0=Klassenfilter\nfilter1=Elite-Fertigkeit\nfilter2=Attributfilter\nfilter3=Kapitelfilter\n"
                     "filter4=Klassenfilter\nfilter5=Typfilter\nfilter6=Attributfilter\nfilter7=Kapitelfilter\n"
                     "skill=999\nskill=Feuerball\nskill=Heilung\n");
    EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(CharacterToolTest, WithoutProgramFolderNumbersStayAndDefaultsAreEmpty)
{
    // A catalogue loaded earlier in the process must not leak into the output.
    ASSERT_EQ(runTool({file(), QStringLiteral("--program"), folder.path()}).code, 0);
    const ToolResult r = runTool({file()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Without a program folder, only filter 1, which the file gives, has a value. The skills stay
    // as numbers, sorted.
    EXPECT_EQ(r.out, "name=M\xC3\xBCller\nclass1=M\xC3\xB6nch\nclass2=\n"
                     "filter0=\nfilter1=Elite-Fertigkeit\nfilter2=\nfilter3=\nfilter4=\nfilter5=\nfilter6=\nfilter7=\n"
                     "skill=101\nskill=102\nskill=999\n");
}

TEST_F(CharacterToolTest, RawReadsPlainFilesOnly)
{
    // Written raw with CRLF line ends and no [Info] section. The [List] entry is the skill's text
    // itself, not a number.
    folder.writeRaw(QStringLiteral("plain.fcd"), "[Char]\r\n0=Ohne Info\r\n[List]\r\n0=Schlag\r\n");
    const ToolResult raw = runTool({file(QStringLiteral("plain.fcd")), QStringLiteral("--raw")});
    EXPECT_EQ(raw.code, 0);
    EXPECT_TRUE(raw.out.startsWith("name=Ohne Info\n")) << raw.out.toStdString();
    EXPECT_TRUE(raw.out.endsWith("skill=Schlag\n"));

    // Outside raw mode too: its scrambled reading finds no character.
    const ToolResult scrambled = runTool({file(QStringLiteral("plain.fcd"))});
    EXPECT_EQ(scrambled.code, 0);
    EXPECT_TRUE(scrambled.out.startsWith("name=Ohne Info\n")) << scrambled.out.toStdString();

    folder.writeData(QStringLiteral("scrambled.fcd"), "[Char]\n0=Held\n[Info]\n1=0\n");
    const ToolResult refused = runTool({file(QStringLiteral("scrambled.fcd")), QStringLiteral("--raw")});
    // A file written through writeData is not readable as plain text, so --raw refuses it with
    // code 2.
    EXPECT_EQ(refused.code, 2);
}

TEST_F(CharacterToolTest, AFileWithoutACharacterIsRefusedWithOneErrorLine)
{
    for (const QByteArray &bytes :
         {QByteArray("Nur ein Text\n"), QByteArray("\x01\x02\xFF\xFE binary"), QByteArray()}) {
        folder.writeRaw(QStringLiteral("fremd.fcd"), bytes);
        const ToolResult r = runTool({file(QStringLiteral("fremd.fcd"))});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("error: "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(file(QStringLiteral("fremd.fcd"))));
        EXPECT_TRUE(r.out.isEmpty());
        // The refused file's bytes are left exactly as written.
        EXPECT_EQ(folder.readRaw(QStringLiteral("fremd.fcd")), bytes);
    }
}

TEST_F(CharacterToolTest, BadInputGivesAnErrorLineAndNonZeroExit)
{
    // A folder named like a character file, for the "not a file" case.
    QDir().mkpath(folder.path(QStringLiteral("ordner")));
    const struct {
        QStringList args;
        int code;
        const char *message;
    } cases[] = {
        {{}, 2, "expected character FILE"},
        {{file(), file()}, 2, "unexpected argument"},
        {{QStringLiteral("--bogus"), file()}, 2, "unexpected argument --bogus"},
        {{file(), QStringLiteral("--program")}, 2, "expected character FILE"},
        {{file(QStringLiteral("fehlt.fcd"))}, 1, "no such file"},
        {{file(QStringLiteral("ordner"))}, 1, "not a file"},
        {{file(), QStringLiteral("--program"), folder.path(QStringLiteral("fehlt"))}, 1, "no such folder"},
    };
    for (const auto &c : cases) {
        const ToolResult r = runTool(c.args);
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("error: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Reading a missing file must not create it.
    EXPECT_FALSE(folder.exists(QStringLiteral("fehlt.fcd")));
}

TEST_F(CharacterToolTest, UnreadableFileIsAnError)
{
    // Removes every permission from the file. A user who can still open it, such as root, would
    // make the check meaningless, hence the skip.
    QFile::setPermissions(file(), QFileDevice::Permissions());
    QFile probe(file());
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the user may read any file (root)";
    const ToolResult r = runTool({file()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("cannot read"))) << r.err.toStdString();
}

TEST_F(CharacterToolTest, ProgramWritesUtf8AndExitCodes)
{
    // Runs the built executable as its own process, so the exit codes and the UTF-8 bytes are
    // checked as a caller really sees them. BVT_BINARY_DIR comes from the build.
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the bvt-tool target first";
    QProcess process;
    process.start(tool, {QStringLiteral("character"), file(), QStringLiteral("--program"), folder.path()});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("name=M\xC3\xBCller\nclass1=M\xC3\xB6nch\n"));

    // The same QProcess is started again, and the missing file must give exit code 1 and must not
    // be created.
    process.start(tool, {QStringLiteral("character"), file(QStringLiteral("fehlt.fcd"))});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("no such file"));
    EXPECT_FALSE(folder.exists(QStringLiteral("fehlt.fcd")));
}

} // namespace
