#include "Server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace bvt::tool {

namespace {

// Enough for the trickling, stalled and delayed answers of a test next to a full update run;
// further connections wait in the queue.
constexpr size_t kWorkerThreads = 32;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray contentType(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

QByteArray pathOf(const QByteArray &target)
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray toBytes(const std::string &text) { return QByteArray(text.data(), qsizetype(text.size())); }

std::string toStd(const QByteArray &bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

ServedRequest servedRequest(const httplib::Request &request)
{
    ServedRequest served;
    served.method = toBytes(request.method);
    served.target = toBytes(request.target);
    for (const auto &[name, value] : request.headers)
        served.headers.append({toBytes(name), toBytes(value)});
    return served;
}

bool hasSessionCookie(const ServedRequest &request)
{
    for (const auto &[name, value] : request.headers)
        if (name.compare("Cookie", Qt::CaseInsensitive) == 0 && value.contains("bvtsession="))
            return true;
    return false;
}

// Set on a worker thread while it answers a request of ours, so that the library's log call
// afterwards knows the request is already recorded.
thread_local bool t_answeredByUs = false;

} // namespace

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
    ServerFault fault; // the body's way of being sent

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
    qint64 end = 0;     // bytes that are sent at all
    bool stall = false; // at the end: wait (true) or close (false), unless end is the whole body

    static BodyPlan of(const ServerFault &fault, qint64 size)
    {
        BodyPlan plan;
        plan.end = size;
        if (fault.stallAfterBytes >= 0)
            plan.end = qMin(plan.end, fault.stallAfterBytes);
        if (fault.closeAfterBytes >= 0)
            plan.end = qMin(plan.end, fault.closeAfterBytes);
        plan.stall = fault.stallAfterBytes >= 0 &&
                     (fault.closeAfterBytes < 0 || fault.stallAfterBytes < fault.closeAfterBytes);
        return plan;
    }
};

} // namespace

