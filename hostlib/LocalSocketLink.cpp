/*
 * Carries each call to the terminal as one JSON request over a local socket and blocks for the
 * matching reply. The public calls pick an operation and a deadline and go through exchange, which
 * connects on first use, writes the frame, gathers bytes in m_buffer and checks what came back. A
 * broken exchange ends in close, which keeps the failure in m_closedReply for later calls to
 * return. Socket, buffer and request numbers are shared, so calls must follow one another, not
 * overlap.
 */
#include "hostlib/LocalSocketLink.h"

#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QtEndian>

namespace {
// The clamp keeps negative values out of the socket's wait functions, which take -1 as "wait
// without limit".
int remainingMs(const QDeadlineTimer &deadline) {
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// Three significant digits: 10000 ms reads "10", 1500 ms reads "1.5".
QString seconds(int ms) {
    return QString::number(ms / 1000.0, 'g', 3);
}
} // namespace

// At least 1 ms, because a QDeadlineTimer made from -1 would not expire.
LocalSocketLink::LocalSocketLink(const QString &serverName, int timeoutMs)
    : m_serverName(serverName), m_timeoutMs(qMax(1, timeoutMs)) {}

LocalSocketLink::~LocalSocketLink() {
    if (m_socket)
        m_socket->abort();
}

bool LocalSocketLink::isOpen() const {
    return !m_closed;
}

LinkReply LocalSocketLink::lastCommand() {
    return exchange(QStringLiteral("lastCommand"), {}, QDeadlineTimer(m_timeoutMs));
}

LinkReply LocalSocketLink::sendCommand(const QString &command) {
    // One bounded wait for the whole call: the further pages share it, so a terminal that hands out page after
    // page slowly cannot hold the tool longer than a silent one.
    const QDeadlineTimer deadline(m_timeoutMs);
    const auto send = [this, &deadline](const QString &text) {
        return exchange(QStringLiteral("send"), text, deadline);
    };
    return DisplayText::collectPages(send(command), send);
}

LinkReply LocalSocketLink::refresh() {
    return exchange(QStringLiteral("refresh"), {}, QDeadlineTimer(m_timeoutMs));
}

LinkReply LocalSocketLink::bookingDisplay() {
    return exchange(QStringLiteral("booking"), {}, QDeadlineTimer(m_timeoutMs));
}

// The reply is stored before it is returned because exchange gives it again on later calls, before
// it touches the aborted socket. Bytes of a half-read reply are dropped with the buffer.
LinkReply LocalSocketLink::close(qint32 code, const QString &why) {
    m_closed = true;
    m_closedReply = LinkReply::failure(code, why);
    if (m_socket)
        m_socket->abort();
    m_buffer.clear();
    return m_closedReply;
}

// A set m_socket means an earlier connect succeeded: after a failed one, exchange returns before
// it gets here. So the link connects once and does not reconnect. *failure is written only when
// the result is false.
bool LocalSocketLink::connectIfNeeded(int timeoutMs, LinkReply *failure) {
    if (m_socket)
        return true;
    m_socket = std::make_unique<QLocalSocket>();
    m_socket->connectToServer(m_serverName);
    if (m_socket->waitForConnected(timeoutMs))
        return true;
    // Read before close, whose abort may change the socket's state.
    const bool timedOut = m_socket->error() == QLocalSocket::SocketTimeoutError;
    *failure = close(timedOut ? LibraryErrors::LinkTimeout : LibraryErrors::LinkFailed,
                     QStringLiteral("The terminal cannot be reached (%1): %2.")
                         .arg(OutsideWords::shown(m_serverName), m_socket->errorString()));
    return false;
}

LinkReply LocalSocketLink::exchange(const QString &op, const QString &command, const QDeadlineTimer &deadline) {
    if (m_closed)
        return m_closedReply;
    LinkReply failure;
    // Time spent connecting comes off the same deadline as the request and its reply.
    if (!connectIfNeeded(remainingMs(deadline), &failure))
        return failure;

    const auto timedOut = [&] {
        return close(LibraryErrors::LinkTimeout,
                     QStringLiteral("The terminal did not answer within %1 seconds.").arg(seconds(m_timeoutMs)));
    };
    // An expired deadline counts as a timeout whatever error the socket reports, so a wait cut
    // short by the deadline is not reported as a closed link.
    const auto broken = [&] {
        if (m_socket->error() == QLocalSocket::SocketTimeoutError || deadline.hasExpired())
            return timedOut();
        return close(LibraryErrors::LinkFailed,
                     QStringLiteral("The terminal closed the link (%1).").arg(m_socket->errorString()));
    };
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return broken();

    // Travels as a JSON number; a double holds whole numbers exactly up to 2^53.
    const qint64 id = m_nextId++;
    QJsonObject request{{QStringLiteral("id"), double(id)}, {QStringLiteral("op"), op}};
    if (op == QLatin1String("send"))
        request.insert(QStringLiteral("command"), command);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    QByteArray frame(4, '\0');
    // The length counts the body without these four bytes: a body of 300 bytes is preceded by 00
    // 00 01 2C.
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame += body;
    if (m_socket->write(frame) != frame.size())
        return broken();
    // write only queues the bytes, and one wait may send just some of them, so this repeats with
    // the time that is left.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(remainingMs(deadline)))
            return broken();
    }

