// bvt-tool diff: the skill changes between two skill lists, one line per change and column, and
// its exit codes; and the demo's second catalogue version that a demo update brings.
#include "Commands.h"
#include "Diff.h"
#include "Pack.h"

#include "data/IniFile.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// Holds the result of one in-process diff run: the exit code and the text written to each stream.
struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun runDiff(QStringList args)
{
    ToolRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    // "diff" is put in front so that callers pass only what follows the command name.
    args.prepend(QStringLiteral("diff"));
    run.code = tool::run(args, out, err);
    // The QTextStreams buffer their text, so they are flushed before run is returned; otherwise
    // run.out and run.err could still be missing text.
    out.flush();
    err.flush();
    return run;
}

// A plain skill list from (number, name, energy) rows; the other cells follow from the number.
QByteArray skillList(const std::vector<std::tuple<QByteArray, QByteArray, QByteArray>> &rows)
{
    // [Info] 0 holds the last row index, that is the row count minus one. Three rows give "0=2",
    // and no rows give "0=-1".
    QByteArray text = "[Info]\n0=" + QByteArray::number(qsizetype(rows.size()) - 1) + "\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto &[number, name, energy] = rows[r];
        // Each row is written as a section named by its position. Column 0 is the name, column 5
        // the skill number, column 7 "skill_<number>.jpg" and column 10 the energy; all other
        // columns are fixed.
        text += "[" + QByteArray::number(qulonglong(r)) + "]\n0=" + name
                + "\n1=Krieger\n2=Standard\n3=Taktik\n4=Erwachen\n5=" + number
                + "\n6=Trifft mit 5..17 Schaden.\n7=skill_" + number + ".jpg\n8=\n9=0\n10=" + energy
                + "\n11=0\n12=0\n13=0\n";
    }
    return text;
}

// From kBefore to kAfter: skill 9 changes its name (column 0) and its energy (column 10), 10 is
// dropped, 11 is new, and 100 only moves to another row. The move produces no line, so skills are
// matched by their number in column 5, not by their row.
const QByteArray kBefore = skillList({{"100", "Hieb", "0"}, {"9", "Schild", "5"}, {"10", "Schrei", "0"}});
const QByteArray kAfter = skillList({{"9", "Schildwall", "10"}, {"100", "Hieb", "0"}, {"11", "Ruf", "0"}});
// There is one "changed=" line per changed column. In this example and in the reversed run below,
// the lines come in the skill order 9, 10, 11.
const QString kExpected = QStringLiteral("changed=9 0\nchanged=9 10\nremoved=10\nadded=11\n");

TEST(DiffTool, ComparesProgramFoldersAndSkillFilesInEitherForm)
{
    ProgramFolder folder;
    // The same two lists are stored through writeData and through writeRaw. The writeRaw files are
    // only ever passed together with --raw, which may come before or after the paths.
    folder.writeData("old/res/skills.txt", kBefore);
    folder.writeData("new/res/skills.txt", kAfter);
    folder.writeData("after.txt", kAfter);
    folder.writeRaw("plain/before.txt", kBefore);
    folder.writeRaw("plain/after.txt", kAfter);

    const QList<QStringList> forms = {
        {folder.path("old"), folder.path("new")},
        {folder.path("old"), folder.path("after.txt")},
        {folder.path("plain/before.txt"), folder.path("plain/after.txt"), QStringLiteral("--raw")},
        {QStringLiteral("--raw"), folder.path("plain/before.txt"), folder.path("plain/after.txt")},
    };
    for (const QStringList &args : forms) {
        const ToolRun r = runDiff(args);
        // Exit code 1 means that differences were found and printed.
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, kExpected) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }
    // Reversed, the same skills are added and removed the other way round.
    const ToolRun back = runDiff({folder.path("new"), folder.path("old")});
    EXPECT_EQ(back.code, 1);
    EXPECT_EQ(back.out, QStringLiteral("changed=9 0\nchanged=9 10\nadded=10\nremoved=11\n"));
}

