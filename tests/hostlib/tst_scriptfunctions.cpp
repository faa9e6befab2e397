/*
 * Checks small building blocks that scripts rest on: the bag of named results, the conversions of
 * its items, the splitting of text at a separator and the record of the last error. Most tests
 * make independent calls, but the error test is a sequence: its later steps rely on the number an
 * earlier step left in the services. Converting a missing item or a list throws instead of giving
 * a default value.
 */
#include "hostlib/ResultBag.h"
#include "hostlib/ScriptError.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "tests/support/Recorders.h"

#include <QTest>

class TestScriptFunctions : public QObject {
    Q_OBJECT
private slots:
    void bagKeepsFirstInsertionOrderAndReplacesInPlace() {
        ResultBag bag;
        bag.Add(QStringLiteral("b"), QStringLiteral("1"));
        bag.Add(QStringLiteral("a"), qint16(2));
        // The value changes from text to true, but b keeps its place before a.
        bag.Add(QStringLiteral("b"), true);
        QCOMPARE(bag.Keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        QVERIFY(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("b"))));
        QCOMPARE(bag.Item(QStringLiteral("missing")), nullptr);
    }

    void listsKeepElementZero() {
        // An empty list gets no placeholder at all, hence -1; a filled one has an empty element
        // zero, so two values end at index 2.
        const ResultItem none(ResultItem::ListFrom({}));
        QCOMPARE(none.UpperBound(), -1);
        const ResultItem two(ResultItem::ListFrom({QStringLiteral("X"), QStringLiteral("Y")}));
        QCOMPARE(two.UpperBound(), 2);
        QCOMPARE(two.Element(0), QString());
        QCOMPARE(two.Element(2), QStringLiteral("Y"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, two.Element(3));
    }

    void toBoolean_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("Y") << "Y" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("0") << "0" << false;
        // Other words count as false and do not throw.
        QTest::newRow("word") << "OPEN" << false;
    }
    void toBoolean() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        const ResultItem item(text);
        QCOMPARE(ScriptFunctions::ToBoolean(&item), expected);
    }

    void conversionsFailOnMissingItemOrList() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ScriptFunctions::ToBoolean(nullptr));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ScriptFunctions::ToString(nullptr));
        // Element zero and one value: even a list with a single value has no text form.
        const ResultItem list(QStringList{QString(), QStringLiteral("A")});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ScriptFunctions::ToString(&list));
        const ResultItem number(qint16(-7));
        QCOMPARE(ScriptFunctions::ToString(&number), QStringLiteral("-7"));
    }

    void getField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "2,4-6" << 1 << "2";
        QTest::newRow("second") << "2,4-6" << 2 << "4-6";
        QTest::newRow("beyond") << "2,4-6" << 3 << "";
        QTest::newRow("empty piece") << "2,,4" << 2 << "";
        QTest::newRow("empty text") << "" << 1 << "";
        // Pieces are counted from 1; zero gives an empty text, like a number past the end.
        QTest::newRow("zero") << "2,4" << 0 << "";
    }
    void getField() {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(ScriptFunctions::GetField(text, qint16(n), QLatin1Char(',')), expected);
    }

    void raiseErrorRecordsOnceAndReraisesUnchanged() {
        RecordingPresenter presenter;
        ScriptServices services(presenter);
        QCOMPARE(services.ErrorNumber(), 0);
        try {
            // With nothing recorded, RaiseError still throws, with code 0.
            services.RaiseError();
            QFAIL("RaiseError returned");
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), 0);
        }
        try {
            services.RaiseError(130, QStringLiteral("Tarifix"), QStringLiteral("A general error has occurred."));
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), 130);
        }
        try {
            // Raises the recorded 130 again with its text; catching the error before did not clear
            // the record.
            services.RaiseError();
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), 130);
            QCOMPARE(e.text(), QStringLiteral("A general error has occurred."));
        }
        QCOMPARE(services.ErrorNumber(), 130);
        services.ShowMessage(20, QStringLiteral("Tarifix"), QStringLiteral("No FQQ display found!"));
        // Only ShowMessage reached the presenter; the three raised errors before it showed
        // nothing.
        QCOMPARE(presenter.shown.size(), 1);
        QCOMPARE(presenter.shown.at(0).code, 20);
    }
};

QTEST_GUILESS_MAIN(TestScriptFunctions)
#include "tst_scriptfunctions.moc"
