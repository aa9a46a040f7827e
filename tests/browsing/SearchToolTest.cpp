// bvt-tool search: the windows' search rule over a program folder's catalogue.
#include "support/ProgramFolder.h"
#include "support/ToolRun.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using bvt::test::ProgramFolder;

using bvt::test::ToolResult;

// Puts the "search" subcommand in front of the arguments; the result carries the exit code and the
// captured output and error text.
ToolResult runSearch(const QStringList &args)
{
    return bvt::test::runToolCommand(QStringList{QStringLiteral("search")} + args);
}

class SearchToolTest : public ::testing::Test {
protected:
    void SetUp() override { bvt::test::writeSmallProgramFolder(folder); }
    ProgramFolder folder;
};

TEST_F(SearchToolTest, PrintsTheMatchingSkillsInCatalogueOrder)
{
    struct Case {
        const char *text;
        QByteArray out;
    };
    // Matching ignores letter case and looks for the text inside the name or the description.
    // Matches are printed in catalogue order, one "skill=" line each, and the attribute is not
    // searched. An empty output still counts as success.
    const Case cases[] = {
        {"schlag", "skill=Schlag\n"},                 // name, other letter case
        {"SCHADEN", "skill=Feuerball\n"},             // description
        {"5..1", "skill=Feuerball\nskill=Heilung\n"}, // both descriptions, catalogue order
        {"e", "skill=Feuerball\nskill=Heilung\nskill=Schlag\n"},
        {"st\xC3\x84rke", ""}, // the attribute is not searched
        {"Drache", ""},
    };
    for (const Case &c : cases) {
        // Each search text is handed to the tool as UTF-8, so the cases cover texts that are not
        // plain ASCII.
        const ToolResult r = runSearch({folder.path(), QString::fromUtf8(c.text)});
        EXPECT_EQ(r.code, 0) << c.text << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

TEST_F(SearchToolTest, RawModeReadsPlainFilesAndErrorsGiveOneLine)
{
    ProgramFolder plain;
    // With --raw, the tool reads a catalogue file written byte for byte rather than the program
    // folder's usual one, and prints the matching name as UTF-8.
    plain.writeRaw(QStringLiteral("res/skills.txt"), "[Info]\n0=0\n[0]\n0=\xDC"
                                                     "berlauf\n6=Klein\n");
    ToolResult r = runSearch({plain.path(),
                              QString::fromUtf8("\xC3\xBC"
                                                "ber"),
                              QStringLiteral("--raw")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "skill=\xC3\x9C"
                     "berlauf\n");

    struct Case {
        QStringList args;
        int code;
        const char *message;
    };
    // A usage error exits with 2; a missing folder or catalogue exits with 1. In every case
    // nothing goes to standard output and exactly one line goes to the error stream.
    const Case cases[] = {
        {{folder.path()}, 2, "expected search FOLDER TEXT"},
        {{folder.path(QStringLiteral("fehlt")), QStringLiteral("x")}, 1, "no such folder"},
        {{folder.path(QStringLiteral("gfx")), QStringLiteral("x")}, 1, "no catalogue"},
    };
    for (const Case &c : cases) {
        r = runSearch(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_TRUE(r.out.isEmpty()) << c.message;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    // Searching a folder without a catalogue creates nothing in it.
    EXPECT_FALSE(folder.exists(QStringLiteral("gfx/res/skills.txt")));
}

TEST_F(SearchToolTest, TakesAndPrintsUtf8AsARealProcess)
{
    // The path of the built tool binary; this test needs that target built and checks the exit
    // code and output bytes of a real process.
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the bvt-tool target first";
    QProcess process;
    // The whole argument, blank included, is one search text; it matches no skill, which still
    // exits with 0.
    process.start(tool, {QStringLiteral("search"), folder.path(), QString::fromUtf8("M\xC3\x96NCH heilt")});
    // Up to sixty seconds, since the tool is a separate process.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), "");
    ProgramFolder plain;
    plain.writeRaw(QStringLiteral("res/skills.txt"), "[Info]\n0=1\n[0]\n0=\xDC"
                                                     "berlauf\n[1]\n0=Unter\n6=\xFC"
                                                     "ber allem\n");
    // With --raw, this search matches both skills of the plain file, which are printed in file
    // order.
    process.start(tool, {QStringLiteral("search"), plain.path(),
                         QString::fromUtf8("\xC3\x9C"
                                           "BER"),
                         QStringLiteral("--raw")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), "skill=\xC3\x9C"
                                               "berlauf\nskill=Unter\n");
}

} // namespace