TEST(DiffTool, ControlCharactersOfAListArePrintedEscaped)
{
    ProgramFolder folder;
    // A terminal escape that would clear the screen, and a backslash, which escapes must keep
    // apart from them.
    folder.writeRaw("before.txt", skillList({{"100", "Hieb", "0"}}));
    // The number cell holds an ESC byte followed by a literal backslash, "x07". The expected
    // output prints the ESC as \x1b and doubles the real backslash, so the literal text cannot be
    // mistaken for an escaped byte.
    folder.writeRaw("after.txt", skillList({{"100", "Hieb", "0"}, {"7\x1b[2J\\x07", "Falle", "0"}}));
    const ToolRun r = runDiff({folder.path("before.txt"), folder.path("after.txt"), QStringLiteral("--raw")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.toStdString(), "added=7\\x1b[2J\\\\x07\n");
    // CR, LF, U+0085 and DEL each become \x with two hex digits, while the non-ASCII letter ü is
    // kept as it is.
    EXPECT_EQ(tool::printableText(QString::fromUtf8("Gr\u00fcn\r\n\u0085\u007f")),
              QString::fromUtf8("Gr\u00fcn\\x0d\\x0a\\x85\\x7f"));
}

TEST(DiffTool, NoChangesExitsWithZeroAndPrintsNothing)
{
    ProgramFolder folder;
    folder.writeData("a/res/skills.txt", kBefore);
    // The same skills in another order and another row numbering.
    folder.writeData("b.txt", skillList({{"10", "Schrei", "0"}, {"100", "Hieb", "0"}, {"9", "Schild", "5"}}));
    const ToolRun r = runDiff({folder.path("a"), folder.path("b.txt")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(DiffTool, ErrorsExitWithTwoAndOneLineOnStderr)
{
    ProgramFolder folder;
    folder.writeData("list.txt", kBefore);
    QDir().mkpath(folder.path("empty"));
    const struct {
        const char *name;
        QStringList args;
    } cases[] = {
        {"missing file", {folder.path("list.txt"), folder.path("fehlt.txt")}},
        {"folder without a skill list", {folder.path("empty"), folder.path("list.txt")}},
        {"one argument", {folder.path("list.txt")}},
        {"three arguments", {folder.path("list.txt"), folder.path("list.txt"), folder.path("list.txt")}},
        {"unknown option", {folder.path("list.txt"), folder.path("list.txt"), QStringLiteral("--plain")}},
    };
    // Every case must exit with 2, leave stdout empty and write exactly one line to stderr,
    // starting with "error: ".
    for (const auto &c : cases) {
        const ToolRun r = runDiff(c.args);
        EXPECT_EQ(r.code, 2) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        EXPECT_TRUE(r.err.startsWith(QLatin1String("error: "))) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << c.name << ": " << r.err.toStdString();
    }
    // Reading never creates what is missing.
    EXPECT_FALSE(folder.exists("fehlt.txt"));
    EXPECT_FALSE(folder.exists("empty/res/skills.txt"));
}

// The demo's second catalogue version, as the sources say and as the packed service delivers it.
const QStringList kDemoChanges = {
    QStringLiteral("changed=101 6"),  QStringLiteral("changed=101 10"),  QStringLiteral("changed=102 0"),
    QStringLiteral("removed=106"),    QStringLiteral("changed=601 6"),   QStringLiteral("changed=1010 1"),
    QStringLiteral("changed=1010 3"), QStringLiteral("changed=1010 12"), QStringLiteral("added=1011"),
};

TEST(DiffTool, TheDemoUpdateChangesAFewSkills)
{
    const QString demo = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
    // Compares the demo's source skill list with the one in its update overlay, using the raw
    // form.
    const ToolRun sources = runDiff(
        {demo + QStringLiteral("/skills.txt"), demo + QStringLiteral("/update/skills.txt"), QStringLiteral("--raw")});
    EXPECT_EQ(sources.code, 1) << sources.err.toStdString();
    EXPECT_EQ(sources.out, kDemoChanges.join('\n') + '\n');

    // Packed with the overlay, only the skill list differs from the plain demo; the skill that
    // changed its class also got another picture, so its picture checksum changed as well.
    QTemporaryDir first, second;
    tool::PackOptions options;
    options.source = demo;
    options.out = first.path();
    // packServiceTree runs twice with the same options: first without an overlay, then with the
    // update folder laid over the demo.
    tool::packServiceTree(options);
    options.out = second.path();
    options.overlay = demo + QStringLiteral("/update");
    tool::packServiceTree(options);
    const QString list = QStringLiteral("/bvt/updates/skilllist.php");
    // Compares the two packed skill lists; without --raw the tool reads them in the service form.
    const ToolRun packed = runDiff({first.path() + list, second.path() + list});
    QStringList expected = kDemoChanges;
    // The packed comparison has one extra line, the change of skill 1010 in column 8 (its picture
    // checksum). It goes just before that skill's column 12 line.
    expected.insert(expected.indexOf(QStringLiteral("changed=1010 12")), QStringLiteral("changed=1010 8"));
    EXPECT_EQ(packed.out, expected.join('\n') + '\n');
    // All other service lists must be byte for byte equal between the two packed trees.
    for (const char *name : {"professionlist.php", "attributelist.php", "campaignlist.php", "languagelist.php",
                             "backgroundlist.php", "graphiclist.php"}) {
        const QString path = QStringLiteral("/bvt/updates/") + QLatin1String(name);
        QFile a(first.path() + path), b(second.path() + path);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(a.readAll(), b.readAll()) << name;
    }
    // The picture of the skill the overlay adds (1011) is written into the second tree.
    EXPECT_TRUE(QFileInfo::exists(second.path() + QStringLiteral("/skilldb/images/skills/skill_1011.jpg")));
}

TEST(DiffTool, PackRefusesAMissingOverlay)
{
    QTemporaryDir out;
    tool::PackOptions options;
    options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
    options.out = out.path();
    options.overlay = out.path() + QStringLiteral("/fehlt");
    // A missing overlay folder throws, and nothing is written into the output folder.
    EXPECT_ANY_THROW(tool::packServiceTree(options));
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST(DiffTool, TheProgramExitsWithTheCodes)
{
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    // Runs the built executable, so the bvt-tool target must exist in BVT_BINARY_DIR first.
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the bvt-tool target first";
    ProgramFolder folder;
    folder.writeData("a.txt", kBefore);
    folder.writeData("b.txt", kAfter);
    const struct {
        QString old, now;
        int code;
        QByteArray out;
    } runs[] = {
        {folder.path("a.txt"), folder.path("b.txt"), 1, kExpected.toUtf8()},
        {folder.path("a.txt"), folder.path("a.txt"), 0, {}},
        {folder.path("a.txt"), folder.path("fehlt.txt"), 2, {}},
    };
    for (const auto &run : runs) {
        QProcess process;
        process.start(tool, {QStringLiteral("diff"), run.old, run.now});
        // Each run gets 60 s; a hang fails the test and skips the rest of it.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), run.code);
        EXPECT_EQ(process.readAllStandardOutput(), run.out);
        // Qt may add notes of its own (a missing XDG_RUNTIME_DIR); the tool's errors start with "error: ".
        EXPECT_EQ(process.readAllStandardError().count("error: "), run.code == 2 ? 1 : 0);
    }
}

} // namespace
} // namespace bvt::test
