// The sample service's own behaviour: session cookies, its fault modes on the wire, and the serve
// command. What it shares with nginx is checked in ServedTreeTest.cpp.
#include "ServiceFixture.h"

#include "network/core/HttpClient.h"

#include "support/RawHttp.h"
#include "support/MissingTool.h"

#include <QBuffer>
#include <QProcess>
#include <QTcpSocket>

#include <memory>
#include <vector>

using namespace bvt;
using bvt::test::patternBytes;
using bvt::test::RawExchange;
using bvt::test::rawExchange;
using bvt::test::rawRequest;
using bvt::test::ServiceFixture;
using bvt::tool::ServerFault;

namespace {

// Adds two files to ServiceFixture's tree before each test, so the tests below can request
// version.php and inside.txt without serving them themselves; a test that needs more serves it on
// top.
class SampleServerTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        serve(QStringLiteral("bvt/updates/version.php"), "version");
        serve(QStringLiteral("inside.txt"), "inside");
    }

    // Sends one request exactly as written and reads the answer until the server closes.
    RawExchange raw(const QByteArray &requestLine)
    {
        // The request line may already carry extra header lines joined by CRLF, as the cookie test
        // does; the fixed Host header and the blank line that ends the head are appended after
        // them, so 'GET /inside.txt HTTP/1.1\r\nCookie: bvtsession=s1' becomes a three-line head.
        return rawExchange(server->port(), requestLine + "\r\nHost: x\r\n\r\n");
    }
};

TEST_F(SampleServerTest, SetsASessionCookieUntilTheClientSendsOne)
{
    // The first request sends no cookie and must be given a bvtsession one; the second sends a
    // bvtsession cookie and must get no Set-Cookie back.
    EXPECT_TRUE(raw("GET /inside.txt HTTP/1.1").header("Set-Cookie").startsWith("bvtsession="));
    EXPECT_FALSE(raw("GET /inside.txt HTTP/1.1\r\nCookie: bvtsession=s1").hasHeader("Set-Cookie"));
}

TEST_F(SampleServerTest, LogsRequestsThatCannotBeParsed)
{
    // The request line has no HTTP version, so it cannot be parsed; the answer is still a 400, and
    // the log still holds exactly one entry with that status.
    const RawExchange a = raw("GET /inside.txt");
    EXPECT_EQ(a.status, 400);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].status, 400);
}

// What each fault puts on the wire: the announced length, the bytes that come, and whether the
// server closes at the end or keeps the connection open without sending more.
TEST_F(SampleServerTest, FaultsShapeTheAnswerOnTheWire)
{
    // The body is compared against a prefix of these same bytes, so a cut-off answer shows up as a
    // shorter prefix.
    const QByteArray file = patternBytes(3000);
    serve(QStringLiteral("bvt/file.bin"), file);
    struct Case {
        const char *name;
        ServerFault fault;
        QByteArray length; // Content-Length header; empty: none
        qsizetype arrives;
        bool closes;
    };
    // When faults are combined, the limit reached first wins. Stalling after 500 with closing
    // after 1000 sends 500 bytes and keeps the connection open. Stalling after 1000 with closing
    // after 500 sends 500 bytes and closes. A stall after 5000 of 3000 bytes never triggers, so
    // the whole body comes and the server closes.
    const Case cases[] = {
        {"none", ServerFault(), "3000", 3000, true},
        {"without length", ServerFault::withoutLength(), "", 3000, true},
        {"without length, closing early", ServerFault::withoutLength() + ServerFault::closingAfter(1000), "", 1000,
         true},
        {"closing early", ServerFault::closingAfter(1000), "3000", 1000, true},
        {"closing at once", ServerFault::closingAfter(0), "3000", 0, true},
        {"stalling", ServerFault::stallingAfter(1000), "3000", 1000, false},
        {"stalling before the body", ServerFault::stallingAfter(0), "3000", 0, false},
        {"stalling after the end", ServerFault::stallingAfter(5000), "3000", 3000, true},
        {"stalling before it would close", ServerFault::stallingAfter(500) + ServerFault::closingAfter(1000), "3000",
         500, false},
        {"closing before it would stall", ServerFault::stallingAfter(1000) + ServerFault::closingAfter(500), "3000",
         500, true},
        {"in pieces", ServerFault::inPieces(700, 5), "3000", 3000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setFault("/bvt/file.bin", c.fault);
        // The last argument is 500 for the stalling cases, which never close, rather than 10000;
        // the closed flag then tells whether the server or the wait ended the read.
        const RawExchange a = rawExchange(server->port(), rawRequest("/bvt/file.bin"), c.closes ? 10000 : 500);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.header("Content-Length"), c.length);
        // No chunking either: without a Content-Length, the close alone marks the end of the body.
        EXPECT_FALSE(a.hasHeader("Transfer-Encoding"));
        EXPECT_EQ(a.body, file.left(c.arrives));
        EXPECT_EQ(a.closed, c.closes);
    }
}

