/*
 * Turns the byte stream of one local socket into requests and replies. Data runs from readyRead
 * through readRequests(), which cuts frames out of m_buffer, to answer(), which checks a frame and
 * calls the handler, and on to writeFrame(). The handler runs synchronously, so a reply is written
 * before the next frame is looked at. m_peer doubles as the sign that a connection is open:
 * dropPeer() and close() clear it, and the functions further up the call chain test it before they
 * go on.
 */
#include "terminal/TerminalLinkServer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

// The ops that reach the handler. TrainingTerminal::serve() takes whatever is not one of the first
// three as "booking", so an op added here needs its own branch there.
const QStringList kOps{QStringLiteral("lastCommand"), QStringLiteral("send"), QStringLiteral("refresh"),
                       QStringLiteral("booking")};

// A command the host can take: one line of printable characters.
bool isOneLine(const QString &command) {
    // The two separator categories catch U+2028 and U+2029, which break a line but lie far above
    // the control range. An empty command passes; answer() turns it away earlier.
    for (const QChar c : command) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

TerminalLinkServer::TerminalLinkServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)) {}

TerminalLinkServer::~TerminalLinkServer() {
    close();
}

bool TerminalLinkServer::listen(QString *error) {
    // A repeated call starts afresh: the old peer and server go before the new name is made.
    close();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QLocalServer::newConnection, this, &TerminalLinkServer::acceptConnection);
    // A fresh name per start: a tool of an earlier start, or anybody else, cannot reach this one by a known name.
    const QString name = QStringLiteral("tarifix-terminal-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    if (!m_server->listen(name)) {
        *error = m_server->errorString();
        // With m_server back at null, name() returns an empty string and close() has no server to
        // stop after a failed start.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_lastId = 0;
    return true;
}

QString TerminalLinkServer::name() const {
    return m_server ? m_server->fullServerName() : QString();
}

void TerminalLinkServer::close() {
    if (m_peer) {
        // The signals are cut before abort(), which can emit disconnected at once: the lambda from
        // acceptConnection() would set m_peer to null in the middle of this block. It also means
        // that close() emits no peerDisconnected.
        m_peer->disconnect(this);
        m_peer->abort();
        m_peer->deleteLater();
        m_peer = nullptr;
    }
    m_buffer.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void TerminalLinkServer::acceptConnection() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_peer) {
            // One tool per start: a second connection is not served.
            socket->abort();
            socket->deleteLater();
            emit notice(QStringLiteral("A second connection to the terminal link was refused."));
            continue;
        }
        m_peer = socket;
        // Requests are taken in at the pace they are answered (see ReadAheadBytes).
        m_peer->setReadBufferSize(ReadAheadBytes);
        m_buffer.clear();
        // Each accepted connection counts anew, so its first request must carry the id 1.
        m_lastId = 0;
        connect(m_peer, &QLocalSocket::readyRead, this, &TerminalLinkServer::readRequests);
        connect(m_peer, &QLocalSocket::disconnected, this, [this] {
            if (!m_peer)
                return;
            m_peer->deleteLater();
            m_peer = nullptr;
            m_buffer.clear();
            emit peerDisconnected();
        });
        // Bytes may have arrived before readyRead was connected, and no further signal is certain
        // to announce them.
        readRequests();
    }
}

// Closes the connection from this side. The notice goes out first, and m_peer is tested after it
// because a receiver may have closed the link. m_peer is null before peerDisconnected is emitted,
// so a receiver finds isConnected() false.
void TerminalLinkServer::dropPeer(const QString &why) {
    emit notice(QStringLiteral("The terminal closed the link to Tarifix: %1.").arg(why));
    if (!m_peer)
        return;
    QLocalSocket *peer = m_peer;
    m_peer = nullptr;
    m_buffer.clear();
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
    emit peerDisconnected();
}

// A frame is a big-endian length of 4 bytes and then the body, and one read may hold part of a
// frame or several. With the length 26 and 32 bytes buffered, 30 are taken and 2 stay until more
// arrive.
void TerminalLinkServer::readRequests() {
    while (m_peer) {
        m_buffer += m_peer->readAll();
        if (m_buffer.size() < 4)
            return;
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        // Tested before the body is waited for, so an announced length cannot make m_buffer
        // collect more than the limit allows. 65536 still passes, 65537 does not. It also keeps
        // the sum 4 + length below from wrapping around.
        if (length > MaxRequestBytes) {
            dropPeer(QStringLiteral("a request of %1 bytes is too large").arg(length));
            return;
        }
        if (m_buffer.size() < qsizetype(4 + length))
            return;
        const QByteArray body = m_buffer.mid(4, length);
        m_buffer.remove(0, 4 + length);
        if (!answer(body))
            return;
    }
}

bool TerminalLinkServer::answer(const QByteArray &body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        dropPeer(QStringLiteral("a request could not be read"));
        return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    // A fraction such as 1.5 equals no expected id and is refused by the same comparison.
    const double id = idValue.toDouble(-1);
    // Ids count up from 1 within a connection, one at a time.
    if (!idValue.isDouble() || id != double(m_lastId + 1)) {
        dropPeer(QStringLiteral("a request came with the id %1 instead of %2")
                     .arg(idValue.isDouble() ? QString::number(id, 'g', 17) : QStringLiteral("(none)"))
                     .arg(m_lastId + 1));
        return false;
    }
    // The id counts as used even if the request is refused below, so the request after it must
    // carry the next number.
    m_lastId = qint64(id);

    Request request;
    request.id = m_lastId;
    const QJsonValue op = object.value(QStringLiteral("op"));
    const QJsonValue command = object.value(QStringLiteral("command"));
    Answer result;
    // The checks of the command apply to "send" alone, and the first one that fails sets the
    // error. The handler is not called then, and the connection stays open.
    if (!op.isString() || !kOps.contains(op.toString())) {
        result.error = QStringLiteral("the terminal does not know this request.");
    } else if (op.toString() == QLatin1String("send") &&
               (!command.isString() || command.toString().trimmed().isEmpty())) {
        result.error = QStringLiteral("the request carries no command.");
    } else if (op.toString() == QLatin1String("send") && command.toString().size() > MaxCommandLength) {
        result.error = QStringLiteral("the command is longer than %1 characters.").arg(MaxCommandLength);
    } else if (op.toString() == QLatin1String("send") && !isOneLine(command.toString())) {
        result.error = QStringLiteral("the command is not one line.");
    } else {
        request.op = op.toString();
        request.command = command.toString();
        result = m_handler(request);
    }

    QJsonObject reply{{QStringLiteral("id"), double(request.id)}, {QStringLiteral("ok"), result.ok}};
    if (result.ok)
        reply.insert(QStringLiteral("text"), result.text);
    else
        reply.insert(QStringLiteral("error"), result.error);
    writeFrame(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    // Read again here because writeFrame() may have dropped the peer; false ends the loop in
    // readRequests().
    return m_peer != nullptr;
}

qint64 TerminalLinkServer::pendingReplyBytes() const {
    return m_peer ? m_peer->bytesToWrite() : 0;
}

void TerminalLinkServer::writeFrame(const QByteArray &body) {
    if (!m_peer)
        return;
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame += body;
    m_peer->write(frame);
    // Flushing first hands the socket what it takes without blocking, so that bytesToWrite() below
    // counts only what is really held up.
    m_peer->flush();
    // What the socket could not hand on waits in memory: a peer that sends requests and reads no reply would let it
    // grow without end.
    if (m_peer->bytesToWrite() > MaxPendingReplyBytes)
        dropPeer(QStringLiteral("the tool does not read its replies"));
}
