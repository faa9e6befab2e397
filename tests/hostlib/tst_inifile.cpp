// The settings-file reader and writer: what it reads, and that a write changes one entry and nothing else.

#include "hostlib/FileLock.h"
#include "hostlib/FileWriting.h"
#include "hostlib/IniFile.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#ifndef Q_OS_WIN
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kHandWritten = "; City codes of the airports the tool has met.\r\n"
                                "# Edited by hand: keep these comments.\r\n"
                                "\r\n"
                                "[General]\r\n"
                                "Version = 2\r\n"
                                "\r\n"
                                "[airports]\r\n"
                                "  OSL = OSL   \r\n"
                                "; London\r\n"
                                "LHR=\r\n"
                                "lgw= LON\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "ZRH=ZRH\r\n";

const QString kHelper = QStringLiteral(TARIFIX_INIFILE_HELPER);

// Child processes of one test, each ended by its own id when the test ends, also when it fails.
class Children {
public:
    ~Children() {
        for (auto &child : m_children) {
            if (child->state() != QProcess::NotRunning) {
                child->kill();
                child->waitForFinished(5000);
            }
        }
    }
    // Starts the helper; setUp may change the child's environment or limits first.
    QProcess &start(const QStringList &arguments, const std::function<void(QProcess &)> &setUp = {}) {
        auto child = std::make_unique<QProcess>();
        child->setProgram(kHelper);
        child->setArguments(arguments);
        if (setUp)
            setUp(*child);
        child->start();
        m_children.push_back(std::move(child));
        return *m_children.back();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_children;
};

// Runs the helper to its end (bounded) and gives its exit code; -1 when it did not start or end normally.
int runHelper(const QStringList &arguments, QByteArray *output = nullptr,
              const std::function<void(QProcess &)> &setUp = {}) {
    Children children;
    QProcess &child = children.start(arguments, setUp);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = child.readAllStandardOutput();
    return child.exitCode();
}

QString numbered(const QString &prefix, int n) {
    return prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

#ifndef Q_OS_WIN
// True when every account may run the program at path: each folder above it may be passed through.
bool reachableByOthers(const QString &path) {
    QFileInfo info(path);
    if (!(info.permissions() & QFile::ExeOther))
        return false;
    for (QDir dir = info.absoluteDir(); !dir.isRoot(); dir.cdUp()) {
        if (!(QFileInfo(dir.absolutePath()).permissions() & QFile::ExeOther))
            return false;
    }
    return true;
}
#endif

#ifndef Q_OS_WIN
const uid_t kFirstAccount = 64101; // accounts kFirstAccount, kFirstAccount + 1, ... of the office group
const gid_t kOfficeGroup = 64100;

// Why writers under other accounts cannot be started here; empty when they can.
QString whyNoAccounts() {
    if (geteuid() != 0)
        return QStringLiteral("the other accounts' writers need root to be started");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv is not installed");
    if (!reachableByOthers(kHelper))
        return QStringLiteral("the helper cannot be run by other accounts from where it was built");
    return QString();
}

// The arguments of setpriv that run the helper under an account: its user id, its primary group and its groups.
QStringList asAccount(uid_t account, gid_t primary, gid_t group) {
    return {QStringLiteral("--reuid=%1").arg(account), QStringLiteral("--regid=%1").arg(primary),
            QStringLiteral("--groups=%1").arg(group), QStringLiteral("--"), kHelper};
}

void throughSetpriv(QProcess &child) {
    child.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
}

// The owner, group and permission bits of a file (not followed when it is a link), as "owner:group mode" in octal.
QString ownership(const QString &path) {
    struct stat status {};
    if (::lstat(qPrintable(path), &status) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3").arg(status.st_uid).arg(status.st_gid).arg(status.st_mode & 07777, 0, 8);
}

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setOwnership(const QString &path, uid_t owner, gid_t group, mode_t mode) {
    return ::lchown(qPrintable(path), owner, group) == 0 && ::chmod(qPrintable(path), mode) == 0;
}
#endif

// The keys prefix0000 .. prefix<count-1> with the helper's burst values are all in the file's bytes, each once;
// what is left of bytes once they are taken out.
QByteArray withoutBurst(QByteArray bytes, const QString &prefix, int count, const QByteArray &eol) {
    for (int n = 0; n < count; ++n) {
        const QByteArray line =
            (numbered(prefix, n) + QStringLiteral("=v%1").arg(n, 4, 10, QLatin1Char('0'))).toUtf8() + eol;
        if (bytes.count(line) != 1)
            return "missing or repeated: " + line;
        bytes.replace(line, QByteArray());
    }
    return bytes;
}

// The lines that the helper's burst adds for keys prefix0000 .. prefix<count-1>, with LF line ends.
QByteArray burstLines(const QString &prefix, int count) {
    QByteArray lines;
    for (int n = 0; n < count; ++n)
        lines += (numbered(prefix, n) + QStringLiteral("=v%1\n").arg(n, 4, 10, QLatin1Char('0'))).toUtf8();
    return lines;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    std::unique_ptr<ScriptServices> services;
    std::unique_ptr<QTemporaryDir> folder;
    QString path;

    void write(const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray contents() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString read(const QString &section, const QString &key) {
        return IniFile(*services).ReadValue(path, section, key);
    }

private slots:
    void init() {
        services = std::make_unique<ScriptServices>(presenter);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        path = folder->filePath(QStringLiteral("CityCodes.ini"));
    }
    void cleanup() {
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder->filePath(QStringLiteral("fs")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        folder.reset();
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("blanks around =") << kHandWritten << "Airports"
                                         << "OSL"
                                         << "OSL";
        QTest::newRow("section and key in other case") << kHandWritten << "AIRPORTS"
                                                       << "LGW"
                                                       << "LON";
        QTest::newRow("empty value") << kHandWritten << "Airports"
                                     << "LHR"
                                     << "";
        QTest::newRow("key of another section") << kHandWritten << "Airports"
                                                << "ZRH"
                                                << "";
        QTest::newRow("missing section") << kHandWritten << "Cities"
                                         << "OSL"
                                         << "";
        QTest::newRow("comment is no entry") << QByteArray("[Airports]\n;LHR=LON\n#LGW=LON\n") << "Airports"
                                             << "LHR"
                                             << "";
        QTest::newRow("LF only") << QByteArray("[Airports]\nLHR=LON\n") << "Airports"
                                 << "LHR"
                                 << "LON";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Airports]\r\nLHR=LON\r\n") << "Airports"
                                         << "LHR"
                                         << "LON";
        QTest::newRow("no final line end") << QByteArray("[Airports]\nLHR=LON") << "Airports"
                                           << "LHR"
                                           << "LON";
        QTest::newRow("first entry wins") << QByteArray("[Airports]\nLHR=LON\n[AIRPORTS]\nLHR=XXX\n") << "Airports"
                                          << "LHR"
                                          << "LON";
        QTest::newRow("entry before any section") << QByteArray("LHR=LON\n[Airports]\n") << "Airports"
                                                  << "LHR"
                                                  << "";
        QTest::newRow("= inside the value") << QByteArray("[Airports]\nLHR=A=B\n") << "Airports"
                                            << "LHR"
                                            << "A=B";
        QTest::newRow("blanks around the section name") << QByteArray("[ Airports ]\nLHR=LON\n") << "Airports"
                                                        << "LHR"
                                                        << "LON";
        QTest::newRow("CR only") << QByteArray("[Other]\rLHR=XXX\r[Airports]\rOSL=OSL\rLHR=LON\r") << "Airports"
                                 << "LHR"
                                 << "LON";
        QTest::newRow("CR only, no final line end") << QByteArray("[Airports]\rOSL=OSL\rLHR=LON") << "Airports"
                                                    << "LHR"
                                                    << "LON";
        QTest::newRow("mixed line ends") << QByteArray("[Airports]\r\nOSL=OSL\rCPH=CPH\nLHR=LON\r\n") << "Airports"
                                         << "LHR"
                                         << "LON";
        QTest::newRow("empty file") << QByteArray() << "Airports"
                                    << "LHR"
                                    << "";
    }
    void reads() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        write(file);
        QCOMPARE(read(section, key), value);
    }

    void missingFileReadsEmpty() { QCOMPARE(read(QStringLiteral("Airports"), QStringLiteral("LHR")), QString()); }

    void unreadableFileFails() {
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("CityCodes.ini")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, read(QStringLiteral("Airports"), QStringLiteral("LHR")));
        QCOMPARE(services->ErrorNumber(), 0);
        // The caller that can do without the file is told so without a failure, and a write leaves it alone.
        IniFile ini(*services);
        QCOMPARE(ini.TryReadValue(path, QStringLiteral("Airports"), QStringLiteral("LHR")), std::nullopt);
        QVERIFY(!ini.WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"), QStringLiteral("LON")));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(services->ErrorNumber(), 0);
    }

    // A file without read permission, met by an unprivileged process (the tests may run as root, who reads
    // anything): nothing is read, and nothing is written over what could not be read.
    void fileWithoutReadPermission() {
#ifdef Q_OS_WIN
        QSKIP("needs an unprivileged user to switch to and POSIX permissions; Windows has neither");
#endif
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner | QFile::WriteOther));
        QCOMPARE(runHelper({QStringLiteral("--as-nobody"), QStringLiteral("read"), path, QStringLiteral("Airports"),
                            QStringLiteral("OSL")}),
                 3);
        QCOMPARE(runHelper({QStringLiteral("--as-nobody"), QStringLiteral("write"), path, QStringLiteral("Airports"),
                            QStringLiteral("LHR"), QStringLiteral("LON")}),
                 1);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\n"));
    }

    void writeKeepsEveryOtherByte_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QByteArray filled = kHandWritten;
        filled.replace("LHR=\r\n", "LHR=LON\r\n");
        QTest::newRow("empty value filled in place") << kHandWritten << "LHR"
                                                     << "LON" << filled;
        QByteArray added = kHandWritten;
        added.replace("lgw= LON\r\n", "lgw= LON\r\nCPH=CPH\r\n");
        QTest::newRow("new entry after the section's last") << kHandWritten << "CPH"
                                                            << "CPH" << added;
        QByteArray replaced = kHandWritten;
        replaced.replace("lgw= LON\r\n", "lgw= XXX\r\n");
        QTest::newRow("key in other case keeps its spelling") << kHandWritten << "LGW"
                                                              << "XXX" << replaced;
        QTest::newRow("section appended, LF")
            << QByteArray("; only a comment\n[Other]\nA=B\n") << "LHR"
            << "LON" << QByteArray("; only a comment\n[Other]\nA=B\n[Airports]\nLHR=LON\n");
        QTest::newRow("no final line end") << QByteArray("[Airports]\nOSL=OSL") << "LHR"
                                           << "LON" << QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n");
        QTest::newRow("byte-order mark and CR LF kept")
            << QByteArray("\xEF\xBB\xBF[Airports]\r\nOSL=OSL\r\n") << "LHR"
            << "LON" << QByteArray("\xEF\xBB\xBF[Airports]\r\nOSL=OSL\r\nLHR=LON\r\n");
        QTest::newRow("empty section gets its first entry")
            << QByteArray("[Airports]\r\n\r\n[Other]\r\n") << "LHR"
            << "LON" << QByteArray("[Airports]\r\nLHR=LON\r\n\r\n[Other]\r\n");
        QTest::newRow("first of two sections of that name")
            << QByteArray("[Airports]\nOSL=OSL\n[Other]\nA=B\n[AIRPORTS]\nCPH=CPH\n") << "LHR"
            << "LON" << QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n[Other]\nA=B\n[AIRPORTS]\nCPH=CPH\n");
        QTest::newRow("non-UTF-8 comment kept") << QByteArray("; K\xF8"
                                                              "benhavn\n[Airports]\n")
                                                << "CPH"
                                                << "CPH"
                                                << QByteArray("; K\xF8"
                                                              "benhavn\n[Airports]\nCPH=CPH\n");
        QTest::newRow("CR only: the new line ends in CR")
            << QByteArray("; Mac\r[Airports]\rOSL=OSL\r[Other]\rA=B\r") << "LHR"
            << "LON" << QByteArray("; Mac\r[Airports]\rOSL=OSL\rLHR=LON\r[Other]\rA=B\r");
        QTest::newRow("CR only: section appended with CR")
            << QByteArray("[Other]\rA=B") << "LHR"
            << "LON" << QByteArray("[Other]\rA=B\r[Airports]\rLHR=LON\r");
        QTest::newRow("CR only: value replaced in place") << QByteArray("[Airports]\rLHR=\rOSL=OSL\r") << "LHR"
                                                          << "LON" << QByteArray("[Airports]\rLHR=LON\rOSL=OSL\r");
        QTest::newRow("CR LF without byte-order mark: section appended")
            << QByteArray("[Other]\r\nA=B\r\n") << "LHR"
            << "LON" << QByteArray("[Other]\r\nA=B\r\n[Airports]\r\nLHR=LON\r\n");
        QTest::newRow("value with = and [") << QByteArray("[Airports]\n") << "LHR"
                                            << "A=[B]" << QByteArray("[Airports]\nLHR=A=[B]\n");
    }
    void writeKeepsEveryOtherByte() {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        write(before);
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), key, value));
        QCOMPARE(contents(), after);
        QCOMPARE(read(QStringLiteral("Airports"), key), value);
        // Nothing left beside the file but the writers' lock file: the write went through a temporary file renamed
        // into place.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("CityCodes.ini"), QStringLiteral("CityCodes.ini.lck")}));
    }

    void writeCreatesTheFile() {
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                              QStringLiteral("LON")));
#ifdef Q_OS_WIN
        QCOMPARE(contents(), QByteArray("[Airports]\r\nLHR=LON\r\n"));
