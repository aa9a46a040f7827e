/*
 * A local HTTP server for a built tree, built on cpp-httplib. The library's accepting thread hands
 * each socket to a HeadReader thread, which reads the request head within size and time limits.
 * Complete heads go to a worker pool, where the library parses the request from a HeadFirstStream
 * and Engine answers with a file from the tree or with a per-path ServerFault. Answers made here,
 * refusals from the reader and errors the library makes itself all go into a bounded request log
 * under the engine's mutex, and can be echoed to stderr. A fault can change the status, drop
 * Content-Length, delay, trickle, stall or cut the body; clearFaults releases stalled bodies.
 * serve binds the server and runs the Qt event loop.
 */
#include "Server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <httplib.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bvt::tool {

namespace {

// Enough for the trickling, stalled and delayed answers of a test next to a full update run;
// further connections wait in the queue.
constexpr size_t kWorkerThreads = 32;
// Connections whose head is still coming; more are closed at once.
constexpr size_t kMaxWaitingHeads = 1024;
// After a refusal the rest of what the client sends is read and dropped for this long (and this
// much at most), so that the answer is not lost to a reset.
constexpr int kDrainMs = 2000;
// Once the bytes dropped while draining exceed this 1 MiB, step closes the connection before the
// drain deadline.
constexpr size_t kDrainBytes = 1024 * 1024;

// Statuses outside this list get the phrase "Status", so the status line still has three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The choice is by suffix, case-insensitively. Anything not listed, e.g. .php, .png or .txt, goes
// out as application/octet-stream.
QByteArray contentType(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    // The share page's own files.
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("json"))
        return "application/json";
    if (suffix == QLatin1String("ttf"))
        return "font/ttf";
    return "application/octet-stream";
}

// The only path ending in "/" that answer maps to a file (its index.html). Any other trailing
// slash makes fileAnswer answer 404.
constexpr QByteArrayView kSharePageFolder = "/bvt/code/";

// Cuts at the first '?': "/bvt/updates/list.php?v=3" becomes "/bvt/updates/list.php". That path is
// the key for both the fault table and the file lookup.
QByteArray pathOf(const QByteArray &target)
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray toBytes(const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); }