TEST_F(SampleServerTest, ErrorAnswersCarryTheirStatusAndLocation)
{
    // Faults are keyed by path: the request below adds ?v=1 and must still get the 302.
    server->setFault("/bvt/moved.php", ServerFault::answering(302, "/bvt/elsewhere.php"));
    server->setFault("/inside.txt", ServerFault::answering(503));
    const RawExchange moved = rawExchange(server->port(), rawRequest("/bvt/moved.php?v=1"));
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.header("Location"), QByteArray("/bvt/elsewhere.php"));
    const RawExchange unavailable = rawExchange(server->port(), rawRequest("/inside.txt"));
    EXPECT_EQ(unavailable.status, 503);
    // The 503 body replaces the file instead of carrying it, and the Content-Length matches
    // whatever body is sent.
    EXPECT_FALSE(unavailable.body.contains("inside"));
    EXPECT_EQ(unavailable.header("Content-Length").toInt(), unavailable.body.size());
}

// One byte at a time with a pause after each: every byte arrives on its own, and the whole
// body takes at least the sum of the pauses.
TEST_F(SampleServerTest, TricklesTheBodyInPiecesWithPauses)
{
    serve(QStringLiteral("bvt/slow.php"), "abcdef");
    server->setFault("/bvt/slow.php", ServerFault::inPieces(1, 150));
    const RawExchange a = rawExchange(server->port(), rawRequest("/bvt/slow.php"));
    EXPECT_EQ(a.header("Content-Length"), QByteArray("6"));
    EXPECT_EQ(a.body, QByteArray("abcdef"));
    EXPECT_TRUE(a.closed);
    // Two or more arrivals show that the body did not come in a single read.
    ASSERT_GE(a.arrivalMs.size(), 2);
    // Six bytes leave five pauses of 150 ms between the first and the last arrival: 750 ms, minus
    // 20 ms slack, gives at least 730.
    EXPECT_GE(a.arrivalMs.last(), 5 * 150 - 20);
}

TEST_F(SampleServerTest, SendsTheHeadAtOnceAndTheBodyAfterTheDelay)
{
    server->setFault("/inside.txt", ServerFault::bodyAfter(400));
    const RawExchange a = rawExchange(server->port(), rawRequest("/inside.txt"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, QByteArray("inside"));
    // The whole body comes in a single arrival, no earlier than 400 ms minus 20 ms slack.
    ASSERT_EQ(a.arrivalMs.size(), 1);
    EXPECT_GE(a.arrivalMs.first(), 400 - 20);
}

TEST_F(SampleServerTest, AStallEndsWhenTheFaultsAreCleared)
{
    serve(QStringLiteral("bvt/file.bin"), patternBytes(100));
    // Of 100 bytes, only the first 10 are sent; after that the connection stays open and silent.
    server->setFault("/bvt/file.bin", ServerFault::stallingAfter(10));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(rawRequest("/bvt/file.bin"));
    QByteArray received;
    // Reads until the data ends with the first ten pattern bytes, or until 5 s pass with nothing
    // new.
    while (!received.endsWith(patternBytes(10)) && socket.waitForReadyRead(5000))
        received += socket.readAll();
    ASSERT_TRUE(received.endsWith(patternBytes(10)));
    EXPECT_FALSE(socket.waitForReadyRead(300)) << "the stall sends nothing more";
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);

    // Clearing the faults ends the stall by closing the connection, not by sending the remaining
    // 90 bytes: the socket disconnects and the data still ends at byte 10.
    server->clearFaults();
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    received += socket.readAll();
    EXPECT_TRUE(received.endsWith(patternBytes(10))) << "the rest of the body never comes";
}

