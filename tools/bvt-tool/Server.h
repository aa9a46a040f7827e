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
    QByteArray target; // path with query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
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

    // One line per request (method, path with query, status) on stderr; on by default.
    void setLogToStderr(bool on);
    // A request is in the list before the first byte of its answer is sent.
    QList<ServedRequest> requests() const;
    void clearRequests();

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};

// bvt-tool serve TREE [--port N] [--bind ADDRESS]: serves until the process is ended.
int serve(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace bvt::tool
