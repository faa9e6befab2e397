#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

// The terminal's end of the link to the tool (docs/terminal-link.md): a local server with a fresh name, reachable by
// the current user only, that takes one connection and answers its requests. The peer is untrusted: a request that
// breaks the framing, is too large, is not a JSON object, or carries an id out of order closes the connection (a
// reply could not be matched to it); a request the terminal cannot carry out (an unknown op, a command that is not
// one line) gets a reply with "ok" false. A peer that does not read its replies closes the connection too: the bytes
// waiting to be written to it are bounded, so it cannot make the terminal grow. Nor can a peer that writes faster than
// it is answered: the terminal reads only a little ahead of the request it answers, and the peer's writes wait. The
// server never blocks.
class TerminalLinkServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 MaxRequestBytes = 64 * 1024;
    static constexpr int MaxCommandLength = 4096;
    // The most bytes of replies that may wait to be written to the peer: the largest reply the tool takes with its
    // length. The tool has one request outstanding at a time and reads each reply whole before it asks again, so
    // only a peer that does not read can leave more.
    static constexpr qint64 MaxPendingReplyBytes = 4 * 1024 * 1024 + 4;
    // The most bytes of requests the peer's socket reads ahead of the terminal. Without it, on Windows, Qt reads the
    // named pipe on a thread of its own for as long as the peer writes, whether or not the terminal keeps up.
    static constexpr qint64 ReadAheadBytes = 64 * 1024;

    struct Request {
        qint64 id = 0;
        QString op;      // lastCommand, send, refresh, booking
        QString command; // for send
    };
    struct Answer {
        bool ok = false;
        QString text;  // when ok
        QString error; // when not ok, in words for the agent
    };
    using Handler = std::function<Answer(const Request &)>;

    explicit TerminalLinkServer(Handler handler, QObject *parent = nullptr);
    ~TerminalLinkServer() override;

    // Listens on a fresh name; false with the reason in *error when the socket cannot be made.
    bool listen(QString *error);
    // The name the tool is given (TARIFIX_TERMINAL_SOCKET).
    QString name() const;
    // Drops the connection and stops listening; the socket's name is gone afterwards.
    void close();
    bool isConnected() const { return m_peer != nullptr; }
    // The bytes of replies that wait to be written to the peer (0 without one).
    qint64 pendingReplyBytes() const;

signals:
    // Something the agent should know about the link, as one line: a second connection refused, a request that
    // closed the link.
    void notice(const QString &line);
    void peerDisconnected();

private:
    void acceptConnection();
    void readRequests();
    void dropPeer(const QString &why);
    bool answer(const QByteArray &body);
    void writeFrame(const QByteArray &body);

    Handler m_handler;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_peer = nullptr;
    QByteArray m_buffer;
    qint64 m_lastId = 0;
};
