// The sample service against clients that send too much, too slowly or bytes meant for a
// terminal: it refuses oversized heads, cuts slow ones at a deadline without giving them a thread,
// keeps a bounded request list and escapes its log. The serve command runs as a real process.
#include "ServiceFixture.h"

#include "support/RawHttp.h"
#include "support/MissingTool.h"

#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace bvt;
using bvt::test::RawExchange;
using bvt::test::rawExchange;
using bvt::test::ServiceFixture;
using bvt::tool::SampleServer;
using bvt::tool::ServedRequest;

namespace {

// A plain blocking connection to 127.0.0.1:port; -1 when none is made.
int connectTo(quint16 port, int sendBuffer = 0)
{
    // The socket is close-on-exec, so a process the tests start later, such as the serve process,
    // does not inherit open test connections.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A caller-chosen send buffer (ServeProcess passes 16 KiB) keeps the kernel from taking in
    // much more than that once the server stops reading, so sends stall or fail soon after a
    // refusal.
    if (sendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a failed connect the socket is closed here, so callers only ever close a descriptor of 0
    // or more.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends every byte or returns false. MSG_NOSIGNAL turns a send on a connection the server has
// closed into an error return instead of a SIGPIPE that would end the test process. The slow-head
// and streaming tests read false as "the server cut us off".
bool sendAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t sent = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        // Zero or an error ends the loop. A partial send drops what went and retries the rest: 10
        // bytes with 4 sent leaves 6 for the next pass.
        if (sent <= 0)
            return false;
        bytes = bytes.sliced(sent);
    }
    return true;
}

// What arrives until the server closes or nothing comes for quietMs.
QByteArray receiveAll(int fd, int quietMs)
{
    QByteArray received;
    char buffer[4096];
    for (;;) {
        // The poll time-out is the quiet period and restarts after every chunk, so a server that
        // keeps sending is read to its end. quietMs with nothing arriving, or recv returning 0 on
        // close, ends the read with whatever came so far.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        received.append(buffer, got);
    }
    return received;
}

int statusOf(const QByteArray &answer)
{
    // Only the first line, up to CRLF, is split on spaces: "HTTP/1.1 408 Request Timeout" gives
    // words[1] "408". An empty answer or one not starting with HTTP/1. gives 0, so a test that
    // received nothing fails visibly.
    const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
    return words.size() >= 2 && words[0].startsWith("HTTP/1.") ? words[1].toInt() : 0;
}

// Each line is "X-Feld-<i>: ", then valueBytes copies of 'v', then CRLF, which is 11 or 12 bytes
// plus the value. 98 lines of 600 come to about 98 × 612 ≈ 60 000 bytes, and 98 lines of 700 to
// about 69 800, which puts them on either side of 65 536.
QByteArray headerLines(int count, int valueBytes)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "X-Feld-" + QByteArray::number(i) + ": " + QByteArray(valueBytes, 'v') + "\r\n";
    return lines;
}

class HostileClientTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Every test of this fixture fetches /inside.txt, whose body is "inside".
        serve(QStringLiteral("inside.txt"), "inside");
    }
};

