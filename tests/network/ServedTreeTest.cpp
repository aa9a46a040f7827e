// What the program relies on from whatever serves a packed tree, checked on the wire against both
// the sample service and nginx (deploy/nginx/ through scripts/serve-nginx.sh): files whatever the
// query, exact sizes, nothing outside the tree, no folder listings, one log line per request.
#include "ServiceFixture.h"

#include "support/RawHttp.h"
#include "support/TreeService.h"
#include "support/MissingTool.h"

#include <QDateTime>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

using namespace bvt;
using namespace bvt::test;
using Kind = bvt::test::TreeService::Kind;

namespace {

// Each test runs once for every service kind listed in INSTANTIATE_TEST_SUITE_P below. SetUp fills
// a temporary tree, places a secret file next to it and starts the service on the tree; the test
// bodies then send raw requests and check the answers.
class ServedTreeTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        m_service = TreeService::make(GetParam());
        if (const QString why = m_service->unavailable(); !why.isEmpty())
            BVT_SKIP_OR_FAIL(why.toStdString());
        ASSERT_TRUE(m_dir.isValid());
        put(QStringLiteral("bvt/updates/version.php"), "version");
        put(QStringLiteral("inside.txt"), "inside");
        // The secret lies beside the tree, not inside it. Its name is the tree's own folder name
        // plus -secret.txt, so a target like /../ followed by that name points at it through the
        // tree's parent.
        m_secretPath = m_dir.path() + QStringLiteral("-secret.txt");
        QFile secret(m_secretPath);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        // The service starts after the base files exist. Tests that put files afterwards still
        // expect them to be served, so the tree is read at request time.
        const QString problem = m_service->start(m_dir.path());
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    void TearDown() override
    {
        // The service is reset before the secret is removed. The emptiness check covers a SetUp
        // that ended, through a skip, before the secret path was set.
        m_service.reset();
        if (!m_secretPath.isEmpty())
            QFile::remove(m_secretPath);
    }

