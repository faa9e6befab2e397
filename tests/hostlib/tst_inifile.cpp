// The settings-file reader and writer: what it reads, and that a write changes one entry and nothing else.

#include "hostlib/IniFile.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "tests/support/Recorders.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <unistd.h>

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
    QProcess &start(const QStringList &arguments) {
        auto child = std::make_unique<QProcess>();
        child->start(kHelper, arguments);
        m_children.push_back(std::move(child));
        return *m_children.back();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_children;
};

// Runs the helper to its end (bounded) and gives its exit code; -1 when it did not start or end normally.
int runHelper(const QStringList &arguments, QByteArray *output = nullptr) {
    Children children;
    QProcess &child = children.start(arguments);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = child.readAllStandardOutput();
    return child.exitCode();
}

QString numbered(const QString &prefix, int n) {
    return prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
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
        // Nothing left behind beside the file: the write went through a temporary file renamed into place.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("CityCodes.ini")});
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

    // Locks left by writers that died do not stop the next one: a lock naming a process that is gone, and one a
    // writer was killed in making (no process id in it yet), beside which a second writer was killed in making
    // QLockFile's own removal guard.
    void abandonedLocksDoNotBlock_data() {
        QTest::addColumn<QStringList>("leftovers");
        QTest::addColumn<bool>("withDeadProcess");
        QTest::newRow("lock of a process that is gone") << QStringList{QStringLiteral(".lock")} << true;
        QTest::newRow("empty lock") << QStringList{QStringLiteral(".lock")} << false;
        QTest::newRow("empty lock and empty removal guard")
            << QStringList{QStringLiteral(".lock"), QStringLiteral(".lock.rmlock")} << false;
    }
    void abandonedLocksDoNotBlock() {
        QFETCH(QStringList, leftovers);
        QFETCH(bool, withDeadProcess);
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        QByteArray lockContents;
        if (withDeadProcess) {
            Children children;
            QProcess &gone = children.start({});
            QVERIFY(gone.waitForStarted(10000));
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished(10000));
            lockContents = QByteArray::number(pid) + "\ninifile_helper\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        }
        const QDateTime old = QDateTime::currentDateTime().addMSecs(-2 * IniFile::StaleLockAge.count());
        for (const QString &leftover : leftovers) {
            QFile file(path + leftover);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(leftover == QStringLiteral(".lock") ? lockContents : QByteArray());
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                              QStringLiteral("LON")));
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n"));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("CityCodes.ini")});
    }

    // Four processes adding 100 new keys each to one file at the same time: every write reports success, all 400
    // are there afterwards, and every line that was there before keeps its bytes and place.
    void concurrentWritersAllLand() {
        write(kHandWritten);
        const QStringList prefixes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        Children children;
        QList<QProcess *> writers;
        for (const QString &prefix : prefixes)
            writers.append(&children.start({QStringLiteral("burst"), path, QStringLiteral("Airports"), prefix,
                                            QStringLiteral("0"), QStringLiteral("100")}));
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
                const QByteArray line = (key + QStringLiteral("=v") + key.mid(1) + QStringLiteral("\r\n")).toUtf8();
                QCOMPARE(rest.count(line), 1);
                rest.replace(line, QByteArray());
            }
        }
        QCOMPARE(rest, kHandWritten);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("CityCodes.ini")});
    }

    // A writer killed at random moments of a burst of writes, many times: each time the file is the one before a
    // write or the one after it, never cut short or mixed; a temporary file the killed writer left is never read
    // as the table, and the lock it left does not stop the next writer.
    void killedWriterLeavesOldOrNewFile() {
        QByteArray head = "; A table large enough that a kill often lands inside a write.\n[Airports]\n";
        for (int n = 0; n < 3000; ++n)
            head += (numbered(QStringLiteral("X"), n) + QStringLiteral("=XXX\n")).toUtf8();
        const QByteArray tail = "[Other]\nA=B\n";
        write(head + tail);

        QRandomGenerator random(20261216);
        int written = 0;
        int kills = 0;
        int strayFiles = 0;
        int locksLeft = 0;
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

            const QByteArray now = contents();
            const int count = static_cast<int>(now.count("\nK"));
            QVERIFY2(count >= written, "a write that was done is lost");
            QCOMPARE(now, head + burstLines(QStringLiteral("K"), count) + tail);
            written = count;
            // The entry the writer may have been writing when it was killed is not in the table, whatever a
            // temporary file beside it holds.
            QCOMPARE(read(QStringLiteral("Airports"), numbered(QStringLiteral("K"), written)), QString());
            // A lock the killed writer held is taken over by the next one (its burst goes on from here).
            if (QFile::exists(path + QStringLiteral(".lock")))
                ++locksLeft;
            QStringList strays =
                QDir(folder->path()).entryList({QStringLiteral("CityCodes.ini.*")}, QDir::Files | QDir::Hidden);
            strays.removeIf([](const QString &name) { return name.endsWith(QStringLiteral("lock")); });
            strayFiles = static_cast<int>(strays.size());
        }
        qInfo("%d kills, %d entries written, %d locks and %d temporary files left by killed writers", kills, written,
              locksLeft, strayFiles);

        // After all that, a write still lands on the table and nothing else.
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), numbered(QStringLiteral("K"), written),
                                              QStringLiteral("v%1").arg(written, 4, 10, QLatin1Char('0'))));
        QCOMPARE(contents(), head + burstLines(QStringLiteral("K"), written + 1) + tail);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
