// OK's update with the journal of stored fares, over two runs of the tool against the simulated host: a second run
// on the same booking offers to update the first run's stored fare, another booking is stored as a first run is, a
// stored fare gone from the host is reported and replaced on the agent's word, and an incomplete one is completed.

#include "fare/StoredFareJournal.h"
#include "fare/StoredFareUpdate.h"
#include "hostsim/SimulatedHostLink.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/support/FakeFareView.h"
#include "tests/support/ScriptFixture.h"

#include <QDir>
#include <QTemporaryFile>
#include <QTest>

using StoredFareJournal::Outcome;

namespace {

// Two flights, no passenger names: the segments are booking lines 1 and 2.
QByteArray scenarioJson(const QString &locator) {
    return QStringLiteral(R"({"lastCommand": "FXP/S1-2",
        "booking": {"recordLocator": "%1", "passengers": [], "segments": [
            {"airline": "SK", "flight": "1462", "class": "Y", "date": "10MAR", "board": "OSL", "off": "CPH", "status": "HK1"},
            {"airline": "SK", "flight": "501", "class": "Y", "date": "10MAR", "board": "CPH", "off": "LHR", "status": "HK1"}]},
        "priceLines": []})")
        .arg(locator)
        .toUtf8();
}

std::shared_ptr<SimulatedHost> hostOf(const QString &locator) {
    QString error;
    auto scenario = Scenario::fromJson(scenarioJson(locator), QStringLiteral("test"), &error);
    if (!scenario)
        qFatal("%s", qPrintable(error));
    return std::make_shared<SimulatedHost>(std::move(*scenario));
}

const QStringList kUpdateOne = {"&Update stored fare 1", "&New stored fare", "&Go back"};
const QStringList kNewAfterGone = {"&New stored fare", "&Go back"};

// Each command the host received, as its verb and the stored fare it names ("TTIF -": none, a new stored fare).
QStringList verbsAndNumbers(const QStringList &commands) {
    QStringList out;
    for (const QString &command : commands) {
        const auto read = StoredFareDesk::ReadCommand(command);
        const QStringList *ts = read ? read->elements.find(QStringLiteral("TS")) : nullptr;
        out.append(command.left(4) + QLatin1Char(' ') + (ts ? ts->join(QLatin1Char(',')) : QStringLiteral("-")));
    }
    return out;
}

} // namespace

class TestStoredFareUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fx;
    FakeFareView form;

    // A run of the tool on `host`: a fresh script with the same data folder, its booking's record locator read as
    // the fare update form reads it, and the form holding the worked example with `fare`.
    Common &startRun(const std::shared_ptr<SimulatedHost> &host, const QString &locator, const QString &fare) {
        fx->openLink = [host] { return std::make_unique<SimulatedHostLink>(host); };
        fx->messages.shown.clear();
        fx->questions.asked.clear();
        Common &common = fx->startWithHostObjects();
        common.strRecordLocator = locator;
        form = FakeFareView();
        form.texts[FareBox::Fare] = fare;
        form.texts[FareBox::Taxes] = QStringLiteral("200NO/150XT");
        form.texts[FareBox::FareIdentifier] = QStringLiteral("F");
        form.texts[FareBox::SegRel] = QStringLiteral("1-2");
        form.texts[FareBox::FareCalc] = QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END");
        FareRecord &record = common.fare;
        record.strOrigin = QStringLiteral("OSL");
        record.astrAirline = {QString(), "SK", "SK"};
        record.astrFlight = {QString(), "1462", "501"};
        record.astrFareBasis = {QString(), "YOW", "YOW"};
        record.astrTktDes = {QString(), QString(), QString()};
        record.astrBG = {QString(), "20K", "1PC"};
        record.astrNVB = {QString(), QString(), QString()};
        record.astrNVA = {QString(), "15MAR", "15MAR"};
        record.astrDestination = {QString(), "CPH", "LON"};
        record.ablnTransfer = {false, true, false};
        record.ablnSurface = {false, false, false};
        record.colSegments = {1, 2};
        return common;
    }

    QStringList questionsAsked() const {
        QStringList out;
        for (const RecordingQuestions::Asked &asked : fx->questions.asked)
            out.append((asked.answers.isEmpty() ? QStringList{asked.proceed, asked.goBack} : asked.answers)
                           .join(QLatin1Char('|')));
        return out;
    }

    QList<StoredFareJournal::Record> journal() const {
        QFile file(StoredFareJournal::Path(fx->dataFolder));
        QList<StoredFareJournal::Record> out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (const auto record = StoredFareJournal::FromLine(line))
                out.append(*record);
        }
        return out;
    }

