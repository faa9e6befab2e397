// A child process for the settings-file tests: reads or writes a file through IniFile, so that a test can run
// several writers at once, kill one in the middle of a burst of writes, or meet real permissions while the tests
// run as root.
//
//   inifile_helper [--as-nobody] burst PATH SECTION PREFIX FIRST COUNT
//       adds PREFIX<n>=v<n> (n = FIRST .. FIRST+COUNT-1, four digits) one write at a time; prints "writing" before
//       the first; exits 0 when every write reported success, 1 when one did not
//   inifile_helper [--as-nobody] write PATH SECTION KEY VALUE    exits 0 when stored, 1 when not
//   inifile_helper [--as-nobody] read PATH SECTION KEY           prints the value; exits 3 when the file cannot be read
//   inifile_helper hold PATH MS
//       takes the writers' lock of PATH as a writer does (on PATH.lck when it is there, and on PATH itself),
//       prints "holding", keeps it for MS milliseconds; exits 0 when PATH did not change meanwhile, 6 when it did,
//       7 when the lock could not be had
//   inifile_helper open PATH MS
//       opens PATH for reading as a reader of the table does, prints "holding", keeps it open for MS milliseconds
//
// --as-nobody: a process started as root first becomes the unprivileged user "nobody" (exit 4 when it cannot, as
// always on Windows, which has no such user).
// --end-after-step N: a write that rewrites the file in place ends the process, as a kill would, right after its
// step N (FileWriting::RewriteInPlace; exit 9).

#include "hostlib/FileLock.h"
#include "hostlib/FileWriting.h"
#include "hostlib/IniFile.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/ScriptError.h"
#include "hostlib/ScriptServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#ifndef Q_OS_WIN
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

class SilentPresenter : public MessagePresenter {
public:
    void showScriptMessage(qint32, const QString &, const QString &) override {}
    void showMessageBox(const QString &, const QString &) override {}
};

bool becomeNobody() {
#ifdef Q_OS_WIN
    return false;
#else
    if (geteuid() != 0)
        return true;
    const passwd *nobody = getpwnam("nobody");
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
#endif
}

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int hold(const QString &path, int milliseconds) {
    QFile lockFile(path + QStringLiteral(".lck"));
    QFile table(path);
    FileLock lockFileLock(lockFile);
    FileLock tableLock(table);
    const QDeadlineTimer deadline(10000);
    if (lockFile.exists() && (!lockFile.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
                              lockFileLock.lock(FileLock::Mode::Exclusive, deadline) != FileLock::Outcome::Locked))
        return 7;
    if (!table.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
        tableLock.lock(FileLock::Mode::Exclusive, deadline) != FileLock::Outcome::Locked)
        return 7;
    const QByteArray before = bytesOf(path);
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return bytesOf(path) == before ? 0 : 6;
}

int endAfterStep = 0;

void endAtStep(int step) {
    if (step == endAfterStep)
        std::_Exit(9);
}

int keepOpen(const QString &path, int milliseconds) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 7;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return 0;
}

int usage() {
    std::fputs("usage: inifile_helper [--as-nobody] burst|write|read PATH SECTION ...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QStringLiteral("--as-nobody")) {
        args.removeFirst();
        if (!becomeNobody())
            return 4;
    }
    if (args.size() > 2 && args.first() == QStringLiteral("--end-after-step")) {
        endAfterStep = args.at(1).toInt();
        FileWriting::RewriteStepDone = endAtStep;
        args = args.mid(2);
    }
    if (args.size() == 3 && args.at(0) == QStringLiteral("hold"))
        return hold(args.at(1), args.at(2).toInt());
    if (args.size() == 3 && args.at(0) == QStringLiteral("open"))
        return keepOpen(args.at(1), args.at(2).toInt());
    if (args.size() < 3)
        return usage();
    const QString command = args.at(0);
    const QString path = args.at(1);
    const QString section = args.at(2);

    SilentPresenter presenter;
    ScriptServices services(presenter);
    IniFile ini(services);
    try {
        if (command == QStringLiteral("burst") && args.size() == 6) {
            const QString prefix = args.at(3);
            const int first = args.at(4).toInt();
            const int count = args.at(5).toInt();
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
            int notStored = 0;
            for (int n = first; n < first + count; ++n) {
                const QString number = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
                if (!ini.WriteValue(path, section, prefix + number, QStringLiteral("v") + number) && ++notStored == 1)
                    std::fprintf(stderr, "%s: %s\n", qPrintable(prefix + number), qPrintable(ini.WriteError()));
            }
            if (notStored > 0)
                std::fprintf(stderr, "%d of %d writes not stored\n", notStored, count);
            return notStored == 0 ? 0 : 1;
        }
        if (command == QStringLiteral("write") && args.size() == 5)
            return ini.WriteValue(path, section, args.at(3), args.at(4)) ? 0 : 1;
        if (command == QStringLiteral("read") && args.size() == 4) {
            const std::optional<QString> value = ini.TryReadValue(path, section, args.at(3));
            if (!value)
                return 3;
            std::fputs(value->toUtf8().constData(), stdout);
            return 0;
        }
    } catch (const ScriptError &e) {
        std::fprintf(stderr, "refused: %s\n", e.what());
        return 5;
    }
    return usage();
}
