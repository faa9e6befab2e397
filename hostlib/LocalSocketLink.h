#pragma once

#include "hostlib/HostLink.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QString>
#include <memory>

class QLocalSocket;

// The link to the terminal process that started the tool, over a local socket (docs/terminal-link.md): each call
// sends one length-prefixed JSON request and blocks until its reply is there. A terminal that cannot be reached,
// closes the link, answers out of order or too much, or stays silent beyond the bounded wait fails the call; after
// such a failure the link is closed for good.
class LocalSocketLink : public HostLink {
public:
    static constexpr int DefaultTimeoutMs = 10000;
    static constexpr qint64 MaxReplyBytes = 4 * 1024 * 1024;

    explicit LocalSocketLink(const QString &serverName, int timeoutMs = DefaultTimeoutMs);
    ~LocalSocketLink() override;

    LinkReply lastCommand() override;
    LinkReply sendCommand(const QString &command) override;
    LinkReply refresh() override;
    LinkReply bookingDisplay() override;
    bool isOpen() const override;

private:
    // One request and its reply, within the call's bounded wait that ends at deadline.
    LinkReply exchange(const QString &op, const QString &command, const QDeadlineTimer &deadline);
    LinkReply close(qint32 code, const QString &why);
    bool connectIfNeeded(int timeoutMs, LinkReply *failure);

    QString m_serverName;
    int m_timeoutMs;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    qint64 m_nextId = 1;
    bool m_closed = false;
    LinkReply m_closedReply;
};
