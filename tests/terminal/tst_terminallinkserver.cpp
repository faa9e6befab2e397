// The terminal's end of the link, in process: a peer on a local socket that keeps to the protocol or does not.

#include "terminal/TerminalLinkServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>

namespace {

QByteArray frame(const QJsonObject &object) {
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

QByteArray request(qint64 id) {
    return frame(
        QJsonObject{{QStringLiteral("id"), double(id)}, {QStringLiteral("op"), QStringLiteral("lastCommand")}});
}

// A request padded with blanks after its JSON object to `size` bytes in all.
QByteArray paddedRequest(qint64 id, qsizetype size) {
    QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("id"), double(id)},
                                                {QStringLiteral("op"), QStringLiteral("refresh")}})
                          .toJson(QJsonDocument::Compact);
    body += QByteArray(size - 4 - body.size(), ' ');
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

// One whole reply from the peer's socket, within the deadline; an empty object when none came. The server lives on
// the same thread, so the wait lets events run rather than block in the socket.
QJsonObject readReply(QLocalSocket &peer, const QDeadlineTimer &deadline) {
    QByteArray data;
    for (;;) {
        data += peer.readAll();
        if (data.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(data.constData());
            if (data.size() >= qsizetype(4 + length))
                return QJsonDocument::fromJson(data.mid(4, length)).object();
        }
        if (deadline.hasExpired() || peer.state() != QLocalSocket::ConnectedState)
            return {};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

class TestTerminalLinkServer : public QObject {
    Q_OBJECT

private slots:
    // A peer that writes valid requests and reads no reply: the replies waiting for it stay bounded, and the terminal
    // closes the link with its line. Before, such a peer grew the terminal by some 240 MB in 20 s.
    void aPeerThatNeverReadsIsCutOff() {
        const QString text(200, QLatin1Char('X')); // a reply larger than its request, as a display is
        TerminalLinkServer server([&](const TerminalLinkServer::Request &) {
            return TerminalLinkServer::Answer{true, text, {}};
        });
        QSignalSpy notices(&server, &TerminalLinkServer::notice);
        QSignalSpy gone(&server, &TerminalLinkServer::peerDisconnected);
        QString error;
        QVERIFY2(server.listen(&error), qPrintable(error));

        QLocalSocket peer;
        peer.setReadBufferSize(1); // takes (almost) nothing off the socket: the replies stay on the terminal's side
        peer.connectToServer(server.name());
        QVERIFY(peer.waitForConnected(5000));

        // Requests in batches, bounded in number and time; the peer's own unsent requests are kept small too.
        const qint64 oneReply = 4 + QJsonDocument(QJsonObject{{QStringLiteral("id"), 999999.0},
                                                              {QStringLiteral("ok"), true},
                                                              {QStringLiteral("text"), text}})
                                        .toJson(QJsonDocument::Compact)
                                        .size();
        qint64 id = 0;
        qint64 mostPending = 0;
        const QDeadlineTimer deadline(60000);
        while (gone.isEmpty() && id < 200000 && !deadline.hasExpired()) {
            if (peer.bytesToWrite() < 64 * 1024) {
                for (int i = 0; i < 200; ++i)
                    peer.write(request(++id));
                peer.flush();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            mostPending = qMax(mostPending, server.pendingReplyBytes());
        }

        QCOMPARE(gone.size(), 1);
        QVERIFY(!server.isConnected());
        QCOMPARE(server.pendingReplyBytes(), 0);
        QVERIFY2(mostPending <= TerminalLinkServer::MaxPendingReplyBytes + oneReply,
                 qPrintable(QString::number(mostPending)));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("The terminal closed the link to Tarifix: the tool does not read its replies."));
        // The bound was reached by unread replies, not by a few requests.
        QVERIFY2(id * oneReply > TerminalLinkServer::MaxPendingReplyBytes, qPrintable(QString::number(id)));
    }

    // A peer that writes faster than the terminal answers is taken in at the pace of the answers: the terminal reads
    // little ahead of the request it answers, and then answers every request, in order. Before, on Windows the named
    // pipe was read ahead without bound while the terminal was busy, so a peer that wrote fast enough grew it.
    void aFloodOfRequestsIsTakenInAtThePaceOfTheAnswers() {
        TerminalLinkServer server([](const TerminalLinkServer::Request &) {
            return TerminalLinkServer::Answer{true, QString(), {}};
        });
        QString error;
        QVERIFY2(server.listen(&error), qPrintable(error));
        QLocalSocket peer;
        peer.connectToServer(server.name());
        QVERIFY(peer.waitForConnected(5000));
        QTRY_VERIFY(server.isConnected());

        constexpr qint64 count = 512;
        QByteArray flood;
        for (qint64 id = 1; id <= count; ++id)
            flood += paddedRequest(id, 16 * 1024);
        peer.write(flood);
        // The terminal's thread runs no event for half a second, as when it is busy: what the peer could hand on in
        // that time is what the terminal's side took in (on Linux, also what the socket itself holds).
        const QDeadlineTimer busy(500);
        while (!busy.hasExpired()) {
            peer.flush();
            QThread::msleep(10);
        }
        peer.flush();
        const qint64 takenIn = flood.size() - peer.bytesToWrite();
        QVERIFY2(takenIn <= 1024 * 1024, qPrintable(QString::number(takenIn)));

        // Then every request is answered, in order.
        QByteArray data;
        qint64 answered = 0;
        const QDeadlineTimer deadline(30000);
        while (answered < count && !deadline.hasExpired() && peer.state() == QLocalSocket::ConnectedState) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            data += peer.readAll();
            while (data.size() >= 4) {
                const quint32 length = qFromBigEndian<quint32>(data.constData());
                if (data.size() < qsizetype(4 + length))
                    break;
                const QJsonObject reply = QJsonDocument::fromJson(data.mid(4, length)).object();
                data.remove(0, 4 + length);
                ++answered;
                QCOMPARE(reply.value(QStringLiteral("id")).toDouble(), double(answered));
                QCOMPARE(reply.value(QStringLiteral("ok")).toBool(), true);
            }
        }
        QCOMPARE(answered, count);
        QVERIFY(server.isConnected());
    }

    // A peer that keeps to the protocol gets even the largest replies whole, one after the other.
    void aPeerThatReadsGetsLargeRepliesWhole() {
        const QString text(3 * 1024 * 1024, QLatin1Char('X'));
        TerminalLinkServer server([&](const TerminalLinkServer::Request &) {
            return TerminalLinkServer::Answer{true, text, {}};
        });
        QSignalSpy notices(&server, &TerminalLinkServer::notice);
        QString error;
        QVERIFY2(server.listen(&error), qPrintable(error));
        QLocalSocket peer;
        peer.connectToServer(server.name());
        QVERIFY(peer.waitForConnected(5000));
        for (qint64 id = 1; id <= 3; ++id) {
            peer.write(request(id));
            peer.flush();
            const QJsonObject reply = readReply(peer, QDeadlineTimer(20000));
            QCOMPARE(reply.value(QStringLiteral("id")).toDouble(), double(id));
            QCOMPARE(reply.value(QStringLiteral("text")).toString().size(), text.size());
        }
        QVERIFY(server.isConnected());
        QVERIFY(notices.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTerminalLinkServer)
#include "tst_terminallinkserver.moc"
