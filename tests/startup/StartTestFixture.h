#pragma once
// The start-up tests: the demo service packed once (with the built BVT.exe and update.exe, signed
// with the build's demo key) and served on loopback for the whole suite; per test a fresh program
// folder, the service addresses pointed at the server, the machine online, the seams recording,
// and recording factories for the windows that the start-up opens.
#include "Pack.h"
#include "Server.h"
#include "network/ServiceFixture.h"
#include "support/GuiTestTools.h"
#include "support/ProgramFolder.h"

#include "network/core/ServicePaths.h"
#include "platform/core/OnlineCheck.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Seams.h"
#include "data/IniFile.h"
#include "app/gui/ProgramWindows.h"
#include "startup/gui/mStart.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace bvt::test {

namespace detail {

// What the suite shares: the packed tree and its server.
struct StartService {
    QTemporaryDir tree;
    QTemporaryDir programFiles;
    std::unique_ptr<tool::SampleServer> server;
    tool::PackResult packed;
    QString problem; // why the service could not be set up
};

inline std::unique_ptr<StartService> &startService()
{
    static std::unique_ptr<StartService> service;
    return service;
}

// Takes the service down at the end of the test program, while the application object still exists.
class StartServiceCleanup : public ::testing::Environment {
public:
    void TearDown() override { startService().reset(); }
};
inline ::testing::Environment *const startServiceCleanup = ::testing::AddGlobalTestEnvironment(new StartServiceCleanup);

inline QString builtFile(const QString &relative)
{
    const QString build = qEnvironmentVariable("BVT_BUILD_DIR", QStringLiteral(BVT_BINARY_DIR));
    return build + QLatin1Char('/') + relative;
}

inline QString setUpStartService(StartService &service)
{
    if (!service.tree.isValid() || !service.programFiles.isValid())
        return QStringLiteral("no temporary folder");
    // pack takes both program files from one folder.
    for (const QString &program : {QStringLiteral("src/BVT.exe"), QStringLiteral("tools/update/update.exe")}) {
        const QString built = builtFile(program);
        if (!QFile::copy(built, service.programFiles.filePath(QFileInfo(built).fileName())))
            return QStringLiteral("build BVT and update_exe first: %1 is missing").arg(built);
    }
    service.server = std::make_unique<tool::SampleServer>(service.tree.path());
    service.server->setLogToStderr(false);
    if (!service.server->listen())
        return QStringLiteral("the sample server does not listen");
    tool::PackOptions options;
    options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
    options.out = service.tree.path();
    options.programFiles = service.programFiles.path();
    options.keyDir = QStringLiteral(BVT_DEMO_KEY_DIR);
    options.toolsUrl = service.server->baseUrl() + QStringLiteral("bvt/");
    options.skillDbUrl = service.server->baseUrl() + QStringLiteral("skilldb/");
    try {
        service.packed = tool::packServiceTree(options);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace detail

class StartTest : public ::testing::Test {
protected:
    // Packed once for every suite of the test program.
    static void SetUpTestSuite()
    {
        auto &service = detail::startService();
        if (service)
            return;
        service = std::make_unique<detail::StartService>();
        service->problem = detail::setUpStartService(*service);
    }

    void SetUp() override
    {
        ASSERT_TRUE(detail::startService()->problem.isEmpty()) << detail::startService()->problem.toStdString();
        server().clearRequests();
        server().clearFaults();
        m_toolsUrl = std::make_unique<ScopedEnv>("BVT_TOOLS_URL", server().baseUrl() + QStringLiteral("bvt/"));
        m_skillDbUrl = std::make_unique<ScopedEnv>("BVT_SKILLDB_URL", server().baseUrl() + QStringLiteral("skilldb/"));
        testing::setOnlineOverride(true);
        const std::pair<ProgramWindow, QString> windows[] = {
            {ProgramWindow::SkillList, QStringLiteral("skills")},
            {ProgramWindow::NewCharacterDialog, QStringLiteral("names")},
            {ProgramWindow::Character, QStringLiteral("character")},
            {ProgramWindow::Updater, QStringLiteral("updates")},
        };
        for (const auto &[window, name] : windows)
            m_previousFactories[size_t(window)] = setWindowFactory(window, [this, name](const QString &path) {
                opened << (path.isEmpty() ? name : name + QLatin1Char(' ') + path);
            });
    }

    void TearDown() override
    {
        for (size_t i = 0; i < m_previousFactories.size(); ++i)
            setWindowFactory(ProgramWindow(i), m_previousFactories[i]);
        testing::setOnlineOverride(std::nullopt);
    }

    // Runs the start-up with these arguments (without the program name).
    std::unique_ptr<TStart> startProgram(const QStringList &arguments = {})
    {
        return std::make_unique<TStart>(arguments);
    }

    // Puts the served files into the program folder as a complete, current installation has them:
    // lists, design and font files, skill pictures, and the offered versions as the installed ones.
    // plain: the data files as plain INI text (for raw mode).
    void installProgram(bool plain = false) const
    {
        installDesignAndLanguage(plain);
        for (const ServiceFile &list : listFiles())
            copyServed(QStringLiteral("bvt/") + list.path, list.target, plain);
        copyServed(QStringLiteral("bvt/updates/version.php"), QStringLiteral("res/info.txt"), plain);
        copyServedFolder(QStringLiteral("skilldb/images/skills"), QStringLiteral("gfx/skills"));
    }

    // What the recovery leaves: the design list, the picture map, the language file and the design.
    void installDesignAndLanguage(bool plain = false) const
    {
        for (const ServiceFile &list : recoveryListFiles())
            copyServed(QStringLiteral("bvt/") + list.path, list.target, plain);
        copyServedFolder(QStringLiteral("bvt/design"), QStringLiteral("gfx/design"));
    }

    // A custom design of the service (as the updater installs it), chosen in bvt.ini.
    void installCustomDesign(const QString &name) const
    {
        copyServedFolder(QStringLiteral("bvt/custom/") + name, QStringLiteral("gfx/custom/") + name);
        folder.writeRaw(QStringLiteral("../appdata/felsgrund/BVT/bvt.ini"),
                        "[Settings]\r\nSkin=" + name.toLatin1() + "\r\n");
    }

    static QString served(const QString &relative) { return detail::startService()->tree.filePath(relative); }
    static tool::SampleServer &server() { return *detail::startService()->server; }
    static const tool::PackResult &packed() { return detail::startService()->packed; }

    // The requests the server saw, below bvt/ and with their query, in order.
    static QStringList requested()
    {
        QStringList paths;
        for (const tool::ServedRequest &request : server().requests()) {
            QString path = QString::fromLatin1(request.target);
            if (path.startsWith(QLatin1String("/bvt/")))
                path.remove(0, 5);
            paths << path;
        }
        return paths;
    }

    QList<Dialogs::Kind> boxKinds() const
    {
        QList<Dialogs::Kind> kinds;
        for (const Dialogs::Box &box : Dialogs::shown())
            kinds << box.kind;
        return kinds;
    }
    QStringList boxTexts() const { return test::shownBoxTexts(); }
    QList<Desktop::Action> desktopActions() const { return test::desktopActions(); }

    ProgramFolder folder;
    seams::RecordingScope recording;
    // What the window factories were asked for: "skills", "names", "character <path>", "updates".
    QStringList opened;

private:
    void copyServed(const QString &servedPath, const QString &target, bool plain) const
    {
        QFile file(served(servedPath));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << servedPath.toStdString();
        QByteArray bytes = file.readAll();
        if (plain) {
            IniModel model;
            loadScrambledBytes(model, bytes);
            bytes = model.writeOut("\r\n");
        }
        folder.writeRaw(target, bytes);
    }

    void copyServedFolder(const QString &servedFolder, const QString &targetFolder) const
    {
        const QDir source(served(servedFolder));
        ASSERT_TRUE(source.exists()) << servedFolder.toStdString();
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
            folder.writeRaw(targetFolder + QLatin1Char('/') + source.relativeFilePath(file), in.readAll());
        }
    }

    std::unique_ptr<ScopedEnv> m_toolsUrl;
    std::unique_ptr<ScopedEnv> m_skillDbUrl;
    std::array<WindowFactory, 4> m_previousFactories;
};

} // namespace bvt::test
