// bvt-tool share-code and from-share-code: a character file to a code and back to a file that
// reads as the original did.
#include "characters/core/CharacterFile.h"
#include "data/IniFile.h"
#include "support/ProgramFolder.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using bvt::test::ProgramFolder;

using bvt::test::ToolResult;
// Shared helper that runs the tool with the given arguments; its result carries the exit code,
// standard output and standard error as code, out and err.
const auto runTool = bvt::test::runToolCommand;

// A character file with non-ASCII single bytes in its name, eight Sort entries, Info values 3 and
// 5, and five List entries. The character listing shows 999 and the old name as they stand, beside
// the names the three other numbers resolve to. The name literal is split after the last hex
// escape because a following "e" would otherwise be read as part of that escape.
const QByteArray kCharacter = "[Char]\n0=M\xFCller [der Gro\xDF"
                              "e]\n1=M\xF6nch\n2=Krieger\n"
                              "[Sort]\n0=Magier\n1=Elite-Fertigkeit\n2=Attributfilter\n3=Kapitelfilter\n"
                              "4=Klassenfilter\n5=Typfilter\n6=Attributfilter\n7=Kapitel Zwei\n"
                              "[Info]\n0=3\n1=5\n[List]\n0=103\n1=101\n2=102\n3=999\n4=Alter Name\n";

class ShareCodeToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bvt::test::writeSmallProgramFolder(folder);
        // FullVersion 17 is what a written character's first Info value becomes, replacing the
        // held file's 3.
        folder.writeData(QStringLiteral("res/info.txt"), "[Info]\nFullVersion=17\n");
        folder.writeData(QStringLiteral("held.fcd"), kCharacter);
    }
    QString path(const QString &name) const { return folder.path(name); }
    // Appends --program and the folder path so the tool reads this fixture's catalogue. The
    // arguments are taken by value so brace lists can be passed directly.
    QStringList withProgram(QStringList args) const { return args << QStringLiteral("--program") << folder.path(); }
    // Runs share-code and expects exit 0 with exactly one output line ending in a newline. It
    // returns that line trimmed; failed expectations do not stop it, so it still returns whatever
    // was printed.
    QString codeOf(const QString &file) const
    {
        const ToolResult r = runTool(withProgram({QStringLiteral("share-code"), file}));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith('\n'));
        EXPECT_EQ(r.out.count('\n'), 1);
        return QString::fromUtf8(r.out.trimmed());
    }

    ProgramFolder folder;
};

TEST_F(ShareCodeToolTest, TheWrittenFileReadsAsTheOriginalAndIsWhatTheEditorSaves)
{
    const QString code = codeOf(path(QStringLiteral("held.fcd")));
    // Every code starts with the prefix and version "BVT1:", the same prefix the bad-code cases
    // vary.
    EXPECT_TRUE(code.startsWith(QStringLiteral("BVT1:")));
    const ToolResult written =
        runTool(withProgram({QStringLiteral("from-share-code"), code, path(QStringLiteral("kopie.fcd"))}));
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    // A successful from-share-code prints nothing on standard output.
    EXPECT_TRUE(written.out.isEmpty());

    // The two files are compared through the tool's character listing rather than byte for byte,
    // because the written file takes the installed version and so differs from held.fcd.
    const ToolResult original = runTool(withProgram({QStringLiteral("character"), path(QStringLiteral("held.fcd"))}));
    const ToolResult copy = runTool(withProgram({QStringLiteral("character"), path(QStringLiteral("kopie.fcd"))}));
    EXPECT_EQ(copy.code, 0);
    EXPECT_EQ(copy.out, original.out);
    EXPECT_TRUE(copy.out.contains("skill=999\nskill=Alter Name\nskill=Feuerball\nskill=Heilung\nskill=Schlag\n"))
        << copy.out.toStdString();

    // Byte for byte what saving the character writes, with the installed version of the folder.
    writeCharacterFile(path(QStringLiteral("gespeichert.fcd")),
                       bvt::readCharacterFile(path(QStringLiteral("kopie.fcd"))).data);
    // Reading the copy and writing it again with writeCharacterFile gives identical bytes, so
    // from-share-code writes exactly what a save writes.
    EXPECT_EQ(folder.readRaw(QStringLiteral("kopie.fcd")), folder.readRaw(QStringLiteral("gespeichert.fcd")));
    // The first Info value is now the folder's 17 instead of the held 3, while the second value
    // stays 5.
    EXPECT_TRUE(folder.readData(QStringLiteral("kopie.fcd")).contains("[Info]\n0=17\n1=5\n"));
}

