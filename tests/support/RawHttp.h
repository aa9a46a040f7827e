#pragma once
// One HTTP exchange over a plain socket, exactly as written and as received: for checking what a
// server puts on the wire (headers, body length, pieces, when it closes), which an HTTP client
// library would hide.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

namespace bvt::test {

struct RawExchange {
    int status = 0;
    QByteArray head;         // status line and header lines, up to the empty line
    QByteArray body;         // everything after the empty line
    bool closed = false;     // the server closed the connection
    QList<qint64> arrivalMs; // for each piece of the body, when it arrived (ms after the head)
    qint64 headMs = -1;      // when the head was complete (ms after the request was sent)

    bool hasHeader(QByteArrayView name) const;
    // The value of the first header of that name (case ignored); empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

// "GET target HTTP/1.1" with a Host header, the extra header lines given (each ending in
// "\r\n"), and "Connection: close", so that a keep-alive server closes after answering.
QByteArray rawRequest(const QByteArray &target, const QByteArray &extraHeaders = {}, const QByteArray &method = "GET");

// Sends the request to 127.0.0.1:port and reads until the server closes or nothing has arrived
// for quietMs.
RawExchange rawExchange(quint16 port, const QByteArray &request, int quietMs = 10000);

} // namespace bvt::test