#else
        QCOMPARE(contents(), QByteArray("[Airports]\nLHR=LON\n"));
#endif
    }

    void writeRefusesWhatWouldChangeTheStructure_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in value") << "Airports"
                                             << "LHR"
                                             << "LON\n[Airports]\nOSL=XXX";
        QTest::newRow("CR in value") << "Airports"
                                     << "LHR"
                                     << "LON\r";
        QTest::newRow("line separator in value") << "Airports"
                                                 << "LHR" << QStringLiteral("LO\u2028N");
        QTest::newRow("blank at value end") << "Airports"
                                            << "LHR"
                                            << "LON ";
        QTest::newRow("= in key") << "Airports"
                                  << "L=R"
                                  << "LON";
        QTest::newRow("[ in key") << "Airports"
                                  << "[LHR"
                                  << "LON";
        QTest::newRow("comment key") << "Airports"
                                     << ";LHR"
                                     << "LON";
        QTest::newRow("line break in key") << "Airports"
                                           << "LHR\nOSL"
                                           << "LON";
        QTest::newRow("empty key") << "Airports"
                                   << ""
                                   << "LON";
        QTest::newRow("] in section") << "Air]ports"
                                      << "LHR"
                                      << "LON";
        QTest::newRow("unpaired surrogate") << "Airports"
                                            << "LHR" << QString(QChar(0xDC00));
    }
    void writeRefusesWhatWouldChangeTheStructure() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        write(kHandWritten);
        try {
            IniFile(*services).WriteValue(path, section, key, value);
            QFAIL("the write was not refused");
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), LibraryErrors::BadRequest);
        }
        QCOMPARE(contents(), kHandWritten);
    }

    // A writable file in a folder that takes no new files is updated in place: by this process (which, as root,
    // may still replace it) and by an unprivileged one, which cannot make a temporary file beside it.
    void writableFileInReadOnlyFolderIsUpdated_data() {
        QTest::addColumn<bool>("unprivileged");
        QTest::newRow("this process") << false;
        QTest::newRow("unprivileged process") << true;
    }
    void writableFileInReadOnlyFolderIsUpdated() {
        QFETCH(bool, unprivileged);
#ifdef Q_OS_WIN
        if (unprivileged)
            QSKIP("needs an unprivileged user to switch to and POSIX permissions; Windows has neither");
        QSKIP("Windows has no read-only folders: the read-only mark of a folder does not stop new files in it");
#endif
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(folder->path(),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        if (unprivileged) {
            QCOMPARE(runHelper({QStringLiteral("--as-nobody"), QStringLiteral("write"), path,
                                QStringLiteral("Airports"), QStringLiteral("LHR"), QStringLiteral("LON")}),
                     0);
            QByteArray value;
            QCOMPARE(runHelper({QStringLiteral("--as-nobody"), QStringLiteral("read"), path, QStringLiteral("Airports"),
                                QStringLiteral("LHR")},
                               &value),
                     0);
            QCOMPARE(value, QByteArray("LON"));
        } else {
            QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                                  QStringLiteral("LON")));
        }
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n"));
        QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("CityCodes.ini")});
        QCOMPARE(services->ErrorNumber(), 0);
    }

    void readOnlyFolderWithoutFile() {
#ifdef Q_OS_WIN
        QSKIP("Windows has no read permission to take away and no read-only folders");
#endif
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                               QStringLiteral("LON")));
        QVERIFY(!QFile::exists(path));
    }

    void readOnlyFileIsNotReplaced() {
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
        QVERIFY(!IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                               QStringLiteral("LON")));
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\n"));
    }

    // The lock file and a new table are open to the accounts that may write the folder, whatever the umask of the
    // process that made them: one that only its maker could open would shut every other account out.
    void madeFilesFollowTheFolderNotTheUmask_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("processUmask");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("group folder, strict umask") << 0770 << 077 << 0664;
        QTest::newRow("group folder, usual umask") << 02775 << 022 << 0664;
        QTest::newRow("folder open to all, strict umask") << 0777 << 077 << 0666;
        QTest::newRow("private folder, lax umask") << 0700 << 0 << 0644;
    }
    void madeFilesFollowTheFolderNotTheUmask() {
        QFETCH(int, folderMode);
        QFETCH(int, processUmask);
        QFETCH(int, fileMode);
#ifdef Q_OS_WIN
        Q_UNUSED(folderMode);
        Q_UNUSED(processUmask);
        Q_UNUSED(fileMode);
        QSKIP("Windows has no umask and no POSIX mode bits: a new file takes the folder's access rules");
#else
        QVERIFY(::chmod(qPrintable(folder->path()), static_cast<mode_t>(folderMode)) == 0);
        const mode_t umaskBefore = ::umask(static_cast<mode_t>(processUmask));
        const bool stored = IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                                          QStringLiteral("LON"));
        ::umask(umaskBefore);
        QVERIFY(stored);
        for (const QString &made : {path, path + QStringLiteral(".lck")}) {
            struct stat status {};
            QVERIFY(::stat(qPrintable(made), &status) == 0);
            QCOMPARE(QString::number(status.st_mode & 07777, 8), QString::number(fileMode, 8));
        }