TEST_F(ShareCodeToolTest, BadCodesWriteNothingAndGiveOneErrorLine)
{
    // An existing file with the content "alt" shows that a failed decode leaves its target
    // untouched.
    folder.writeRaw(QStringLiteral("vorhanden.fcd"), "alt");
    const QString good = codeOf(path(QStringLiteral("held.fcd")));
    // Each case gives a code, an output path and a fragment the single error line must contain.
    // The cases are: text without the prefix, a good code with its last three characters cut off,
    // an unknown version 9, and the cut code aimed at the existing file.
    const struct {
        QString code;
        QString out;
        const char *message;
    } cases[] = {
        {QStringLiteral("Hallo"), path(QStringLiteral("neu.fcd")), "kein Charakter-Code"},
        {good.left(good.size() - 3), path(QStringLiteral("neu.fcd")), "beschädigt"},
        {QStringLiteral("BVT9:AAAA"), path(QStringLiteral("neu.fcd")), "Version 9"},
        {good.left(good.size() - 3), path(QStringLiteral("vorhanden.fcd")), "beschädigt"},
    };
    for (const auto &c : cases) {
        const ToolResult r = runTool(withProgram({QStringLiteral("from-share-code"), c.code, c.out}));
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("error: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Exactly one line on standard error, however the code fails.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("neu.fcd")));
    EXPECT_EQ(folder.readRaw(QStringLiteral("vorhanden.fcd")), "alt");

    // With only a code and no OUT argument, the tool exits with 2 and the usage text, apart from
    // the exit code 1 for bad input.
    const ToolResult usage = runTool({QStringLiteral("from-share-code"), good});
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.contains(QLatin1String("expected from-share-code CODE OUT"))) << usage.err.toStdString();
    // share-code on a missing file exits 1 and does not create that file.
    const ToolResult missing = runTool({QStringLiteral("share-code"), path(QStringLiteral("fehlt.fcd"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("fehlt.fcd")));
}

TEST_F(ShareCodeToolTest, AProcessReadsTheCodeFromStandardInput)
{
    // Runs the built binary directly, because piping standard input needs a real process rather
    // than the in-process helper.
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the bvt-tool target first";
    QProcess process;
    process.start(tool, withProgram({QStringLiteral("share-code"), path(QStringLiteral("held.fcd"))}));
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray code = process.readAllStandardOutput();
    ASSERT_EQ(process.exitCode(), 0);

    process.start(
        tool, withProgram({QStringLiteral("from-share-code"), QStringLiteral("-"), path(QStringLiteral("aus.fcd"))}));
    ASSERT_TRUE(process.waitForStarted(60000));
    // The code already ends in a newline; the leading spaces and the extra newline show that
    // surrounding whitespace read from "-" is ignored.
    process.write("  " + code + "\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The name read back holds the same raw bytes as kCharacter's name, so the non-ASCII bytes
    // survive the round trip.
    EXPECT_EQ(bvt::readCharacterFile(path(QStringLiteral("aus.fcd"))).data.name, "M\xFCller [der Gro\xDF"
                                                                                 "e]");
}

TEST_F(ShareCodeToolTest, StandardInputIsReadToItsEndAcrossPieces)
{
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the bvt-tool target first";
    const QByteArray code = codeOf(path(QStringLiteral("held.fcd"))).toLatin1();
    QProcess process;
    process.start(
        tool, withProgram({QStringLiteral("from-share-code"), QStringLiteral("-"), path(QStringLiteral("aus.fcd"))}));
    ASSERT_TRUE(process.waitForStarted(60000));
    // A pipe delivers what was written so far: the first read sees only the first half.
    process.write(code.left(code.size() / 2));
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    // After the first half, the tool must still be waiting for more input, so it has not decoded
    // the partial code. The 1.5-second wait is expected to time out.
    EXPECT_FALSE(process.waitForFinished(1500)) << process.readAllStandardError().toStdString();
    process.write(code.mid(code.size() / 2) + "\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(bvt::readCharacterFile(path(QStringLiteral("aus.fcd"))).data.name, "M\xFCller [der Gro\xDF"
                                                                                 "e]");

    // Far more than any code: read only up to the limit, and refused as too large.
    process.start(
        tool, withProgram({QStringLiteral("from-share-code"), QStringLiteral("-"), path(QStringLiteral("gross.fcd"))}));
    ASSERT_TRUE(process.waitForStarted(60000));
    // Up to twelve blocks of 1 MiB follow the prefix. The loop stops writing once the tool has
    // exited after refusing the input, so writes never go to a finished process.
    const QByteArray block(1 << 20, 'A');
    process.write("BVT1:");
    for (int i = 0; i < 12 && process.state() == QProcess::Running; ++i) {
        process.write(block);
        process.waitForBytesWritten(10000);
    }
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    // Only the start of the too-large message is matched.
    EXPECT_TRUE(process.readAllStandardError().contains("zu gro"));
    // A refused code creates no output file.
    EXPECT_FALSE(folder.exists(QStringLiteral("gross.fcd")));
}

} // namespace