TEST_F(HostileClientTest, RefusesMoreThanAHundredHeadersOrSixtyFourKibibytesOfThem)
{
    // The Host line adds one header. MaxHeaderLines − 1 extra lines therefore make exactly
    // MaxHeaderLines headers and are accepted, while MaxHeaderLines extra lines go one over and
    // get 431. The 60/70 KiB cases keep the count at 99 headers, so only the total size decides.
    const struct {
        const char *what;
        int lines;
        int valueBytes;
        int status;
    } cases[] = {
        {"100 headers", SampleServer::MaxHeaderLines - 1, 10, 200}, // and Host
        {"101 headers", SampleServer::MaxHeaderLines, 10, 431},
        {"60 KiB of headers", 98, 600, 200},
        {"70 KiB of headers", 98, 700, 431},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the list first makes requests() hold only this exchange. The assertions then
        // show that a refused head is still logged, with its target and the refusal status.
        server->clearRequests();
        const RawExchange a = rawExchange(server->port(), "GET /inside.txt HTTP/1.1\r\nHost: x\r\n"
                                                              + headerLines(c.lines, c.valueBytes) + "\r\n");
        EXPECT_EQ(a.status, c.status);
        EXPECT_TRUE(a.closed);
        const QList<ServedRequest> requests = server->requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].target, QByteArray("/inside.txt"));
        EXPECT_EQ(requests[0].status, c.status);
    }
    // The target is "/" plus MaxRequestLineBytes letters, so the request line is longer than the
    // constant. It must get 414, not the header status 431.
    const RawExchange longLine =
        rawExchange(server->port(), "GET /" + QByteArray(SampleServer::MaxRequestLineBytes, 'a') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(longLine.status, 414);
}

TEST_F(HostileClientTest, AHeadThatComesTooSlowlyIsCutAtTheDeadline)
{
    // With a 1500 ms deadline and a byte every ~100 ms, the cut should come after about fifteen
    // rounds. That is well before the 20 s cap on the loop below, which only stops a server that
    // never cuts from hanging the test.
    server->setHeadDeadline(1500);
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /inside.txt HTTP/1.1\r\n"));
    // One byte of a header every 100 ms: each alone comes well within any read time-out.
    QElapsedTimer clock;
    clock.start();
    bool cut = false;
    while (!cut && clock.elapsed() < 20000) {
        // A failed send means the server has closed. Anything readable (the 408 answer or end of
        // stream) also counts as the cut.
        cut = !sendAll(fd, "x");
        pollfd p{fd, POLLIN, 0};
        cut = cut || ::poll(&p, 1, 100) > 0;
    }
    const QByteArray answer = receiveAll(fd, 5000);
    ::close(fd);
    EXPECT_TRUE(cut) << "the server waits for the head for ever";
    EXPECT_EQ(statusOf(answer), 408) << answer.constData();
    const QList<ServedRequest> requests = server->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].status, 408);
}

TEST_F(HostileClientTest, TheRequestListKeepsTheLatestRequestsWithoutTheirHeaders)
{
    // Ten more requests than the capacity means n=0..9 must have been dropped, which leaves n=10
    // as the oldest entry.
    const int count = int(SampleServer::RequestLogCapacity) + 10;
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(server->port());
        ASSERT_GE(fd, 0);
        // Each request carries a 4000-byte header that the list must not keep while header
        // recording is off.
        ASSERT_TRUE(sendAll(fd, "GET /inside.txt?n=" + QByteArray::number(i)
                                    + " HTTP/1.1\r\nX-Gross: " + QByteArray(4000, 'g') + "\r\n\r\n"));
        // Waiting for the answer before the next connect makes each request complete and logged in
        // order.
        receiveAll(fd, 5000);
        ::close(fd);
    }
    const QList<ServedRequest> requests = server->requests();
    ASSERT_EQ(requests.size(), SampleServer::RequestLogCapacity);
    EXPECT_EQ(requests.first().target, QByteArray("/inside.txt?n=10"));
    EXPECT_EQ(requests.last().target, "/inside.txt?n=" + QByteArray::number(count - 1));
    EXPECT_EQ(requests.last().status, 200);
    EXPECT_TRUE(requests.last().headers.isEmpty());

    // Recording applies to requests made after this call, so only the last request is expected to
    // carry its X-Gross value.
    server->setRecordHeaders(true);
    rawExchange(server->port(), "GET /inside.txt HTTP/1.1\r\nX-Gross: g\r\n\r\n");
    EXPECT_EQ(server->requests().last().header("X-Gross"), QByteArray("g")) << "kept when asked for";
}

