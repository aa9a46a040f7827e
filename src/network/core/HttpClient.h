#pragma once
// The HTTP client of a window that downloads: fixed request headers, its own cookies,
// a read time-out, no proxy, no authentication, no redirections, and progress signals.
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class QIODevice;
class QNetworkReply;

namespace bvt {

class HttpClient final : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultReadTimeout = 5000;
    // A server that trickles a byte now and then keeps the read time-out from ever running out:
    // a transfer also fails when fewer than this many bytes a second arrive over a whole window.
    static constexpr qint64 DefaultSpeedFloor = 4096;
    static constexpr int DefaultSpeedWindowMs = 30000;
    // No limit on the size of a body.
    static constexpr qint64 AnySize = -1;

    explicit HttpClient(QObject *parent = nullptr);

    // A transfer fails when no bytes arrive for this long (milliseconds; 0 waits for ever).
    void setReadTimeout(int ms);
    int readTimeout() const { return m_readTimeout; }
    // A transfer fails when its average speed over any window of windowMs (counted from its start)
    // stays below bytesPerSecond; 0 for either: no floor.
    void setSpeedFloor(qint64 bytesPerSecond, int windowMs);
    qint64 speedFloor() const { return m_speedFloor; }
    int speedWindow() const { return m_speedWindowMs; }

    // Fetches url and writes the body of a success answer into sink as it arrives. Runs a local
    // event loop until the transfer ends, so windows stay alive. False with *error (when given)
    // on no connection, time-out (read time-out, or an average speed below the floor over a
    // window), an answer that is not a 2xx success, a body cut short, a
    // body larger than maxBytes (refused unread when its size is announced, else as soon as it
    // passes maxBytes; what was written stays within maxBytes), a failed write into sink, abort(),
    // or a local loop that was ended from outside before the transfer finished (the program ends).
    bool get(const QString &url, QIODevice *sink, QString *error = nullptr, qint64 maxBytes = AnySize);

    // Ends the running transfer at once; its get() returns false. Nothing when none runs.
    void abort();
    bool busy() const { return m_current != nullptr; }

Q_SIGNALS:
    // A success answer arrived: the announced size of its body in bytes, 0 when none is announced.
    void workBegin(qint64 size);
    // Bytes of this transfer's body received so far.
    void work(qint64 received);

private:
    struct Transfer;
    QNetworkRequest requestFor(const QUrl &url) const;
    void onMetaData(Transfer &t);
    void onData(Transfer &t);
    static bool failed(const Transfer &t, QString *error);

    QNetworkAccessManager m_manager;
    int m_readTimeout = DefaultReadTimeout;
    qint64 m_speedFloor = DefaultSpeedFloor;
    int m_speedWindowMs = DefaultSpeedWindowMs;
    Transfer *m_current = nullptr;
};

} // namespace bvt