std::string toStd(const QByteArray &bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

// Headers are copied only when recording headers is switched on; otherwise the entry has none.
ServedRequest servedRequest(const httplib::Request &request, bool withHeaders)
{
    ServedRequest served;
    served.method = toBytes(request.method);
    served.target = toBytes(request.target);
    if (withHeaders)
        for (const auto &[name, value] : request.headers)
            served.headers.append({toBytes(name), toBytes(value)});
    return served;
}

// Header names compare case-insensitively, and "bvtsession=" may appear anywhere in any Cookie
// value. Without it, answer sets a fresh session cookie.
bool hasSessionCookie(const httplib::Request &request)
{
    for (const auto &[name, value] : request.headers)
        if (QByteArrayView(name.data(), qsizetype(name.size())).compare("Cookie", Qt::CaseInsensitive) == 0
            && value.find("bvtsession=") != std::string::npos)
            return true;
    return false;
}

// Method and target of a request line ("GET /x HTTP/1.1\r\n"); empty where it has none.
ServedRequest fromRequestLine(QByteArrayView line)
{
    ServedRequest served;
    // Splits on single spaces: "GET /x HTTP/1.1" gives method GET and target /x. A line without
    // spaces gives only a method, because QList::value returns an empty array for a missing part.
    const QList<QByteArray> parts = line.trimmed().toByteArray().split(' ');
    served.method = parts.value(0);
    served.target = parts.value(1);
    return served;
}

// Connection: close matches the one-request-per-connection handling; the body length must be given
// by the caller.
QByteArray plainAnswerHead(int status, qsizetype bodySize)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
           + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(bodySize)
           + "\r\nConnection: close\r\n\r\n";
}

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Waits until fd can be read (events POLLIN) or written (POLLOUT); false after ms.
bool waitFor(int fd, short events, int ms)
{
    // On EINTR the poll is retried with the full timeout again. POLLHUP and POLLERR also count as
    // ready, so the following recv or send sees the end or the error instead of waiting out the
    // timeout.
    pollfd p{fd, events, 0};
    int ready;
    do
        ready = ::poll(&p, 1, ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

// Numeric forms only, so there is no name lookup. When either call fails, ip and port are left as
// the caller set them.
void addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length)
                         : ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (got != 0
        || ::getnameinfo(reinterpret_cast<sockaddr *>(&address), length, host, sizeof(host), service, sizeof(service),
                         NI_NUMERICHOST | NI_NUMERICSERV)
               != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// A connection whose head has been read already: the library reads the head from memory and
// anything after it from the socket.
class HeadFirstStream : public httplib::Stream {
public:
    HeadFirstStream(int fd, std::string head, int readTimeoutMs, int writeTimeoutMs)
        : m_fd(fd), m_head(std::move(head)), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs)
    {}

    // Stays true while buffered head bytes remain, without touching the socket.
    bool is_readable() const override { return m_offset < m_head.size() || waitFor(m_fd, POLLIN, m_readTimeoutMs); }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeTimeoutMs); }

    // First hands out the buffered head, possibly over several calls. Only after that does it wait
    // on the socket, up to the read timeout, returning -1 when the wait runs out.
    ssize_t read(char *ptr, size_t size) override
    {
        if (m_offset < m_head.size()) {
            const size_t n = std::min(size, m_head.size() - m_offset);
            std::memcpy(ptr, m_head.data() + m_offset, n);
            m_offset += n;
            return ssize_t(n);
        }
        if (!waitFor(m_fd, POLLIN, m_readTimeoutMs))
            return -1;
        return ::recv(m_fd, ptr, size, 0);
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL makes a vanished client show up as an error return instead of a SIGPIPE
        // that would end the process.
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(m_fd, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(m_fd, false, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    int m_fd;
    std::string m_head;
    size_t m_offset = 0;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
};

// Runs each task at once on the accepting thread; the accepted socket only goes to the head reader.
class ImmediateQueue : public httplib::TaskQueue {
public:
    // Runs the task inline on the accepting thread. That is cheap because process_and_close_socket
    // only hands the socket to the head reader.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// Reads the heads of all new connections on one thread, each within its limits and deadline. A
// complete head goes to onHead with the socket; a refused one is answered here (onRefused records
// it) and its connection closed.
class HeadReader {
public:
    using HeadHandler = std::function<void(int fd, std::string head)>;
    using RefusalHandler = std::function<void(const ServedRequest &refused)>;

    // The eventfd is non-blocking, so neither poke nor the drain read in run can block. The thread
    // starts in the body, after every member has been initialised.
    HeadReader(HeadHandler onHead, RefusalHandler onRefused)
        : m_onHead(std::move(onHead)), m_onRefused(std::move(onRefused)),
          m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_thread = std::thread([this] { run(); });
    }
    // Setting m_stopping under the lock and then poking wakes run's poll so the join returns.
    // After the join, only this thread touches m_connections, so the unfinished heads and the
    // not-yet-collected inbox sockets can be closed here.
    ~HeadReader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        poke();
        m_thread.join();
        for (const Connection &c : m_connections)
            closeSocket(c.fd);
        for (const auto &[fd, deadline] : m_inbox)
            closeSocket(fd);
        ::close(m_wake);
    }

    // Applies only to connections added afterwards, since add fixes each deadline when the socket
    // arrives.
    void setDeadline(int ms) { m_deadlineMs = ms; }

    // Called on the accepting thread. m_waiting counts sockets from add until forget, inbox
    // included. At kMaxWaitingHeads, or while stopping, the socket is closed without an answer.
    void add(int fd)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || m_waiting >= kMaxWaitingHeads) {
                closeSocket(fd);
                return;
            }
            ++m_waiting;
            m_inbox.emplace_back(fd, Clock::now() + std::chrono::milliseconds(m_deadlineMs.load()));
        }
        poke();
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int fd = -1;
        Clock::time_point deadline;
        std::string head;
        size_t scanned = 0;        // bytes of head looked at for line ends
        size_t lineStart = 0;      // where the line being read begins
        // Holds the offset just past the request line's '\n', which is never 0 once a line has
        // ended.
        size_t requestLineEnd = 0; // 0 while the request line is still coming
        int headerLines = 0;
        // Drained bytes are only counted, never kept.
        bool draining = false; // answered and refused: what comes is dropped until the client ends
        size_t drained = 0;
    };

    enum class HeadState { Incomplete, Complete, TooLongRequestLine, TooManyHeaders };

    // Adds one to the eventfd counter, which makes the wake entry of run's poll readable.
    void poke()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof(one));
    }

    // Each round moves the inbox into m_connections under the lock and polls the wake fd plus
    // every connection. The poll waits until the nearest deadline, at most 60 seconds. Then every
    // connection is stepped, readable or not, so that expired deadlines are handled.
    void run()
    {
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
                for (const auto &[fd, deadline] : m_inbox) {
                    Connection &added = m_connections.emplace_back();
                    added.fd = fd;
                    added.deadline = deadline;
                }
                m_inbox.clear();
            }
            polled.clear();
            polled.push_back({m_wake, POLLIN, 0});
            Clock::time_point next = Clock::now() + std::chrono::seconds(60);
            for (const Connection &c : m_connections) {
                polled.push_back({c.fd, POLLIN, 0});
                next = std::min(next, c.deadline);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            // The cast truncates, so the +1 keeps poll from returning just before the deadline and
            // looping: 4.3 ms left waits 5 ms. The clamp turns an overdue deadline into 0, which
            // returns at once, and keeps the wait within 60 seconds.
            const int ready = ::poll(polled.data(), polled.size(), int(std::clamp<qint64>(wait + 1, 0, 60000)));
            if (ready < 0 && errno != EINTR)
                return;
            // Reading resets the eventfd counter; otherwise every later poll would return at once.
            if (polled[0].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof(count));
            }
            // m_connections may have grown only here, so the first polled entries match it.
            size_t index = 1;
            const Clock::time_point now = Clock::now();
            // index advances for erased connections too, so polled[index] stays paired with the
            // connection being stepped.
            for (auto c = m_connections.begin(); c != m_connections.end(); ++index) {
                const bool readable = index < polled.size() && polled[index].revents != 0;
                if (step(*c, readable, now))
                    ++c;
                else
                    c = forget(c);
            }
        }
    }

    // Lowers m_waiting under the mutex, so add can accept again, and returns the next iterator for
    // run's loop.
    std::list<Connection>::iterator forget(std::list<Connection>::iterator c)
    {
        {
            std::lock_guard lock(m_mutex);
            --m_waiting;
        }
        return m_connections.erase(c);
    }

    // False when the connection leaves the reader (handed on or closed).
    bool step(Connection &c, bool readable, Clock::time_point now)
    {
        if (readable) {
            char chunk[16 * 1024];
            // One non-blocking recv of up to 16 KiB per round. A wake without data then cannot
            // hold up the thread every head shares.
            const ssize_t got = ::recv(c.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
            // A 0 result means the client closed. While draining, the bytes are added to drained,
            // and passing kDrainBytes also ends the connection.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)
                || (c.draining && (c.drained += size_t(std::max<ssize_t>(got, 0))) > kDrainBytes)) {
                closeSocket(c.fd);
                return false;
            }
            // While draining, what arrived is dropped and not scanned.
            if (got > 0 && !c.draining) {
                c.head.append(chunk, size_t(got));
                switch (scan(c)) {
                case HeadState::Incomplete:
                    break;
                case HeadState::Complete:
                    // The socket now belongs to the worker path, so the reader forgets it without
                    // closing it.
                    m_onHead(c.fd, std::move(c.head));
                    return false;
                case HeadState::TooLongRequestLine:
                    // A refused connection stays in the list to be drained until its new deadline.
                    refuse(c, 414, now);
                    return true;
                case HeadState::TooManyHeaders:
                    refuse(c, 431, now);
                    return true;
                }
            }
        }
        if (now < c.deadline)
            return true;
        // Past the deadline, a partly received head is answered 408. A connection that sent
        // nothing, or one whose drain time is over, is closed silently.
        if (!c.draining && !c.head.empty())
            refuse(c, 408, now);
        else
            closeSocket(c.fd);
        // True only right after a 408 refusal, whose fresh drain deadline still lies ahead.
        return c.draining && now < c.deadline;
    }

    // Looks at the bytes that came since the last call.
    static HeadState scan(Connection &c)
    {
        // Resumes at scanned, so each byte is looked at once however many chunks the head arrives
        // in.
        for (; c.scanned < c.head.size(); ++c.scanned) {
            if (c.head[c.scanned] != '\n')
                continue;
            const size_t lineEnd = c.scanned + 1;
            const QByteArrayView line(c.head.data() + c.lineStart, qsizetype(lineEnd - c.lineStart));
            c.lineStart = lineEnd;
            if (c.requestLineEnd == 0) {
                c.requestLineEnd = lineEnd;
                // The length compared includes the line ending itself.
                if (qsizetype(lineEnd) > SampleServer::MaxRequestLineBytes)
                    return HeadState::TooLongRequestLine;
                continue;
            }
            // Only a bare "\r\n" ends the head; a line holding just "\n" counts as a header line.
            if (line == "\r\n") {
                // Any bytes after the blank line stay in head and reach the library through
                // HeadFirstStream.
                c.scanned = lineEnd;
                return HeadState::Complete;
            }
            // Header bytes are measured from the end of the request line to the end of the current
            // line.
            if (++c.headerLines > SampleServer::MaxHeaderLines
                || qsizetype(lineEnd - c.requestLineEnd) > SampleServer::MaxHeaderBytes)
                return HeadState::TooManyHeaders;
        }
        // Also runs when no newline has arrived yet. A request line longer than the limit is
        // refused before its end ever comes, and the same holds for an unfinished header line
        // below.
        if (c.requestLineEnd == 0)
            return qsizetype(c.head.size()) > SampleServer::MaxRequestLineBytes ? HeadState::TooLongRequestLine
                                                                                : HeadState::Incomplete;
        if (qsizetype(c.requestLineEnd) > SampleServer::MaxRequestLineBytes)
            return HeadState::TooLongRequestLine;
        if (qsizetype(c.head.size() - c.requestLineEnd) > SampleServer::MaxHeaderBytes)
            return HeadState::TooManyHeaders;
        return HeadState::Incomplete;
    }

    // Answers status, records it, ends the sending side and drops what still comes for a while.
    void refuse(Connection &c, int status, Clock::time_point now)
    {
        ServedRequest refused;
        // Method and target are recorded only when the request line ended; otherwise the entry has
        // them empty.
        if (c.requestLineEnd > 0)
            refused = fromRequestLine(QByteArrayView(c.head.data(), qsizetype(c.requestLineEnd)));
        refused.status = status;
        m_onRefused(refused);
        const QByteArray body = QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n';
        const QByteArray answer = plainAnswerHead(status, body.size()) + body;
        ::send(c.fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(c.fd, SHUT_WR);
        c.draining = true;
        c.head = std::string();
        // The drain deadline replaces the head deadline; step closes the connection when it
        // passes.
        c.deadline = now + std::chrono::milliseconds(kDrainMs);
    }

    HeadHandler m_onHead;
    RefusalHandler m_onRefused;
    const int m_wake;
    // Atomic because setDeadline runs on the owner's thread while add reads it on the accepting
    // thread.
    std::atomic<int> m_deadlineMs = SampleServer::DefaultHeadDeadlineMs;
    std::list<Connection> m_connections; // the reader thread's own

    std::mutex m_mutex; // guards what follows
    bool m_stopping = false;
    size_t m_waiting = 0;
    // Sockets from add with their deadlines, waiting for run to move them into m_connections.
    std::vector<std::pair<int, Clock::time_point>> m_inbox;

    std::thread m_thread;
};