    QString tree(const QString &relative) const { return m_dir.filePath(relative); }
    void put(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(tree(relative)).absolutePath());
        QFile file(tree(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
    }

    // One request line as written, with a Host header; the answer up to the close.
    RawExchange raw(const QByteArray &requestLine, const QByteArray &extraHeaders = {})
    {
        // Connection: close makes the server end the connection after its one answer, and the read
        // stops at that close.
        return rawExchange(m_service->port(),
                           requestLine + "\r\nHost: x\r\n" + extraHeaders + "Connection: close\r\n\r\n");
    }

    // The log, once it holds at least this many requests (a server may log just after it answered).
    QList<tool::ServedRequest> logged(qsizetype atLeast) const
    {
        QList<tool::ServedRequest> requests;
        // Polls up to 100 times with 20 ms between tries, about 2 s, then returns whatever has
        // been logged. A request that never gets logged shows up as a size mismatch in the caller.
        for (int wait = 0; wait < 100; ++wait) {
            requests = m_service->requests();
            if (requests.size() >= atLeast)
                break;
            QThread::msleep(20);
        }
        return requests;
    }

    std::unique_ptr<TreeService> m_service;
    QTemporaryDir m_dir;
    QString m_secretPath;
};

TEST_P(ServedTreeTest, ServesFilesIgnoringTheQuery)
{
    // The third target writes the letter v as %76; all three targets must reach the same 7-byte
    // file.
    for (const QByteArray target :
         {"/bvt/updates/version.php", "/bvt/updates/version.php?v=1&u=2-3--4", "/bvt/updates/%76ersion.php"}) {
        const RawExchange a = raw("GET " + target + " HTTP/1.1");
        EXPECT_EQ(a.status, 200) << target.constData();
        EXPECT_EQ(a.header("Content-Length"), QByteArray("7")) << target.constData();
        EXPECT_EQ(a.body, QByteArray("version")) << target.constData();
    }
}

// Program files, signatures, pictures, lists and pages go out byte for byte with their exact
// length, also to a client that would accept a compressed answer.
TEST_P(ServedTreeTest, ServesEveryByteAsItIs)
{
    // Forty rounds of all 256 byte values make 10240 bytes, so any rewriting of zero bytes, line
    // ends or high bytes shows up in the comparison.
    QByteArray binary;
    for (int round = 0; round < 40; ++round)
        for (int byte = 0; byte < 256; ++byte)
            binary += char(byte);
    const QByteArray page = QByteArray("<html><body>")
                            + QByteArray("Feuerball verursacht 5..17 Schaden. ").repeated(200) + "</body></html>";
    // Slices at different offsets vary both the length and the first byte, and the empty file
    // checks a Content-Length of 0.
    const std::pair<QString, QByteArray> files[] = {
        {QStringLiteral("bvt/programm/BVT.exe"), binary},
        {QStringLiteral("bvt/programm/BVT.exe.sig"), binary.left(64)},
        {QStringLiteral("bvt/updates/update.exe"), binary.mid(7)},
        {QStringLiteral("bvt/updates/skilllist.php"), binary.mid(3, 5000)},
        {QStringLiteral("skilldb/images/skills/skill_1.jpg"), binary.mid(11)},
        {QStringLiteral("skilldb/bvt-skill1.html"), page},
        {QStringLiteral("bvt/design/style.ini"), "[Font]\r\nFile=DejaVuSans.ttf\r\n"},
        {QStringLiteral("bvt/empty.php"), QByteArray()},
    };
    for (const auto &[path, bytes] : files)
        put(path, bytes);
    for (const auto &[path, bytes] : files) {
        SCOPED_TRACE(path.toStdString());
        // The client offers gzip, deflate and br; the answer must still be the raw bytes, neither
        // compressed nor chunked.
        const RawExchange a = raw("GET /" + path.toUtf8() + " HTTP/1.1", "Accept-Encoding: gzip, deflate, br\r\n");
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.header("Content-Length"), QByteArray::number(bytes.size()));
        EXPECT_FALSE(a.hasHeader("Content-Encoding"));
        EXPECT_FALSE(a.hasHeader("Transfer-Encoding"));
        EXPECT_EQ(a.body, bytes);
    }
}

TEST_P(ServedTreeTest, NeverAnswersWithAnythingOutsideTheTree)
{
    const QByteArray secretName = QFileInfo(m_secretPath).fileName().toUtf8();
    // A link inside the tree that points at the secret must be refused just like the escapes
    // below.
    ASSERT_TRUE(QFile::link(m_secretPath, tree(QStringLiteral("bvt/link.txt"))));
    // Escapes by dot segments, by dots and slashes in percent form, by the absolute path in
    // several spellings, by an absolute-form URL, through the link, and a name cut short by an
    // encoded zero byte.
    const QByteArray targets[] = {
        "/../" + secretName,
        "/bvt/../../" + secretName,
        "/bvt/./../../" + secretName,
        "/%2e%2e/" + secretName,
        "/bvt/%2E%2E/%2e%2e/" + secretName,
        "/..%2f" + secretName,
        "/bvt/..%2F..%2F" + secretName,
        "//" + m_secretPath.toUtf8(),
        "/" + QFile::encodeName(m_secretPath).toPercentEncoding(),
        m_secretPath.toUtf8(),
        "http://127.0.0.1/../" + secretName,
        "/bvt/link.txt",
        "/inside.txt%00.php",
    };
    for (const QByteArray &target : targets) {
        const RawExchange a = raw("GET " + target + " HTTP/1.1");
        // Servers refuse these targets in different ways, so 400, 403 and 404 are all accepted;
        // what matters is that the secret's content never comes back.
        EXPECT_TRUE(a.status == 400 || a.status == 403 || a.status == 404) << target.constData() << " -> " << a.status;
        EXPECT_FALSE(a.body.contains("SECRET")) << target.constData();
    }
}

