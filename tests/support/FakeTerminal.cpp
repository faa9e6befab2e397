#include "tests/support/FakeTerminal.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QtEndian>

#ifdef __MINGW32__
// The terminals of the tests pass commands on to the simulated host on their own thread, and the host reads them with
// regular expressions. In the MinGW-w64 runtime of the Windows build (GCC 12, winpthreads, emulated thread-local
// storage), a thread that ends frees its thread-local storage before it runs its thread_local destructors, which
// then read freed memory; and every regular expression match that Qt runs compiled to machine code (JIT) gives its
// thread such a destructor (Qt's thread-local JIT stack holder). Reading freed memory there faults: the system ends
// the thread in its clean-up with winpthreads' key lock still held, and at the end of the process the C++ runtime
// waits for that lock for ever. With the JIT off, Qt matches with PCRE2's interpreter and leaves no thread_local
// behind; the matches are the same. Qt reads the setting once, at its first match, so it is set before main.
static void matchWithoutJit() {
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
}
Q_CONSTRUCTOR_FUNCTION(matchWithoutJit)
#endif

FakeTerminal::FakeTerminal(const QString &name, Behaviour behaviour) : m_name(name), m_behaviour(std::move(behaviour)) {
    start();
    m_ready.acquire();
}

FakeTerminal::~FakeTerminal() {
    m_stop = true;
    wait();
}

QByteArray FakeTerminal::frame(const QByteArray &body) {
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), bytes.data());
    return bytes + body;
}

FakeTerminal::Answer FakeTerminal::reply(const QJsonObject &request, const QString &text) {
    const QJsonObject object{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                             {QStringLiteral("ok"), true},
                             {QStringLiteral("text"), text}};
    return {frame(QJsonDocument(object).toJson(QJsonDocument::Compact))};
}

FakeTerminal::Answer FakeTerminal::refusal(const QJsonObject &request, const QString &error) {
    const QJsonObject object{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                             {QStringLiteral("ok"), false},
                             {QStringLiteral("error"), error}};
    return {frame(QJsonDocument(object).toJson(QJsonDocument::Compact))};
}

QList<QJsonObject> FakeTerminal::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QString FakeTerminal::uniqueName() {
    static std::atomic<int> counter = 0;
    return QStringLiteral("tarifix-link-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

void FakeTerminal::run() {
    QLocalServer::removeServer(m_name);
    QLocalServer server;
    const bool listening = server.listen(m_name);
    m_ready.release();
    if (!listening)
        return;
    while (!m_stop && !server.waitForNewConnection(50)) {
    }
    QLocalSocket *socket = server.nextPendingConnection();
    if (!socket)
        return;
    QByteArray buffer;
    while (!m_stop && socket->state() == QLocalSocket::ConnectedState) {
        socket->waitForReadyRead(50);
        buffer += socket->readAll();
        if (buffer.size() < 4)
            continue;
        const quint32 length = qFromBigEndian<quint32>(buffer.constData());
        if (buffer.size() < qsizetype(4 + length))
            continue;
        const QJsonObject request = QJsonDocument::fromJson(buffer.mid(4, length)).object();
        buffer.remove(0, 4 + length);
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
        }
        const Answer answer = m_behaviour(request);
        if (answer.close) {
            socket->disconnectFromServer();
            break;
        }
        socket->write(answer.bytes);
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(1000)) {
        }
    }
    delete socket;
}
