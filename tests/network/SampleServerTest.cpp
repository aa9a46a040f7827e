#include "ServiceFixture.h"

#include "network/core/HttpClient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

using namespace bvt;
using bvt::test::ServiceFixture;

namespace {

struct RawAnswer {
    int status = 0;
    QByteArray all;
};

class SampleServerTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        serve(QStringLiteral("bvt/updates/version.php"), "version");
        serve(QStringLiteral("inside.txt"), "inside");
        QFile secret(tree() + QStringLiteral("-secret.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        m_secretPath = secret.fileName();
    }
    void TearDown() override { QFile::remove(m_secretPath); }

    // Sends one request exactly as written and reads the answer until the server closes.
    RawAnswer raw(const QByteArray &requestLine)
    {
        QTcpSocket socket;
        QByteArray data;
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(requestLine + "\r\nHost: x\r\n\r\n"); });
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        loop.exec();
        data += socket.readAll();
        RawAnswer answer;
        answer.all = data;
        const QList<QByteArray> status = data.left(data.indexOf("\r\n")).split(' ');
        if (status.size() >= 2)
            answer.status = status[1].toInt();
        return answer;
    }

    QString m_secretPath;
};

TEST_F(SampleServerTest, ServesFilesIgnoringTheQuery)
{
    for (const QByteArray target : {"/bvt/updates/version.php", "/bvt/updates/version.php?v=1&u=2-3--4", "/bvt/updates/%76ersion.php"}) {
        const RawAnswer a = raw("GET " + target + " HTTP/1.1");
        EXPECT_EQ(a.status, 200) << target.constData();
        EXPECT_TRUE(a.all.contains("\r\nContent-Length: 7\r\n")) << target.constData();
        EXPECT_TRUE(a.all.endsWith("\r\n\r\nversion")) << target.constData();
    }
}

TEST_F(SampleServerTest, NeverAnswersWithAnythingOutsideTheTree)
{
    const QByteArray secretName = QFileInfo(m_secretPath).fileName().toUtf8();
    ASSERT_TRUE(QFile::link(m_secretPath, tree(QStringLiteral("bvt/link.txt"))));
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
        const RawAnswer a = raw("GET " + target + " HTTP/1.1");
        EXPECT_TRUE(a.status == 400 || a.status == 403 || a.status == 404) << target.constData() << " -> " << a.status;
        EXPECT_FALSE(a.all.contains("SECRET")) << target.constData();
    }
}

TEST_F(SampleServerTest, ListsNoFolder)
{
    for (const QByteArray target : {"/", "/bvt", "/bvt/", "/bvt/updates", "/bvt/updates/", "/bvt/updates/?x=1"}) {
        const RawAnswer a = raw("GET " + target + " HTTP/1.1");
        EXPECT_EQ(a.status, 404) << target.constData();
        EXPECT_FALSE(a.all.contains("version.php")) << target.constData();
    }
}

TEST_F(SampleServerTest, LogsEveryRequestWithItsStatus)
{
    raw("GET /inside.txt?a=b HTTP/1.1");
    raw("GET /nothing HTTP/1.1");
    raw("POST /inside.txt HTTP/1.1");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, QByteArray("/inside.txt?a=b"));
    EXPECT_EQ(requests[0].status, 200);
    EXPECT_EQ(requests[0].header("host"), QByteArray("x"));
    EXPECT_EQ(requests[1].status, 404);
    EXPECT_EQ(requests[2].method, QByteArray("POST"));
    EXPECT_EQ(requests[2].status, 405);
}

TEST_F(SampleServerTest, SetsASessionCookieUntilTheClientSendsOne)
{
    EXPECT_TRUE(raw("GET /inside.txt HTTP/1.1").all.contains("\r\nSet-Cookie: bvtsession="));
    EXPECT_FALSE(raw("GET /inside.txt HTTP/1.1\r\nCookie: bvtsession=s1").all.contains("Set-Cookie"));
}

TEST(ServeCommand, PrintsItsAddressAndServesTheTree)
{
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    if (!QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "bvt-tool is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("bvt/updates")));
    QFile file(dir.filePath(QStringLiteral("bvt/updates/version.php")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Info]\r\n");
    file.close();

    QProcess process;
    process.start(tool, {QStringLiteral("serve"), dir.path(), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(10000))
        line += process.readAllStandardOutput();
    const QByteArray prefix = "listening on 127.0.0.1:";
    ASSERT_TRUE(line.startsWith(prefix)) << line.constData();
    const int port = line.mid(prefix.size()).trimmed().toInt();
    ASSERT_GT(port, 0);

    HttpClient client;
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    EXPECT_TRUE(client.get(QStringLiteral("http://127.0.0.1:%1/bvt/updates/version.php?v=1").arg(port), &body));
    EXPECT_EQ(body.data(), QByteArray("[Info]\r\n"));

    process.kill();
    process.waitForFinished(10000);
    EXPECT_TRUE(process.readAllStandardError().contains("GET /bvt/updates/version.php?v=1 200"));
}

} // namespace
