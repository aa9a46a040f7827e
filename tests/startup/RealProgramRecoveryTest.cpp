// The real program's first start against a service that hangs: the recovery's progress window
// ends it at once and the failure box follows; and a start whose single-instance lock cannot be
// made says so instead of ending without a word.
#include "RealProgramFixture.h"

#include "network/core/ServicePaths.h"
#include "startup/core/HandOff.h"

#include <QScopeGuard>

using namespace bvt;
using namespace bvt::test;

namespace {

const QString kErrorCaption = QStringLiteral("Fehler");
const QString kProgressCaption = QStringLiteral("Brevant loading...");

} // namespace

TEST_F(RealProgram, TheRecoveryOfAHangingServiceEndsWithAbbrechen)
{
    // The first list comes a byte at a time: no read time-out would ever end it.
    const QByteArray first = "/bvt/" + recoveryListFiles().constFirst().path.toLatin1().split('?').constFirst();
    server().setFault(first, tool::ServerFault::inPieces(1, 500));
    const auto restore = qScopeGuard([] { server().clearFaults(); });

    QProcess &program = launch({});
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Return"))) << "no recovery offer";
    ASSERT_FALSE(x.waitForWindow(kProgressCaption).isEmpty()) << "no progress window";
    ASSERT_TRUE(waitUntil([] { return !server().requests().isEmpty(); })) << "nothing fetched";
    // The window's only button has the focus once the window is active.
    ASSERT_TRUE(x.pressInBox(kProgressCaption, QStringLiteral("space"))) << "the progress window does not end";
    // The box that names what is missing; Escape: "Beenden".
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Escape"))) << "no failure box after the end";
    ASSERT_TRUE(ended(program)) << "the program does not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server().requests().size(), 1) << "nothing more was fetched";
    EXPECT_FALSE(folder.exists(QStringLiteral("update.exe")));
    EXPECT_TRUE(processesIn(folder.path()).isEmpty());
}

TEST_F(RealProgram, ALockThatCannotBeMadeIsReported)
{
    // Something that is no lock file holds the lock's name.
    ASSERT_TRUE(
        QDir().mkpath(runtimeFolder() + QLatin1Char('/') + QLatin1String(InstanceName) + QStringLiteral(".lock")));
    QProcess &program = launch({});
    ASSERT_TRUE(x.pressInBox(kErrorCaption, QStringLiteral("Return"))) << "no message";
    ASSERT_TRUE(ended(program)) << "the program does not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(server().requests().isEmpty()) << "the start-up ran";
}
