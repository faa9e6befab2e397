#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <functional>

// A terminal on the other end of the socket, run in its own thread with blocking socket calls, so that the link's
// blocking calls on the test thread never wait for the test's own event loop.
class FakeTerminal : public QThread {
public:
    // What the terminal does with a request: the raw bytes it writes back (framing included), or nothing to stay
    // silent; `close` set makes it drop the connection instead.
    struct Answer {
        QByteArray bytes;
        bool close = false;
    };
    using Behaviour = std::function<Answer(const QJsonObject &request)>;

    FakeTerminal(const QString &name, Behaviour behaviour) : m_name(name), m_behaviour(std::move(behaviour)) {
        start();
        m_ready.acquire();
    }
    ~FakeTerminal() override {
        m_stop = true;
        wait();
    }

    static QByteArray frame(const QByteArray &body) {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(quint32(body.size()), bytes.data());
        return bytes + body;
    }
    // The ordinary reply to a request: ok with a text.
    static Answer reply(const QJsonObject &request, const QString &text) {
        const QJsonObject object{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                 {QStringLiteral("ok"), true},
                                 {QStringLiteral("text"), text}};
        return {frame(QJsonDocument(object).toJson(QJsonDocument::Compact))};
    }

    // A refusal: ok false with the terminal's words.
    static Answer refusal(const QJsonObject &request, const QString &error) {
        const QJsonObject object{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                 {QStringLiteral("ok"), false},
                                 {QStringLiteral("error"), error}};
        return {frame(QJsonDocument(object).toJson(QJsonDocument::Compact))};
    }

    QList<QJsonObject> requests() const {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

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

// A socket name of its own for each terminal of a test run.
QString uniqueFakeTerminalName();
