#include "Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace bvt::tool {

namespace {

constexpr qsizetype MaxHeaderBytes = 64 * 1024;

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

bool hasSessionCookie(const ServedRequest &request)
{
    for (const auto &[name, value] : request.headers)
        if (name.compare("Cookie", Qt::CaseInsensitive) == 0 && value.contains("bvtsession="))
            return true;
    return false;
}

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

struct SampleServer::Answer {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool withBody = true; // false for HEAD
    ServerFault fault;    // the body's way of being sent

    static Answer plain(int code)
    {
        Answer a;
        a.status = code;
        a.body = QByteArray::number(code) + ' ' + reasonPhrase(code) + '\n';
        a.headers.append({QByteArray("Content-Type"), QByteArray("text/plain")});
        return a;
    }
};

// One connection: reads one request, sends one answer, closes.
class SampleServer::Connection : public QObject {
public:
    Connection(SampleServer *server, QTcpSocket *socket) : QObject(server), m_server(server), m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { readRequest(); });
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void readRequest()
    {
        m_in += m_socket->readAll();
        if (m_answered)
            return;
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > MaxHeaderBytes)
                refuse(400);
            return;
        }
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
            refuse(400);
            return;
        }
        ServedRequest request;
        request.method = first[0];
        request.target = first[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const Answer answer = m_server->answer(request);
        request.status = answer.status;
        m_server->record(request);
        send(answer);
    }

    void refuse(int status)
    {
        ServedRequest request;
        request.status = status;
        m_server->record(request);
        send(Answer::plain(status));
    }

    void send(const Answer &answer)
    {
        m_answered = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        for (const auto &[name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        if (!answer.fault.omitContentLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (!answer.withBody) {
            m_socket->disconnectFromHost();
            return;
        }
        m_body = answer.body;
        m_fault = answer.fault;
        QTimer::singleShot(m_fault.delayBeforeBodyMs, this, [this] { sendBody(); });
    }

    // Sends the next piece of the body, then either waits, stalls or closes.
    void sendBody()
    {
        qint64 end = m_body.size();
        if (m_fault.stallAfterBytes >= 0)
            end = qMin(end, m_fault.stallAfterBytes);
        if (m_fault.closeAfterBytes >= 0)
            end = qMin(end, m_fault.closeAfterBytes);
        const qint64 next = m_fault.pieceBytes > 0 ? qMin(end, m_sent + m_fault.pieceBytes) : end;
        m_socket->write(m_body.mid(m_sent, next - m_sent));
        m_sent = next;
        if (m_sent < end) {
            QTimer::singleShot(m_fault.piecePauseMs, this, [this] { sendBody(); });
            return;
        }
        const bool stalls = m_fault.stallAfterBytes >= 0 && m_sent < m_body.size() &&
                            (m_fault.closeAfterBytes < 0 || m_fault.stallAfterBytes < m_fault.closeAfterBytes);
        if (!stalls)
            m_socket->disconnectFromHost(); // after what was written has gone out
    }

    SampleServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_in;
    bool m_answered = false;
    QByteArray m_body;
    ServerFault m_fault;
    qint64 m_sent = 0;
};

SampleServer::SampleServer(const QString &tree, QObject *parent)
    : QObject(parent), m_root(QFileInfo(tree).canonicalFilePath()), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SampleServer::accept);
}

SampleServer::~SampleServer() = default;

bool SampleServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_root.isEmpty() || !QFileInfo(m_root).isDir()) {
        if (error)
            *error = QStringLiteral("no such folder");
        return false;
    }
    if (m_server->listen(address, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

QHostAddress SampleServer::address() const { return m_server->serverAddress(); }

quint16 SampleServer::port() const { return m_server->serverPort(); }

QString SampleServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2/").arg(address().toString()).arg(port());
}

void SampleServer::setFault(const QByteArray &path, const ServerFault &fault) { m_faults.insert(path, fault); }

void SampleServer::clearFaults() { m_faults.clear(); }

void SampleServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new Connection(this, socket);
}

void SampleServer::record(const ServedRequest &request)
{
    m_requests.append(request);
    if (m_logToStderr) {
        std::fprintf(stderr, "%s %s %d\n", request.method.isEmpty() ? "-" : request.method.constData(),
                     request.target.isEmpty() ? "-" : request.target.constData(), request.status);
        std::fflush(stderr);
    }
}

// The file of a request path inside the tree. Decoded once; no segment may step out of the tree
// or name the current folder, and the resolved file (links included) must lie inside the tree.
SampleServer::Answer SampleServer::fileAnswer(const QByteArray &path) const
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
    a.headers.append({QByteArray("Content-Type"), contentType(info.fileName())});
    return a;
}

// Any query is ignored: a ".php" path and every other path answer with the file of that path.
SampleServer::Answer SampleServer::answer(const ServedRequest &request)
{
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        Answer a = Answer::plain(405);
        a.headers.append({QByteArray("Allow"), QByteArray("GET, HEAD")});
        return a;
    }
    const QByteArray path = pathOf(request.target);
    const auto fault = m_faults.constFind(path);
    Answer a;
    if (fault != m_faults.cend() && fault->status != 0) {
        a = Answer::plain(fault->status);
        if (!fault->location.isEmpty())
            a.headers.append({QByteArray("Location"), fault->location});
    } else {
        a = fileAnswer(path);
    }
    if (fault != m_faults.cend())
        a.fault = *fault;
    a.withBody = !head;
    if (!hasSessionCookie(request)) {
        a.headers.append({QByteArray("Set-Cookie"), "bvtsession=s" + QByteArray::number(++m_sessions) + "; Path=/"});
    }
    return a;
}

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
