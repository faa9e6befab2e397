/*
 * Checks the reading of a price line list into rows and the printing of such a row in fixed
 * columns. Displays are put together from a heading and given rows, read, and then flattened to
 * one text per row so that a failed comparison shows the fields together. Rows of the wrong shape
 * must drop out without spoiling their neighbours, and the number of rows is capped. The printing
 * tests feed on rows that the reader made, so they depend on it.
 */
#include "hostlib/PriceLineList.h"

#include <QTest>

namespace {

const QString kHeading = QStringLiteral("LN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL");

// A price line list as the host prints it, with the given rows under the heading.
QString listOf(const QStringList &rows) {
    return QStringLiteral("FXP\n\n") + kHeading + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nFQQ AND LINE NUMBER SHOWS THE FARE QUOTE OF A PRICE LINE\n");
}

// The rows read, one "number|passengers|ptc|fare basis|currency|total" each.
QStringList readRows(const QString &display) {
    // Fare and tax are not among the fields joined here; an empty field still leaves its place
    // between two bars, as in 1|1|ADT||NOK|3225.
    QStringList result;
    for (const PriceLineList::Row &row : PriceLineList::read(display))
        result.append(
            QStringList{QString::number(row.number), row.passengers, row.ptc, row.fareBasis, row.currency, row.total}
                .join(QLatin1Char('|')));
    return result;
}

} // namespace

class TestPriceLineList : public QObject {
    Q_OBJECT

private slots:
    void rows_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << listOf({"01 1-2   ADT MPRONO          NOK      4500       630      5130"})
                             << QStringList{"1|1-2|ADT|MPRONO|NOK|5130"};
        QTest::newRow("three, a family") << listOf({"01 1     ADT MPRONO          NOK      2890       335      3225",
                                                    "02 2     CHD MPRONO          NOK      2170       335      2505",
                                                    "03 3     INF MPRONO          NOK       290         0       290"})
                                         << QStringList{"1|1|ADT|MPRONO|NOK|3225", "2|2|CHD|MPRONO|NOK|2505",
                                                        "3|3|INF|MPRONO|NOK|290"};
        QStringList twelve;
        QStringList twelveRead;
        // Width -2 pads the passenger number on its right, so 3 and 12 take equal room and the
        // later columns line up in all twelve rows. For n = 3 the row starts with 03 and the text
        // expected is 3|3|ADT|Y03FLEX|USD|110.00: the line number loses its zero, the fare basis
        // keeps it.
        for (int n = 1; n <= 12; ++n) {
            twelve.append(QStringLiteral("%1 %2     ADT Y%3FLEX          USD    100.00     10.00    110.00")
                              .arg(n, 2, 10, QLatin1Char('0'))
                              .arg(n, -2)
                              .arg(n, 2, 10, QLatin1Char('0')));
            twelveRead.append(QStringLiteral("%1|%1|ADT|Y%2FLEX|USD|110.00").arg(n).arg(n, 2, 10, QLatin1Char('0')));
        }
        QTest::newRow("twelve") << listOf(twelve) << twelveRead;
        // The first row stops after the passengers and the next one, starting with blanks, brings
        // the rest; both together make one row.
        QTest::newRow("passengers alone on their row")
            << listOf({"01 1,3,5-7", "         ADT MPRONO          NOK      2890       335      3225",
                       "02 2     CHD MPRONO          NOK      2170       335      2505"})
            << QStringList{"1|1,3,5-7|ADT|MPRONO|NOK|3225", "2|2|CHD|MPRONO|NOK|2505"};
        QTest::newRow("no fare basis") << listOf({"01 1     ADT                 NOK      2890       335      3225"})
                                       << QStringList{"1|1|ADT||NOK|3225"};
        // Each bad row has one fault: small letters in the currency, a total that is no number,
        // line number 00, an extra word after the fare basis, a letter as passenger.
        QTest::newRow("rows of another shape left out")
            << listOf({"01 1     ADT MPRONO          NOK      2890       335      3225",
                       "02 2     CHD MPRONO          nok      2170       335      2505",
                       "03 3     INF MPRONO          NOK       290         0       ABC",
                       "00 4     ADT MPRONO          NOK      2890       335      3225",
                       "05 5     ADT MPRONO EXTRA    NOK      2890       335      3225",
                       "06 A     ADT MPRONO          NOK      2890       335      3225"})
            << QStringList{"1|1|ADT|MPRONO|NOK|3225"};
        QTest::newRow("a fare quote, not a list")
            << QStringLiteral("FQQ1\n\nPRICE LINE 01   PAX 1     ADT\n") << QStringList{};
        // Forty blanks and an X stretch a good row of 62 characters to 103, and then nothing is
        // read.
        QTest::newRow("a line too long for a screen")
            << listOf({"01 1     ADT MPRONO          NOK      2890       335      3225" +
                       QString(40, QLatin1Char(' ')) + "X"})
            << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void rows() {
        QFETCH(QString, display);
        QFETCH(QStringList, expected);
        QCOMPARE(readRows(display), expected);
    }

    // At most the rows a display may list.
    void manyRows() {
        QStringList rows;
        // Line numbers have two digits, so they start again at 01 after 99: n = 98 gives 99 and n
        // = 99 gives 01.
        for (int n = 0; n < 150; ++n)
            rows.append(QStringLiteral("%1 1     ADT Y               NOK      2890       335      3225")
                            .arg(n % 99 + 1, 2, 10, QLatin1Char('0')));
        QCOMPARE(PriceLineList::read(listOf(rows)).size(), PriceLineList::MaxRows);
    }

    // Every row in the same columns, whatever its words' lengths.
    void rowText_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << listOf({"01 1     ADT MPRONO          NOK      2890       335      3225"})
                               << "01  1         ADT  MPRONO          NOK       3225";
        // A value too long for its column loses its end to a plus sign: the passengers keep eight
        // characters in nine columns, the fare basis fourteen in fifteen.
        QTest::newRow("long passengers and fare basis")
            << listOf({"12 1,3,5,7,9,11", "         CHD YLONGFAREBASIS12 USD    100.00     10.00    110.00"})
            << "12  1,3,5,7,+ CHD  YLONGFAREBASIS+ USD     110.00";
        QTest::newRow("no fare basis") << listOf({"02 2     INF                 NOK       290         0       290"})
                                       << "02  2         INF                  NOK        290";
    }
    void rowText() {
        QFETCH(QString, display);
        QFETCH(QString, expected);
        const QList<PriceLineList::Row> rows = PriceLineList::read(display);
        // A failed comparison leaves the function, so first() is not called on an empty list.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(PriceLineList::rowText(rows.first()), expected);
        QCOMPARE(PriceLineList::rowText(rows.first()).size(), 49);
        QCOMPARE(PriceLineList::headingText(), QStringLiteral("LN  PAX       PTC  FARE BASIS      CUR      TOTAL"));
    }
};

QTEST_GUILESS_MAIN(TestPriceLineList)
#include "tst_pricelinelist.moc"