private slots:
    void init() { fx = std::make_unique<ScriptFixture>(); }
    void cleanup() { fx.reset(); }

    // The first run stores stored fare 1 (whole, or only its fare level when the host rejects the fare calculation
    // once and the agent leaves); the second runs on the same booking or another, on a host that may have lost it.
    void secondRun_data() {
        QTest::addColumn<bool>("firstComplete");
        QTest::addColumn<QString>("secondBooking");
        QTest::addColumn<bool>("removedOnHost");
        QTest::addColumn<QList<int>>("choices"); // answers to the question of which stored fare
        QTest::addColumn<bool>("newWhenGone");   // the answer when the host no longer has it
        QTest::addColumn<bool>("stored");        // what the second run's OK gives
        QTest::addColumn<QStringList>("asked");  // the questions asked, by their answers
        QTest::addColumn<QStringList>("sent");   // the second run's commands
        QTest::addColumn<QList<int>>("onHost");  // the stored fares the second run's host holds after it
        QTest::addColumn<QString>("outcome");    // the second run's record in the journal
        QTest::addColumn<QString>("storedFare"); // and the stored fare it names
        QTest::addColumn<QString>("gone");

        const QStringList update = {"TTIF 1", "TTIC 1", "TTIS 1"};
        const QStringList makeNew = {"TTIF -", "TTIC 2", "TTIS 2"};
        QTest::newRow("same booking: update")
            << true << "TTI001" << false << QList<int>{} << false << true << QStringList{kUpdateOne.join('|')} << update
            << QList<int>{1} << "stored"
            << "1"
            << "";
        QTest::newRow("same booking: new stored fare")
            << true << "TTI001" << false << QList<int>{1} << false << true << QStringList{kUpdateOne.join('|')}
            << makeNew << QList<int>{1, 2} << "stored"
            << "2"
            << "";
        QTest::newRow("same booking: go back")
            << true << "TTI001" << false << QList<int>{2} << false << false << QStringList{kUpdateOne.join('|')}
            << QStringList{} << QList<int>{1} << ""
            << ""
            << "";
        QTest::newRow("another booking: new, as a first run")
            << true << "TTI002" << false << QList<int>{} << false << true << QStringList{}
            << QStringList{"TTIF -", "TTIC 1", "TTIS 1"} << QList<int>{1} << "stored"
            << "1"
            << "";
        QTest::newRow("gone on the host: asked, then new")
            << true << "TTI001" << true << QList<int>{} << true << true
            << QStringList{kUpdateOne.join('|'), kNewAfterGone.join('|')} << QStringList{"TTIF 1"} + makeNew
            << QList<int>{2} << "stored"
            << "2"
            << "1";
        QTest::newRow("gone on the host: go back") << true << "TTI001" << true << QList<int>{} << false << false
                                                   << QStringList{kUpdateOne.join('|'), kNewAfterGone.join('|')}
                                                   << QStringList{"TTIF 1"} << QList<int>{} << "not sent"
                                                   << ""
                                                   << "1";
        QTest::newRow("incomplete: update completes it")
            << false << "TTI001" << false << QList<int>{} << false << true << QStringList{kUpdateOne.join('|')}
            << update << QList<int>{1} << "stored"
            << "1"
            << "";
    }
    void secondRun() {
        QFETCH(bool, firstComplete);
        QFETCH(QString, secondBooking);
        QFETCH(bool, removedOnHost);
        QFETCH(QList<int>, choices);
        QFETCH(bool, newWhenGone);
        QFETCH(bool, stored);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, sent);
        QFETCH(QList<int>, onHost);
        QFETCH(QString, outcome);
        QFETCH(QString, storedFare);
        QFETCH(QString, gone);

        // The first run, with nothing in the journal, sends what the tool always sent.
        const std::shared_ptr<SimulatedHost> host = hostOf(QStringLiteral("TTI001"));
        if (!firstComplete)
            host->storedFareDesk().rejectNextOnce(2);
        Common &first = startRun(host, QStringLiteral("TTI001"), QStringLiteral("NOK4500"));
        QCOMPARE(StoredFareUpdate::Send(first, form), firstComplete);
        QVERIFY(fx->questions.asked.isEmpty());
        QCOMPARE(verbsAndNumbers(host->receivedCommands()),
                 firstComplete ? (QStringList{"TTIF -", "TTIC 1", "TTIS 1"}) : (QStringList{"TTIF -", "TTIC 1"}));
        QCOMPARE(journal().size(), 1);
        QCOMPARE(journal().first().outcome, firstComplete ? Outcome::Stored : Outcome::Incomplete);

        const std::shared_ptr<SimulatedHost> secondHost =
            secondBooking == QLatin1String("TTI001") ? host : hostOf(secondBooking);
        if (removedOnHost)
            QVERIFY(secondHost->storedFareDesk().remove(1));
        const qsizetype before = secondHost->receivedCommands().size();
        Common &second = startRun(secondHost, secondBooking, QStringLiteral("NOK4700"));
        fx->questions.choices = choices;
        fx->questions.answer = newWhenGone;
        QCOMPARE(StoredFareUpdate::Send(second, form), stored);

        QCOMPARE(questionsAsked(), asked);
        if (!asked.isEmpty())
            QVERIFY2(fx->questions.asked.first().text.startsWith(
                         firstComplete ? QStringLiteral("Stored fare 1 holds the fare stored for this booking, "
                                                        "passengers and segments on ")
                                       : QStringLiteral("Stored fare 1 holds part of a fare for this booking, "
                                                        "passengers and segments, begun on ")),
                     qPrintable(fx->questions.asked.first().text));
        if (asked.size() > 1)
            QCOMPARE(fx->questions.asked.at(1).text,
                     QStringLiteral("Stored fare 1 no longer exists on the host.\n\nMake a new stored fare?"));
        QVERIFY2(fx->messages.shown.isEmpty(), qPrintable(fx->messages.shown.value(0).text));
        QCOMPARE(verbsAndNumbers(secondHost->receivedCommands().mid(before)), sent);
        if (secondBooking != QLatin1String("TTI001")) // exactly the first run's commands, on its own host
            QCOMPARE(secondHost->receivedCommands(),
                     QStringList(host->receivedCommands()).replaceInStrings("NOK4500", "NOK4700"));

        QList<int> held;
        for (const StoredFareDesk::StoredFare &fare : secondHost->storedFareDesk().storedFares())
            held.append(fare.number);
        QCOMPARE(held, onHost);
        if (stored) {
            const StoredFareDesk::StoredFare &fare = secondHost->storedFareDesk().storedFares().last();
            QCOMPARE(fare.fare, QStringLiteral("NOK4700"));
            QCOMPARE(fare.fareCalc, form.texts.value(FareBox::FareCalc));
            QVERIFY(fare.lines.at(0).segmentData && fare.lines.at(1).segmentData);
        }

        const QList<StoredFareJournal::Record> records = journal();
        QCOMPARE(records.size(), outcome.isEmpty() ? 1 : 2);
        if (outcome.isEmpty())
            return;
        const StoredFareJournal::Record &record = records.last();
        QCOMPARE(StoredFareJournal::OutcomeName(record.outcome), outcome);
        QCOMPARE(record.storedFare, storedFare);
        QCOMPARE(record.gone, gone);
        QCOMPARE(record.booking, secondBooking);
        QCOMPARE(record.segments, QStringLiteral("1-2"));
        QCOMPARE(record.flights, (QStringList{"OSL-CPH SK 1462", "CPH-LON SK 501"}));
        QStringList commands;
        for (const StoredFareJournal::Exchange &exchange : record.exchanges) {
            commands.append(exchange.command);
            QVERIFY(exchange.answered);
            QVERIFY2(exchange.reply.startsWith(exchange.command.left(64).trimmed()), qPrintable(exchange.reply));
        }
        QCOMPARE(commands, secondHost->receivedCommands().mid(before));
        QVERIFY(record.run != records.first().run);
    }

    // The question comes once a run: after Go back the next OK asks again; once the agent chose, a rejected update
    // sent again goes to the same stored fare without asking.
    void askedOnceARun() {
        const std::shared_ptr<SimulatedHost> host = hostOf(QStringLiteral("TTI001"));
        QVERIFY(StoredFareUpdate::Send(startRun(host, QStringLiteral("TTI001"), QStringLiteral("NOK4500")), form));

        Common &second = startRun(host, QStringLiteral("TTI001"), QStringLiteral("NOK4700"));
        const qsizetype before = host->receivedCommands().size();
        fx->questions.choices = {2};
        QVERIFY(!StoredFareUpdate::Send(second, form));
        QCOMPARE(host->receivedCommands().size(), before);
        host->storedFareDesk().rejectNextOnce(3);
        QVERIFY(!StoredFareUpdate::Send(second, form)); // asked again: Update (the default); the host rejects TTIS
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(fx->messages.shown.first().title, QStringLiteral("TTI response error"));
        QVERIFY(StoredFareUpdate::Send(second, form));
        QCOMPARE(questionsAsked(), (QStringList{kUpdateOne.join('|'), kUpdateOne.join('|')}));
        QCOMPARE(verbsAndNumbers(host->receivedCommands().mid(before)),
                 (QStringList{"TTIF 1", "TTIC 1", "TTIS 1", "TTIF 1", "TTIC 1", "TTIS 1"}));
        QCOMPARE(host->storedFareDesk().storedFares().size(), 1);

        // One record for the run, holding both attempts, rewritten in its place.
        const QList<StoredFareJournal::Record> records = journal();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.last().exchanges.size(), 6);
        QCOMPARE(records.last().outcome, Outcome::Stored);
    }

    // Without a data folder, or without the booking's record locator, nothing is asked and nothing is written.
    void noJournalWithoutFolderOrBooking_data() {
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<QString>("locator");
        QTest::newRow("no data folder") << false << "TTI001";
        QTest::newRow("no record locator") << true << "";
    }
    void noJournalWithoutFolderOrBooking() {
        QFETCH(bool, withFolder);
        QFETCH(QString, locator);
        fx->withUserFolder = withFolder;
        const std::shared_ptr<SimulatedHost> host = hostOf(QStringLiteral("TTI001"));
        for (int run = 1; run <= 2; ++run)
            QVERIFY(StoredFareUpdate::Send(startRun(host, locator, QStringLiteral("NOK4500")), form));
        QVERIFY(fx->questions.asked.isEmpty());
        QCOMPARE(host->storedFareDesk().storedFares().size(), 2);
        QVERIFY(!QDir(fx->dataFolder).exists());
    }

    // A journal that cannot be written does not stop the update; the agent is told once a run what it costs.
    void unwritableJournalIsToldOnce() {
        QTemporaryFile blocker;
        QVERIFY(blocker.open());
        fx->dataFolder = blocker.fileName() + QStringLiteral("/data");
        const std::shared_ptr<SimulatedHost> host = hostOf(QStringLiteral("TTI001"));
        host->storedFareDesk().rejectNextOnce(2);
        Common &common = startRun(host, QStringLiteral("TTI001"), QStringLiteral("NOK4500"));
        QVERIFY(!StoredFareUpdate::Send(common, form));
        QVERIFY(StoredFareUpdate::Send(common, form));
        QStringList shown;
        for (const RecordingPresenter::Shown &message : std::as_const(fx->messages.shown))
            shown.append(message.text.section(QLatin1Char('('), 0, 0).section(QStringLiteral("\r\n\r\n"), 0, 0));
        QCOMPARE(shown, (QStringList{"The TTI command raised an error. \r\nCheck your input.",
                                     "The journal of stored fares could not be written "}));
        QVERIFY(fx->messages.shown.last().text.endsWith(
            QStringLiteral(". A later run on this booking will not offer to update this stored fare.")));
        QCOMPARE(host->storedFareDesk().storedFares().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStoredFareUpdate)
#include "tst_storedfareupdate.moc"
