// GetCityCode: the table in CityCodes.ini first, the host's city decode for codes it does not hold, and the
// table growing by the host's answers without disturbing what a person wrote into it.

#include "fare/ErrorConstants.h"
#include "hostlib/FileLock.h"
#include "hostlib/LibraryErrors.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/Failures.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ScriptFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif

namespace {

// The decode display for one airport: a first line that repeats the command, then the airport and
// its city. For LHR and LON it is "CTY LHR", then "AIRPORT LHR  CITY LON".
QString answer(const QString &airport, const QString &city) {
    return QStringLiteral("CTY %1\nAIRPORT %1  CITY %2\n").arg(airport, city);
}

// Gathers what a rewrite could spoil: a byte-order mark, CR LF line ends, both comment signs, a
// section name in capitals, a key in small letters, blanks around "=", an entry without a value,
// and a blank line, a comment and another section after the last entry. Tests build the expected
// file by replacing the "LGW =" line, so that text must occur once.
const QByteArray kHandWritten = "\xEF\xBB\xBF; Airport to city codes. Keep this file in the program folder.\r\n"
                                "# Maintained by the office; the tool adds what the host tells it.\r\n"
                                "[Settings]\r\n"
                                "Owner = Travel One\r\n"
                                "\r\n"
                                "[AIRPORTS]\r\n"
                                "; Oslo\r\n"
                                "osl = OSL\r\n"
                                "LGW =\r\n"
                                "\r\n"
                                "; end of the table\r\n"
                                "[Later]\r\n"
                                "X=Y\r\n";

} // namespace

// Each test puts its table, host answers and permissions in place, starts the objects through the
// fixture and looks codes up with GetCityCode. The scripted host records the commands it gets, so
// their number tells whether a city came from a table or from the host. Two tables can be
// involved: the one in the program folder, at path(), and the agent's own, at userPath().
class TestCityCodes : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fx;

    // The table in the program folder, which for these tests is the fixture's temporary folder.
    QString path() const { return fx->folder.filePath(QStringLiteral("CityCodes.ini")); }
    // A failed QVERIFY in a helper marks the test as failed but returns from the helper alone, not
    // from the test that called it.
    void writeFile(const QByteArray &bytes) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray fileBytes() const { return bytesOf(path()); }
    // The agent's own table, used when the one in the program folder cannot take an entry.
    QString userPath() const { return QDir(fx->dataFolder).filePath(QStringLiteral("CityCodes.ini")); }
    // Gives empty bytes for a file that is missing or cannot be opened, so comparing with an empty
    // array also covers a table that was not created.
    static QByteArray bytesOf(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Makes the folder first, since the agent's data folder need not exist before something is
    // stored in it.
    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    // A new fixture for each test and each data row, so no table, recorded command or permission
    // carries over.
    void init() {
        fx = std::make_unique<ScriptFixture>();
        QVERIFY(fx->folder.isValid());
    }
    // Runs after failed and skipped tests too. The permissions have to come back before the
    // fixture goes: files in a folder without write permission cannot be deleted, and the
    // temporary folder would stay behind. Where the table does not exist, the second call merely
    // fails.
    void cleanup() {
        QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        fx.reset();
    }

    void fileEntryAnswersWithoutHost() {
        // XXX is wrong on purpose: had the host been asked or the value been checked, the result
        // would differ.
        writeFile("[Airports]\nLHR=XXX\n");
        Common &common = fx->startWithHostObjects();
        // An entry in the file wins, right or wrong, and is returned as written.
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("XXX"));
        QVERIFY(fx->script->commands.isEmpty());
    }

    // The table has "[AIRPORTS]" and "osl", the lookup asks for OSL. No answer is scripted for the
    // host, so the city can come from the table alone.
    void sectionAndKeyMatchWithoutRegardToCase() {
        writeFile(kHandWritten);
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("OSL")), QStringLiteral("OSL"));
        QVERIFY(fx->script->commands.isEmpty());
    }

    void hostAnswerIsReturnedWrittenAndReused() {
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands, QStringList{QStringLiteral("CTY LHR")});
        // The second lookup must be answered without the host: the number of commands stays at 1.
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
#ifndef Q_OS_WIN
        // There was no table before, so the section header is written along with the entry. The
        // line ends of a new file are compared outside Windows only.
        QCOMPARE(fileBytes(), QByteArray("[Airports]\nLHR=LON\n"));