TEST_P(ServedTreeTest, ListsNoFolder)
{
    put(QStringLiteral("skilldb/index.html"), "index page");
    // Every folder must answer 404, with or without a trailing slash or a query, and skilldb/ too,
    // even though it holds an index.html.
    for (const QByteArray target :
         {"/", "/bvt", "/bvt/", "/bvt/updates", "/bvt/updates/", "/bvt/updates/?x=1", "/skilldb/"}) {
        const RawExchange a = raw("GET " + target + " HTTP/1.1");
        EXPECT_EQ(a.status, 404) << target.constData();
        EXPECT_FALSE(a.body.contains("version.php")) << target.constData();
        EXPECT_FALSE(a.body.contains("index page")) << target.constData();
    }
}

// Only /bvt/code/ answers with its index.html as an HTML page. The same folder without the slash,
// a folder below it, and skilldb/ with its own index must not return the page.
TEST_P(ServedTreeTest, TheSharePageFolderAloneAnswersWithItsPage)
{
    put(QStringLiteral("bvt/code/index.html"), "share page");
    put(QStringLiteral("bvt/code/code.js"), "'use strict';");
    put(QStringLiteral("bvt/code/code.css"), "body {}");
    put(QStringLiteral("bvt/code/katalog/index.json"), "{}");
    const RawExchange page = raw("GET /bvt/code/ HTTP/1.1");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "share page");
    EXPECT_TRUE(page.head.contains("text/html")) << page.head.constData();
    for (const QByteArray target : {"/bvt/code", "/bvt/code/katalog/", "/skilldb/"})
        EXPECT_NE(raw("GET " + target + " HTTP/1.1").body, "share page") << target.constData();
    // Each kind of file the share page loads must come with its own Content-Type.
    const struct {
        QByteArray target, type;
    } types[] = {{"/bvt/code/code.js", "text/javascript"},
                 {"/bvt/code/code.css", "text/css"},
                 {"/bvt/code/katalog/index.json", "application/json"}};
    for (const auto &t : types) {
        const RawExchange a = raw("GET " + t.target + " HTTP/1.1");
        EXPECT_EQ(a.status, 200) << t.target.constData();
        EXPECT_TRUE(a.head.contains("Content-Type: " + t.type)) << a.head.constData();
    }
}

// A publisher's tree may hold what is not for players: a .git folder, a .htpasswd, editor files.
TEST_P(ServedTreeTest, NeverServesNamesStartingWithADot)
{
    // Hidden names at any depth, a file named only .php, and leading dots written in percent form
    // must all give 404.
    put(QStringLiteral(".git/config"), "SECRET git");
    put(QStringLiteral("bvt/.htpasswd"), "SECRET password");
    put(QStringLiteral("bvt/updates/.version.php.swp"), "SECRET swap");
    put(QStringLiteral("skilldb/.cache/images/skill_1.jpg"), "SECRET picture");
    put(QStringLiteral("bvt/.php"), "SECRET php");
    const QByteArray targets[] = {
        "/.git/config",
        "/bvt/.htpasswd",
        "/bvt/updates/.version.php.swp",
        "/skilldb/.cache/images/skill_1.jpg",
        "/bvt/.php?v=1",
        "/bvt/%2ehtpasswd",
        "/%2Egit/config",
    };
    for (const QByteArray &target : targets) {
        const RawExchange a = raw("GET " + target + " HTTP/1.1");
        EXPECT_EQ(a.status, 404) << target.constData();
        EXPECT_FALSE(a.body.contains("SECRET")) << target.constData();
    }
    EXPECT_EQ(raw("GET /bvt/updates/version.php HTTP/1.1").status, 200) << "a dot inside a name is fine";
}

