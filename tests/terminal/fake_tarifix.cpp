// A stand-in for the tool, started by the training terminal in its tests (through --tool). What it does is chosen
// by FAKE_TARIFIX_MODE, which the terminal passes on with the rest of its environment. Every mode ends by itself
// within a few seconds, so that nothing it does outlives a failed test for long.

#include "hostlib/LocalSocketLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <aclapi.h>
#include <windows.h>
#endif

namespace {

const QString kCreate = QStringLiteral("TTIF/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK4500\"/TX\"284YQ\",\"173GB\"");
const QString kCalc =
    QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530\"");
const QString kData =
    QStringLiteral("TTIS/TS\"1\"/LN\"1,2X,3,\"/FB\"MPRONO,MPRONO,MV7NO,\"/BG\"2PC,2PC,1PC,\"/NB\",,,\"/NA\",,,\"");

void sleepSeconds(int seconds) {
    const QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired())
        QThread::msleep(50);
}

QByteArray frame(const QByteArray &body) {
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), bytes.data());
    return bytes + body;
}

// One raw exchange on a socket: the reply object, or an empty object when none came within five seconds.
QJsonObject exchange(QLocalSocket &socket, const QJsonObject &request) {
    socket.write(frame(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    socket.waitForBytesWritten(5000);
    QByteArray buffer;
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        buffer += socket.readAll();
        if (buffer.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(buffer.constData());
            if (buffer.size() >= qsizetype(4 + length))
                return QJsonDocument::fromJson(buffer.mid(4, length)).object();
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
        socket.waitForReadyRead(100);
    }
    return {};
}

// True when the terminal drops the connection within five seconds.
bool closedByTerminal(QLocalSocket &socket) {
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(100);
    return socket.state() != QLocalSocket::ConnectedState;
}

// True when nobody but the socket's owner may use it: on Windows, the named pipe's access list allows the current
// user only; elsewhere, the socket file has no permission for its group or others.
bool isPrivate(const QString &name) {
#ifdef Q_OS_WIN
    const HANDLE pipe = CreateFileW(reinterpret_cast<const wchar_t *>(name.utf16()), READ_CONTROL, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return false;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool read = GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                      nullptr, &descriptor) == ERROR_SUCCESS;
    CloseHandle(pipe);
    HANDLE token = nullptr;
    QByteArray user(512, '\0');
    DWORD size = 0;
    const bool known = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                       GetTokenInformation(token, TokenUser, user.data(), DWORD(user.size()), &size);
    if (token)
        CloseHandle(token);
    bool private_ = read && known && acl != nullptr; // no access list at all lets everybody in
    for (DWORD i = 0; private_ && i < acl->AceCount; ++i) {
        void *ace = nullptr;
        if (!GetAce(acl, i, &ace))
            private_ = false;
        else if (static_cast<ACE_HEADER *>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            private_ = EqualSid(&static_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart,
                                reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    }
    if (descriptor)
        LocalFree(descriptor);
    return private_;
#else
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFileInfo::exists(name) && !(QFileInfo(name).permissions() & others);
#endif
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("FAKE_TARIFIX_MODE");
    const QString name = qEnvironmentVariable("TARIFIX_TERMINAL_SOCKET");

    if (mode == "crash") {
#ifdef Q_OS_WIN
        // abort() ends a Windows program with exit status 3; a crash there is an exception nobody handles.
        RaiseFailFastException(nullptr, nullptr, 0);
#endif
        std::abort();
    }
    if (mode == "exit3")
        return 3;

    if (mode == "hang" || mode == "hang-hard") {
        if (mode == "hang-hard")
            std::signal(SIGTERM, SIG_IGN);
        LocalSocketLink link(name);
        link.lastCommand();
        sleepSeconds(20);
        return 0;
    }

    if (mode == "slow") {
        LocalSocketLink link(name);
        link.lastCommand();
        sleepSeconds(2);
        return 0;
    }

    if (mode == "record") {
        // Notes the socket's name and whether anybody but its owner may use it, then ends.
        QFile record(qEnvironmentVariable("FAKE_TARIFIX_RECORD"));
        if (!record.open(QIODevice::Append | QIODevice::Text))
            return 8;
        record.write(QStringLiteral("%1 %2\n")
                         .arg(name, isPrivate(name) ? QStringLiteral("private") : QStringLiteral("open"))
                         .toUtf8());
        return 0;
    }

    if (mode == "store") {
        // What the tool does on OK, without the form: read the last command, price, store the fare.
        LocalSocketLink link(name);
        const LinkReply last = link.lastCommand();
        if (!last.ok || !link.sendCommand(last.text).ok)
            return 5;
        if (!link.sendCommand(kCreate).text.contains(QLatin1String("TST 1 CREATED")))
            return 4;
        if (!link.sendCommand(kCalc).text.contains(QLatin1String("FARE CALCULATION STORED")))
            return 4;
        if (!link.sendCommand(kData).text.contains(QLatin1String("SEGMENT DATA STORED")))
            return 4;
        return 0;
    }

    if (mode == "pages") {
        // A paged display reaches the tool whole: the link asks for the further pages itself.
        LocalSocketLink link(name);
        const LinkReply reply = link.sendCommand(link.lastCommand().text);
        return reply.ok && reply.text.contains(QLatin1String("\nTOTAL ")) &&
                       !reply.text.contains(QLatin1String("\n)\n")) &&
                       reply.text.endsWith(QLatin1String("TICKETS ARE NON-REFUNDABLE\n"))
                   ? 0
                   : 1;
    }

    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000))
        return 6;

    if (mode == "second") {
        // One tool per start: a second connection is closed, the first goes on being served.
        const auto answered = [](const QJsonObject &reply, int id) {
            return reply.value(QStringLiteral("id")).toInt() == id && reply.value(QStringLiteral("ok")) == true;
        };
        const bool first =
            answered(exchange(socket, {{QStringLiteral("id"), 1}, {QStringLiteral("op"), "refresh"}}), 1);
        QLocalSocket intruder;
        intruder.connectToServer(name);
        const bool refused = !intruder.waitForConnected(5000) || closedByTerminal(intruder);
        const bool still =
            answered(exchange(socket, {{QStringLiteral("id"), 2}, {QStringLiteral("op"), "refresh"}}), 2);
        return first && refused && still ? 0 : 1;
    }
    if (mode == "framing") {
        // A request that comes a byte at a time, then two requests in one write: each is answered, in order.
        const QByteArray slow = frame(R"({"id": 1, "op": "lastCommand"})");
        for (const char byte : slow) {
            socket.write(&byte, 1);
            socket.flush();
            QThread::msleep(2);
        }
        QByteArray buffer;
        QList<QJsonObject> replies;
        socket.write(frame(R"({"id": 2, "op": "refresh"})") + frame(R"({"command": "RT", "id": 3, "op": "send"})"));
        const QDeadlineTimer deadline(5000);
        while (replies.size() < 3 && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            buffer += socket.readAll();
            while (buffer.size() >= 4) {
                const quint32 length = qFromBigEndian<quint32>(buffer.constData());
                if (buffer.size() < qsizetype(4 + length))
                    break;
                replies.append(QJsonDocument::fromJson(buffer.mid(4, length)).object());
                buffer.remove(0, 4 + length);
            }
        }
        const bool ok = replies.size() == 3 && replies.at(0).value(QStringLiteral("text")) == "FXP/S3-5/P1-2" &&
                        replies.at(1).value(QStringLiteral("id")).toInt() == 2 &&
                        replies.at(2).value(QStringLiteral("id")).toInt() == 3 &&
                        replies.at(2).value(QStringLiteral("text")).toString().startsWith(QLatin1String("BOOKING"));
        return ok ? 0 : 1;
    }
    if (mode == "garbage") {
        socket.write(QByteArray::fromHex("fffffff0") + QByteArray(16, 'x'));
        return closedByTerminal(socket) ? 0 : 1;
    }
    if (mode == "badid") {
        socket.write(frame(R"({"id": 5, "op": "lastCommand"})"));
        return closedByTerminal(socket) ? 0 : 1;
    }
    if (mode == "notjson") {
        socket.write(frame("[1, 2, 3]"));
        return closedByTerminal(socket) ? 0 : 1;
    }
    if (mode == "deaf") {
        // Valid requests, one after the other without waiting, and never a reply read: the terminal must cut the
        // link before the replies waiting for this tool grow without bound. Such a tool learns of the cut the way it
        // learns of anything, through its next write, which fails: it goes on writing until then. Waiting to read
        // would not show it, its read buffer being full (on Windows waitForReadyRead then returns at once, without
        // looking at the pipe). What it has not handed on yet stays small; the terminal takes requests in no faster
        // than it answers them, so their number is bounded by the 20 s this mode lasts at most.
        socket.setReadBufferSize(1);
        const QDeadlineTimer deadline(20000);
        qint64 id = 0;
        while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            if (socket.bytesToWrite() < 64 * 1024) {
                for (int i = 0; i < 100; ++i)
                    socket.write(frame(QJsonDocument(QJsonObject{{QStringLiteral("id"), double(++id)},
                                                                 {QStringLiteral("op"), QStringLiteral("booking")}})
                                           .toJson(QJsonDocument::Compact)));
            }
            socket.waitForBytesWritten(100);
        }
        return socket.state() != QLocalSocket::ConnectedState ? 0 : 1;
    }
    if (mode == "refused") {
        // Requests the terminal cannot carry out are refused, and the link stays open for the next one.
        const QJsonObject unknown = exchange(socket, {{QStringLiteral("id"), 1}, {QStringLiteral("op"), "format"}});
        const QJsonObject twoLines = exchange(
            socket,
            {{QStringLiteral("id"), 2}, {QStringLiteral("op"), "send"}, {QStringLiteral("command"), "RT\nFXP"}});
        const QJsonObject none = exchange(socket, {{QStringLiteral("id"), 3}, {QStringLiteral("op"), "send"}});
        const QJsonObject booking = exchange(
            socket, {{QStringLiteral("id"), 4}, {QStringLiteral("op"), "send"}, {QStringLiteral("command"), "RT"}});
        const auto refused = [](const QJsonObject &reply, int id) {
            return reply.value(QStringLiteral("id")).toInt() == id && reply.value(QStringLiteral("ok")) == false &&
                   !reply.value(QStringLiteral("error")).toString().isEmpty();
        };
        const bool ok = refused(unknown, 1) && refused(twoLines, 2) && refused(none, 3) &&
                        booking.value(QStringLiteral("ok")) == true &&
                        booking.value(QStringLiteral("text")).toString().startsWith(QLatin1String("BOOKING"));
        return ok ? 0 : 1;
    }
    return 7;
}