#endif
    }

    void unusableAnswerGivesEmptyAndWritesNothing_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("error display") << "CTY LHR\n\nUNKNOWN AIRPORT CODE\n";
        // A well-formed display, but for LGW while LHR was asked; taking it would store a wrong
        // city under LHR.
        QTest::newRow("answer for another airport") << answer(QStringLiteral("LGW"), QStringLiteral("LON"));
        // The city is broken after "LO", so no whole three-letter city stands on that line.
        QTest::newRow("line break in the city") << "CTY LHR\nAIRPORT LHR  CITY LO\nN\n";
        // An equals sign or a bracket in the value could be taken for the syntax of the table
        // itself.
        QTest::newRow("= in the city") << answer(QStringLiteral("LHR"), QStringLiteral("L=N"));
        QTest::newRow("section in the city") << answer(QStringLiteral("LHR"), QStringLiteral("[A]"));
        QTest::newRow("empty") << "";
    }
    void unusableAnswerGivesEmptyAndWritesNothing() {
        QFETCH(QString, reply);
        writeFile(kHandWritten);
        fx->script->answers.insert(QStringLiteral("CTY LHR"), reply);
        Common &common = fx->startWithHostObjects();
        // An unusable answer is no failure for the caller: it gets an empty city. The host was
        // asked once and the table keeps its bytes.
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QString());
        QCOMPARE(fx->script->commands.size(), 1);
        QCOMPARE(fileBytes(), kHandWritten);
    }

    void noTerminalNoHost() {
        Common &common = fx->startWithHostObjects();
        // Taken away after the start, so the rest of the objects are there and just the way to the
        // host is missing. The result is an empty city, and no table is created for it.
        common.objTerminal.reset();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QString());
        QVERIFY(fx->script->commands.isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    // The entry "LGW =" exists but has no value, so the host is asked. The city goes right behind
    // the equals sign and gives "LGW =LON", with the blank before the sign kept and no second LGW
    // line.
    void emptyValueCountsAsMissingAndIsFilledInPlace() {
        writeFile(kHandWritten);
        fx->script->answers.insert(QStringLiteral("CTY LGW"), answer(QStringLiteral("LGW"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LGW")), QStringLiteral("LON"));
        QByteArray expected = kHandWritten;
        expected.replace("LGW =\r\n", "LGW =LON\r\n");
        QCOMPARE(fileBytes(), expected);
    }

    void handWrittenFileKeepsEveryByte() {
        writeFile(kHandWritten);
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // Byte-order mark, comments, order, other sections and CR LF stay; the new entry follows the section's last.
        QByteArray expected = kHandWritten;
        // The new entry goes directly below the last entry, ahead of the blank line and the
        // comment that close the section.
        expected.replace("LGW =\r\n", "LGW =\r\nLHR=LON\r\n");
        QCOMPARE(fileBytes(), expected);
        // Small letters find the entry just written under LHR, again without a command to the
        // host.
        QCOMPARE(common.GetCityCode(QStringLiteral("lhr")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
    }

    // A table the agent may write, in a program folder that takes no new files, grows all the same.
    void writableTableInReadOnlyFolderIsUpdated() {
        writeFile(kHandWritten);
        // With no write permission on the folder, no new file can be made in it, so the table has
        // to grow by a write to the existing file.
        QVERIFY(QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // The lookup must leave no error behind for the caller to trip over.
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        QByteArray expected = kHandWritten;
        expected.replace("LGW =\r\n", "LGW =\r\nLHR=LON\r\n");
        QCOMPARE(fileBytes(), expected);
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
        // The entry went into the program folder's table, so the agent's own must not have been
        // started.
        QVERIFY(!QFile::exists(userPath()));
    }

    // Where the program folder's table cannot be written or read (an installed copy), or not now (another writer
    // keeps its lock beyond the wait; a full disk), the host's answer goes to the agent's own table, which the next
    // lookup reads: each airport still costs one host request, the program folder's table is left as it is, and
    // the agent is not stopped.
    void tableThatCannotBeWrittenGrowsTheUserTable_data() {
        // The texts are read by the test: it compares them whole, and also looks for "no table" at
        // the start and "read-only folder" at the end, so a new row has to keep to these forms.
        QTest::addColumn<QString>("setup");
        QTest::newRow("read-only table in a read-only folder") << "read-only table, read-only folder";
        QTest::newRow("no table in a read-only folder") << "no table, read-only folder";
        QTest::newRow("read-only table") << "read-only table";
        QTest::newRow("a folder named CityCodes.ini") << "folder";
        QTest::newRow("table without read permission") << "unreadable table";
        QTest::newRow("another writer holds the table's lock") << "locked";
        QTest::newRow("full disk") << "full disk";
    }
    void tableThatCannotBeWrittenGrowsTheUserTable() {
        QFETCH(QString, setup);
#ifdef Q_OS_WIN
        if (setup == QStringLiteral("unreadable table") || setup.endsWith(QStringLiteral("read-only folder")))
            QSKIP("Windows has no read permission to take away and no read-only folders (Qt sets the read-only "
                  "attribute of files only)");
#endif
        std::optional<SmallFileSystem> fs;
        // The lock file has the table's full name with ".lck" added; another name would leave the
        // lookup with nothing to wait for.
        QFile lockFile(path() + QStringLiteral(".lck"));
        // Lives until the test returns, so the lock is still held during both lookups.
        FileLock otherWriter(lockFile);
        if (setup == QStringLiteral("full disk")) {
            // A small file system of 16 blocks takes the place of the program folder. The table is
            // written first and the rest filled afterwards; the other way round there would be no
            // room for the table.
            fs.emplace(fx->folder.path(), 16 * SmallFileSystem::BlockSize);
            if (!fs->isMounted())
                QSKIP(qPrintable(fs->whyNot()));
            writeFile(kHandWritten);
            QVERIFY(fs->fillLeaving(0));
        } else if (setup == QStringLiteral("locked")) {
            writeFile(kHandWritten);
            QVERIFY(FileLock::OpenLockFile(lockFile, QFile::ReadOwner | QFile::WriteOwner));
            // A deadline of 0 does not wait: nobody else holds the lock yet, so it must be had at
            // once.
            QCOMPARE(otherWriter.lock(FileLock::Mode::Exclusive, QDeadlineTimer(0)), FileLock::Outcome::Locked);
        } else if (setup == QStringLiteral("folder")) {
            // A folder under the table's name can be neither read nor written as a file.
            QVERIFY(QDir(fx->folder.path()).mkdir(QStringLiteral("CityCodes.ini")));
        } else if (!setup.startsWith(QStringLiteral("no table"))) {
            writeFile(kHandWritten);
            // The unreadable table keeps its write permission, so that reading is what fails; the
            // other rows keep reading and lose writing.
            const QFile::Permissions mode = setup == QStringLiteral("unreadable table")
                                                ? QFile::Permissions(QFile::WriteOwner)
                                                : QFile::Permissions(QFile::ReadOwner | QFile::ReadOther);
            QVERIFY(QFile::setPermissions(path(), mode));
#ifndef Q_OS_WIN
            // Permissions do not stop root from reading, so the case could not arise.
            if (setup == QStringLiteral("unreadable table") && geteuid() == 0)
                QSKIP("running as root, who reads any file; tst_inifile meets this case in an unprivileged process");
#endif
        }
        // Comes last: once the folder is read-only, the table could no longer be created in it.
        if (setup.endsWith(QStringLiteral("read-only folder")))
            QVERIFY(QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Empty where the table is missing, a folder or unreadable; the comparison at the end then
        // expects empty bytes again.
        const QByteArray before = fileBytes();

        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        // The agent must see no message about the table, since the city was found all the same.
        QVERIFY(fx->messages.shown.isEmpty());
#ifndef Q_OS_WIN
        QCOMPARE(bytesOf(userPath()), QByteArray("[Airports]\nLHR=LON\n"));
#endif
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // One command for two lookups: the second was answered from the agent's own table.
        QCOMPARE(fx->script->commands, QStringList{QStringLiteral("CTY LHR")});
        QCOMPARE(fileBytes(), before);
    }

    // Without a user data folder a table that cannot be written only keeps the host being asked.
    void withoutUserFolderTheHostIsAskedAgain() {
        // Set before the objects are started, so they start without a folder for the agent's own
        // table.
        fx->withUserFolder = false;
        writeFile(kHandWritten);
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner));
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // Neither table could keep the answer, so the second lookup costs a second command. The
        // city is right both times.
        QCOMPARE(fx->script->commands.size(), 2);
        QCOMPARE(fileBytes(), kHandWritten);
        QVERIFY(QDir(fx->userFolder.path()).isEmpty());
    }

    // The program folder's entries win over the agent's own; the agent's fill what the program's leave empty.
    void programTableWinsOverUserTable() {
        writeFile(kHandWritten);
        // OSL stands in both tables with different cities, while LGW has a city here and an empty
        // value in the program folder's table, so one lookup shows which table wins and the other
        // how gaps are filled.
        writeBytes(userPath(), "[Airports]\nOSL=XXX\nLGW=LON\n");
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("OSL")), QStringLiteral("OSL"));
        QCOMPARE(common.GetCityCode(QStringLiteral("LGW")), QStringLiteral("LON"));
        QVERIFY(fx->script->commands.isEmpty());
        QCOMPARE(fileBytes(), kHandWritten);
    }

    // A table written with CR alone at the line ends is read line by line and grows in its own line end.
    void crOnlyTable() {
        writeFile("[Airports]\rOSL=OSL\r[Later]\rX=Y\r");
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        // Found only if CR ends a line; were the file taken as one single line, neither the
        // section nor the entry would be seen.
        QCOMPARE(common.GetCityCode(QStringLiteral("OSL")), QStringLiteral("OSL"));
        QVERIFY(fx->script->commands.isEmpty());
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // The new entry ends in CR like its neighbours and stands before "[Later]", inside its own
        // section.
        QCOMPARE(fileBytes(), QByteArray("[Airports]\rOSL=OSL\rLHR=LON\r[Later]\rX=Y\r"));
    }

    void readOnlyFolderWithoutFile() {
#ifdef Q_OS_WIN
        QSKIP("Windows has no read-only folders (Qt sets the read-only attribute of files only)");
#endif
        QVERIFY(QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // The city is returned although nothing could be stored in the program folder, and no
        // table appears there.
        QVERIFY(!QFile::exists(path()));
    }

    void hostileCodeIsNeverSentNorWritten_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("line break") << "LH\nR";
        // The text after the line break would reach the host as a command of its own.
        QTest::newRow("second command") << "LHR\nFXP";
        QTest::newRow("=") << "L=R";
        QTest::newRow("section") << "[X]";
        // Small letters are accepted for a code the table holds, as handWrittenFileKeepsEveryByte
        // shows with "lhr"; "lhx" is in no table and would have to go to the host.
        QTest::newRow("small letters") << "lhx";
        QTest::newRow("four letters") << "LHRX";
    }
    void hostileCodeIsNeverSentNorWritten() {
        QFETCH(QString, code);
        writeFile(kHandWritten);
        Common &common = fx->startWithHostObjects();
        // Such a code raises BadRequest instead of giving an empty city, so the caller can tell it
        // from an airport the host does not know.
        QCOMPARE(failureCode([&] { common.GetCityCode(code); }), LibraryErrors::BadRequest);
        QVERIFY(fx->script->commands.isEmpty());
        QCOMPARE(fileBytes(), kHandWritten);
    }

    void linkFailureKeepsTheLibraryError() {
        // A closed link must reach the caller as LinkFailed; an empty city would look like an
        // answer from the host.
        fx->script->open = false;
        Common &common = fx->startWithHostObjects();
        QCOMPARE(failureCode([&] { common.GetCityCode(QStringLiteral("LHR")); }), LibraryErrors::LinkFailed);
    }

    void simulatedHostDecodesFromItsTable() {
        // "XYZ" is missing from the cities and "BAD" has a value with an equals sign in it, so
        // both kinds of unusable answer come from the simulated host itself.
        const QByteArray json = R"({"lastCommand": "FXP",
            "booking": {"recordLocator": "ABC123", "passengers": ["TEST/A MR"], "segments": []},
            "priceLines": [],
            "cities": {"LHR": "LON", "BAD": "L=N"}})";
        QString error;
        auto scenario = Scenario::fromJson(json, QStringLiteral("test"), &error);
        QVERIFY2(scenario, qPrintable(error));
        // Shared between the test and the link: the factory makes a link to this same host, and
        // the test reads the received commands from it afterwards.
        auto host = std::make_shared<SimulatedHost>(std::move(*scenario));
        fx->openLink = [host] { return std::make_unique<SimulatedHostLink>(host); };
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.GetCityCode(QStringLiteral("XYZ")), QString());
        QCOMPARE(common.GetCityCode(QStringLiteral("BAD")), QString());
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        // Four lookups, three commands: the second LHR came from the table. XYZ and BAD gave an
        // empty city and are not in the file below.
        QCOMPARE(host->receivedCommands(),
                 (QStringList{QStringLiteral("CTY LHR"), QStringLiteral("CTY XYZ"), QStringLiteral("CTY BAD")}));
#ifndef Q_OS_WIN
        QCOMPARE(fileBytes(), QByteArray("[Airports]\nLHR=LON\n"));
#endif
    }

    // A writer of the program folder's table that stopped for good while it held the writers' lock (a child process
    // holding it, then stopped with SIGSTOP): the three lookups of a booking's new airports wait for the lock once,
    // at most a second, and then use the host's answers and the agent's own table without waiting again, so that the
    // form opens within two seconds. The program folder's table is left as it was.
    void aStoppedWriterHoldsUpTheLookupsOnce_data() {
        // Decides what the holder can lock: a lock file made beforehand, or, where the folder
        // takes no new file, the table itself.
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("lock file beside the table") << false;
        QTest::newRow("table in a read-only folder, locked itself") << true;
    }
    void aStoppedWriterHoldsUpTheLookupsOnce() {
        QFETCH(bool, readOnlyFolder);
#ifdef Q_OS_WIN
        Q_UNUSED(readOnlyFolder);
        QSKIP("the holder is stopped with SIGSTOP, which Windows does not have");
#else
        writeFile(kHandWritten);
        if (!readOnlyFolder) {
            // Made before the holder starts, so that it exists when the lock is taken. The QFile
            // closes at the end of the block; the file stays.
            QFile lockFile(path() + QStringLiteral(".lck"));
            QVERIFY(FileLock::OpenLockFile(lockFile, QFile::ReadOwner | QFile::WriteOwner));
        } else {
            QVERIFY(QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        QProcess holder;
        // Declared after the process, so it runs before the QProcess is destroyed, and also when a
        // check below returns early. Without it a stopped child would be left behind with the
        // lock.
        const auto endHolder = qScopeGuard([&] {
            if (holder.state() != QProcess::NotRunning) {
                holder.kill(); // by its id; a stopped process ends on SIGKILL
                holder.waitForFinished(5000);
            }
        });
        holder.start(QStringLiteral(TARIFIX_INIFILE_HELPER), {QStringLiteral("hold"), path(), QStringLiteral("60000")});
        // The holder's word must be read before it is stopped; stopped earlier, it might not have
        // the lock yet and the test would prove nothing.
        QVERIFY2(holder.waitForReadyRead(10000), "the holder did not take the lock");
        QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));
        // A stopped process keeps its files open and its locks held but can no longer release
        // them.
        QVERIFY(::kill(static_cast<pid_t>(holder.processId()), SIGSTOP) == 0);

        // The two lists belong together by position. FRA is its own city, so a city equal to its
        // airport is stored like the others.
        const QStringList airports{QStringLiteral("LHR"), QStringLiteral("CDG"), QStringLiteral("FRA")};
        const QStringList cities{QStringLiteral("LON"), QStringLiteral("PAR"), QStringLiteral("FRA")};
        for (qsizetype i = 0; i < airports.size(); ++i)
            fx->script->answers.insert(QStringLiteral("CTY ") + airports.at(i), answer(airports.at(i), cities.at(i)));
        Common &common = fx->startWithHostObjects();
        // Started after the objects, so the time covers the lookups alone.
        QElapsedTimer lookups;
        lookups.start();
        for (qsizetype i = 0; i < airports.size(); ++i)
            QCOMPARE(common.GetCityCode(airports.at(i)), cities.at(i));
        const qint64 elapsed = lookups.elapsed();
        // A second's wait for each of the three lookups would come to about three seconds and miss
        // this limit; a single wait stays well within it.
        QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("the lookups took %1 ms").arg(elapsed)));
        // Records that a wait for the table was given up, the state that spares the later lookups
        // a wait of their own.
        QVERIFY(common.cityTableWaits.failed);
        QCOMPARE(fx->script->commands.size(), 3);
        // The entries stand in the order of the lookups, the new ones below the older.
        QCOMPARE(bytesOf(userPath()), QByteArray("[Airports]\nLHR=LON\nCDG=PAR\nFRA=FRA\n"));
        QCOMPARE(fileBytes(), kHandWritten);