#endif
    }

    // A write that fails for real, as on a full disk: the table keeps every byte, the write reports that it did not
    // store, and once there is room again the same write lands. A 4,096-byte table gets a new entry, either through
    // a new file beside it or, in a folder that takes no new files, rewritten in place. The file system's own words
    // come back as the reason, and nothing is left behind: no new file, no journal in the table.
    void failedWriteKeepsTheOldTable_data() {
        QTest::addColumn<bool>("smallFileSystem"); // false: a child with a file-size limit of the table's size
        QTest::addColumn<int>("freeBlocks");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("stored");
        QTest::newRow("size limit, new file") << false << 0 << false << false;
        QTest::newRow("size limit, in place") << false << 0 << true << false;
        QTest::newRow("full disk, new file") << true << 0 << false << false;
        QTest::newRow("one block free, new file") << true << 1 << false << false;
        QTest::newRow("two blocks free, new file") << true << 2 << false << true;
        QTest::newRow("full disk, in place") << true << 0 << true << false;
        // In place the table first takes a whole copy of its new contents and a journal line past its end (two
        // more blocks here), so that a writer killed in the middle leaves something whole to finish from.
        QTest::newRow("one block free, in place") << true << 1 << true << false;
        QTest::newRow("two blocks free, in place") << true << 2 << true << true;
    }
    void failedWriteKeepsTheOldTable() {
        QFETCH(bool, smallFileSystem);
        QFETCH(int, freeBlocks);
        QFETCH(bool, inPlace);
        QFETCH(bool, stored);
        if (QProcess probe; !smallFileSystem && !LimitFileSize(probe, 4096))
            QSKIP("this system sets no limit on the size of a process's files");
        const QString mountPoint = folder->filePath(QStringLiteral("fs"));
        QVERIFY(QDir().mkdir(mountPoint));
        std::optional<SmallFileSystem> fs;
        if (smallFileSystem) {
            fs.emplace(mountPoint, 16 * SmallFileSystem::BlockSize);
            if (!fs->isMounted())
                QSKIP(qPrintable(fs->whyNot()));
        }
        path = QDir(mountPoint).filePath(QStringLiteral("CityCodes.ini"));
        // A temporary folder of this test's own (for this process and its child), where no other test's copies are.
        const QString temporary = folder->filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkdir(temporary));
        const QByteArray temporaryBefore = qgetenv("TMPDIR");
        const auto restoreTemporary = qScopeGuard([&] { qputenv("TMPDIR", temporaryBefore); });
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QByteArray table = kHandWritten;
        for (int n = 0; table.size() < 4096 - 32; ++n)
            table += (numbered(QStringLiteral("X"), n) + QStringLiteral("=XXX\r\n")).toUtf8();
        table += QByteArray(4096 - table.size() - 2, ';') + "\r\n";
        QCOMPARE(table.size(), 4096);
        write(table);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        if (inPlace)
            QVERIFY(QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::ExeOwner));
        if (fs)
            QVERIFY(fs->fillLeaving(freeBlocks));
        const QStringList before = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);

        IniFile ini(*services);
        const QStringList zrh{QStringLiteral("write"), path, QStringLiteral("Airports"), QStringLiteral("ZRH"),
                              QStringLiteral("ZRH")};
        QByteArray grown = table;
        grown.replace("lgw= LON\r\n", "lgw= LON\r\nZRH=ZRH\r\n");
        if (smallFileSystem) {
            QCOMPARE(ini.WriteValue(path, QStringLiteral("Airports"), QStringLiteral("ZRH"), QStringLiteral("ZRH")),
                     stored);
            if (!stored)
                QCOMPARE(ini.WriteError(), QStringLiteral("No space left on device"));
        } else {
            QCOMPARE(runHelper(zrh, nullptr, [](QProcess &child) { LimitFileSize(child, 4096); }), 1);
        }
        QCOMPARE(contents(), stored ? grown : table);
        if (stored)
            return;
        // Nothing left behind: no new file beside the table, no copy in the temporary folder.
        QStringList after = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
        after.removeOne(QStringLiteral("CityCodes.ini.lck"));
        QCOMPARE(after, before);
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        if (fs)
            fs->makeRoom();
        QCOMPARE(runHelper(zrh), 0);
        QCOMPARE(contents(), grown);
        QVERIFY(QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // A writer holding the writers' lock (a child told to keep it): the other waits for it and then lands, or gives
    // up after LockWait and stores nothing; it never writes while the lock is held (the holder checks the table
    // did not change). A holder that dies lets go of its lock at once. The lock is on the lock file beside the table
    // or, in a folder that takes no new files, on the table itself.
    void aWriterHoldingTheLock_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>(
            "holdMs"); // -1: the holder is killed while it holds the lock; below: its lock file deleted
        QTest::addColumn<bool>("stored");
        for (const bool inPlace : {false, true}) {
            const char *where = inPlace ? "table itself" : "lock file beside";
            QTest::addRow("%s: held 8 s, the other gives up", where) << inPlace << 8000 << false;
            QTest::addRow("%s: held 2 s, the other waits", where) << inPlace << 2000 << true;
            QTest::addRow("%s: holder killed", where) << inPlace << -1 << true;
        }
        // Someone deletes the lock file the holder holds: the writer makes a new one and still waits for the holder,
        // at the table's own lock.
        QTest::addRow("lock file beside: deleted while held, the other waits") << false << -2000 << true;
    }
    void aWriterHoldingTheLock() {
        QFETCH(bool, inPlace);
        QFETCH(int, holdMs);
        QFETCH(bool, stored);
        const bool deleteLockFile = holdMs < -1;
        if (deleteLockFile)
            holdMs = -holdMs;
#ifdef Q_OS_WIN
        if (deleteLockFile)
            QSKIP("Windows deletes no file that a process has open");
        if (inPlace)
            QSKIP("Windows has no read-only folders: the read-only mark of a folder does not stop new files in it");
#endif
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        if (inPlace)
            QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));
        IniFile ini(*services);
        // A first write makes the lock file where the folder takes new files.
        QVERIFY(ini.WriteValue(path, QStringLiteral("Airports"), QStringLiteral("CPH"), QStringLiteral("CPH")));
        QCOMPARE(QFile::exists(path + QStringLiteral(".lck")), !inPlace);
        const QByteArray before = contents();

        Children children;
        QProcess &holder = children.start({QStringLiteral("hold"), path, QString::number(holdMs < 0 ? 60000 : holdMs)});
        QVERIFY2(holder.waitForReadyRead(10000), "the holder did not take the lock");
        QCOMPARE(holder.readLine().trimmed(), QByteArray("holding")); // CR LF on Windows
        if (holdMs < 0) {
            holder.kill();
            QVERIFY(holder.waitForFinished(10000));
        }
        if (deleteLockFile)
            QVERIFY(QFile::remove(path + QStringLiteral(".lck")));
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(ini.WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"), QStringLiteral("LON")),
                 stored);
        const qint64 elapsed = waited.elapsed();
        if (holdMs >= 0) {
            QVERIFY(holder.waitForFinished(20000));
            QCOMPARE(holder.exitCode(), 0); // the table did not change while it held the lock
        }
        if (stored) {
            QCOMPARE(contents(), before + "LHR=LON\n");
            if (holdMs > 0)
                QVERIFY2(elapsed >= holdMs - 500, qPrintable(QStringLiteral("stored after %1 ms").arg(elapsed)));
            else
                QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("stored after %1 ms").arg(elapsed)));
        } else {
            QCOMPARE(contents(), before);
            QCOMPARE(ini.WriteError(), QStringLiteral("another writer held the lock for too long"));
            QVERIFY(elapsed >= IniFile::LockWait.count() - 100);
        }
    }

    // A reader in another process that has the table open while it is replaced: the write still lands (Windows
    // replaces no file that another process has open, and the writer waits for the reader there).
    void aReaderHoldingTheTableOpen() {
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        Children children;
        QProcess &reader = children.start({QStringLiteral("open"), path, QStringLiteral("1000")});
        QVERIFY2(reader.waitForReadyRead(10000), "the reader did not open the table");
        QCOMPARE(reader.readLine().trimmed(), QByteArray("holding")); // CR LF on Windows
        IniFile ini(*services);
        QVERIFY2(ini.WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"), QStringLiteral("LON")),
                 qPrintable(ini.WriteError()));
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n"));
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(reader.exitCode(), 0);
    }

    // Four processes adding 100 new keys each to one file at the same time: every write reports success, all 400
    // are there afterwards, and every line that was there before keeps its bytes and place. They run under one
    // account, or under four accounts of one office group (as root; children under other accounts through setpriv,
    // with the usual umask, so that a lock file only its maker may open would shut the others out): through a
    // group-writable folder; through a writable table in a read-only folder; through a folder that only the first
    // account may write, beside a table all four may, so that writers that lock the table itself meet one that makes
    // the lock file beside it; with each account on a personal primary group in a group folder without the setgid
    // bit; and after a first write by root, in the set-up the docs recommend (a table of the office group in a folder
    // only root may write). Whoever wrote last, the table keeps its owner, group and mode (the accounts, which may
    // not give a new file root as its owner, rewrite it in place), and the lock file has the table's group and group
    // write: the table stays the office's.
    void concurrentWritersAllLand_data() {
        QTest::addColumn<bool>("accounts");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("folderOwner"); // "root", "root:office" or "first:office"
        QTest::addColumn<bool>("personalGroups"); // each account's primary group is its own, the office's an extra
        QTest::addColumn<bool>("rootFirst");      // this process (root) fills in an entry before the accounts write
        QTest::addColumn<bool>("lockFileBeside");
        QTest::newRow("one account") << false << 0700 << "root" << false << false << true;
        QTest::newRow("four accounts, group-writable folder")
            << true << 02775 << "root:office" << false << false << true;
        QTest::newRow("four accounts, writable table in a read-only folder")
            << true << 0555 << "root:office" << false << false << false;
        QTest::newRow("four accounts, a folder only the first may write")
            << true << 0755 << "first:office" << false << false << true;
        QTest::newRow("four accounts on personal groups, group folder without setgid")
            << true << 0775 << "root:office" << true << false << true;
        QTest::newRow("four accounts after root, office table in a read-only folder")
            << true << 0755 << "root" << true << true << true;
    }
    void concurrentWritersAllLand() {
        QFETCH(bool, accounts);
        QFETCH(int, folderMode);
        QFETCH(QString, folderOwner);
        QFETCH(bool, personalGroups);
        QFETCH(bool, rootFirst);
        QFETCH(bool, lockFileBeside);
#ifdef Q_OS_WIN
        Q_UNUSED(folderMode);
        Q_UNUSED(folderOwner);
        Q_UNUSED(personalGroups);
        Q_UNUSED(rootFirst);
        if (accounts)
            QSKIP("the writers under other accounts are started through setpriv with POSIX owners and modes");
#else
        if (const QString why = whyNoAccounts(); accounts && !why.isEmpty())
            QSKIP(qPrintable(why));
#endif
        write(kHandWritten);
        QByteArray expected = kHandWritten;
#ifndef Q_OS_WIN
        if (accounts) {
            QVERIFY(::chown(qPrintable(folder->path()),
                            folderOwner.startsWith(QStringLiteral("first")) ? kFirstAccount : 0,
                            folderOwner.endsWith(QStringLiteral("office")) ? kOfficeGroup : 0) == 0);
            QVERIFY(::chmod(qPrintable(folder->path()), static_cast<mode_t>(folderMode)) == 0);
            QVERIFY(setOwnership(path, 0, kOfficeGroup, 0664));
        }
        if (rootFirst) {
            QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("airports"), QStringLiteral("LHR"),
                                                  QStringLiteral("LON")));
            expected.replace("LHR=\r\n", "LHR=LON\r\n");
            QCOMPARE(ownership(path), QStringLiteral("0:%1 664").arg(kOfficeGroup));
        }
        const mode_t umaskBefore = ::umask(022);
