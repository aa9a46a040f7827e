#include "network/core/HttpClient.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace bvt {

struct HttpClient::Transfer {
    QNetworkReply *reply = nullptr;
    QIODevice *sink = nullptr;
    qint64 maxBytes = AnySize;
    bool metaDataSeen = false;
    bool success = false;  // the answer is a 2xx success
    qint64 announced = -1; // Content-Length, -1 when absent
    qint64 received = 0;
    // Why the transfer was ended early; empty while it runs its course.
    QString stopReason;

    void stop(const QString &reason)
    {
        if (stopReason.isEmpty())
            stopReason = reason;
        if (reply->isRunning())
            reply->abort();
    }
    bool tooLarge(qint64 bytes) const { return maxBytes >= 0 && bytes > maxBytes; }
};

HttpClient::HttpClient(QObject *parent) : QObject(parent)
{
    // Cookies live as long as this client and go back only to the hosts that set them.
    m_manager.setCookieJar(new QNetworkCookieJar(&m_manager));
    m_manager.setProxy(QNetworkProxy::NoProxy);
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void HttpClient::setReadTimeout(int ms) { m_readTimeout = qMax(0, ms); }

void HttpClient::setSpeedFloor(qint64 bytesPerSecond, int windowMs)
{
    m_speedFloor = qMax<qint64>(0, bytesPerSecond);
    m_speedWindowMs = qMax(0, windowMs);
}

QNetworkRequest HttpClient::requestFor(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("Content-Type", "text/html");
    // The body as sent, so the announced size and the progress count the same bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Restarted by every arrival of bytes, so it limits the silence, not the whole transfer.
    request.setTransferTimeout(m_readTimeout);
    return request;
}

void HttpClient::onMetaData(Transfer &t)
{
    if (t.metaDataSeen)
        return;
    const QVariant status = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    t.metaDataSeen = true;
    const int code = status.toInt();
    t.success = code >= 200 && code < 300;
    const QVariant length = t.reply->header(QNetworkRequest::ContentLengthHeader);
    t.announced = length.isValid() ? length.toLongLong() : -1;
    if (!t.success)
        return;
    if (t.tooLarge(t.announced)) {
        t.stop(QStringLiteral("body of %1 bytes refused, the limit is %2").arg(t.announced).arg(t.maxBytes));
        return;
    }
    Q_EMIT workBegin(qMax<qint64>(0, t.announced));
}

void HttpClient::onData(Transfer &t)
{
    onMetaData(t);
    if (!t.reply->isOpen()) // aborted
        return;
    const QByteArray chunk = t.reply->readAll();
    if (!t.success || chunk.isEmpty() || !t.stopReason.isEmpty())
        return;
    if (t.tooLarge(t.received + chunk.size())) {
        t.stop(QStringLiteral("body larger than %1 bytes refused").arg(t.maxBytes));
        return;
    }
    if (t.sink->write(chunk) != chunk.size()) {
        const QString why = t.sink->errorString();
        t.stop(why.isEmpty() ? QStringLiteral("write error") : why);
        return;
    }
    t.received += chunk.size();
    Q_EMIT work(t.received);
}

bool HttpClient::failed(const Transfer &t, QString *error)
{
    QString text;
    if (!t.stopReason.isEmpty())
        text = t.stopReason;
    else if (t.reply->error() != QNetworkReply::NoError)
        text = t.reply->errorString();
    else if (!t.success)
        text = QStringLiteral("HTTP %1 %2")
                   .arg(t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                   .arg(t.reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (t.announced >= 0 && t.received != t.announced)
        text = QStringLiteral("body cut short: %1 of %2 bytes").arg(t.received).arg(t.announced);
    if (text.isEmpty())
        return false;
    if (error)
        *error = text;
    return true;
}

bool HttpClient::get(const QString &url, QIODevice *sink, QString *error, qint64 maxBytes)
{
    // All transfers share one download buffer; a nested call from a progress handler is refused.
    if (m_current) {
        if (error)
            *error = QStringLiteral("a transfer is already running");
        return false;
    }
    const QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) {
        if (error)
            *error = QStringLiteral("invalid address: ") + url;
        return false;
    }
    Transfer t;
    t.sink = sink;
    t.maxBytes = maxBytes;
    t.reply = m_manager.get(requestFor(address));
    m_current = &t;
    // Deleted here rather than later: a blocking caller may never return to an outer event loop.
    const auto release = qScopeGuard([this, &t] {
        m_current = nullptr;
        delete t.reply;
    });

    QEventLoop loop;
    // Bytes received by the end of each window are compared with what the floor asks for.
    QTimer window;
    qint64 receivedBefore = 0;
    const qint64 windowBytes = m_speedFloor * m_speedWindowMs / 1000;
    connect(&window, &QTimer::timeout, this, [&t, &receivedBefore, windowBytes, this] {
        if (t.received - receivedBefore < windowBytes)
            t.stop(QStringLiteral("average speed below %1 bytes/s over %2 ms").arg(m_speedFloor).arg(m_speedWindowMs));
        receivedBefore = t.received;
    });
    if (windowBytes > 0)
        window.start(m_speedWindowMs);
    connect(t.reply, &QNetworkReply::metaDataChanged, this, [this, &t] { onMetaData(t); });
    connect(t.reply, &QNetworkReply::readyRead, this, [this, &t] { onData(t); });
    connect(t.reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!t.reply->isFinished())
        loop.exec();
    // The loop also ends when the program ends: a body cut short that way is no body.
    if (!t.reply->isFinished())
        t.stop(QStringLiteral("transfer ended before it was done"));
    else
        onData(t); // whatever is left in the reply's buffer
    disconnect(t.reply, nullptr, this, nullptr);
    return !failed(t, error);
}

void HttpClient::abort()
{
    if (m_current)
        m_current->stop(QStringLiteral("transfer aborted"));
}

} // namespace bvt