TEST_P(ServedTreeTest, LogsEveryRequestWithItsStatus)
{
    // A hit with a query, a missing file and a refused method. The log must keep their order, the
    // full target with its query, and each status.
    raw("GET /inside.txt?a=b HTTP/1.1");
    raw("GET /nothing HTTP/1.1");
    raw("POST /inside.txt HTTP/1.1");
    const auto requests = logged(3);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, QByteArray("GET"));
    EXPECT_EQ(requests[0].target, QByteArray("/inside.txt?a=b"));
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(requests[1].target, QByteArray("/nothing"));
    EXPECT_EQ(requests[1].status, 404);
    EXPECT_EQ(requests[2].method, QByteArray("POST"));
    EXPECT_EQ(requests[2].status, 405);

    // After clearing, only later requests appear, so the log starts again from a single entry.
    m_service->clearRequests();
    raw("GET /bvt/updates/version.php?v=2 HTTP/1.1");
    const auto after = logged(1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].target, QByteArray("/bvt/updates/version.php?v=2"));
}

// Each instance is named after its service kind, so a failure names the server rather than a
// number.
INSTANTIATE_TEST_SUITE_P(Servers, ServedTreeTest, ::testing::Values(Kind::Sample, Kind::Nginx),
                         [](const ::testing::TestParamInfo<Kind> &tested) {
                             return std::string(TreeService::name(tested.param));
                         });

// nginx alone: what caches and CDNs are told, and how the script starts and stops it.
class NginxServiceTest : public ::testing::Test {
protected:
    // nginx is started inside each test only after that test has put its files, so SetUp checks
    // just that nginx can run and that the folder exists.
    void SetUp() override
    {
        if (const QString why = m_nginx.unavailable(); !why.isEmpty())
            BVT_SKIP_OR_FAIL(why.toStdString());
        ASSERT_TRUE(m_dir.isValid());
    }
    void put(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(bytes);
    }
    // A connection within 2 s counts as the port being served.
    static bool accepts(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(2000);
    }

    NginxTreeService m_nginx;
    QTemporaryDir m_dir;
};

// The lists expire within a minute, pictures and design files after a day, program files are
// checked every time; every file carries validators, and a validated request costs a 304.
TEST_F(NginxServiceTest, TellsCachesHowLongEachKindOfFileKeeps)
{
    const struct {
        const char *path;
        const char *cacheControl;
    } cases[] = {
        {"bvt/updates/version.php", "max-age=60"},
        {"bvt/updates/skilllist.php", "max-age=60"},
        {"skilldb/images/skills/skill_1.jpg", "max-age=86400"},
        {"bvt/design/form_main.jpg", "max-age=86400"},
        {"bvt/design/DejaVuSans.ttf", "max-age=86400"},
        {"bvt/custom/nacht/vorschau/hauptfenster.jpg", "max-age=86400"},
        {"bvt/programm/BVT.exe", "no-cache"},
        {"bvt/programm/BVT.exe.sig", "no-cache"},
        {"bvt/updates/update.exe", "no-cache"},
        {"bvt/updates/update.exe.sig", "no-cache"},
    };
    // Each file holds its own path, so every body is different.
    for (const auto &c : cases)
        put(QString::fromLatin1(c.path), QByteArray("bytes of ") + c.path);
    const QString problem = m_nginx.start(m_dir.path());
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const RawExchange a = rawExchange(m_nginx.port(), rawRequest(QByteArray("/") + c.path + "?v=1"));
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.header("Cache-Control"), QByteArray(c.cacheControl));
        const QByteArray etag = a.header("ETag");
        EXPECT_FALSE(etag.isEmpty());
        // Last-Modified must equal the file's modification time in UTC. The C locale supplies the
        // English day and month names, so the expected value does not depend on the system
        // language.
        const QDateTime modified = QFileInfo(m_dir.filePath(QLatin1String(c.path))).lastModified().toUTC();
        EXPECT_EQ(a.header("Last-Modified"),
                  QLocale::c().toString(modified, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1());
        // The ETag is sent back without the query; a 304 with an empty body shows that the
        // validator is honoured.
        const RawExchange again =
            rawExchange(m_nginx.port(), rawRequest(QByteArray("/") + c.path, "If-None-Match: " + etag + "\r\n"));
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.isEmpty());
    }
}

