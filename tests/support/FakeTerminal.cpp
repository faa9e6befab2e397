#include "tests/support/FakeTerminal.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QtEndian>

#ifdef __MINGW32__
// A terminal of the tests often passes commands on to the simulated host, which reads them with regular
// expressions, on the terminal's own thread. Every match that Qt runs compiled to machine code (JIT) asks Qt's
// thread_local JIT stack holder for a stack, which gives the thread a thread_local destructor. The MinGW-w64 runtime
// of the Windows build (GCC 12, winpthreads, emulated thread-local storage) runs such destructors at the end of a
// thread only after it has freed the thread's thread-local storage, so the holder's destructor reads freed memory.
// Where the heap has written into the freed block (Wine's does), that faults inside the thread's clean-up, which
// leaves winpthreads' lock on its keys held, and at the end of the process the C++ runtime waits for it for ever. With
// the JIT off, Qt matches with PCRE2's interpreter, with the same results, and never touches the holder. Qt reads the
// setting at its first match in the process, so it is set before main.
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