TEST(RequestLogLine, EscapesEverythingATerminalCouldTakeAsACommand)
{
    // Expected lines are "method target status\n". Control bytes, CR, LF and spaces inside the
    // target become lowercase \xNN, so a target cannot split or forge a line. A backslash becomes
    // \x5c, so an escape-like text in the input stays distinguishable. Bytes of 0x80 and above are
    // escaped even when they form valid UTF-8. An empty method and target print as "-".
    const struct {
        QByteArray method;
        QByteArray target;
        QByteArray line;
    } cases[] = {
        {"GET", "/bvt/updates/version.php?v=1&u=2", "GET /bvt/updates/version.php?v=1&u=2 200\n"},
        {"GET", "/a\x1b[2J\x07", "GET /a\\x1b[2J\\x07 200\n"},
        {"GET", "/a\r\nGET /forged 200", "GET /a\\x0d\\x0aGET\\x20/forged\\x20200 200\n"},
        {"GET", "/a\\x41", "GET /a\\x5cx41 200\n"},
        {"GET", "/\xc3\xa4\x9b", "GET /\\xc3\\xa4\\x9b 200\n"},
        {"", "", "- - 200\n"},
    };
    for (const auto &c : cases) {
        ServedRequest request;
        request.method = c.method;
        request.target = c.target;
        request.status = 200;
        EXPECT_EQ(tool::requestLogLine(request), c.line) << c.line.constData();
    }
}

