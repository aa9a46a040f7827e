// The real program with character files named on its command line: a file has one editor however
// a later start names it.
#include "RealProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace bvt;
using namespace bvt::test;

namespace {

const QString kEditorCaption = QStringLiteral("Brevant - Charakter Editor");

} // namespace

TEST_F(RealProgram, SecondStartsWithTheSameFileBringTheOneEditorForward)
{
    installProgram();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    writeFile(work.filePath(QStringLiteral("held.fcd")), "[Char]\n0=Held\n[Info]\n0=1\n1=0\n");
    // Another file on a file system where letter case counts.
    writeFile(work.filePath(QStringLiteral("Held.fcd")), "[Char]\n0=Anderer\n[Info]\n0=1\n1=0\n");
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(work.filePath(QStringLiteral("held.fcd")), work.filePath(QStringLiteral("Verweis.fcd"))));

    // The first start opens the file named relative to its working folder.
    QProcess &first = launch({QStringLiteral("held.fcd")}, work.path());
    ASSERT_TRUE(waitUntil([&] { return x.windows(kEditorCaption).size() == 1; }, kStepTimeoutMs))
        << "the first start opens no editor";

    const QStringList sameFile[] = {
        {QStringLiteral("held.fcd")},
        {QStringLiteral("./held.fcd")},
        {QStringLiteral("sub/../held.fcd")},
        {QStringLiteral("Verweis.fcd")},
        {work.filePath(QStringLiteral("held.fcd"))},
    };
    for (const QStringList &arguments : sameFile) {
        QProcess &second = launch(arguments, work.path());
        ASSERT_TRUE(ended(second)) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(second.exitCode(), 0);
    }
    // Hand-offs are handled in the order they come: once this one's editor shows, all are done.
    QProcess &other = launch({QStringLiteral("Held.fcd")}, work.path());
    ASSERT_TRUE(ended(other));
    EXPECT_TRUE(waitUntil([&] { return x.windows(kEditorCaption).size() == 2; }, kStepTimeoutMs))
        << "the file in other letter case gets no editor";
    EXPECT_FALSE(waitUntil([&] { return x.windows(kEditorCaption).size() > 2; }, 1500));
    EXPECT_EQ(x.windows(kEditorCaption).size(), 2);
    EXPECT_EQ(first.state(), QProcess::Running);
}