    // The reply: a 4-byte length and that many bytes of JSON.
    QByteArray replyBody;
    for (;;) {
        // Read before waiting: bytes may already be there, and waiting for new ones could then use
        // up the deadline.
        m_buffer += m_socket->readAll();
        if (m_buffer.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
            // Checked as soon as the length is known, before the body is gathered. It also keeps
            // the unsigned 32-bit sum 4 + length below from wrapping.
            if (length > MaxReplyBytes)
                return close(LibraryErrors::LinkFailed,
                             QStringLiteral("The terminal's answer is too large (%1 bytes).").arg(length));
            if (m_buffer.size() >= qsizetype(4 + length)) {
                replyBody = m_buffer.mid(4, length);
                // Bytes beyond this frame stay for the next exchange, where an unasked reply fails
                // the id check.
                m_buffer.remove(0, 4 + length);
                break;
            }
        }
        // Comes after the buffer was examined, so a reply that is complete by now still counts.
        if (deadline.hasExpired())
            return timedOut();
        // A terminal may answer and then close: bytes still unread are taken in the next round
        // before the link counts as broken.
        if (m_socket->state() != QLocalSocket::ConnectedState && m_socket->bytesAvailable() == 0)
            return broken();
        if (!m_socket->waitForReadyRead(remainingMs(deadline)) && m_socket->bytesAvailable() == 0)
            return broken();
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(replyBody, &parseError);
    const QJsonObject reply = document.object();
    const QJsonValue ok = reply.value(QStringLiteral("ok"));
    const QJsonValue text = reply.value(QStringLiteral("text"));
    const QJsonValue error = reply.value(QStringLiteral("error"));
    // text and error may be absent, but a JSON null is present and not a string, so it is
    // rejected.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !ok.isBool() ||
        (!text.isUndefined() && !text.isString()) || (!error.isUndefined() && !error.isString()))
        return close(LibraryErrors::LinkFailed, QStringLiteral("The terminal's answer could not be read."));
    // A missing id becomes -1, which matches no request, since ids start at 1.
    if (reply.value(QStringLiteral("id")).toDouble(-1) != double(id))
        return close(LibraryErrors::LinkFailed, QStringLiteral("The terminal answered another request."));
    if (!ok.toBool()) {
        // The terminal refused the request: it never reached the host, and the connection stays open.
        const QString words =
            error.toString().isEmpty() ? QStringLiteral("no reason given.") : OutsideWords::shown(error.toString());
        return LinkReply::refused(LibraryErrors::LinkFailed,
                                  QStringLiteral("The terminal could not carry out the request: %1").arg(words), words);
    }
    return LinkReply::success(text.toString());
}