// Set on a worker thread while it answers a request of ours, so that the library's log call
// afterwards knows the request is already recorded.
thread_local bool t_answeredByUs = false;

} // namespace

// Returns the first case-insensitive match. A missing header and an empty one both give an empty
// array.
QByteArray ServedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

ServerFault ServerFault::answering(int status, const QByteArray &location)
{
    ServerFault f;
    f.status = status;
    f.location = location;
    return f;
}

ServerFault ServerFault::withoutLength()
{
    ServerFault f;
    f.omitContentLength = true;
    return f;
}

ServerFault ServerFault::bodyAfter(int ms)
{
    ServerFault f;
    f.delayBeforeBodyMs = ms;
    return f;
}

ServerFault ServerFault::inPieces(qint64 bytes, int pauseMs)
{
    ServerFault f;
    f.pieceBytes = bytes;
    f.piecePauseMs = pauseMs;
    return f;
}

ServerFault ServerFault::stallingAfter(qint64 bytes)
{
    ServerFault f;
    f.stallAfterBytes = bytes;
    return f;
}

ServerFault ServerFault::closingAfter(qint64 bytes)
{
    ServerFault f;
    f.closeAfterBytes = bytes;
    return f;
}

// Each field of right that differs from a default ServerFault overrides left. Status travels with
// location, and piece size with pause; omitContentLength is or-ed. For example, answering(302,
// "/x") + inPieces(100, 50) gives a 302 whose body goes out in 100-byte pieces 50 ms apart.
ServerFault operator+(ServerFault left, const ServerFault &right)
{
    const ServerFault none;
    if (right.status != none.status) {
        left.status = right.status;
        left.location = right.location;
    }
    left.omitContentLength = left.omitContentLength || right.omitContentLength;
    if (right.delayBeforeBodyMs != none.delayBeforeBodyMs)
        left.delayBeforeBodyMs = right.delayBeforeBodyMs;
    if (right.pieceBytes != none.pieceBytes) {
        left.pieceBytes = right.pieceBytes;
        left.piecePauseMs = right.piecePauseMs;
    }
    if (right.stallAfterBytes != none.stallAfterBytes)
        left.stallAfterBytes = right.stallAfterBytes;
    if (right.closeAfterBytes != none.closeAfterBytes)
        left.closeAfterBytes = right.closeAfterBytes;
    return left;
}

