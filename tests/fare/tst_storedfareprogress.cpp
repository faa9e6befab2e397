// What the host holds of the stored fare a run made, read the way the messages and a journal of stored fares read
// it: whether it is half-written, what it holds and what it lacks.

#include "fare/StoredFareProgress.h"

#include <QTest>

using Part = StoredFareProgress::Part;
Q_DECLARE_METATYPE(QList<Part>)

class TestStoredFareProgress : public QObject {
    Q_OBJECT

private slots:
    void namesWhatTheStoredFareHoldsAndLacks_data() {
        QTest::addColumn<QList<Part>>("accepted");
        QTest::addColumn<bool>("incomplete");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("nothing stored") << QList<Part>{} << false << QString()
                                        << "the fare, the fare calculation and "
                                           "the segment data";
        QTest::newRow("fare only") << QList<Part>{Part::Fare} << true << "the fare"
                                   << "the fare calculation and the segment data";
        QTest::newRow("without segment data")
            << QList<Part>{Part::Fare, Part::FareCalculation} << true << "the fare and the fare calculation"
            << "the segment data";
        QTest::newRow("whole") << QList<Part>{Part::Fare, Part::FareCalculation, Part::SegmentData} << false
                               << "the fare, the fare calculation and the segment data" << QString();
        // An update of the fare level keeps what the stored fare held before: the host replaces only the fare.
        QTest::newRow("fare updated after its fare calculation")
            << QList<Part>{Part::Fare, Part::FareCalculation, Part::Fare} << true << "the fare and the fare calculation"
            << "the segment data";
    }
    void namesWhatTheStoredFareHoldsAndLacks() {
        QFETCH(QList<Part>, accepted);
        QFETCH(bool, incomplete);
        QFETCH(QString, held);
        QFETCH(QString, lacking);
        StoredFareProgress progress;
        for (Part part : accepted)
            progress.accepted(part, QStringLiteral("7"));
        QCOMPARE(progress.incomplete(), incomplete);
        QCOMPARE(progress.heldText(), held);
        QCOMPARE(progress.lackingText(), lacking);
        QCOMPARE(progress.number(), accepted.isEmpty() ? QString() : QStringLiteral("7"));
        QCOMPARE(progress.incompleteText(),
                 incomplete ? "Stored fare 7 is incomplete: it lacks " + lacking + "." : QString());
    }

    // Another number is another stored fare: what the first one held says nothing about it.
    void anotherStoredFareStartsEmpty() {
        StoredFareProgress progress;
        progress.accepted(Part::Fare, QStringLiteral("1"));
        progress.accepted(Part::FareCalculation, QStringLiteral("1"));
        progress.accepted(Part::Fare, QStringLiteral("2"));
        QCOMPARE(progress.number(), QStringLiteral("2"));
        QVERIFY(!progress.holds(Part::FareCalculation));
        QCOMPARE(progress.lackingText(), QStringLiteral("the fare calculation and the segment data"));
    }
};

QTEST_GUILESS_MAIN(TestStoredFareProgress)
#include "tst_storedfareprogress.moc"
