#pragma once
// The sample tool service: serves the files of a folder tree over HTTP on loopback, with a
// request log and fault modes for tests. The HTTP side is cpp-httplib; requests are answered on
// the library's own threads, so a client on the Qt main thread may block on it without help from
// the event loop. Every public function may be called from any thread.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace bvt::tool {

// One request as the server saw it.
struct ServedRequest {
    QByteArray method;
    QByteArray target;                            // path with query, as sent
    QList<QPair<QByteArray, QByteArray>> headers; // only while SampleServer::setRecordHeaders(true)
    int status = 0;
    // The first header of that name (case ignored); empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

// How the server misbehaves for one path.
struct ServerFault {
    int status = 0;                 // answer this status with a short text instead of the file
    QByteArray location;            // Location header of such an answer (for 3xx)
    bool omitContentLength = false; // the body then ends when the connection closes
    int delayBeforeBodyMs = 0;      // the header goes out at once, the body after this pause
    qint64 pieceBytes = 0;          // send the body in pieces of this size ...
    int piecePauseMs = 0;           // ... with this pause between them
    qint64 stallAfterBytes = -1;    // send this many body bytes, then nothing more
    qint64 closeAfterBytes = -1;    // send this many body bytes, then close (the announced length stays)
    // A stall lasts until clearFaults() or the end of the server; pauses end early at its end.

    static ServerFault answering(int status, const QByteArray &location = {});
    static ServerFault withoutLength();
    static ServerFault bodyAfter(int ms);
    static ServerFault inPieces(qint64 bytes, int pauseMs);
    static ServerFault stallingAfter(qint64 bytes);
    static ServerFault closingAfter(qint64 bytes);

    // Both faults at once: what the right side sets replaces the left side's value
    // (ServerFault::withoutLength() + ServerFault::closingAfter(100)).
    friend ServerFault operator+(ServerFault left, const ServerFault &right);
};

class SampleServer : public QObject {
    Q_OBJECT
public:
    // What a client may send before it is answered: the request line, then at most this many
    // header lines of at most this many bytes together (else 414 or 431), all within the head
    // deadline (else 408). Heads are read apart from the answering threads, so clients that send
    // slowly cost no thread.
    static constexpr qsizetype MaxRequestLineBytes = 16 * 1024;
    static constexpr int MaxHeaderLines = 100;
    static constexpr qsizetype MaxHeaderBytes = 64 * 1024;
    static constexpr int DefaultHeadDeadlineMs = 10000;
    // The request list keeps the latest requests only.
    static constexpr qsizetype RequestLogCapacity = 4096;

    explicit SampleServer(const QString &tree, QObject *parent = nullptr);
    ~SampleServer() override;

    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0,
                QString *error = nullptr);
    QHostAddress address() const;
    quint16 port() const;
    // "http://ADDRESS:PORT/"
    QString baseUrl() const;

    // path as sent, without the query ("/bvt/updates/version.php").
    void setFault(const QByteArray &path, const ServerFault &fault);
    // Also ends the stalls that are under way.
    void clearFaults();

    // One line per request (method, path with query, status) on stderr, control bytes escaped;
    // on by default.
    void setLogToStderr(bool on);
    // Keeps the request headers in the request list too (off: method, target and status only).
    void setRecordHeaders(bool on);
    // For connections accepted from now on.
    void setHeadDeadline(int ms);
    // The latest RequestLogCapacity requests, oldest first. A request is in the list before the
    // first byte of its answer is sent.
    QList<ServedRequest> requests() const;
    void clearRequests();

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};

// A request's line on stderr: "METHOD TARGET STATUS", bytes outside printable ASCII and the
// backslash written as \xHH, so that no request can move the cursor of a terminal or forge a line.
QByteArray requestLogLine(const ServedRequest &request);

// bvt-tool serve TREE [--port N] [--bind ADDRESS]: serves until the process is ended.
int serve(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