namespace {

struct Answer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType = "application/octet-stream";
    QByteArray body;
    // Applied to the body even when a fault status replaced the file.
    ServerFault fault; // the body's way of being sent

    // For 404 the body is "404 Not Found\n".
    static Answer plain(int code)
    {
        Answer a;
        a.status = code;
        a.body = QByteArray::number(code) + ' ' + reasonPhrase(code) + '\n';
        a.contentType = "text/plain";
        return a;
    }
};

// Where the body of an answer ends and what happens there.
struct BodyPlan {
    // The smallest of the body size and the set stall and close limits.
    qint64 end = 0;     // bytes that are sent at all
    bool stall = false; // at the end: wait (true) or close (false), unless end is the whole body

    // Example: a 1000-byte body with stallingAfter(300) + closingAfter(200) gives end 200 and
    // stall false, so the connection closes after 200 bytes. stallingAfter(300) alone on a
    // 100-byte body sets stall, but end is the whole body, so it is sent normally.
    static BodyPlan of(const ServerFault &fault, qint64 size)
    {
        BodyPlan plan;
        plan.end = size;
        if (fault.stallAfterBytes >= 0)
            plan.end = qMin(plan.end, fault.stallAfterBytes);
        if (fault.closeAfterBytes >= 0)
            plan.end = qMin(plan.end, fault.closeAfterBytes);
        plan.stall =
            fault.stallAfterBytes >= 0 && (fault.closeAfterBytes < 0 || fault.stallAfterBytes < fault.closeAfterBytes);
        return plan;
    }
};

} // namespace

