// The settings-file reader and writer: what it reads, and that a write changes one entry and nothing else.

#include "hostlib/IniFile.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Recorders.h"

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
        QTest::addColumn<int>("holdMs"); // -1: the holder is killed while it holds the lock
        QTest::addColumn<bool>("stored");
        for (const bool inPlace : {false, true}) {
            const char *where = inPlace ? "table itself" : "lock file beside";
            QTest::addRow("%s: held 8 s, the other gives up", where) << inPlace << 8000 << false;
            QTest::addRow("%s: held 2 s, the other waits", where) << inPlace << 2000 << true;
            QTest::addRow("%s: holder killed", where) << inPlace << -1 << true;
        }
    }
    void aWriterHoldingTheLock() {
        QFETCH(bool, inPlace);
        QFETCH(int, holdMs);
        QFETCH(bool, stored);
#ifdef Q_OS_WIN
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
    // account, or under four accounts of one group (as root; children under other accounts through setpriv, with
    // the usual umask, so that a lock file only its maker may open would shut the others out): through a
    // group-writable folder; through a writable table in a read-only folder, each account with a temporary folder
    // of its own; and through a folder that only the first account may write, beside a table all four may, so
    // that writers that lock the table itself meet one that makes the lock file beside it.
    void concurrentWritersAllLand_data() {
        QTest::addColumn<bool>("accounts");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("folderOfTheFirst"); // the folder belongs to the first account
        QTest::addColumn<bool>("lockFileBeside");
        QTest::newRow("one account") << false << 0700 << false << true;
        QTest::newRow("four accounts, group-writable folder") << true << 02775 << false << true;
        QTest::newRow("four accounts, writable table in a read-only folder") << true << 0555 << false << false;
        QTest::newRow("four accounts, a folder only the first may write") << true << 0755 << true << true;
    }
    void concurrentWritersAllLand() {
        QFETCH(bool, accounts);
        QFETCH(int, folderMode);
        QFETCH(bool, folderOfTheFirst);
        QFETCH(bool, lockFileBeside);
#ifdef Q_OS_WIN
        Q_UNUSED(folderMode);
        Q_UNUSED(folderOfTheFirst);
        if (accounts)
            QSKIP("the writers under other accounts are started through setpriv with POSIX owners and modes");
#else
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (accounts && geteuid() != 0)
            QSKIP("the other accounts' writers need root to be started");
        if (accounts && setpriv.isEmpty())
            QSKIP("setpriv is not installed");
        if (accounts && !reachableByOthers(kHelper))
            QSKIP("the helper cannot be run by other accounts from where it was built");
        const uid_t firstAccount = 64101;
        const gid_t group = 64100;
#endif
        write(kHandWritten);
#ifndef Q_OS_WIN
        QTemporaryDir temporaryFolders;
        if (accounts) {
            QVERIFY(::chown(qPrintable(folder->path()), folderOfTheFirst ? firstAccount : 0, group) == 0);
            QVERIFY(::chmod(qPrintable(folder->path()), static_cast<mode_t>(folderMode)) == 0);
            QVERIFY(::chown(qPrintable(path), 0, group) == 0);
            QVERIFY(::chmod(qPrintable(path), 0664) == 0);
            QVERIFY(::chmod(qPrintable(temporaryFolders.path()), 0755) == 0);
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
            const uid_t account = firstAccount + static_cast<uid_t>(i);
            const QString temporary = temporaryFolders.filePath(prefixes.at(i));
            QVERIFY(QDir().mkdir(temporary));
            QVERIFY(::chown(qPrintable(temporary), account, group) == 0);
            QVERIFY(::chmod(qPrintable(temporary), 0700) == 0);
            writers.append(&children.start(
                QStringList{QStringLiteral("--reuid=%1").arg(account), QStringLiteral("--regid=%1").arg(group),
                            QStringLiteral("--groups=%1").arg(group), QStringLiteral("--"), kHelper} +
                    burst,
                [&](QProcess &child) {
                    child.setProgram(setpriv);
                    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                    environment.insert(QStringLiteral("TMPDIR"), temporary);
                    child.setProcessEnvironment(environment);
                }));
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
                const QByteArray line = (key + QStringLiteral("=v") + key.mid(1) + QStringLiteral("\r\n")).toUtf8();
                QCOMPARE(rest.count(line), 1);
                rest.replace(line, QByteArray());
            }
        }
        QCOMPARE(rest, kHandWritten);
        QStringList beside{QStringLiteral("CityCodes.ini")};
        if (lockFileBeside)
            beside.append(QStringLiteral("CityCodes.ini.lck"));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), beside);
        if (accounts && lockFileBeside) {
            // Whoever made them, the lock file and the table stay open to the group.
            QVERIFY(QFileInfo(path + QStringLiteral(".lck")).permissions() & QFile::WriteGroup);
            QVERIFY(QFileInfo(path).permissions() & QFile::WriteGroup);
        }
    }

    // A writer killed at random moments of a burst of writes, many times: each time the file is the one before a
    // write or the one after it, never cut short or mixed; a temporary file the killed writer left is never read
    // as the table, and the lock it held does not stop the next writer (its burst goes on from here).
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
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
