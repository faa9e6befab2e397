// The fare update form and the journal of stored fares: two runs of the tool on the sample booking, the second
// started on the same host after the first stored its fare, as an agent who corrects what was stored does.

#include "fare/StoredFareJournal.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/forms/FareUpdateFormHarness.h"

#include <QDir>
#include <QTest>

class TestFrmTTIinputJournal : public QObject {
    Q_OBJECT

    std::unique_ptr<FareUpdateHarness> first;
    std::unique_ptr<FareUpdateHarness> second;

    static void clickOK(FareUpdateHarness &run) { QTest::mouseClick(run.button("cmdOK"), Qt::LeftButton); }

    // The first run stores the sample fare as priced; the second opens on the same host and the same data folder.
    void twoRuns() {
        first->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(first->form());
        clickOK(*first);
        QVERIFY(first->ended());
        QVERIFY(first->fixture->questions.asked.isEmpty());

        second->fixture->dataFolder = first->fixture->dataFolder;
        second->host = first->host;
        second->fixture->openLink = [shared = first->host]() -> std::unique_ptr<HostLink> {
            return std::make_unique<SimulatedHostLink>(shared);
        };
        second->run(0);
        QVERIFY(second->form());
    }

private slots:
    void init() {
        first = std::make_unique<FareUpdateHarness>();
        second = std::make_unique<FareUpdateHarness>();
    }
    void cleanup() {
        second->host.reset();
        second->finish();
        first->finish();
    }

    // The second run's OK asks which stored fare to write; the default updates stored fare 1 with the corrected
    // fare identifier, so that no second stored fare stands beside it.
    void secondRunUpdatesTheFirstRunsStoredFare() {
        twoRuns();
        FareUpdateHarness::typeOver(second->box("txtFareIdentifier"), QStringLiteral("I"));
        const qsizetype before = second->host->receivedCommands().size();
        clickOK(*second);

        const QList<RecordingQuestions::Asked> &asked = second->fixture->questions.asked;
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Tarifix"));
        QCOMPARE(asked.first().answers, (QStringList{"&Update stored fare 1", "&New stored fare", "&Go back"}));
        QCOMPARE(asked.first().proceed, QStringLiteral("&Update stored fare 1"));
        QCOMPARE(asked.first().goBack, QStringLiteral("&Go back"));
        QVERIFY(second->ended());

        const QStringList sent = second->host->receivedCommands().mid(before);
        QCOMPARE(sent.size(), 3);
        QVERIFY2(sent.at(0).startsWith(QLatin1String("TTIF/TS\"1\"/")), qPrintable(sent.at(0)));
        QCOMPARE(second->host->storedFareDesk().storedFares().size(), 1);
        QCOMPARE(second->host->storedFareDesk().storedFares().first().fareIdentifier, QStringLiteral("I"));

        QFile journal(StoredFareJournal::Path(second->fixture->dataFolder));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = journal.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // two records, each with its line end
        for (int i = 0; i < 2; ++i) {
            const auto record = StoredFareJournal::FromLine(lines.at(i));
            QVERIFY(record);
            QCOMPARE(record->booking, QStringLiteral("7XK4QP"));
            QCOMPARE(record->passengers, QStringLiteral("1-2"));
            QCOMPARE(record->segments, QStringLiteral("3-5"));
            QCOMPARE(record->storedFare, QStringLiteral("1"));
            QCOMPARE(record->outcome, StoredFareJournal::Outcome::Stored);
        }
    }

    // Go back leaves the form open with everything as typed and nothing sent.
    void goBackKeepsTheFormOpen() {
        twoRuns();
        FareUpdateHarness::typeOver(second->box("txtFareIdentifier"), QStringLiteral("I"));
        const qsizetype before = second->host->receivedCommands().size();
        second->fixture->questions.choices = {2};
        clickOK(*second);
        QCOMPARE(second->fixture->questions.asked.size(), 1);
        QVERIFY(!second->ended());
        QVERIFY(second->form());
        QCOMPARE(second->box("txtFareIdentifier")->text(), QStringLiteral("I"));
        QVERIFY(second->button("cmdOK")->isEnabled());
        QCOMPARE(second->host->receivedCommands().size(), before);
    }
};

QTEST_MAIN(TestFrmTTIinputJournal)
#include "tst_frmttiinput_journal.moc"
