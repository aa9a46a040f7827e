// The cost of an update run beyond the network. A full update run of the demo as its second start
// makes it (lists, design, fonts and program files in place; the skill pictures and the custom
// design missing) against the sample service on loopback, beside one curl process that fetches the
// same files from the same service, the two alternating in one run. Prints the medians and their
// ratio.
//
//   bench_update_run [ROUNDS]   (default 7)
#include "Pack.h"
#include "Server.h"

#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "network/gui/mUpdates.h"
#include "platform/core/Environment.h"
#include "platform/core/SaveFile.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/RunState.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace bvt;

// The run waits this long before its restart notice.
constexpr double kRestartPauseMs = 100;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_update_run: %s\n", qPrintable(why));
    std::exit(1);
}

void copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + from);
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0)
        fail(QStringLiteral("cannot write ") + to);
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        copyFile(source, to + QLatin1Char('/') + QDir(from).relativeFilePath(source));
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Bench {
public:
    Bench()
    {
        if (!m_work.isValid())
            fail(QStringLiteral("no temporary folder"));
        packDemo();
        m_server = std::make_unique<tool::SampleServer>(tree());
        m_server->setLogToStderr(false);
        if (!m_server->listen())
            fail(QStringLiteral("the sample service does not listen"));
        qputenv("BVT_TOOLS_URL", (m_server->baseUrl() + QStringLiteral("bvt/")).toUtf8());
        qputenv("BVT_SKILLDB_URL", (m_server->baseUrl() + QStringLiteral("skilldb/")).toUtf8());
    }

    // One update run in a fresh program folder; its wall time in ms, and in *fixed the part that does
    // not depend on the files fetched: the checksums of the two program files (measured beside the run)
    // and the pause before the restart notice. The first run notes the files.
    double updateRun(int round, double *fixed = nullptr)
    {
        const QString base = m_work.filePath(QStringLiteral("run%1").arg(round));
        prepareProgramFolder(base);
        double ms = 0;
        {
            TUpdates updates;
            if (!updates.BtUpdate->isEnabled())
                fail(QStringLiteral("no update is due"));
            m_server->clearRequests();
            QElapsedTimer clock;
            clock.start();
            updates.BtUpdateClick();
            ms = double(clock.nsecsElapsed()) / 1e6;
        }
        if (fixed) {
            QElapsedTimer clock;
            clock.start();
            for (const QString &name : {QStringLiteral("update.exe"), QStringLiteral("BVT.exe")})
                GetFileMD5(programPath(name));
            *fixed = double(clock.nsecsElapsed()) / 1e6 + kRestartPauseMs;
        }
        for (const Dialogs::Box &box : Dialogs::shown())
            if (box.kind == Dialogs::Kind::Error)
                fail(QStringLiteral("the update run failed: ") + box.text);
        if (m_targets.isEmpty()) {
            for (const tool::ServedRequest &request : m_server->requests())
                m_targets << request.target;
            m_bytes = folderBytes(base + QStringLiteral("/program/gfx"));
        }
        QDir(base).removeRecursively();
        return ms;
    }

    // One curl process fetching the files the run fetched; its wall time in ms.
    double curlFetch(int round)
    {
        const QString out = m_work.filePath(QStringLiteral("curl%1").arg(round));
        QDir().mkpath(out);
        QStringList arguments = {QStringLiteral("--silent"), QStringLiteral("--fail")};
        for (qsizetype i = 0; i < m_targets.size(); ++i)
            arguments << QStringLiteral("-o") << out + QStringLiteral("/%1").arg(i)
                      << m_server->baseUrl() + QString::fromLatin1(m_targets[i].mid(1));
        QProcess curl;
        QElapsedTimer clock;
        clock.start();
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
            fail(QStringLiteral("curl failed: ") + QString::fromLocal8Bit(curl.readAllStandardError()));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        QDir(out).removeRecursively();
        return ms;
    }

    qsizetype files() const { return m_targets.size(); }
    qint64 bytes() const { return m_bytes; }

private:
    QString tree() const { return m_work.filePath(QStringLiteral("tree")); }

    void packDemo()
    {
        const QString programs = m_work.filePath(QStringLiteral("programs"));
        copyFile(QStringLiteral(BVT_BINARY_DIR "/src/BVT.exe"), programs + QStringLiteral("/BVT.exe"));
        copyFile(QStringLiteral(BVT_BINARY_DIR "/tools/update/update.exe"), programs + QStringLiteral("/update.exe"));
        // As the package ships them: without debug information (a build's own are 30 times larger,
        // and the run reads both whole for their checksums).
        for (const QString &name : {QStringLiteral("BVT.exe"), QStringLiteral("update.exe")})
            if (QProcess::execute(QStringLiteral("strip"), {programs + QLatin1Char('/') + name}) != 0)
                fail(QStringLiteral("strip failed on ") + name);
        tool::PackOptions options;
        options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
        options.out = tree();
        options.programFiles = programs;
        options.keyDir = QStringLiteral(BVT_DEMO_KEY_DIR);
        try {
            tool::packServiceTree(options);
        } catch (const std::exception &error) {
            fail(QString::fromUtf8(error.what()));
        }
    }

    // What the recovery and the first start leave: the lists, the design with its fonts, the program
    // files as offered; no skill picture, no custom design, no installed version.
    void prepareProgramFolder(const QString &base)
    {
        const QString program = base + QStringLiteral("/program");
        QDir().mkpath(program);
        QDir().mkpath(base + QStringLiteral("/appdata"));
        qputenv("APPDATA", QFile::encodeName(base + QStringLiteral("/appdata/")));
        setApplicationFolderOverride(program);
        createProgramFolders();
        for (const ServiceFile &list : listFiles())
            copyFile(tree() + QStringLiteral("/bvt/") + list.path, programPath(list.target));
        copyTree(tree() + QStringLiteral("/bvt/design"), programPath(QStringLiteral("gfx/design")));
        // The run reads the program files whole for their checksums; links spare the copies.
        for (const QString &name : {QStringLiteral("update.exe"), QStringLiteral("BVT.exe")})
            QFile::link(tree() + QStringLiteral("/bvt/programm/") + name, programPath(name));
        resetDesignPath();
        if (!LoadLanguageAndSkin())
            fail(QStringLiteral("the demo's language file or picture map is not valid"));
        catalogue().LoadCatalogue();
        resetRunState();
        seams::clearRecords();
        // What the preparation wrote is on disk before the run: its one sync is for its own files.
        QString error;
        if (!makeWritesDurable({program}, &error))
            fail(error);
    }

    static qint64 folderBytes(const QString &folder)
    {
        qint64 total = 0;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            total += QFileInfo(it.next()).size();
        return total;
    }

    QTemporaryDir m_work;
    std::unique_ptr<tool::SampleServer> m_server;
    QList<QByteArray> m_targets;
    qint64 m_bytes = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bvt::Application app(argc, argv);
    // No box waits for an answer and the run's restart is only recorded.
    bvt::seams::setRecording(true);
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        fail(QStringLiteral("curl is not installed"));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    Bench bench;
    bench.updateRun(0); // warms the caches and notes the files the run fetches
    std::vector<double> runs;
    std::vector<double> perFile;
    std::vector<double> curls;
    for (int round = 1; round <= rounds; ++round) {
        // Alternating which goes first, so a change of load touches both alike.
        double fixed = 0;
        if (round % 2) {
            runs.push_back(bench.updateRun(round, &fixed));
            curls.push_back(bench.curlFetch(round));
        } else {
            curls.push_back(bench.curlFetch(round));
            runs.push_back(bench.updateRun(round, &fixed));
        }
        perFile.push_back(runs.back() - fixed);
        std::printf("round %d: update run %.0f ms (%.0f ms without checksums of the program files and the pause), "
                    "curl %.0f ms\n",
                    round, runs.back(), perFile.back(), curls.back());
    }
    const double run = median(runs);
    const double files = median(perFile);
    const double curl = median(curls);
    std::printf("%lld files, %.1f MB; medians of %d rounds: update run %.0f ms, its file part %.0f ms, curl %.0f ms; "
                "ratio %.2f (file part %.2f)\n",
                static_cast<long long>(bench.files()), double(bench.bytes()) / 1e6, rounds, run, files, curl,
                run / curl, files / curl);
    return 0;
}
