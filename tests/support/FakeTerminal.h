#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

// A terminal on the other end of the socket, run in its own thread with blocking socket calls, so that the link's
// blocking calls on the test thread never wait for the test's own event loop. It serves one connection.
class FakeTerminal : public QThread {
public:
    // What the terminal does with a request: the raw bytes it writes back (framing included), or nothing to stay
    // silent; `close` set makes it drop the connection instead.
    struct Answer {
        QByteArray bytes;
        bool close = false;
    };
    // Runs on the terminal's thread.
    using Behaviour = std::function<Answer(const QJsonObject &request)>;

    // Listens on `name` before it returns.
    FakeTerminal(const QString &name, Behaviour behaviour);
    // Ends the thread (the connection with it) and waits for it.
    ~FakeTerminal() override;

    static QByteArray frame(const QByteArray &body);
    // The ordinary reply to a request: ok with a text.
    static Answer reply(const QJsonObject &request, const QString &text);
    // A refusal: ok false with the terminal's words.
    static Answer refusal(const QJsonObject &request, const QString &error);

    QList<QJsonObject> requests() const;

    // A socket name that no other test of this process or another uses.
    static QString uniqueName();

protected:
    void run() override;

private:
    QString m_name;
    Behaviour m_behaviour;
    QSemaphore m_ready;
    std::atomic<bool> m_stop = false;
    mutable QMutex m_mutex;
    QList<QJsonObject> m_requests;
};
