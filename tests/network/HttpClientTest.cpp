/*
 * Tests HttpClient against the fixture's local server, which records every request and can be
 * given a ServerFault per path: a forced status, a delayed or stalled body, a body in timed
 * pieces, or no announced length. The tests check what the client sends (fixed headers, cookies
 * kept per client, a percent-encoded query) and when get returns false with an error text:
 * non-success answers, failed writes, refused connections, silence, a trickle below the speed
 * floor, bodies over a size limit, and interruption. They also check the workBegin and work
 * progress signals. fetch wraps get with a fresh in-memory sink.
 */
#include "ServiceFixture.h"

#include "network/core/HttpClient.h"
#include "network/core/ServicePaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>
#include <QTcpServer>

using namespace bvt;
using bvt::test::patternBytes;
using bvt::test::ServiceFixture;
using bvt::tool::ServerFault;

namespace {

class HttpClientTest : public ServiceFixture {
protected:
    // What the client sends is checked header by header.
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Without recording, header() on a recorded request would have nothing to return, and
        // several tests here check request headers.
        server->setRecordHeaders(true);
    }

    // GET into a fresh buffer; the body lands in *body.
    bool fetch(HttpClient &client, const QString &url, QByteArray *body = nullptr, QString *error = nullptr)
    {
        // A new buffer for each call. Its contents are copied out even when get fails, so tests
        // can see what was written before the failure.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const bool ok = client.get(url, &sink, error);
        if (body)
            *body = sink.data();
        return ok;
    }
};

TEST_F(HttpClientTest, SendsTheFixedHeadersAndWritesTheBody)
{
    serve(QStringLiteral("bvt/updates/version.php"), "[Info]\r\nFullVersion=3\r\n");
    HttpClient client;
    QByteArray body;
    QString error;
    ASSERT_TRUE(fetch(client, toolsUrl() + QStringLiteral("updates/version.php"), &body, &error))
        << error.toStdString();
    EXPECT_EQ(body, QByteArray("[Info]\r\nFullVersion=3\r\n"));

    // Exactly one request reached the server, so the client made no extra requests of its own.
    ASSERT_EQ(server->requests().size(), 1);
    const auto request = server->requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(request.header("Accept"), QByteArray("text/html, */*"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("text/html"));
    EXPECT_TRUE(request.header("Authorization").isEmpty());
}

TEST_F(HttpClientTest, SendsCookiesBackOnlyFromTheSameClient)
{
    serve(QStringLiteral("bvt/a.php"), "a");
    HttpClient first;
    HttpClient second;
    ASSERT_TRUE(fetch(first, toolsUrl() + QStringLiteral("a.php")));
    ASSERT_TRUE(fetch(first, toolsUrl() + QStringLiteral("a.php")));
    ASSERT_TRUE(fetch(second, toolsUrl() + QStringLiteral("a.php")));

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].header("Cookie").isEmpty());
    // The client's second request returns the cookie the server set on its first answer. The
    // separate second client sends none, so cookies are held per HttpClient object.
    EXPECT_EQ(requests[1].header("Cookie"), QByteArray("bvtsession=s1"));
    EXPECT_TRUE(requests[2].header("Cookie").isEmpty());
}

TEST_F(HttpClientTest, PercentEncodesTheQuery)
{
    serve(QStringLiteral("bvt/updates/version.php"), "ok");
    struct Case {
        QString servicePath;
        QByteArray seen;
    };
    // In these queries &, =, space, + and # inside the u value are encoded, while the ?, & and =
    // that separate parameters stay. Each UTF-8 byte of ß and ö becomes its own %XX. The third
    // path is written by hand with a raw space and non-ASCII letters, so its encoding comes from
    // the client rather than from versionCheckPath.
    const Case cases[] = {
        {versionCheckPath(7, "1-2--3"), "/bvt/updates/version.php?v=7&u=1-2--3"},
        {versionCheckPath(-1, "a&b=c d+#"), "/bvt/updates/version.php?v=-1&u=a%26b%3Dc%20d%2B%23"},
        {QString::fromUtf8("updates/version.php?v=1&u=gro\xC3\x9F M\xC3\xB6nch"),
         "/bvt/updates/version.php?v=1&u=gro%C3%9F%20M%C3%B6nch"},
    };
    HttpClient client;
    for (const Case &c : cases) {
        server->clearRequests();
        QByteArray body;
        EXPECT_TRUE(fetch(client, toolsUrl() + c.servicePath, &body)) << c.servicePath.toStdString();
        EXPECT_EQ(body, QByteArray("ok"));
        ASSERT_EQ(server->requests().size(), 1);
        EXPECT_EQ(server->requests().first().target, c.seen);
    }
}