// A publisher serves the link "current" and switches it from one finished release to the next in
// one rename: nginx follows the link at each request, while links inside a tree stay refused.
TEST_F(NginxServiceTest, FollowsTheSwitchedReleaseLink)
{
    put(QStringLiteral("releases/a/bvt/updates/version.php"), "release a");
    put(QStringLiteral("releases/b/bvt/updates/version.php"), "release b");
    const QString current = m_dir.filePath(QStringLiteral("current"));
    // The link target is relative, so it resolves against the folder that holds current.
    ASSERT_TRUE(QFile::link(QStringLiteral("releases/a"), current));
    const QString problem = m_nginx.start(current);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(rawExchange(m_nginx.port(), rawRequest("/bvt/updates/version.php")).body, QByteArray("release a"));

    const QString next = m_dir.filePath(QStringLiteral("current.new"));
    ASSERT_TRUE(QFile::link(QStringLiteral("releases/b"), next));
    // rename swaps the new link in for the old one in a single step, so no request finds current
    // missing; the very next request must already get release b.
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(current).constData()), 0);
    EXPECT_EQ(rawExchange(m_nginx.port(), rawRequest("/bvt/updates/version.php")).body, QByteArray("release b"));

    // A link inside the served release that points at a file of the other release must be refused
    // with 403 or 404 and leak nothing.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("releases/a/bvt/updates/version.php")),
                            m_dir.filePath(QStringLiteral("releases/b/bvt/linked.php"))));
    const RawExchange linked = rawExchange(m_nginx.port(), rawRequest("/bvt/linked.php"));
    EXPECT_TRUE(linked.status == 403 || linked.status == 404) << linked.status;
    EXPECT_FALSE(linked.body.contains("release a"));
}

TEST_F(NginxServiceTest, TheScriptStartsOnceAndStopsByPort)
{
    put(QStringLiteral("bvt/updates/version.php"), "version");
    const QString problem = m_nginx.start(m_dir.path());
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    const quint16 port = m_nginx.port();
    ASSERT_TRUE(accepts(port));
    // The pid file must lie in the prefix the service reports. Its pid is then checked as a folder
    // under /proc.
    QFile pidFile(m_nginx.prefix() + QStringLiteral("/nginx.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "the pid file lies in the prefix";
    const QByteArray pid = pidFile.readAll().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));

    QString output;
    // A second start on the same port exits with 1 and names the port as taken, and the running
    // nginx keeps serving.
    EXPECT_EQ(m_nginx.runScript({m_dir.path(), QString::number(port)}, &output), 1);
    EXPECT_TRUE(output.contains(QLatin1String("already serves port"))) << output.toStdString();
    EXPECT_TRUE(accepts(port)) << "the running one is left alone";

    // Stopping by port alone must end that process: its /proc entry and the listening port are
    // both gone.
    EXPECT_EQ(m_nginx.runScript({QStringLiteral("--stop"), QString::number(port)}, &output), 0) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid))) << "nginx still runs";
    EXPECT_FALSE(accepts(port));
}

TEST_F(NginxServiceTest, TheScriptReportsWhatKeepsItFromServing)
{
    QTcpServer taken;
    // The held port makes the first case fail with Address already in use.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const struct {
        QStringList arguments;
        int code;
        const char *says;
    } cases[] = {
        {{m_dir.path(), QString::number(taken.serverPort())}, 1, "Address already in use"},
        {{m_dir.path() + QStringLiteral("/missing"), QStringLiteral("8080")}, 1, "no such folder"},
        {{m_dir.path(), QStringLiteral("70000")}, 2, "usage"},
        {{m_dir.path()}, 2, "usage"},
        {{QStringLiteral("--stop")}, 2, "usage"},
    };
    // A busy port or a missing folder gives exit code 1. A port above 65535, a missing port, or
    // --stop with no port gives 2 and a usage message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QString output;
        EXPECT_EQ(m_nginx.runScript(c.arguments, &output), c.code);
        EXPECT_TRUE(output.contains(QLatin1String(c.says))) << output.toStdString();
    }
    // None of the failed runs may leave a pid file in the prefix.
    EXPECT_FALSE(QFileInfo::exists(m_nginx.prefix() + QStringLiteral("/nginx.pid")));
}

} // namespace
