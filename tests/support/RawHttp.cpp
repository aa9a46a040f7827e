/*
 * Sends a hand-written HTTP request over a plain TCP socket and splits what comes back into head
 * and body without an HTTP library. rawExchange reads until the server stays silent for quietMs,
 * recording when the head ended and when each later piece arrived. The header lookups then scan
 * the stored head line by line.
 */
#include "RawHttp.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <optional>

namespace bvt::test {

namespace {

// The value of the first header line of that name; nullopt when there is none.
std::optional<QByteArray> findHeader(const QByteArray &head, QByteArrayView name)
{
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 to skip the status line; splitting on '\n' leaves each '\r', which trimmed
    // removes.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines that begin with ':'; the name is compared without case, and the
        // first match wins.
        if (colon > 0 && lines[i].left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return lines[i].mid(colon + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

bool RawExchange::hasHeader(QByteArrayView name) const { return findHeader(head, name).has_value(); }

QByteArray RawExchange::header(QByteArrayView name) const { return findHeader(head, name).value_or(QByteArray()); }

QByteArray rawRequest(const QByteArray &target, const QByteArray &extraHeaders, const QByteArray &method)
{
    // Connection: close asks the server to end after one response; each line of extraHeaders must
    // end with CRLF.
    return method + ' ' + target + " HTTP/1.1\r\nHost: x\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

RawExchange rawExchange(quint16 port, const QByteArray &request, int quietMs)
{
    RawExchange exchange;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // When the connection fails, the exchange is returned with its default values.
    if (!socket.waitForConnected(10000))
        return exchange;
    QElapsedTimer clock;
    clock.start();
    socket.write(request);
    socket.waitForBytesWritten(10000);
    QByteArray received;
    qsizetype headEnd = -1;
    const auto take = [&](const QByteArray &piece) {
        if (piece.isEmpty())
            return;
        received += piece;
        if (headEnd >= 0) {
            // Arrival times count from the end of the head: a piece at 150 ms after a head at 100
            // ms is recorded as 50.
            exchange.arrivalMs << clock.elapsed() - exchange.headMs;
            return;
        }
        headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        exchange.headMs = clock.elapsed();
        // Body bytes that came in the same piece as the head are recorded as arriving at 0.
        if (received.size() > headEnd + 4)
            exchange.arrivalMs << 0;
    };
    for (;;) {
        // Reading ends when no bytes arrive within quietMs; closed then tells whether the server
        // had already closed the connection.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(quietMs)) {
            take(socket.readAll()); // what came with the close
            exchange.closed = socket.state() != QAbstractSocket::ConnectedState;
            break;
        }
        take(socket.readAll());
    }
    // Without a blank line everything received counts as head, and body and status keep their
    // defaults.
    if (headEnd < 0) {
        exchange.head = received;
        return exchange;
    }
    exchange.head = received.left(headEnd);
    exchange.body = received.mid(headEnd + 4);
    // The status line "HTTP/1.1 200 OK" splits at spaces into "200", giving 200; toInt gives 0 for
    // anything that is not a number.
    const QList<QByteArray> status = exchange.head.left(exchange.head.indexOf("\r\n")).split(' ');
    if (status.size() >= 2)
        exchange.status = status[1].toInt();
    return exchange;
}

} // namespace bvt::test