TEST_F(HttpClientTest, AnAnswerThatIsNotASuccessFailsAndWritesNothing)
{
    serve(QStringLiteral("bvt/elsewhere.php"), "moved here");
    serve(QStringLiteral("bvt/broken.php"), "never sent");
    // The 500 answer must not pass on the file's body. Neither the absolute 302 nor the relative
    // 301 may be followed, which the last check confirms by elsewhere.php never being requested.
    // missing.php is served by nothing.
    server->setFault("/bvt/broken.php", ServerFault::answering(500));
    server->setFault("/bvt/moved.php",
                     ServerFault::answering(302, (toolsUrl() + QStringLiteral("elsewhere.php")).toUtf8()));
    server->setFault("/bvt/gone.php", ServerFault::answering(301, "/bvt/elsewhere.php"));

    HttpClient client;
    for (const char *path : {"missing.php", "broken.php", "moved.php", "gone.php"}) {
        QByteArray body;
        QString error;
        EXPECT_FALSE(fetch(client, toolsUrl() + QLatin1String(path), &body, &error)) << path;
        EXPECT_TRUE(body.isEmpty()) << path;
        EXPECT_FALSE(error.isEmpty()) << path;
    }
    EXPECT_FALSE(targetsSeen().contains("/bvt/elsewhere.php"));
}

