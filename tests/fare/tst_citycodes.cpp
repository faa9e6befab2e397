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
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

QString answer(const QString &airport, const QString &city) {
    return QStringLiteral("CTY %1\nAIRPORT %1  CITY %2\n").arg(airport, city);
}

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

class TestCityCodes : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fx;

    QString path() const { return fx->folder.filePath(QStringLiteral("CityCodes.ini")); }
    void writeFile(const QByteArray &bytes) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray fileBytes() const { return bytesOf(path()); }
    QString userPath() const { return QDir(fx->dataFolder).filePath(QStringLiteral("CityCodes.ini")); }
    static QByteArray bytesOf(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init() {
        fx = std::make_unique<ScriptFixture>();
        QVERIFY(fx->folder.isValid());
    }
    void cleanup() {
        QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        fx.reset();
    }

    void fileEntryAnswersWithoutHost() {
        writeFile("[Airports]\nLHR=XXX\n");
        Common &common = fx->startWithHostObjects();
        // An entry in the file wins, right or wrong, and is returned as written.
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("XXX"));
        QVERIFY(fx->script->commands.isEmpty());
    }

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
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
#ifndef Q_OS_WIN
        QCOMPARE(fileBytes(), QByteArray("[Airports]\nLHR=LON\n"));
#endif
    }

    void unusableAnswerGivesEmptyAndWritesNothing_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("error display") << "CTY LHR\n\nUNKNOWN AIRPORT CODE\n";
        QTest::newRow("answer for another airport") << answer(QStringLiteral("LGW"), QStringLiteral("LON"));
        QTest::newRow("line break in the city") << "CTY LHR\nAIRPORT LHR  CITY LO\nN\n";
        QTest::newRow("= in the city") << answer(QStringLiteral("LHR"), QStringLiteral("L=N"));
        QTest::newRow("section in the city") << answer(QStringLiteral("LHR"), QStringLiteral("[A]"));
        QTest::newRow("empty") << "";
    }
    void unusableAnswerGivesEmptyAndWritesNothing() {
        QFETCH(QString, reply);
        writeFile(kHandWritten);
        fx->script->answers.insert(QStringLiteral("CTY LHR"), reply);
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QString());
        QCOMPARE(fx->script->commands.size(), 1);
        QCOMPARE(fileBytes(), kHandWritten);
    }

    void noTerminalNoHost() {
        Common &common = fx->startWithHostObjects();
        common.objTerminal.reset();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QString());
        QVERIFY(fx->script->commands.isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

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
        expected.replace("LGW =\r\n", "LGW =\r\nLHR=LON\r\n");
        QCOMPARE(fileBytes(), expected);
        QCOMPARE(common.GetCityCode(QStringLiteral("lhr")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
    }

    // A table the agent may write, in a program folder that takes no new files, grows all the same.
    void writableTableInReadOnlyFolderIsUpdated() {
        writeFile(kHandWritten);
        QVERIFY(QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        QByteArray expected = kHandWritten;
        expected.replace("LGW =\r\n", "LGW =\r\nLHR=LON\r\n");
        QCOMPARE(fileBytes(), expected);
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 1);
        QVERIFY(!QFile::exists(userPath()));
    }

    // Where the program folder's table cannot be written or read (an installed copy), or not now (another writer
    // keeps its lock beyond the wait; a full disk), the host's answer goes to the agent's own table, which the next
    // lookup reads: each airport still costs one host request, the program folder's table is left as it is, and
    // the agent is not stopped.
    void tableThatCannotBeWrittenGrowsTheUserTable_data() {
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
        QFile lockFile(path() + QStringLiteral(".lck"));
        FileLock otherWriter(lockFile);
        if (setup == QStringLiteral("full disk")) {
            fs.emplace(fx->folder.path(), 16 * SmallFileSystem::BlockSize);
            if (!fs->isMounted())
                QSKIP(qPrintable(fs->whyNot()));
            writeFile(kHandWritten);
            QVERIFY(fs->fillLeaving(0));
        } else if (setup == QStringLiteral("locked")) {
            writeFile(kHandWritten);
            QVERIFY(FileLock::OpenLockFile(lockFile, QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(otherWriter.lock(FileLock::Mode::Exclusive, QDeadlineTimer(0)), FileLock::Outcome::Locked);
        } else if (setup == QStringLiteral("folder")) {
            QVERIFY(QDir(fx->folder.path()).mkdir(QStringLiteral("CityCodes.ini")));
        } else if (!setup.startsWith(QStringLiteral("no table"))) {
            writeFile(kHandWritten);
            const QFile::Permissions mode = setup == QStringLiteral("unreadable table")
                                                ? QFile::Permissions(QFile::WriteOwner)
                                                : QFile::Permissions(QFile::ReadOwner | QFile::ReadOther);
            QVERIFY(QFile::setPermissions(path(), mode));
#ifndef Q_OS_WIN
            if (setup == QStringLiteral("unreadable table") && geteuid() == 0)
                QSKIP("running as root, who reads any file; tst_inifile meets this case in an unprivileged process");
#endif
        }
        if (setup.endsWith(QStringLiteral("read-only folder")))
            QVERIFY(QFile::setPermissions(fx->folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray before = fileBytes();

        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        QVERIFY(fx->messages.shown.isEmpty());
#ifndef Q_OS_WIN
        QCOMPARE(bytesOf(userPath()), QByteArray("[Airports]\nLHR=LON\n"));
#endif
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands, QStringList{QStringLiteral("CTY LHR")});
        QCOMPARE(fileBytes(), before);
    }

    // Without a user data folder a table that cannot be written only keeps the host being asked.
    void withoutUserFolderTheHostIsAskedAgain() {
        fx->withUserFolder = false;
        writeFile(kHandWritten);
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner));
        fx->script->answers.insert(QStringLiteral("CTY LHR"), answer(QStringLiteral("LHR"), QStringLiteral("LON")));
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(fx->script->commands.size(), 2);
        QCOMPARE(fileBytes(), kHandWritten);
        QVERIFY(QDir(fx->userFolder.path()).isEmpty());
    }

    // The program folder's entries win over the agent's own; the agent's fill what the program's leave empty.
    void programTableWinsOverUserTable() {
        writeFile(kHandWritten);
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
        QCOMPARE(common.GetCityCode(QStringLiteral("OSL")), QStringLiteral("OSL"));
        QVERIFY(fx->script->commands.isEmpty());
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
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
        QVERIFY(!QFile::exists(path()));
    }

    void hostileCodeIsNeverSentNorWritten_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("line break") << "LH\nR";
        QTest::newRow("second command") << "LHR\nFXP";
        QTest::newRow("=") << "L=R";
        QTest::newRow("section") << "[X]";
        QTest::newRow("small letters") << "lhx";
        QTest::newRow("four letters") << "LHRX";
    }
    void hostileCodeIsNeverSentNorWritten() {
        QFETCH(QString, code);
        writeFile(kHandWritten);
        Common &common = fx->startWithHostObjects();
        QCOMPARE(failureCode([&] { common.GetCityCode(code); }), LibraryErrors::BadRequest);
        QVERIFY(fx->script->commands.isEmpty());
        QCOMPARE(fileBytes(), kHandWritten);
    }

    void linkFailureKeepsTheLibraryError() {
        fx->script->open = false;
        Common &common = fx->startWithHostObjects();
        QCOMPARE(failureCode([&] { common.GetCityCode(QStringLiteral("LHR")); }), LibraryErrors::LinkFailed);
    }

    void simulatedHostDecodesFromItsTable() {
        const QByteArray json = R"({"lastCommand": "FXP",
            "booking": {"recordLocator": "ABC123", "passengers": ["TEST/A MR"], "segments": []},
            "priceLines": [],
            "cities": {"LHR": "LON", "BAD": "L=N"}})";
        QString error;
        auto scenario = Scenario::fromJson(json, QStringLiteral("test"), &error);
        QVERIFY2(scenario, qPrintable(error));
        auto host = std::make_shared<SimulatedHost>(std::move(*scenario));
        fx->openLink = [host] { return std::make_unique<SimulatedHostLink>(host); };
        Common &common = fx->startWithHostObjects();
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(common.GetCityCode(QStringLiteral("XYZ")), QString());
        QCOMPARE(common.GetCityCode(QStringLiteral("BAD")), QString());
        QCOMPARE(common.GetCityCode(QStringLiteral("LHR")), QStringLiteral("LON"));
        QCOMPARE(host->receivedCommands(),
                 (QStringList{QStringLiteral("CTY LHR"), QStringLiteral("CTY XYZ"), QStringLiteral("CTY BAD")}));
#ifndef Q_OS_WIN
        QCOMPARE(fileBytes(), QByteArray("[Airports]\nLHR=LON\n"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestCityCodes)
#include "tst_citycodes.moc"
