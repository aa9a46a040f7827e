// The real program with character files named on its command line: a file has one editor however
// a later start names it, and a name that is not UTF-8 opens its own file.
#include "RealProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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

TEST_F(RealProgram, AFileNamedOnTheCommandLineByBytesThatAreNotUtf8OpensItsOwnFile)
{
    installProgram();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // "Grün.fcd" in Windows-1252: the byte 0xFC alone is no UTF-8.
    const QByteArray name = "Gr\xFCn.fcd";
    const QByteArray path = QFile::encodeName(work.path()) + '/' + name;
    // Qt's removal of the temporary folder cannot name this file: it goes by its bytes.
    const struct RemovedByBytes {
        QByteArray path;
        ~RemovedByBytes() { std::remove(path.constData()); }
    } removed{path};
    {
        FILE *file = std::fopen(path.constData(), "wb");
        ASSERT_NE(file, nullptr);
        const QByteArray text = "[Char]\r\n0=Gr\xFCn\r\n[Info]\r\n0=1\r\n1=1\r\n[List]\r\n0=101\r\n";
        ASSERT_EQ(std::fwrite(text.constData(), 1, size_t(text.size()), file), size_t(text.size()));
        std::fclose(file);
    }
    const QStringList before = QDir(work.path()).entryList(QDir::Files | QDir::Hidden);

    QProcess &program = launchWithBytes("Gr\\374n.fcd", work.path());
    ASSERT_TRUE(waitUntil([&] { return x.windows(kEditorCaption).size() == 1; }, kStepTimeoutMs))
        << "no editor opens for the file";
    // Its own file was opened (the list of last characters names its bytes), and no other file
    // was made beside it under a name Qt would have made of the bytes.
    const QString settings = QDir::cleanPath(folder.path(QStringLiteral("../appdata/felsgrund/BVT/bvt.ini")));
    EXPECT_TRUE(waitUntil([&] { return readFile(settings).contains("0=" + path + "\r\n"); }, kStepTimeoutMs))
        << readFile(settings).toStdString();
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(program.state(), QProcess::Running);
}