TEST_F(HttpClientTest, AFailedWriteEndsTheTransfer)
{
    serve(QStringLiteral("bvt/a.php"), "a");
    // A sink that refuses every write, as a full disk does.
    class FullDisk : public QIODevice {
    protected:
        qint64 readData(char *, qint64) override { return -1; }
        // Every write is refused with -1, so get must fail instead of discarding the body without
        // a word.
        qint64 writeData(const char *, qint64) override { return -1; }
    } sink;
    sink.open(QIODevice::WriteOnly);
    HttpClient client;
    QString error;
    EXPECT_FALSE(client.get(toolsUrl() + QStringLiteral("a.php"), &sink, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(HttpClientTest, FailsWhenNobodyListens)
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing the probe right after leaves that port with
    // no listener, so the connection is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpClient client;
    EXPECT_FALSE(fetch(client, QStringLiteral("http://127.0.0.1:%1/bvt/x.php").arg(port)));
}

TEST_F(HttpClientTest, ReadTimeoutEndsARequestThatIsNeverAnswered)
{
    // The server never accepts or answers, so only the 300 ms read time-out can end the request.
    QTcpServer silent; // accepts connections, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HttpClient client;
    client.setReadTimeout(300);
    EXPECT_FALSE(fetch(client, QStringLiteral("http://127.0.0.1:%1/bvt/x.php").arg(silent.serverPort())));
}

TEST_F(HttpClientTest, ReadTimeoutEndsATransferThatFallsSilent)
{
    serve(QStringLiteral("bvt/slow.php"), patternBytes(1000));
    struct Case {
        QByteArray path;
        ServerFault fault;
        qsizetype arrived;
    };
    // bodyAfter(60000) holds the body far beyond the 300 ms time-out, so nothing arrives.
    // stallingAfter(400) sends 400 bytes and then stops. The body must equal exactly the bytes
    // that arrived, which shows the client writes to the sink as data comes in.
    const Case cases[] = {
        {"/bvt/slow.php", ServerFault::bodyAfter(60000), 0},
        {"/bvt/slow.php", ServerFault::stallingAfter(400), 400},
    };
    HttpClient client;
    client.setReadTimeout(300);
    for (const Case &c : cases) {
        server->setFault(c.path, c.fault);
        QByteArray body;
        EXPECT_FALSE(fetch(client, toolsUrl() + QStringLiteral("slow.php"), &body));
        EXPECT_EQ(body, patternBytes(1000).left(c.arrived));
    }
}

TEST_F(HttpClientTest, ReadTimeoutLimitsTheSilenceNotTheWholeTransfer)
{
    // Ten pieces 150 ms apart take far longer than the time-out, but no pause reaches it.
    serve(QStringLiteral("bvt/steady.php"), patternBytes(1000));
    // 100-byte pieces 150 ms apart take about 1.5 s, more than twice the 600 ms time-out. Success
    // shows that each piece restarts the time-out.
    server->setFault("/bvt/steady.php", ServerFault::inPieces(100, 150));
    HttpClient client;
    client.setReadTimeout(600);
    QByteArray body;
    QString error;
    EXPECT_TRUE(fetch(client, toolsUrl() + QStringLiteral("steady.php"), &body, &error)) << error.toStdString();
    EXPECT_EQ(body, patternBytes(1000));
}

TEST_F(HttpClientTest, AServerThatTricklesIsCutOffByTheSpeedFloor)
{
    // A byte every 100 ms never lets a 250 ms read time-out run out; the 200 bytes would take 20 s.
    serve(QStringLiteral("bvt/trickle.php"), patternBytes(200));
    server->setFault("/bvt/trickle.php", ServerFault::inPieces(1, 100));
    HttpClient client;
    client.setReadTimeout(250);
    // A byte every 100 ms is about 10 bytes a second, far below the 100 bytes/s floor. The first
    // full 1000 ms window should therefore end the transfer, long before the 15 s patience runs
    // out.
    client.setSpeedFloor(100, 1000);
    QByteArray body;
    QString error;
    const QDeadlineTimer patience(15000);
    EXPECT_FALSE(fetch(client, toolsUrl() + QStringLiteral("trickle.php"), &body, &error));
    EXPECT_FALSE(patience.hasExpired()) << "the transfer was not cut off";
    EXPECT_TRUE(error.contains(QStringLiteral("below 100 bytes/s over 1000 ms"))) << error.toStdString();
    EXPECT_GT(body.size(), 0);
    EXPECT_LT(body.size(), 200);
}

TEST_F(HttpClientTest, ALongTransferAboveTheSpeedFloorGoesThrough)
{
    // About 1000 bytes a second for 2 s: many windows of 300 ms, each above 500 bytes a second.
    serve(QStringLiteral("bvt/long.php"), patternBytes(2000));
    server->setFault("/bvt/long.php", ServerFault::inPieces(100, 100));
    HttpClient client;
    client.setReadTimeout(1000);
    // 100 bytes every 100 ms puts about 300 bytes in each 300 ms window, roughly 1000 bytes/s,
    // which is twice the 500 bytes/s floor.
    client.setSpeedFloor(500, 300);
    QByteArray body;
    QString error;
    EXPECT_TRUE(fetch(client, toolsUrl() + QStringLiteral("long.php"), &body, &error)) << error.toStdString();
    EXPECT_EQ(body, patternBytes(2000));
}

TEST_F(HttpClientTest, BodiesAboveTheLimitAreRefused)
{
    serve(QStringLiteral("bvt/list.php"), patternBytes(2000));
    const struct {
        const char *what;
        ServerFault fault;
        qint64 limit;
        bool accepted;
        qsizetype mostWritten;
    } cases[] = {
        {"announced above the limit: nothing read", ServerFault(), 1024, false, 0},
        {"no size announced: cut at the limit", ServerFault::withoutLength(), 1024, false, 1024},
        {"no size, in small pieces", ServerFault::withoutLength() + ServerFault::inPieces(100, 1), 1024, false, 1024},
        {"exactly the limit", ServerFault(), 2000, true, 2000},
        {"no limit", ServerFault(), HttpClient::AnySize, true, 2000},
    };
    HttpClient client;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server->setFault("/bvt/list.php", c.fault);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EXPECT_EQ(client.get(toolsUrl() + QStringLiteral("list.php"), &sink, nullptr, c.limit), c.accepted);
        EXPECT_LE(sink.data().size(), c.mostWritten);
        if (c.accepted) {
            EXPECT_EQ(sink.data(), patternBytes(2000));
        }
    }
}

TEST_F(HttpClientTest, ATransferThatDoesNotFinishFails)
{
    // Five seconds of body without a size: only its end would tell that it is complete.
    serve(QStringLiteral("bvt/long.php"), patternBytes(5000));
    // 5000 bytes in 100-byte pieces every 100 ms take about five seconds, so an interruption at
    // 400 ms always lands mid-transfer.
    server->setFault("/bvt/long.php", ServerFault::withoutLength() + ServerFault::inPieces(100, 100));
    HttpClient client;
    const struct {
        const char *what;
        std::function<void()> interrupt;
    } cases[] = {
        {"aborted by its owner", [&client] { client.abort(); }},
        // The program ends: every local loop of the thread ends with it.
        {"the program ends", [] { QCoreApplication::exit(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        QByteArray body;
        QString error;
        // The fetch starts from inside the event loop run by exec, so the 400 ms timer can fire
        // while get is still waiting. The outer exit then ends exec once fetch has returned,
        // whichever way it ended.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(400, c.interrupt);
            ok = fetch(client, toolsUrl() + QStringLiteral("long.php"), &body, &error);
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_LT(body.size(), 5000);
        // After either interruption the client reports it is not busy.
        EXPECT_FALSE(client.busy());
    }
    // The client is ready for the next transfer.
    server->clearFaults();
    QByteArray body;
    EXPECT_TRUE(fetch(client, toolsUrl() + QStringLiteral("long.php"), &body));
    EXPECT_EQ(body, patternBytes(5000));
}

TEST_F(HttpClientTest, ReportsTheAnnouncedSizeAndTheRunningCount)
{
    const QByteArray file = patternBytes(200000);
    serve(QStringLiteral("bvt/big.bin"), file);
    // 50 000-byte pieces 20 ms apart give several distinct progress reports for the 200 000-byte
    // file.
    server->setFault("/bvt/big.bin", ServerFault::inPieces(50000, 20));
    HttpClient client;
    QList<qint64> begins;
    QList<qint64> counts;
    QObject::connect(&client, &HttpClient::workBegin, [&](qint64 size) { begins << size; });
    QObject::connect(&client, &HttpClient::work, [&](qint64 received) { counts << received; });

    ASSERT_TRUE(fetch(client, toolsUrl() + QStringLiteral("big.bin")));
    EXPECT_EQ(begins, QList<qint64>{200000});
    ASSERT_FALSE(counts.isEmpty());
    // Sorted with no equal neighbours means each report is strictly larger than the one before.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())
                && std::adjacent_find(counts.begin(), counts.end()) == counts.end());
    EXPECT_GT(counts.first(), 0);
    EXPECT_EQ(counts.last(), 200000);

    // The next transfer counts from zero again.
    counts.clear();
    ASSERT_TRUE(fetch(client, toolsUrl() + QStringLiteral("big.bin")));
    // At most the first piece's 50 000: the count restarts per transfer instead of continuing from
    // 200 000.
    EXPECT_LE(counts.first(), 50000);
}

TEST_F(HttpClientTest, AnAnswerWithoutSizeReportsZeroAndEndsWhenTheServerCloses)
{
    serve(QStringLiteral("bvt/nolength.php"), patternBytes(5000));
    server->setFault("/bvt/nolength.php", ServerFault::withoutLength());
    HttpClient client;
    QList<qint64> begins;
    qint64 last = -1;
    QObject::connect(&client, &HttpClient::workBegin, [&](qint64 size) { begins << size; });
    QObject::connect(&client, &HttpClient::work, [&](qint64 received) { last = received; });
    QByteArray body;
    ASSERT_TRUE(fetch(client, toolsUrl() + QStringLiteral("nolength.php"), &body));
    EXPECT_EQ(body, patternBytes(5000));
    // Without a Content-Length the announced size is 0, and the transfer ends when the server
    // closes, after all 5000 bytes.
    EXPECT_EQ(begins, QList<qint64>{0});
    EXPECT_EQ(last, 5000);
}

TEST_F(HttpClientTest, ErrorAnswersReportNoProgress)
{
    HttpClient client;
    int reports = 0;
    QObject::connect(&client, &HttpClient::workBegin, [&](qint64) { ++reports; });
    QObject::connect(&client, &HttpClient::work, [&](qint64) { ++reports; });
    // An error answer produces neither signal, not even workBegin.
    EXPECT_FALSE(fetch(client, toolsUrl() + QStringLiteral("missing.php")));
    EXPECT_EQ(reports, 0);
}

} // namespace