// bvt-tool serve as a process of its own, on a tree with one file.
class ServeProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // BVT_BINARY_DIR is fixed at build time. The test runs the built tool binary found under
        // it.
        const QString tool = QStringLiteral(BVT_BINARY_DIR "/tools/bvt-tool/bvt-tool");
        if (!QFileInfo(tool).isExecutable())
            BVT_SKIP_OR_FAIL("bvt-tool is not built");
        ASSERT_TRUE(m_tree.isValid());
        QFile file(m_tree.filePath(QStringLiteral("inside.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("inside");
        file.close();
        // The tool is started on the temporary tree with port 0. SetUp then learns the real port
        // from the first line the tool prints.
        m_process.start(tool, {QStringLiteral("serve"), m_tree.path(), QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(m_process.waitForStarted(10000));
        QByteArray line;
        // Standard output is gathered until a newline arrives or 10 s pass with nothing new.
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAllStandardOutput();
        const QByteArray prefix = "listening on 127.0.0.1:";
        ASSERT_TRUE(line.startsWith(prefix)) << line.constData();
        // Text after the prefix is trimmed and parsed. A malformed number gives 0 and fails the
        // next assertion.
        m_port = quint16(line.mid(prefix.size()).trimmed().toInt());
        ASSERT_GT(m_port, 0);
    }
    void TearDown() override
    {
        // stopAndReadLog may already have ended the process, so it is killed only while still
        // running.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Resident memory of the server in KiB.
    qint64 residentKiB()
    {
        // Reads Linux's /proc/<pid>/status. A line such as "VmRSS:  12345 kB" yields 12345, and -1
        // means the file or the line was missing.
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return -1;
    }

    // The log lines the server wrote, once it has ended.
    QByteArray stopAndReadLog()
    {
        // Waiting for the kill to finish lets the standard error output, where the server writes
        // its log, be read in full.
        m_process.kill();
        m_process.waitForFinished(10000);
        return m_process.readAllStandardError();
    }

    QTemporaryDir m_tree;
    QProcess m_process;
    quint16 m_port = 0;
};

// A client that streams header lines without end is answered 431 once it passes the limit, and
// the server's memory does not grow with what such clients send.
TEST_F(ServeProcess, ClientsStreamingHeadersAreRefusedAndCostNoMemory)
{
    // A normal request first, so the memory baseline already includes what ordinary serving costs.
    ASSERT_EQ(rawExchange(m_port, "GET /inside.txt HTTP/1.1\r\n\r\n").status, 200);
    const qint64 before = residentKiB();
    ASSERT_GT(before, 0);
    // About 20 KB of header lines per send, compared with the 16 KiB send buffer used below.
    const QByteArray lines = headerLines(20, 1000);
    qint64 total = 0;
    for (int client = 0; client < 20; ++client) {
        const int fd = connectTo(m_port, 16 * 1024);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, "GET /inside.txt HTTP/1.1\r\n"));
        qint64 sent = 0;
        bool answered = false;
        // Sending continues until the answer becomes readable, a send fails, or 64 MiB have gone.
        // Each client is then expected to have been stopped before 8 MiB.
        while (!answered && sent < 64 * 1024 * 1024) {
            if (!sendAll(fd, lines))
                break;
            sent += lines.size();
            pollfd p{fd, POLLIN, 0};
            answered = ::poll(&p, 1, 0) > 0;
        }
        const QByteArray answer = receiveAll(fd, 5000);
        ::close(fd);
        EXPECT_EQ(statusOf(answer), 431) << "client " << client << " sent " << sent << " bytes";
        EXPECT_LT(sent, 8 * 1024 * 1024) << "client " << client;
        total += sent;
    }
    const qint64 after = residentKiB();
    // The difference is in KiB, so the bound is 16 MiB of growth over all twenty clients together.
    EXPECT_LT(after - before, 16 * 1024) << "sent " << total << " bytes of headers; resident " << before << " -> "
                                         << after << " KiB";
    // Still serving.
    EXPECT_EQ(rawExchange(m_port, "GET /inside.txt HTTP/1.1\r\n\r\n").status, 200);
    const QByteArray log = stopAndReadLog();
    // Exactly twenty 431 lines: the 200 requests before and after are logged with a different
    // status and do not count.
    EXPECT_EQ(log.count("GET /inside.txt 431\n"), 20) << log.constData();
}

// Forty clients that send their heads a byte at a time hold no answering thread: a normal request
// gets its answer meanwhile.
TEST_F(ServeProcess, FortySlowClientsDoNotStarveAnotherRequest)
{
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo(m_port);
        ASSERT_GE(fd, 0);
        // Each head stops in the middle of a header value, so the server never sees a complete
        // head from these clients.
        ASSERT_TRUE(sendAll(fd, "GET /inside.txt HTTP/1.1\r\nX-Langsam: "));
        slow.push_back(fd);
    }
    std::atomic<bool> done = false;
    // Every 200 ms each slow connection gets one more byte. Send results are ignored, since a
    // connection the server has cut does not matter here.
    std::thread trickle([&] {
        while (!done) {
            for (const int fd : slow)
                sendAll(fd, "s");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    // The pause lets the server take in all forty slow connections before the normal request
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const RawExchange normal = rawExchange(m_port, "GET /inside.txt HTTP/1.1\r\nHost: x\r\n\r\n", 5000);
    // The trickle thread is stopped and joined before the descriptors are closed, so it never
    // sends on a closed or reused descriptor.
    done = true;
    trickle.join();
    for (const int fd : slow)
        ::close(fd);
    EXPECT_EQ(normal.status, 200);
    EXPECT_EQ(normal.body, QByteArray("inside"));
}

TEST_F(ServeProcess, WritesControlBytesOfARequestEscapedIntoItsLog)
{
    // The target carries raw escape (0x1b) and bell (0x07) bytes.
    const RawExchange a = rawExchange(m_port, "GET /inside.txt?\x1b[2J\x1b]0;owned\x07 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    const QByteArray log = stopAndReadLog();
    EXPECT_TRUE(log.contains("GET /inside.txt?\\x1b[2J\\x1b]0;owned\\x07 200\n")) << log.constData();
    // Checked over the whole log: no raw escape or bell byte may appear anywhere, not only on this
    // request's line.
    EXPECT_FALSE(log.contains('\x1b'));
    EXPECT_FALSE(log.contains('\x07'));
}

} // namespace