#endif
    }

    // A CityCodes.ini in the program folder that is a link: followed where the link and the table it leads to have
    // one owner, so that the table there grows; not followed where they do not (a link planted to another account's
    // file): the host's answer then goes to the agent's own table, and the file the link leads to keeps every byte.
    void linkedTable_data() {
        QTest::addColumn<bool>("sameOwner");
        QTest::newRow("link and table of one owner") << true;
        QTest::newRow("link planted to a file of another owner") << false;
    }
    void linkedTable() {
        QFETCH(bool, sameOwner);
#ifdef Q_OS_WIN
        Q_UNUSED(sameOwner);
        QSKIP("links and owners are POSIX ones here; on Windows a linked table is never written");
#else
        // Only root may give a file to another account, so the row with two owners is skipped for
        // other users.
        if (!sameOwner && geteuid() != 0)
            QSKIP("giving the link another owner needs root");
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("profile"));
        writeBytes(target, kHandWritten);
        // The first argument is the existing file, the second the link to make, so the table's
        // name in the program folder becomes the link.
        QVERIFY(QFile::link(target, path()));
        // lchown changes the link itself; chown would follow it and change the table. The user
        // number merely has to differ from the table's owner, and -1 leaves the group as it is.
        if (!sameOwner)
            QVERIFY(::lchown(qPrintable(path()), 64101, static_cast<gid_t>(-1)) == 0);
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QByteArray grown = kHandWritten;
        grown.replace("LGW =\r\n", "LGW =\r\nLHR=LON\r\n");
        // Exactly one of the two tables grows: the linked one for a common owner, the agent's own
        // otherwise.
        QCOMPARE(bytesOf(target), sameOwner ? grown : kHandWritten);
        QCOMPARE(bytesOf(userPath()), sameOwner ? QByteArray() : QByteArray("[Airports]\nLHR=LON\n"));
        // The link must survive the update: replacing it by a plain file would cut the program
        // folder off from the table it leads to.
        QVERIFY(QFileInfo(path()).isSymbolicLink());
        // The lock is beside the table, not beside the link; a link not followed gets no lock at all.
        QCOMPARE(QFile::exists(target + QStringLiteral(".lck")), sameOwner);
        QVERIFY(!QFile::exists(path() + QStringLiteral(".lck")));
        // Whichever table took the entry is read at the next lookup, so the host is asked once in
        // both rows.
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
#endif
    }
};

// Runs without a display; messages are checked through the list in the fixture.
QTEST_GUILESS_MAIN(TestCityCodes)
#include "tst_citycodes.moc"