#endif
        const QStringList prefixes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        Children children;
        QList<QProcess *> writers;
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            const QStringList burst{QStringLiteral("burst"),    path,
                                    QStringLiteral("Airports"), prefixes.at(i),
                                    QStringLiteral("0"),        QStringLiteral("100")};
            if (!accounts) {
                writers.append(&children.start(burst));
                continue;
            }
#ifndef Q_OS_WIN
            const uid_t account = kFirstAccount + static_cast<uid_t>(i);
            const gid_t primary = personalGroups ? static_cast<gid_t>(account) : kOfficeGroup;
            writers.append(&children.start(asAccount(account, primary, kOfficeGroup) + burst, throughSetpriv));
#endif
        }
#ifndef Q_OS_WIN
        ::umask(umaskBefore);
#endif
        for (QProcess *writer : writers) {
            QVERIFY2(writer->waitForFinished(120000), "a writer did not end in time");
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        }

        IniFile ini(*services);
        QByteArray rest = contents();
        for (const QString &prefix : prefixes) {
            for (int n = 0; n < 100; ++n) {
                const QString key = numbered(prefix, n);
                // The key is part of both sides, so that a failure names it.
                QCOMPARE(key + QLatin1Char('=') + ini.ReadValue(path, QStringLiteral("Airports"), key),
                         key + QStringLiteral("=v%1").arg(n, 4, 10, QLatin1Char('0')));
            }
            rest = withoutBurst(rest, prefix, 100, "\r\n");
        }
        QCOMPARE(rest, expected);
        QStringList beside{QStringLiteral("CityCodes.ini")};
        if (lockFileBeside)
            beside.append(QStringLiteral("CityCodes.ini.lck"));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), beside);