// The HTTP server and everything its threads share with the owner.
class SampleServer::Engine : public httplib::Server {
public:
    // The root is canonical so that fileAnswer's prefix check compares canonical paths. A missing
    // tree leaves it empty, and start then refuses.
    explicit Engine(const QString &tree) : m_root(QFileInfo(tree).canonicalFilePath())
    {
        // Accepted sockets go to the head reader at once (process_and_close_socket below); the
        // answers are made on m_workers.
        new_task_queue = [] { return new ImmediateQueue; };
        set_tcp_nodelay(true); // trickled pieces leave at once
        // Every request is answered here and no routes are registered. t_answeredByUs is set
        // first, so the logger afterwards does not record the request a second time.
        set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
            t_answeredByUs = true;
            handle(request, response);
            return HandlerResponse::Handled;
        });
        // Called after an answer went out; records the answers the library makes itself
        // (a request line it cannot parse, a path that is too long, ...).
        set_logger([this](const httplib::Request &request, const httplib::Response &response) {
            if (!t_answeredByUs) {
                ServedRequest served = servedRequest(request, m_recordHeaders);
                served.status = response.status;
                record(served);
            }
            // Reset so the next request handled on this worker thread starts unmarked.
            t_answeredByUs = false;
        });
    }

    ~Engine() override { shutDown(); }

    bool start(const QHostAddress &address, quint16 port, QString *error)
    {
        if (m_root.isEmpty() || !QFileInfo(m_root).isDir()) {
            if (error)
                *error = QStringLiteral("no such folder");
            return false;
        }
        // A joinable m_thread means listening already started, so a second start is refused.
        if (m_thread.joinable()) {
            if (error)
                *error = QStringLiteral("already listening");
            return false;
        }
        const std::string host = address.toString().toStdString();
        // errno is cleared, so a bind failure that sets none reports "cannot bind" instead of a
        // stale error.
        errno = 0;
        // Port 0 asks for any free port and returns the one chosen. Otherwise the requested port
        // is returned when binding succeeds.
        const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? int(port) : -1);
        if (bound <= 0) {
            if (error)
                *error = errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("cannot bind");
            return false;
        }
        // The library listens with a backlog of 5; a crowd of players needs a longer queue.
        ::listen(svr_sock_, SOMAXCONN);
        m_address = address;
        m_port = quint16(bound);
        // The worker pool and the head reader exist before the accept loop starts, so
        // process_and_close_socket always finds m_heads.
        m_workers = std::make_unique<httplib::ThreadPool>(kWorkerThreads);
        m_heads = std::make_unique<HeadReader>(
            [this](int fd, std::string head) {
                m_workers->enqueue([this, fd, head = std::move(head)] { answerConnection(fd, head); });
            },
            [this](const ServedRequest &refused) { record(refused); });
        // Carries over a deadline set through setHeadDeadline before listening.
        m_heads->setDeadline(m_headDeadlineMs);
        m_thread = std::thread([this] { listen_after_bind(); });
        // stop() only works once the accept loop runs.
        while (!is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    // First m_stopping is set and every pause and stall woken, so the workers can finish. Then the
    // accept loop stops and its thread is joined. The head reader goes before the workers, because
    // its onHead queues tasks on them.
    void shutDown()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            stop();
            m_thread.join();
        }
        m_heads.reset();
        if (m_workers) {
            m_workers->shutdown();
            m_workers.reset();
        }
    }

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

    // Keyed by the path without its query; a later call for the same path replaces the fault.
    // answer copies the fault, so only answers that start afterwards see the change.
    void setFault(const QByteArray &path, const ServerFault &fault)
    {
        std::lock_guard lock(m_mutex);
        m_faults.insert(path, fault);
    }

    // Raising the generation releases every body waiting in stall, and the notify wakes them.
    void clearFaults()
    {
        {
            std::lock_guard lock(m_mutex);
            m_faults.clear();
            ++m_faultGeneration;
        }
        m_wake.notify_all();
    }

    void setLogToStderr(bool on) { m_logToStderr = on; }
    void setRecordHeaders(bool on) { m_recordHeaders = on; }
    void setHeadDeadline(int ms)
    {
        m_headDeadlineMs = ms;
        if (m_heads)
            m_heads->setDeadline(ms);
    }

    // Returns a copy taken under the lock, so the caller can read it while workers keep recording.
    QList<ServedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void clearRequests()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    // Runs on the library's accepting thread: the head is read elsewhere.
    bool process_and_close_socket(socket_t sock) override
    {
        const int on = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        m_heads->add(sock);
        return true;
    }

    // One request per connection, as the library answers it, then the connection is closed.
    void answerConnection(int fd, const std::string &head)
    {
        // The library's read and write timeouts, in seconds, become the stream's millisecond
        // waits.
        HeadFirstStream stream(fd, head, int(read_timeout_sec_ * 1000), int(write_timeout_sec_ * 1000));
        bool closed = false;
        // close_connection is true, so only the one request is answered before the socket is
        // closed.
        process_request(stream, true, closed, nullptr);
        closeSocket(fd);
    }

    void handle(const httplib::Request &request, httplib::Response &response)
    {
        // The entry is recorded before the body goes out, so a stalled or cut body already shows
        // in the log.
        ServedRequest served = servedRequest(request, m_recordHeaders);
        const Answer a = answer(served, hasSessionCookie(request));
        served.status = a.status;
        record(served);
        respond(a, response);
    }

    // Drops the oldest entry at RequestLogCapacity. The stderr line is written under the lock, so
    // lines from different workers never interleave.
    void record(const ServedRequest &request)
    {
        std::lock_guard lock(m_mutex);
        if (m_requests.size() >= SampleServer::RequestLogCapacity)
            m_requests.removeFirst();
        m_requests.append(request);
        if (m_logToStderr) {
            std::fputs(requestLogLine(request).constData(), stderr);
            std::fflush(stderr);
        }
    }

    // Any query is ignored: a ".php" path and every other path answer with the file of that path.
    Answer answer(const ServedRequest &request, bool hasSession)
    {
        const bool head = request.method == "HEAD";
        if (!head && request.method != "GET") {
            // Any method other than GET and HEAD gets 405 with an Allow header.
            Answer a = Answer::plain(405);
            a.headers.append({QByteArray("Allow"), QByteArray("GET, HEAD")});
            return a;
        }
        const QByteArray path = pathOf(request.target);
        ServerFault fault;
        bool faulty = false;
        {
            // The fault is copied under the lock, so changes made while this answer is being sent
            // do not affect it.
            std::lock_guard lock(m_mutex);
            const auto found = m_faults.constFind(path);
            if (found != m_faults.cend()) {
                fault = *found;
                faulty = true;
            }
        }
        Answer a;
        // A fault status replaces the file entirely; Location is added only when one was given.
        if (faulty && fault.status != 0) {
            a = Answer::plain(fault.status);
            if (!fault.location.isEmpty())
                a.headers.append({QByteArray("Location"), fault.location});
        } else {
            // The one folder address that is a page: the share links' "code/" (no other folder is listed).
            a = fileAnswer(path == kSharePageFolder ? path + "index.html" : path);
        }
        a.fault = fault;
        // m_sessions is atomic, so concurrent workers hand out distinct cookies: the first request
        // without one gets s1, the next s2.
        if (!hasSession)
            a.headers.append(
                {QByteArray("Set-Cookie"), "bvtsession=s" + QByteArray::number(++m_sessions) + "; Path=/"});
        return a;
    }

    // The file of a request path inside the tree. Decoded once; no segment may step out of the
    // tree or name the current folder, and the resolved file (links included) must lie inside it.
    // Names starting with a dot (a publisher's .git, .htpasswd, editor files) are never served.
    Answer fileAnswer(const QByteArray &path) const
    {
        if (!path.startsWith('/'))
            return Answer::plain(400);
        // Decoding happens exactly once: "%2e%2e" becomes ".." and is caught below, while "%252e"
        // becomes the plain name "%2e".
        const QByteArray decoded = QByteArray::fromPercentEncoding(path);
        if (decoded.contains('\0'))
            return Answer::plain(400);
        // mid(1) drops the leading slash, so "/" alone gives one empty segment and a 404.
        const QList<QByteArray> segments = decoded.mid(1).split('/');
        for (const QByteArray &segment : segments) {
            if (segment == ".." || segment == ".")
                return Answer::plain(403);
            if (segment.isEmpty() || segment.startsWith('.')) // "//", a trailing "/" (a folder), a dot name
                return Answer::plain(404);
        }
        const QFileInfo info(m_root + QLatin1Char('/') + QFile::decodeName(decoded.mid(1)));
        if (!info.exists())
            return Answer::plain(404);
        // The canonical path follows links. The appended '/' keeps a sibling like /srv/tree2/file
        // from passing as inside /srv/tree.
        if (!info.canonicalFilePath().startsWith(m_root + QLatin1Char('/')))
            return Answer::plain(403);
        if (!info.isFile())
            return Answer::plain(404);
        QFile file(info.filePath());
        // A file that exists but cannot be opened answers 403.
        if (!file.open(QIODevice::ReadOnly))
            return Answer::plain(403);
        Answer a;
        // The whole file is read into memory before anything is sent.
        a.body = file.readAll();
        a.contentType = contentType(info.fileName());
        return a;
    }

    // The body always goes out through a content provider: the library sends it as it is (never
    // compressed), with its length announced unless the fault says otherwise.
    void respond(const Answer &a, httplib::Response &response)
    {
        response.status = a.status;
        for (const auto &[name, value] : a.headers)
            response.set_header(toStd(name), toStd(value));
        const std::string type = toStd(a.contentType);
        const QByteArray body = a.body;
        const ServerFault fault = a.fault;
        const BodyPlan plan = BodyPlan::of(fault, body.size());
        // Without a length, the end is signalled by sink.done() once the last planned piece of the
        // whole body has gone.
        if (fault.omitContentLength) {
            response.set_content_provider(type, [this, body, fault, plan](size_t offset, httplib::DataSink &sink) {
                if (!sendPiece(body, fault, plan, qint64(offset), sink))
                    return false;
                // When the plan ends before the body does, done is never reached here; sendPiece
                // returns false at plan.end and the connection ends.
                if (qint64(offset) + piece(fault, plan, qint64(offset)) >= body.size())
                    sink.done();
                return true;
            });
        } else if (body.isEmpty()) {
            response.set_content(std::string(), type); // Content-Length: 0
        } else {
            // Content-Length announces the whole body even when the plan cuts it short.
            response.set_content_provider(size_t(body.size()), type,
                                          [this, body, fault, plan](size_t offset, size_t, httplib::DataSink &sink) {
                                              return sendPiece(body, fault, plan, qint64(offset), sink);
                                          });
        }
    }

    // The bytes to send from offset: the rest up to plan.end, limited to pieceBytes when set. With
    // end 1000, pieces of 300 and offset 900, that is 100.
    static qint64 piece(const ServerFault &fault, const BodyPlan &plan, qint64 offset)
    {
        const qint64 left = plan.end - offset;
        return fault.pieceBytes > 0 ? qMin(left, fault.pieceBytes) : left;
    }

    // Sends the piece of the body from offset on, with the fault's pauses; false ends the
    // connection (the plan's end reached early, the client gone, or the server ending).
    bool sendPiece(const QByteArray &body, const ServerFault &fault, const BodyPlan &plan, qint64 offset,
                   httplib::DataSink &sink)
    {
        // The delay comes only before the first piece.
        if (offset == 0 && fault.delayBeforeBodyMs > 0 && !pause(fault.delayBeforeBodyMs))
            return false;
        // At plan.end the body is either complete, and true lets it finish, or cut short, and the
        // connection ends, after a stall when the plan says so.
        if (offset >= plan.end) {
            if (plan.end >= body.size())
                return true;
            if (plan.stall)
                stall();
            return false;
        }
        const qint64 size = piece(fault, plan, offset);
        // A failed write means the client is gone.
        if (!sink.write(body.constData() + offset, size_t(size)))
            return false;
        // The pause goes between pieces, never after the last planned one.
        if (offset + size < plan.end && fault.piecePauseMs > 0)
            return pause(fault.piecePauseMs);
        return true;
    }

    // Waits; false when the server ends meanwhile.
    bool pause(int ms)
    {
        std::unique_lock lock(m_mutex);
        // wait_for returns the predicate's value, so a shutdown during the wait gives false.
        return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    }

    void stall()
    {
        std::unique_lock lock(m_mutex);
        const quint64 generation = m_faultGeneration;
        // Only shutDown or clearFaults release the wait; setFault alone does not.
        m_wake.wait(lock, [&] { return m_stopping || m_faultGeneration != generation; });
    }

    const QString m_root;
    std::thread m_thread;
    std::unique_ptr<httplib::ThreadPool> m_workers;
    std::unique_ptr<HeadReader> m_heads;
    QHostAddress m_address;
    quint16 m_port = 0;

    mutable std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    bool m_stopping = false;
    quint64 m_faultGeneration = 0;
    QHash<QByteArray, ServerFault> m_faults;
    QList<ServedRequest> m_requests;

    // Atomic because worker threads read these without taking the mutex.
    std::atomic<bool> m_logToStderr = true;
    std::atomic<bool> m_recordHeaders = false;
    std::atomic<int> m_headDeadlineMs = SampleServer::DefaultHeadDeadlineMs;
    std::atomic<int> m_sessions = 0;
};

