// The journal of stored fares as a file: a record per run, rewritten by its own run only, every other line kept;
// the record a later run finds for its booking; and a journal that a full disk, a second tool writing at the same
// time or a tool killed while it writes never leaves cut.

#include "fare/StoredFareJournal.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimeZone>
#include <optional>

using StoredFareJournal::Outcome;
using StoredFareJournal::Record;

namespace {

Record record(const QString &run, const QString &booking, const QString &storedFare, Outcome outcome,
              const QString &passengers = QString(), const QString &segments = QStringLiteral("3-5")) {
    Record r;
    r.run = run;
    r.time = QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7, 123), QTimeZone(3600));
    r.booking = booking;
    r.passengers = passengers;
    r.segments = segments;
    r.flights = {QStringLiteral("OSL-CPH SK 1462"), QStringLiteral("CPH-LON SK 501")};
    r.storedFare = storedFare;
    r.exchanges = {{QStringLiteral(R"(TTIF/EQ""/PA""/SA"3-5"/FI"F"/FA"NOK4500")"),
                    QStringLiteral("TTIF/EQ\"\"/PA\"\"/SA\"3-5\"/FI\"F\"/FA\"NOK4500\"\nTST 1 CREATED\n")}};
    r.outcome = outcome;
    return r;
}

// The records of a journal, in order; a line that is not one as a record with run "(unreadable)".
QList<Record> recordsIn(const QString &folder) {
    QList<Record> out;
    const QList<QByteArray> lines = TestFiles::contentOf(StoredFareJournal::Path(folder)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const std::optional<Record> read = StoredFareJournal::FromLine(line);
        Record unreadable;
        unreadable.run = QStringLiteral("(unreadable)");
        out.append(read ? *read : unreadable);
    }
    return out;
}

QStringList runsIn(const QString &folder) {
    QStringList runs;
    for (const Record &r : recordsIn(folder))
        runs.append(r.run);
    return runs;
}

} // namespace

class TestStoredFareJournal : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString folder;
    int m_folders = 0;