#ifndef Q_OS_WIN
        if (accounts) {
            // Whoever wrote last, the table is root's and the office's, and the lock file is the group's to open.
            QCOMPARE(ownership(path), QStringLiteral("0:%1 664").arg(kOfficeGroup));
            if (lockFileBeside) {
                const QString lock = ownership(path + QStringLiteral(".lck"));
                QVERIFY2(lock.contains(QStringLiteral(":%1 ").arg(kOfficeGroup)), qPrintable(lock));
                QVERIFY2(QFileInfo(path + QStringLiteral(".lck")).permissions() & QFile::WriteGroup, qPrintable(lock));
            }
        }
#endif
    }

    // A writer killed at random moments of a burst of writes, many times: each time the file is the one before a
    // write or the one after it, never cut short or mixed; a temporary file the killed writer left is never read
    // as the table, and the lock it held does not stop the next writer (its burst goes on from here). In a folder
    // that takes no new files the table is rewritten in place: there it is read through the journal a killed
    // writer may have left (as every reader reads it), and the next writer finishes or undoes that rewrite.
    void killedWriterLeavesOldOrNewFile_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced") << false;
        QTest::newRow("rewritten in place") << true;
    }
    void killedWriterLeavesOldOrNewFile() {
        QFETCH(bool, inPlace);
#ifdef Q_OS_WIN
        if (inPlace)
            QSKIP("Windows has no read-only folders: the read-only mark of a folder does not stop new files in it");
#endif
        QByteArray head = "; A table large enough that a kill often lands inside a write.\n[Airports]\n";
        for (int n = 0; n < 3000; ++n)
            head += (numbered(QStringLiteral("X"), n) + QStringLiteral("=XXX\n")).toUtf8();
        const QByteArray tail = "[Other]\nA=B\n";
        write(head + tail);
        if (inPlace)
            QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));

        QRandomGenerator random(20261216);
        int written = 0;
        int kills = 0;
        int strayFiles = 0;
        const QDeadlineTimer budget(4000);
        while (kills < 10 || (!budget.hasExpired() && kills < 200)) {
            Children children;
            QProcess &child = children.start({QStringLiteral("burst"), path, QStringLiteral("Airports"),
                                              QStringLiteral("K"), QString::number(written), QStringLiteral("5000")});
            QVERIFY2(child.waitForReadyRead(10000), "the writer did not start");
            QThread::usleep(random.bounded(1000, 150000));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            ++kills;

            const QByteArray now = FileWriting::RewriteView(contents());
            const int count = static_cast<int>(now.count("\nK"));
            QVERIFY2(count >= written, "a write that was done is lost");
            QCOMPARE(now, head + burstLines(QStringLiteral("K"), count) + tail);
            written = count;
            // The entry the writer may have been writing when it was killed is not in the table, whatever a
            // temporary file beside it holds.
            QCOMPARE(read(QStringLiteral("Airports"), numbered(QStringLiteral("K"), written)), QString());
            QStringList strays =
                QDir(folder->path()).entryList({QStringLiteral("CityCodes.ini.*")}, QDir::Files | QDir::Hidden);
            strays.removeOne(QStringLiteral("CityCodes.ini.lck"));
            strayFiles = static_cast<int>(strays.size());
        }
        qInfo("%d kills, %d entries written, %d temporary files left by killed writers", kills, written, strayFiles);

        // After all that, a write still lands on the table and nothing else.
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), numbered(QStringLiteral("K"), written),
                                              QStringLiteral("v%1").arg(written, 4, 10, QLatin1Char('0'))));
        QCOMPARE(contents(), head + burstLines(QStringLiteral("K"), written + 1) + tail);
    }

    // Symbolic links are resolved before anything is locked or checked, and followed only where the link and the
    // file it leads to have the same owner. Accounts of the office group write through links, as child processes:
    //   two program folders whose CityCodes.ini links to one table: both accounts' writes meet at the lock beside
    //     the table and all land there;
    //   a link in a writable folder to a writable table in a read-only folder: the table is rewritten in place;
    //   a link that one account planted in the shared folder to another account's file: the other account's write
    //     stores nothing and its read reads nothing, and the file keeps every byte, owner and mode.
    void linksAreResolvedBeforeLocking_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<int>("writes"); // per account; 0: one write, expected not to store
        QTest::newRow("two program folders linking to one table") << "two folders" << 100;
        QTest::newRow("link in a writable folder to a table in a read-only folder") << "read-only table folder" << 50;
        QTest::newRow("link planted to another account's file") << "planted" << 0;
    }
    void linksAreResolvedBeforeLocking() {
        QFETCH(QString, setUp);
        QFETCH(int, writes);
#ifdef Q_OS_WIN
        Q_UNUSED(setUp);
        Q_UNUSED(writes);
        QSKIP("the accounts are started through setpriv with POSIX owners and modes; Windows follows no link to write");
#else
        if (const QString why = whyNoAccounts(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QDir root(folder->path());
        QVERIFY(::chmod(qPrintable(folder->path()), 0755) == 0);
        const auto makeFolder = [&](const QString &name, uid_t owner, gid_t group, mode_t mode) {
            return root.mkdir(name) && setOwnership(root.filePath(name), owner, group, mode);
        };
        const auto link = [&](const QString &target, const QString &at, uid_t owner) {
            return QFile::link(target, root.filePath(at)) && ::lchown(qPrintable(root.filePath(at)), owner, 0) == 0;
        };
        QString table;        // the file the links lead to
        QStringList throughs; // the path each account writes through
        QByteArray before = kHandWritten;
        if (setUp == QStringLiteral("two folders")) {
            QVERIFY(makeFolder(QStringLiteral("shared"), 0, kOfficeGroup, 02775));
            QVERIFY(makeFolder(QStringLiteral("a"), 0, kOfficeGroup, 02775));
            QVERIFY(makeFolder(QStringLiteral("b"), 0, kOfficeGroup, 02775));
            table = root.filePath(QStringLiteral("shared/CityCodes.ini"));
            QVERIFY(link(QStringLiteral("../shared/CityCodes.ini"), QStringLiteral("a/CityCodes.ini"), 0));
            QVERIFY(link(table, QStringLiteral("b/CityCodes.ini"), 0));
            throughs = {root.filePath(QStringLiteral("a/CityCodes.ini")),
                        root.filePath(QStringLiteral("b/CityCodes.ini"))};
        } else if (setUp == QStringLiteral("read-only table folder")) {
            QVERIFY(makeFolder(QStringLiteral("installed"), 0, 0, 0755));
            QVERIFY(makeFolder(QStringLiteral("shared"), 0, kOfficeGroup, 02777));
            table = root.filePath(QStringLiteral("installed/CityCodes.ini"));
            QVERIFY(link(table, QStringLiteral("shared/CityCodes.ini"), 0));
            throughs = {root.filePath(QStringLiteral("shared/CityCodes.ini"))};
        } else {
            // The first account plants the link in the group's folder, to the second account's own file.
            QVERIFY(makeFolder(QStringLiteral("shared"), 0, kOfficeGroup, 02775));
            QVERIFY(makeFolder(QStringLiteral("home"), kFirstAccount + 1, kFirstAccount + 1, 0755));
            table = root.filePath(QStringLiteral("home/.profile"));
            before = "PATH=/usr/bin:/bin\nexport PATH\n";
            QVERIFY(link(table, QStringLiteral("shared/CityCodes.ini"), kFirstAccount));
            throughs = {root.filePath(QStringLiteral("shared/CityCodes.ini"))};
        }
        {
            QFile file(table);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        const bool planted = writes == 0;
        QVERIFY(planted ? setOwnership(table, kFirstAccount + 1, kFirstAccount + 1, 0644)
                        : setOwnership(table, 0, kOfficeGroup, 0664));
        const QString tableOwnership = ownership(table);
        const QStringList beforeFiles = QDir(QFileInfo(table).absolutePath()).entryList(QDir::Files | QDir::Hidden);

        const QStringList prefixes{QStringLiteral("A"), QStringLiteral("B")};
        Children children;
        QList<QProcess *> writers;
        for (qsizetype i = 0; i < prefixes.size(); ++i) {
            const QString through = throughs.at(i % throughs.size());
            const QStringList command = planted
                                            ? QStringList{QStringLiteral("write"), through, QStringLiteral("Airports"),
                                                          QStringLiteral("LHR"), QStringLiteral("LON")}
                                            : QStringList{QStringLiteral("burst"),    through,
                                                          QStringLiteral("Airports"), prefixes.at(i),
                                                          QStringLiteral("0"),        QString::number(writes)};
            const uid_t account = planted ? kFirstAccount + 1 : kFirstAccount + static_cast<uid_t>(i);
            writers.append(&children.start(asAccount(account, kOfficeGroup, kOfficeGroup) + command, throughSetpriv));
            if (planted)
                break;
        }
        for (QProcess *writer : writers) {
            QVERIFY2(writer->waitForFinished(120000), "a writer did not end in time");
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QVERIFY2(writer->exitCode() == (planted ? 1 : 0), writer->readAllStandardError().constData());
        }
        QCOMPARE(ownership(table), tableOwnership);
        if (planted) {
            QCOMPARE(runHelper(asAccount(kFirstAccount + 1, kOfficeGroup, kOfficeGroup) +
                                   QStringList{QStringLiteral("read"), throughs.first(), QStringLiteral("Airports"),
                                               QStringLiteral("PATH")},
                               nullptr, throughSetpriv),
                     3);
            QCOMPARE(bytesOf(table), before);
            QCOMPARE(QDir(QFileInfo(table).absolutePath()).entryList(QDir::Files | QDir::Hidden), beforeFiles);
            QCOMPARE(QDir(root.filePath(QStringLiteral("shared"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                     QStringList{QStringLiteral("CityCodes.ini")});
            return;
        }
        QByteArray rest = bytesOf(table);
        for (qsizetype i = 0; i < prefixes.size(); ++i)
            rest = withoutBurst(rest, prefixes.at(i), writes, "\r\n");
        QCOMPARE(rest, before);
        // The lock is beside the table where its folder takes new files, and nothing is made beside the links.
        QStringList expectedFiles = beforeFiles;
        if (setUp == QStringLiteral("two folders"))
            expectedFiles.append(QStringLiteral("CityCodes.ini.lck"));
        QCOMPARE(QDir(QFileInfo(table).absolutePath()).entryList(QDir::Files | QDir::Hidden), expectedFiles);
        for (const QString &through : throughs) {
            QVERIFY(QFileInfo(through).isSymbolicLink());
            QCOMPARE(QDir(QFileInfo(through).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                     QStringList{QStringLiteral("CityCodes.ini")});
        }
#endif
    }

    // Someone deletes the lock file while writers hold it ("a stale lock"): two writers' bursts of 50 new entries
    // each all land, while the lock file is deleted every 20 ms, in a folder that takes new files (each writer
    // then makes a new one) and in one that takes none, where an administrator had made it.
    void deletedLockFileLosesNothing_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("writable folder") << false;
        QTest::newRow("read-only folder, lock file made by the administrator") << true;
    }
    void deletedLockFileLosesNothing() {
        QFETCH(bool, readOnlyFolder);
#ifdef Q_OS_WIN
        QSKIP("Windows deletes no file that a process has open");
#endif
        write(kHandWritten);
        const QString lockFile = path + QStringLiteral(".lck");
        QStringList writer; // the writers' account: this process's, or, as root, one that may not write the folder
        if (readOnlyFolder) {
            QFile made(lockFile);
            QVERIFY(FileLock::OpenLockFile(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                     QFile::WriteGroup | QFile::ReadOther));
#ifndef Q_OS_WIN
            if (geteuid() == 0) {
                if (const QString why = whyNoAccounts(); !why.isEmpty())
                    QSKIP(qPrintable(why));
                QVERIFY(setOwnership(path, 0, kOfficeGroup, 0664));
                QVERIFY(setOwnership(lockFile, 0, kOfficeGroup, 0664));
                QVERIFY(::chmod(qPrintable(folder->path()), 0755) == 0);
                writer = asAccount(kFirstAccount, kOfficeGroup, kOfficeGroup);
            }
#endif
        }
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::ExeOther;
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(folder->path(), readOnly));
        const QStringList prefixes{QStringLiteral("A"), QStringLiteral("B")};
        Children children;
        QList<QProcess *> writers;
        for (const QString &prefix : prefixes)
            writers.append(
                &children.start(writer + QStringList{QStringLiteral("burst"), path, QStringLiteral("Airports"), prefix,
                                                     QStringLiteral("0"), QStringLiteral("50")},
                                [&]([[maybe_unused]] QProcess &child) {
#ifndef Q_OS_WIN
                                    if (!writer.isEmpty())
                                        throughSetpriv(child);
#endif
                                }));
        int deleted = 0;
        const QDeadlineTimer limit(120000);
        const auto running = [&] {
            return std::any_of(writers.begin(), writers.end(), [](QProcess *writer) {
                writer->waitForFinished(0);
                return writer->state() != QProcess::NotRunning;
            });
        };
        while (!limit.hasExpired() && running()) {
            if (readOnlyFolder) {
                // Writable for a moment to its owner alone: the writers still pass through it.
                QVERIFY(QFile::setPermissions(folder->path(), readOnly | QFile::WriteOwner));
                deleted += QFile::remove(lockFile) ? 1 : 0;
                QVERIFY(QFile::setPermissions(folder->path(), readOnly));
            } else {
                deleted += QFile::remove(lockFile) ? 1 : 0;
            }
            QThread::msleep(20);
        }
        for (QProcess *writer : writers) {
            QVERIFY2(writer->state() == QProcess::NotRunning, "a writer did not end in time");
            QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        }
        qInfo("the lock file was deleted %d times", deleted);
        QVERIFY(deleted > 0);
        QByteArray rest = contents();
        for (const QString &prefix : prefixes)
            rest = withoutBurst(rest, prefix, 50, "\r\n");
        QCOMPARE(rest, kHandWritten);
    }

    // A writer that ends (as if killed) right after each step of a rewrite in place: the table is read as before or
    // as after at once, and the next writer finds the journal, finishes or undoes the rewrite and adds its own entry,
    // so that the bytes are exactly the old table or the new one with that entry; the owner, group and mode stay.
    // The writer is another account of the office group where the tests run as root.
    void writerEndedAtEachStepOfARewrite_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("after");
        QTest::newRow("after the file was extended") << 0 << false;
        QTest::newRow("after the journal line") << 1 << false;
        QTest::newRow("after the copy of the new contents") << 2 << true;
        QTest::newRow("after the new contents went over the old") << 3 << true;
        QTest::newRow("after the file was cut to its new size") << 4 << true;
    }
    void writerEndedAtEachStepOfARewrite() {
        QFETCH(int, step);
        QFETCH(bool, after);
#ifdef Q_OS_WIN
        Q_UNUSED(step);
        Q_UNUSED(after);
        QSKIP("Windows has no read-only folders: the read-only mark of a folder does not stop new files in it");
#else
        QByteArray before = kHandWritten;
        for (int n = 0; n < 200; ++n)
            before += (numbered(QStringLiteral("X"), n) + QStringLiteral("=XXX\r\n")).toUtf8();
        write(before);
        QStringList writer;
        if (whyNoAccounts().isEmpty()) {
            QVERIFY(setOwnership(path, 0, kOfficeGroup, 0664));
            writer = asAccount(kFirstAccount, kOfficeGroup, kOfficeGroup);
        }
        const QString tableOwnership = ownership(path);
        QVERIFY(::chmod(qPrintable(folder->path()), 0555) == 0);
        const auto start = [&](QProcess &child) {
            if (!writer.isEmpty())
                throughSetpriv(child);
        };
        const QStringList lhr{QStringLiteral("--end-after-step"), QString::number(step), QStringLiteral("write"), path,
                              QStringLiteral("Airports"),         QStringLiteral("LHR"), QStringLiteral("LON")};
        QCOMPARE(runHelper(writer + lhr, nullptr, start), 9);
        QByteArray grown = before;
        grown.replace("LHR=\r\n", "LHR=LON\r\n");
        if (step == 0)
            QVERIFY2(contents().endsWith(QByteArray(100, '\0')), "the writer did not extend the table");
        else if (step < 4)
            QVERIFY2(contents().contains("; Tarifix rewrite in progress"), "the writer left no journal");
        QCOMPARE(read(QStringLiteral("Airports"), QStringLiteral("LHR")), after ? QStringLiteral("LON") : QString());
        QCOMPARE(ownership(path), tableOwnership);

        QCOMPARE(runHelper(writer + QStringList{QStringLiteral("write"), path, QStringLiteral("Airports"),
                                                QStringLiteral("ZRH"), QStringLiteral("ZRH")},
                           nullptr, start),
                 0);
        QByteArray expected = after ? grown : before;
        expected.replace("lgw= LON\r\n", "lgw= LON\r\nZRH=ZRH\r\n");
        QCOMPARE(contents(), expected);
        QCOMPARE(ownership(path), tableOwnership);
        QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("CityCodes.ini")});
#endif
    }

    // A writer killed while it wrote the journal line (the system may stop a write between two pages of it) leaves
    // the table extended with NUL bytes and, where the journal goes, a piece of that line and NUL bytes: the table
    // reads as the old one, and the next writer cuts it back to the old one before it adds its entry.
    void journalLineCutShortReadsAsOldTable_data() {
        QTest::addColumn<int>("kept"); // bytes of the journal line that reached the file; -1: all but its line end
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("none of it") << 0 << false;
        QTest::newRow("its first byte") << 1 << false;
        QTest::newRow("part of its words") << 30 << false;
        QTest::newRow("up to part of the old size") << 50 << false;
        QTest::newRow("up to the new size") << 70 << false;
        QTest::newRow("part of the hash") << 120 << false;
        QTest::newRow("all but its line end") << -1 << false;
        QTest::newRow("all but its line end, the new table shorter") << -1 << true;
        QTest::newRow("part of its words, the new table shorter") << 30 << true;
    }
    void journalLineCutShortReadsAsOldTable() {
        QFETCH(int, kept);
        QFETCH(bool, shrinks);
#ifdef Q_OS_WIN
        Q_UNUSED(kept);
        Q_UNUSED(shrinks);
        QSKIP("Windows has no read-only folders: the read-only mark of a folder does not stop new files in it");
#else
        QByteArray before = kHandWritten;
        for (int n = 0; n < 400; ++n)
            before += (numbered(QStringLiteral("X"), n) + QStringLiteral("=XXX\r\n")).toUtf8();
        QByteArray after = before;
        if (shrinks)
            after.chop(2000);
        else
            after.replace("LHR=\r\n", "LHR=LON\r\n");
        const auto size = [](qsizetype n) { return QByteArray::number(n).rightJustified(20, '0'); };
        const QByteArray line = "\n; Tarifix rewrite in progress: old size " + size(before.size()) + ", new size " +
                                size(after.size()) + ", SHA-256 " +
                                QCryptographicHash::hash(after, QCryptographicHash::Sha256).toHex() + '\n';
        if (kept < 0)
            kept = static_cast<int>(line.size()) - 1;
        const qsizetype journalAt = std::max(before.size(), after.size()) + after.size();
        write(before + QByteArray(journalAt - before.size(), '\0') + line.left(kept) +
              QByteArray(line.size() - kept, '\0'));
        QVERIFY(::chmod(qPrintable(folder->path()), 0555) == 0);

        QCOMPARE(FileWriting::RewriteView(contents()), before);
        QCOMPARE(read(QStringLiteral("Airports"), QStringLiteral("LHR")), QString());
        QCOMPARE(read(QStringLiteral("Other"), QStringLiteral("X0399")), QStringLiteral("XXX"));

        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("ZRH"),
                                              QStringLiteral("ZRH")));
        QByteArray expected = before;
        expected.replace("lgw= LON\r\n", "lgw= LON\r\nZRH=ZRH\r\n");
        QCOMPARE(contents(), expected);
#endif
    }

    // NUL bytes at the end of a table that no rewrite left (fewer than a journal line, or after words that are not
    // one where the journal line would be) are the table's own: they are read and kept.
    void nulBytesNotLeftByARewriteAreKept_data() {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("a few NUL bytes") << QByteArray(20, '\0');
        QTest::newRow("words, then NUL bytes") << QByteArray("; not a journal line") + QByteArray(100, '\0');
    }
    void nulBytesNotLeftByARewriteAreKept() {
        QFETCH(QByteArray, end);
        const QByteArray bytes = kHandWritten + end;
        QCOMPARE(FileWriting::RewriteView(bytes), bytes);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