SampleServer::SampleServer(const QString &tree, QObject *parent)
    : QObject(parent), m_engine(std::make_unique<Engine>(tree))
{}

SampleServer::~SampleServer() = default;

bool SampleServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    return m_engine->start(address, port, error);
}

QHostAddress SampleServer::address() const { return m_engine->address(); }

quint16 SampleServer::port() const { return m_engine->port(); }

QString SampleServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address().toString());
    url.setPort(port());
    url.setPath(QStringLiteral("/"));
    return url.toString();
}

void SampleServer::setFault(const QByteArray &path, const ServerFault &fault) { m_engine->setFault(path, fault); }

void SampleServer::clearFaults() { m_engine->clearFaults(); }

void SampleServer::setLogToStderr(bool on) { m_engine->setLogToStderr(on); }

void SampleServer::setRecordHeaders(bool on) { m_engine->setRecordHeaders(on); }

void SampleServer::setHeadDeadline(int ms) { m_engine->setHeadDeadline(ms); }

QList<ServedRequest> SampleServer::requests() const { return m_engine->requests(); }

void SampleServer::clearRequests() { m_engine->clearRequests(); }

// Bytes outside 0x21..0x7e, and the backslash, become \xNN, so each line keeps three
// space-separated fields: the target "/a b" prints as "/a\x20b". An empty field prints as "-".
QByteArray requestLogLine(const ServedRequest &request)
{
    const auto escaped = [](const QByteArray &text) {
        if (text.isEmpty())
            return QByteArray("-");
        QByteArray out;
        out.reserve(text.size());
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x21 || byte > 0x7e || byte == '\\')
                out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
            else
                out += c;
        }
        return out;
    };
    return escaped(request.method) + ' ' + escaped(request.target) + ' ' + QByteArray::number(request.status) + '\n';
}