private slots:
    void init() { folder = root.filePath(QStringLiteral("data-%1").arg(++m_folders)); }

    // A record travels through its line unchanged, whatever the host or the agent put in it; a host answer is kept
    // up to its limit, and a command that got no answer stays one.
    void recordReadsBackFromItsLine() {
        Record r = record(QStringLiteral("run-1"), QStringLiteral("7XK4QP"), QStringLiteral("12"), Outcome::Incomplete,
                          QStringLiteral("1,3"));
        r.flights.append(QStringLiteral("LON-OSL BA \"766\"\n\u00C5"));
        r.exchanges.append({QStringLiteral("TTIC/TS\"12\"/FC\"A%0AB\""), QString(), false});
        r.exchanges.append({QStringLiteral("TTIS"), QStringLiteral("\n\r\t\"\\\u20AC")});
        r.gone = QStringLiteral("4");
        const QByteArray line = StoredFareJournal::Line(r);
        QVERIFY(!line.contains('\n'));
        QCOMPARE(StoredFareJournal::FromLine(line), std::optional<Record>(r));

        Record longReply = r;
        longReply.exchanges = {{QStringLiteral("TTIC"), QString(StoredFareJournal::MaxReplyChars + 10, u'A')}};
        const std::optional<Record> read = StoredFareJournal::FromLine(StoredFareJournal::Line(longReply));
        QVERIFY(read);
        QCOMPARE(read->exchanges.first().reply.size(), StoredFareJournal::MaxReplyChars);

        for (const Outcome outcome : {Outcome::Stored, Outcome::Incomplete, Outcome::NotSent}) {
            r.outcome = outcome;
            QCOMPARE(StoredFareJournal::FromLine(StoredFareJournal::Line(r))->outcome, outcome);
        }
        QCOMPARE(StoredFareJournal::OutcomeName(Outcome::NotSent), QStringLiteral("not sent"));
    }

    void lineThatIsNoRecord_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("TTIF/FA\"NOK1\"");
        QTest::newRow("cut") << StoredFareJournal::Line(record("r", "B", "1", Outcome::Stored)).chopped(5);
        QTest::newRow("an array") << QByteArray("[1,2]");
        QTest::newRow("no run") << QByteArray(R"({"booking":"B","storedFare":"1","outcome":"stored"})");
        QTest::newRow("unknown outcome") << QByteArray(R"({"run":"r","booking":"B","outcome":"kept"})");
    }
    void lineThatIsNoRecord() {
        QFETCH(QByteArray, line);
        QVERIFY(!StoredFareJournal::FromLine(line));
    }

    // A run's record is appended once and then rewritten in its place; every line of others stays byte for byte,
    // even one that is no record, and the folder is made when missing.
    void writeAppendsAndRewritesOnlyItsOwnRun() {
        QVERIFY(StoredFareJournal::Write(folder, record("run-a", "7XK4QP", "1", Outcome::Incomplete)));
        const QByteArray foreign = "{\"note\": \"written by another program\"}\r\nnot a record at all\n";
        TestFiles::write(StoredFareJournal::Path(folder),
                         TestFiles::contentOf(StoredFareJournal::Path(folder)) + foreign);
        QVERIFY(StoredFareJournal::Write(folder, record("run-b", "K2PW9D", "1", Outcome::Stored)));
        Record a = record("run-a", "7XK4QP", "1", Outcome::Stored);
        a.exchanges.append({QStringLiteral("TTIC"), QStringLiteral("TST 1 FARE CALCULATION STORED")});
        QVERIFY(StoredFareJournal::Write(folder, a));

        const QByteArray expected = StoredFareJournal::Line(a) + '\n' + foreign +
                                    StoredFareJournal::Line(record("run-b", "K2PW9D", "1", Outcome::Stored)) + '\n';
        QCOMPARE(TestFiles::contentOf(StoredFareJournal::Path(folder)), expected);
        // Only the journal and the writers' lock file are there: nothing half-written is left beside them.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"stored-fares.jsonl", "stored-fares.jsonl.lck"}));
    }

    // The record that a later run offers to update: the newest for the same booking, passengers and segments whose
    // stored fare holds the fare, unless a newer one found it gone.
    void findsTheStoredFareToUpdate_data() {
        QTest::addColumn<QList<Record>>("journal"); // oldest first
        QTest::addColumn<QString>("booking");
        QTest::addColumn<QString>("found"); // the run of the record found; empty: none
        const Record stored = record("stored", "7XK4QP", "1", Outcome::Stored);
        const Record incomplete = record("incomplete", "7XK4QP", "2", Outcome::Incomplete);
        const Record notSent = record("not sent", "7XK4QP", "1", Outcome::NotSent);
        Record gone = record("gone", "7XK4QP", QString(), Outcome::NotSent);
        gone.gone = QStringLiteral("1");
        Record goneAndRemade = record("remade", "7XK4QP", "1", Outcome::Stored);
        goneAndRemade.gone = QStringLiteral("1");
        QTest::newRow("no journal") << QList<Record>{} << "7XK4QP"
                                    << "";
        QTest::newRow("same booking") << QList<Record>{stored} << "7XK4QP"
                                      << "stored";
        QTest::newRow("another booking") << QList<Record>{stored} << "K2PW9D"
                                         << "";
        QTest::newRow("no booking known") << QList<Record>{record("x", "", "1", Outcome::Stored)} << ""
                                          << "";
        QTest::newRow("other passengers") << QList<Record>{record("x", "7XK4QP", "1", Outcome::Stored, "2")} << "7XK4QP"
                                          << "";
        QTest::newRow("other segments") << QList<Record>{record("x", "7XK4QP", "1", Outcome::Stored, "", "3-4")}
                                        << "7XK4QP"
                                        << "";
        QTest::newRow("newest first") << QList<Record>{stored, incomplete} << "7XK4QP"
                                      << "incomplete";
        QTest::newRow("incomplete") << QList<Record>{incomplete} << "7XK4QP"
                                    << "incomplete";
        QTest::newRow("not sent passed over") << QList<Record>{stored, notSent} << "7XK4QP"
                                              << "stored";
        QTest::newRow("found gone") << QList<Record>{stored, gone} << "7XK4QP"
                                    << "";
        QTest::newRow("gone, another still there") << QList<Record>{incomplete, stored, gone} << "7XK4QP"
                                                   << "incomplete";
        QTest::newRow("gone, then made again") << QList<Record>{stored, goneAndRemade} << "7XK4QP"
                                               << "remade";
        QTest::newRow("stored after it was found gone")
            << QList<Record>{gone, record("later", "7XK4QP", "1", Outcome::Stored)} << "7XK4QP"
            << "later";
        for (const QString &number : {QStringLiteral("0"), QStringLiteral("1000"), QStringLiteral("1\"/TS\"9"),
                                      QStringLiteral(" 1"), QStringLiteral("")})
            QTest::newRow(qPrintable(QStringLiteral("stored fare \"%1\" is no number").arg(number)))
                << QList<Record>{stored, record("bad", "7XK4QP", number, Outcome::Stored)} << "7XK4QP"
                << "stored";
    }
    void findsTheStoredFareToUpdate() {
        QFETCH(QList<Record>, journal);
        QFETCH(QString, booking);
        QFETCH(QString, found);
        for (const Record &r : std::as_const(journal))
            QVERIFY(StoredFareJournal::Write(folder, r));
        const std::optional<Record> result =
            StoredFareJournal::FindUpdatable(folder, booking, QString(), QStringLiteral("3-5"));
        QCOMPARE(result ? result->run : QString(), found);
        if (result)
            QCOMPARE(*result, journal.at(runsIn(folder).indexOf(found)));
    }

    void unreadableLinesAreSkippedWhenFinding() {
        QVERIFY(QDir().mkpath(folder));
        TestFiles::write(StoredFareJournal::Path(folder),
                         StoredFareJournal::Line(record("old", "7XK4QP", "3", Outcome::Stored)) +
                             "\n{\"run\": \"cut\", \"boo\n");
        const std::optional<Record> result =
            StoredFareJournal::FindUpdatable(folder, QStringLiteral("7XK4QP"), QString(), QStringLiteral("3-5"));
        QVERIFY(result);
        QCOMPARE(result->storedFare, QStringLiteral("3"));
    }

    // Beyond its limit the journal drops its oldest records, down to three quarters of it, and keeps the newest.
    void oldestRecordsGoBeyondTheLimit() {
        QVERIFY(QDir().mkpath(folder));
        QByteArray filler;
        int written = 0;
        while (filler.size() <= StoredFareJournal::MaxBytes - 4000) {
            Record r = record(QStringLiteral("old-%1").arg(++written), "7XK4QP", "1", Outcome::Stored);
            r.exchanges.first().reply = QString(3000, u'X');
            filler += StoredFareJournal::Line(r) + '\n';
        }
        TestFiles::write(StoredFareJournal::Path(folder), filler);
        Record newest = record("newest", "7XK4QP", "2", Outcome::Stored);
        newest.exchanges.first().reply = QString(4000, u'Y');
        QVERIFY(StoredFareJournal::Write(folder, newest));

        const qint64 size = QFileInfo(StoredFareJournal::Path(folder)).size();
        QVERIFY2(size <= StoredFareJournal::MaxBytes * 3 / 4, qPrintable(QString::number(size)));
        const QStringList runs = runsIn(folder);
        QCOMPARE(runs.last(), QStringLiteral("newest"));
        QVERIFY(!runs.contains(QStringLiteral("old-1")));
        QVERIFY(runs.contains(QStringLiteral("old-%1").arg(written)));
        // What stays is the newest part, whole and in order.
        QCOMPARE(runs.first(), QStringLiteral("old-%1").arg(written - runs.size() + 2));
    }

    void folderThatCannotBeMadeIsAReason() {
        QTemporaryFile blocker;
        QVERIFY(blocker.open());
        QString why;
        QVERIFY(!StoredFareJournal::Write(blocker.fileName() + QStringLiteral("/data"),
                                          record("r", "7XK4QP", "1", Outcome::Stored), &why));
        QVERIFY2(why.contains(QStringLiteral("cannot be created")), qPrintable(why));
        QVERIFY(!StoredFareJournal::Write(QString(), record("r", "7XK4QP", "1", Outcome::Stored), &why));
        QVERIFY(!StoredFareJournal::FindUpdatable(QString(), QStringLiteral("7XK4QP"), QString(), QString()));
    }

    // A full disk fails the write with its reason and leaves the journal as it was, byte for byte; once there is
    // room the same record is written.
    void fullDiskLeavesTheJournalWhole() {
        QVERIFY(QDir().mkpath(folder));
        SmallFileSystem fs(folder, 16 * SmallFileSystem::BlockSize);
        if (!fs.isMounted())
            QSKIP(qPrintable(fs.whyNot()));
        QVERIFY(StoredFareJournal::Write(folder, record("first", "7XK4QP", "1", Outcome::Incomplete)));
        const QByteArray before = TestFiles::contentOf(StoredFareJournal::Path(folder));
        QVERIFY(fs.fillLeaving(0));

        Record second = record("second", "7XK4QP", "2", Outcome::Stored);
        second.exchanges.first().reply = QString(3000, u'Z');
        QString why;
        QVERIFY(!StoredFareJournal::Write(folder, second, &why));
        QVERIFY2(why.contains(QStringLiteral("No space left on device")), qPrintable(why));
        QCOMPARE(TestFiles::contentOf(StoredFareJournal::Path(folder)), before);
        QVERIFY(!StoredFareJournal::Write(folder, record("first", "7XK4QP", "1", Outcome::Stored), &why));
        QCOMPARE(TestFiles::contentOf(StoredFareJournal::Path(folder)), before);

        fs.makeRoom();
        QVERIFY2(StoredFareJournal::Write(folder, second, &why), qPrintable(why));
        QCOMPARE(runsIn(folder), (QStringList{"first", "second"}));
        QCOMPARE(recordsIn(folder).first().outcome, Outcome::Incomplete);
    }

    // Two other tools write the journal while this one does: every record of every run lands, in its last form.
    void toolsWritingAtOnceLoseNothing() {
        constexpr int kEach = 40;
        QList<QProcess *> others;
        for (const QString &run : {QStringLiteral("B1"), QStringLiteral("B2")}) {
            auto *child = new QProcess(this);
            child->start(QStringLiteral(TARIFIX_JOURNAL_HELPER), {folder, run, QString::number(kEach)});
            QVERIFY(child->waitForStarted(10000));
            others.append(child);
        }
        for (QProcess *child : std::as_const(others))
            QVERIFY(child->waitForReadyRead(10000));
        for (int i = 1; i <= kEach; ++i)
            QVERIFY(StoredFareJournal::Write(folder, record(QStringLiteral("A-%1").arg(i), "A", "1", Outcome::Stored)));
        for (QProcess *child : std::as_const(others)) {
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
            delete child;
        }

        const QList<Record> records = recordsIn(folder);
        QCOMPARE(records.size(), 3 * kEach);
        QStringList runs;
        for (const Record &r : records) {
            runs.append(r.run);
            QCOMPARE(r.outcome, Outcome::Stored);
        }
        for (const QString &booking : {QStringLiteral("A"), QStringLiteral("B1"), QStringLiteral("B2")}) {
            for (int i = 1; i <= kEach; ++i)
                QVERIFY2(runs.count(QStringLiteral("%1-%2").arg(booking).arg(i)) == 1, qPrintable(booking));
        }
    }

    // A tool killed while it writes leaves a journal of whole records, which the next write keeps.
    void toolKilledWhileWritingLeavesWholeRecords() {
        QProcess child;
        child.start(QStringLiteral(TARIFIX_JOURNAL_HELPER), {folder, QStringLiteral("K"), QStringLiteral("100000")});
        QVERIFY(child.waitForReadyRead(10000));
        QTest::qWait(300);
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        QVERIFY(StoredFareJournal::Write(folder, record("after", "7XK4QP", "1", Outcome::Stored)));
        const QList<Record> records = recordsIn(folder);
        QVERIFY(records.size() >= 1);
        for (const Record &r : records)
            QVERIFY2(r.run != QLatin1String("(unreadable)"), "a record was cut");
        QCOMPARE(records.last().run, QStringLiteral("after"));
    }
};

QTEST_GUILESS_MAIN(TestStoredFareJournal)
#include "tst_storedfarejournal.moc"