// The HTTP server and everything its threads share with the owner.
class SampleServer::Engine : public httplib::Server {
public:
    explicit Engine(const QString &tree) : m_root(QFileInfo(tree).canonicalFilePath())
    {
        new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
        set_keep_alive_max_count(1); // one request per connection, as before
        set_tcp_nodelay(true);       // trickled pieces leave at once
        set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
            t_answeredByUs = true;
            handle(request, response);
            return HandlerResponse::Handled;
        });
        // Called after an answer went out; records the answers the library makes itself
        // (a request line it cannot parse, a path that is too long, ...).
        set_logger([this](const httplib::Request &request, const httplib::Response &response) {
            if (!t_answeredByUs) {
                ServedRequest served = servedRequest(request);
                served.status = response.status;
                record(served);
            }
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
        if (m_thread.joinable()) {
            if (error)
                *error = QStringLiteral("already listening");
            return false;
        }
        const std::string host = address.toString().toStdString();
        errno = 0;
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
        m_thread = std::thread([this] { listen_after_bind(); });
        // stop() only works once the accept loop runs.
        while (!is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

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
    }

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

    void setFault(const QByteArray &path, const ServerFault &fault)
    {
        std::lock_guard lock(m_mutex);
        m_faults.insert(path, fault);
    }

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
    void handle(const httplib::Request &request, httplib::Response &response)
    {
        ServedRequest served = servedRequest(request);
        const Answer a = answer(served);
        served.status = a.status;
        record(served);
        respond(a, response);
    }

    void record(const ServedRequest &request)
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        if (m_logToStderr) {
            std::fprintf(stderr, "%s %s %d\n", request.method.isEmpty() ? "-" : request.method.constData(),
                         request.target.isEmpty() ? "-" : request.target.constData(), request.status);
            std::fflush(stderr);
        }
    }

    // Any query is ignored: a ".php" path and every other path answer with the file of that path.
    Answer answer(const ServedRequest &request)
    {
        const bool head = request.method == "HEAD";
        if (!head && request.method != "GET") {
            Answer a = Answer::plain(405);
            a.headers.append({QByteArray("Allow"), QByteArray("GET, HEAD")});
            return a;
        }
        const QByteArray path = pathOf(request.target);
        ServerFault fault;
        bool faulty = false;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_faults.constFind(path);
            if (found != m_faults.cend()) {
                fault = *found;
                faulty = true;
            }
        }
        Answer a;
        if (faulty && fault.status != 0) {
            a = Answer::plain(fault.status);
            if (!fault.location.isEmpty())
                a.headers.append({QByteArray("Location"), fault.location});
        } else {
            a = fileAnswer(path);
        }
        a.fault = fault;
        if (!hasSessionCookie(request))
            a.headers.append({QByteArray("Set-Cookie"), "bvtsession=s" + QByteArray::number(++m_sessions) + "; Path=/"});
        return a;
    }

    // The file of a request path inside the tree. Decoded once; no segment may step out of the
    // tree or name the current folder, and the resolved file (links included) must lie inside it.
    Answer fileAnswer(const QByteArray &path) const
    {
        if (!path.startsWith('/'))
            return Answer::plain(400);
        const QByteArray decoded = QByteArray::fromPercentEncoding(path);
        if (decoded.contains('\0'))
            return Answer::plain(400);
        const QList<QByteArray> segments = decoded.mid(1).split('/');
        for (const QByteArray &segment : segments) {
            if (segment == ".." || segment == ".")
                return Answer::plain(403);
            if (segment.isEmpty()) // "//", or a trailing "/" that asks for a folder
                return Answer::plain(404);
        }
        const QFileInfo info(m_root + QLatin1Char('/') + QFile::decodeName(decoded.mid(1)));
        if (!info.exists())
            return Answer::plain(404);
        if (!info.canonicalFilePath().startsWith(m_root + QLatin1Char('/')))
            return Answer::plain(403);
        if (!info.isFile())
            return Answer::plain(404);
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return Answer::plain(403);
        Answer a;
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
        if (fault.omitContentLength) {
            response.set_content_provider(type, [this, body, fault, plan](size_t offset, httplib::DataSink &sink) {
                if (!sendPiece(body, fault, plan, qint64(offset), sink))
                    return false;
                if (qint64(offset) + piece(fault, plan, qint64(offset)) >= body.size())
                    sink.done();
                return true;
            });
        } else if (body.isEmpty()) {
            response.set_content(std::string(), type); // Content-Length: 0
        } else {
            response.set_content_provider(size_t(body.size()), type,
                                          [this, body, fault, plan](size_t offset, size_t, httplib::DataSink &sink) {
                                              return sendPiece(body, fault, plan, qint64(offset), sink);
                                          });
        }
    }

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
        if (offset == 0 && fault.delayBeforeBodyMs > 0 && !pause(fault.delayBeforeBodyMs))
            return false;
        if (offset >= plan.end) {
            if (plan.end >= body.size())
                return true;
            if (plan.stall)
                stall();
            return false;
        }
        const qint64 size = piece(fault, plan, offset);
        if (!sink.write(body.constData() + offset, size_t(size)))
            return false;
        if (offset + size < plan.end && fault.piecePauseMs > 0)
            return pause(fault.piecePauseMs);
        return true;
    }

    // Waits; false when the server ends meanwhile.
    bool pause(int ms)
    {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    }

    void stall()
    {
        std::unique_lock lock(m_mutex);
        const quint64 generation = m_faultGeneration;
        m_wake.wait(lock, [&] { return m_stopping || m_faultGeneration != generation; });
    }

    const QString m_root;
    std::thread m_thread;
    QHostAddress m_address;
    quint16 m_port = 0;

    mutable std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    bool m_stopping = false;
    quint64 m_faultGeneration = 0;
    QHash<QByteArray, ServerFault> m_faults;
    QList<ServedRequest> m_requests;

    std::atomic<bool> m_logToStderr = true;
    std::atomic<int> m_sessions = 0;
};

SampleServer::SampleServer(const QString &tree, QObject *parent) : QObject(parent), m_engine(std::make_unique<Engine>(tree))
{
}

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

QList<ServedRequest> SampleServer::requests() const { return m_engine->requests(); }

void SampleServer::clearRequests() { m_engine->clearRequests(); }

int serve(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString tree;
    QString bind = QStringLiteral("127.0.0.1");
    int port = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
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
    if (address.isNull()) {
        err << "error: not an address: " << bind << "\n";
        return 2;
    }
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
    return QCoreApplication::exec();
}

} // namespace bvt::tool