// Answers run on their own threads: a stalled and a trickling answer hold up nobody, and a crowd
// of clients at once is served in full.
TEST_F(SampleServerTest, SlowAnswersHoldUpNoOtherRequest)
{
    // Two slow answers are started first, then 100 clients fetch a 20000-byte file while both are
    // still held open.
    serve(QStringLiteral("bvt/stalled.php"), patternBytes(100));
    serve(QStringLiteral("bvt/slow.php"), patternBytes(100));
    serve(QStringLiteral("bvt/file.bin"), patternBytes(20000));
    server->setFault("/bvt/stalled.php", ServerFault::stallingAfter(10));
    // At one byte per second, this 100-byte answer runs far longer than the crowd's fetches.
    server->setFault("/bvt/slow.php", ServerFault::inPieces(1, 1000));
    QList<QTcpSocket *> slow;
    for (const char *target : {"/bvt/stalled.php", "/bvt/slow.php"}) {
        auto *socket = new QTcpSocket;
        slow << socket;
        socket->connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write(rawRequest(target));
        // Waiting for the first bytes makes sure each slow answer is already under way before the
        // crowd connects.
        ASSERT_TRUE(socket->waitForReadyRead(5000));
    }

    constexpr int kClients = 100;
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    // All 100 connections are opened before any is awaited, so the server receives them together.
    for (int i = 0; i < kClients; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, server->port());
    }
    for (auto &socket : crowd) {
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write(rawRequest("/bvt/file.bin"));
    }
    int complete = 0;
    for (auto &socket : crowd) {
        QByteArray received;
        // Reads until the server closes or 10 s pass with no data; the readAll after the loop
        // picks up whatever came in with the close.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(10000))
            received += socket->readAll();
        received += socket->readAll();
        // An answer counts only if it ends with the blank line of the head followed by the full
        // 20000 bytes.
        complete += received.endsWith("\r\n\r\n" + patternBytes(20000)) ? 1 : 0;
    }
    EXPECT_EQ(complete, kClients);
    // Both slow sockets must still be connected: the load cut neither the stall nor the trickle
    // short.
    for (QTcpSocket *socket : slow) {
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState) << "a slow answer ended early";
        delete socket;
    }
    // Clears the faults so the stalled answer ends, as in AStallEndsWhenTheFaultsAreCleared.
    server->clearFaults();
}

TEST(ServeCommand, PrintsItsAddressAndServesTheTree)
{
    const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
    if (!QFileInfo(tool).isExecutable())
        BVT_SKIP_OR_FAIL("bvt-tool is not built");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("bvt/updates")));
    QFile file(dir.filePath(QStringLiteral("bvt/updates/version.php")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Info]\r\n");
    file.close();

    QProcess process;
    // Port 0 lets the tool pick a free port; the test reads it from the first line the tool
    // prints.
    process.start(tool, {QStringLiteral("serve"), dir.path(), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray line;
    // Collects standard output until a whole line has arrived; the number after the colon in that
    // line is the port.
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

    // The log is read from standard error after the kill. It must show the method, the target with
    // its query, and the status on one line.
    process.kill();
    process.waitForFinished(10000);
    EXPECT_TRUE(process.readAllStandardError().contains("GET /bvt/updates/version.php?v=1 200"));
}

} // namespace
