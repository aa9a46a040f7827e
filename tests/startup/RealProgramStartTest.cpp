// The real program's first start in an empty program folder when the files it needs cannot be had
// or the restart program cannot run: it says so and ends, and starts nothing.
#include "RealProgramFixture.h"

#include "Signing.h"
#include "support/MissingTool.h"

#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>

using namespace bvt;
using namespace bvt::test;

namespace {

const QString kErrorCaption = QStringLiteral("Fehler");

} // namespace

TEST_F(RealProgram, AFirstStartWithoutTheServiceSaysWhatItCouldNotFetchAndEnds)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();

    QProcess &program = launch({}, {}, nowhere);
    // The recovery offer, accepted.
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Return"))) << "no recovery offer";
    // What could not be fetched: "Wiederholen" (the default) tries again, Escape ends.
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Return"))) << "no box names the missing files";
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Escape"))) << "trying again shows the box again";
    ASSERT_TRUE(ended(program)) << "the program does not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(folder.exists(QStringLiteral("update.exe")));
    EXPECT_TRUE(waitUntil([&] { return processesIn(folder.path()).isEmpty(); }, 5000)) << "something was started";
}

TEST_F(RealProgram, ARestartProgramThatCannotRunIsReported)
{
    // The service offers a restart program that is signed but is no program.
    QByteArray secretKey;
    QString error;
    if (!tool::loadSecretKey(QStringLiteral(BVT_DEMO_KEY_DIR), &secretKey, &error))
        BVT_SKIP_OR_FAIL("no demo secret key: " << error.toStdString());
    const QString offered = served(QStringLiteral("bvt/updates/update.exe"));
    const QByteArray program = readFile(offered);
    const QByteArray signature = readFile(offered + QStringLiteral(".sig"));
    const auto restore = qScopeGuard([&] {
        writeFile(offered, program);
        writeFile(offered + QStringLiteral(".sig"), signature);
    });
    const QByteArray broken = "kein Programm\n";
    writeFile(offered, broken);
    writeFile(offered + QStringLiteral(".sig"), tool::signDetached(broken, secretKey));

    QProcess &start = launch({});
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Return"))) << "no recovery offer";
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Return"))) << "no box says update.exe did not start";
    ASSERT_TRUE(ended(start)) << "the program does not end";
    EXPECT_EQ(folder.readRaw(QStringLiteral("update.exe")), broken);
    EXPECT_TRUE(processesIn(folder.path()).isEmpty());
}