// Options may come in any order, and the first argument not starting with "--" is the tree.
// Without --port the port is 0, so any free one is used. Usage errors return 2 and other failures
// 1.
int serve(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString tree;
    QString bind = QStringLiteral("127.0.0.1");
    int port = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given last without a value falls through to the usage error.
        if ((a == QLatin1String("--port") || a == QLatin1String("--bind")) && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == QLatin1String("--bind")) {
                bind = value;
                continue;
            }
            bool ok = false;
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                err << "error: not a port: " << value << "\n";
                return 2;
            }
        } else if (tree.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            tree = a;
        } else {
            err << "error: expected serve TREE [--port N] [--bind ADDRESS]\n";
            return 2;
        }
    }
    if (tree.isEmpty()) {
        err << "error: expected serve TREE [--port N] [--bind ADDRESS]\n";
        return 2;
    }
    if (!QFileInfo(tree).isDir()) {
        err << "error: no such folder: " << tree << "\n";
        return 1;
    }
    const QHostAddress address(bind);
    // QHostAddress is null for text that is not an IP address; host names are not looked up.
    if (address.isNull()) {
        err << "error: not an address: " << bind << "\n";
        return 2;
    }
    // The application object is needed for the event loop that keeps the server running.
    if (!QCoreApplication::instance()) {
        err << "error: serve needs the application object\n";
        return 1;
    }
    SampleServer server(tree);
    QString error;
    if (!server.listen(address, quint16(port), &error)) {
        err << "error: cannot listen on " << bind << ":" << port << ": " << error << "\n";
        return 1;
    }
    out << "listening on " << server.address().toString() << ":" << server.port() << "\n";
    out.flush();
    // Returns the event loop's exit code. The server is destroyed after the loop ends, shutting
    // down its threads.
    return QCoreApplication::exec();
}

} // namespace bvt::tool
