/*
 * Checks how a fare quote display is turned into a bag of named results, and how a price line
 * number becomes the command that asks for one. Three hand-written displays are compared value by
 * value, and the displays of the bundled scenarios are compared with the scenario data behind
 * them. Edited, truncated and random displays then check the other side: a display is either read
 * with figures that add up and segment lists of equal length, or refused with nothing but its flag
 * in the bag. The tests go through parse(), which uses a new parser and an empty bag, while the
 * services are renewed before each test.
 */
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/HostScreens.h"
#include "hostsim/SimulatedHost.h"
#include "tests/support/Recorders.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The sample booking's single-fare pricing response, as the host shows it.
const QString kSample = QStringLiteral(R"(FXP/S3-5/P1-2

PRICE LINE 01   PAX 1-2   ADT   LAST TKT 14MAR

  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES
  OSL SK 1462 M  12MAR MPRONO          12MAR 12MAR 1PC
X CPH SK  501 M  12MAR MPRONO          12MAR 12MAR 1PC
  LON BA  766 M  19MAR MV7NO           19MAR 19MAR 1PC
  OSL

FARE  F   NOK      4500
TAX       NOK       284YQ       173GB        81UB        92NO
TOTAL     NOK      5130
FC  OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32E
    ND ROE8.887530

BAGGAGE ALLOWANCE PER PASSENGER
TICKETS ARE NON-REFUNDABLE
)");

// Taxes wrapped onto a continuation line, an XF tax with its breakdown, a fare calculation cut inside a word.
const QString kXf = QStringLiteral(R"(FQQ

PRICE LINE 01   PAX 1     ADT   LAST TKT 02APR

  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES
  CHI UA 1234 K  03APR KA7NR           03APR 03APR 1PC
  LAX UA  987 K  10APR KA7NR           10APR 10APR 1PC
  CHI

FARE  F   USD    412.00
TAX       USD     30.90US      5.60YC      7.00XY      3.96XA
                  11.20AY      9.00XF ORD4.50LAX4.50
TOTAL     USD    479.66
FC  CHI UA LAX Q6.50 203.00KA7NR UA CHI Q6.50 196.00KA7NR USD412
    .00END ZPORDLAX
)");

// A surface sector, open segments, an equivalent fare, no taxes, a fare calculation cut at a blank.
const QString kMixed = QStringLiteral(R"(FQQ2

PRICE LINE 02   PAX 1     ADT

  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES
  OSL SK 1455 M  22MAY MPRONO          22MAY 22MAY 1PC
  CPH
  STO SK OPEN M        MPRONO                      20K CH25
  LON BA OPEN Y
X EDI BA 1234 YB 01JUN YOWGB/IN90      01JUN 30JUN 23  IN90
  OSL

FARE      EUR    512.00
EQUIV     NOK      5900
TOTAL     NOK      5900
FC  OSL SK CPH/-STO SK LON241.92MPRONO BA EDI BA OSL30.00YOWGB2
    NUC271.92END ROE10 XT173GB81UB
)");

// A missing key, or an item that is not a list, gives the one-element list "<missing>". The
// comparison then fails with a readable message, where a null item would crash the test.
QStringList list(const ResultBag &bag, const char *key) {
    const ResultItem *item = bag.Item(QString::fromLatin1(key));
    if (!item || !item->IsList())
        return {QStringLiteral("<missing>")};
    return item->List();
}

// Keeps an absent item apart from an empty one: the first gives "<missing>", the second the empty
// text that several tests expect.
QString text(const ResultBag &bag, const char *key) {
    const ResultItem *item = bag.Item(QString::fromLatin1(key));
    return item ? ScriptFunctions::ToString(item) : QStringLiteral("<missing>");
}

// A list as the parser delivers it: element 0 empty, then the values.
QStringList fromOne(const QStringList &values) {
    // Value n is thus found at index n, and the upper bound equals the number of values: three
    // carriers give 3.
    return ResultItem::ListFrom(values);
}

// The lists that hold one element for each segment. Their upper bounds must agree, since a caller
// finds the data of one segment at the same index in each. The tax list is left out because its
// length has nothing to do with segments.
const char *const kSegmentKeys[] = {"strKeyFareBasis", "strKeyNVB",         "strKeyNVA",     "strKeyBaggageAllowance",
                                    "strKeyTKTDes",    "strKeyAL",          "strKeyFLGT",    "strKeyBK",
                                    "strKeyDATE",      "strKeyDestination", "blnKeySurface", "blnKeyTransfer"};

} // namespace

// The presenter is declared before the services built on it, so it is destroyed after them.
class TestFareQuoteParser : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    std::unique_ptr<ScriptServices> services;

    // Starts from an empty bag, so whatever the result holds was put there by the parser. The
    // count of one item for a refused display relies on that.
    ResultBag parse(const QString &display) {
        FareQuoteDisplayParser parser(*services);
        return parser.Parse(display, ResultBag());
    }
    // Looks at the flag alone, for tests that ask whether a display is read and not what is in it.
    bool accepted(const QString &display) {
        return ScriptFunctions::ToBoolean(parse(display).Item(QStringLiteral("blnKeyOKDisplay")));
    }

private slots:
    // New services clear the recorded error, so a check for error number 0 is not affected by an
    // earlier test or data row.
    void init() { services = std::make_unique<ScriptServices>(presenter); }

    // Four city rows make three segments: the first row gives the origin, and the city of each
    // later row is the destination of the segment before it. The figures agree as well: 4500 + 284
    // + 173 + 81 + 92 = 5130.
    void readsTheSampleExactly() {
        const ResultBag bag = parse(kSample);
        QVERIFY(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))));
        QCOMPARE(text(bag, "strKeyFare"), QStringLiteral("NOK4500"));
        // Without an EQUIV line the item is still present, as an empty text.
        QCOMPARE(text(bag, "strKeyEquivFare"), QString());
        // The first FC line is 64 characters long, which is the full width, so E and ND are joined
        // without a blank and give END.
        QCOMPARE(text(bag, "strKeyFareCalc"),
                 QStringLiteral("OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530"));
        QCOMPARE(text(bag, "strKeyFareIndicator"), QStringLiteral("F"));
        QCOMPARE(text(bag, "strKeyOrigin"), QStringLiteral("OSL"));
        QCOMPARE(text(bag, "strKeyPassengers"), QStringLiteral("1-2"));
        QCOMPARE(list(bag, "strKeyAL"), fromOne({"SK", "SK", "BA"}));
        QCOMPARE(list(bag, "strKeyFLGT"), fromOne({"1462", "501", "766"}));
        QCOMPARE(list(bag, "strKeyBK"), fromOne({"M", "M", "M"}));
        QCOMPARE(list(bag, "strKeyDATE"), fromOne({"12MAR", "12MAR", "19MAR"}));
        QCOMPARE(list(bag, "strKeyDestination"), fromOne({"CPH", "LON", "OSL"}));
        QCOMPARE(list(bag, "strKeyFareBasis"), fromOne({"MPRONO", "MPRONO", "MV7NO"}));
        QCOMPARE(list(bag, "strKeyNVB"), fromOne({"12MAR", "12MAR", "19MAR"}));
        QCOMPARE(list(bag, "strKeyNVA"), fromOne({"12MAR", "12MAR", "19MAR"}));
        QCOMPARE(list(bag, "strKeyBaggageAllowance"), fromOne({"1PC", "1PC", "1PC"}));
        // Empty columns still fill their places, so the list stays in step with the segments.
        QCOMPARE(list(bag, "strKeyTKTDes"), fromOne({"", "", ""}));
        QCOMPARE(list(bag, "blnKeySurface"), fromOne({"FALSE", "FALSE", "FALSE"}));
        // CPH, the destination of segment 1, is the transfer point.
        QCOMPARE(list(bag, "blnKeyTransfer"), fromOne({"TRUE", "FALSE", "FALSE"}));
        QCOMPARE(list(bag, "strKeyTaxArray"), fromOne({"284YQ", "173GB", "81UB", "92NO"}));
    }

    // The six taxes come to 67.66, and 412.00 + 67.66 = 479.66, the total shown. The breakdown
    // 4.50 + 4.50 explains the 9.00 of the XF tax and is not added a second time; it becomes the
    // last element of the tax list.
    void readsWrappedTaxesAndTheXfBreakdown() {
        const ResultBag bag = parse(kXf);
        QVERIFY(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))));
        QCOMPARE(list(bag, "strKeyTaxArray"),
                 fromOne({"30.90US", "5.60YC", "7.00XY", "3.96XA", "11.20AY", "9.00XF", "ORD4.50LAX4.50"}));
        // The cut fell inside ZPORDLAX: the lines join without a blank.
        QCOMPARE(text(bag, "strKeyFareCalc"),
                 QStringLiteral("CHI UA LAX Q6.50 203.00KA7NR UA CHI Q6.50 196.00KA7NR USD412.00END ZPORDLAX"));
        QCOMPARE(text(bag, "strKeyFare"), QStringLiteral("USD412.00"));
        QCOMPARE(list(bag, "strKeyDestination"), fromOne({"LAX", "CHI"}));
    }

    // Six city rows make five segments. The CPH row has no flight data, so segment 2, from CPH to
    // STO, is the surface sector: its columns are empty but keep their place. The total is in the
    // currency of the EQUIV line and equals it, as there are no taxes.
    void readsSurfaceOpenAndEquivalent() {
        const ResultBag bag = parse(kMixed);
        QVERIFY(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))));
        QCOMPARE(text(bag, "strKeyFare"), QStringLiteral("EUR512.00"));
        QCOMPARE(text(bag, "strKeyEquivFare"), QStringLiteral("NOK5900"));
        QCOMPARE(text(bag, "strKeyFareIndicator"), QString());
        // The cut fell on a blank that the screen dropped: it is restored.
        QCOMPARE(text(bag, "strKeyFareCalc"),
                 QStringLiteral(
                     "OSL SK CPH/-STO SK LON241.92MPRONO BA EDI BA OSL30.00YOWGB2 NUC271.92END ROE10 XT173GB81UB"));
        QCOMPARE(list(bag, "strKeyAL"), fromOne({"SK", "", "SK", "BA", "BA"}));
        // OPEN stands in the flight column but is delivered as an empty flight number. Segments 3
        // and 4 thus look like the surface sector in this list, and the carrier or blnKeySurface
        // tells them apart.
        QCOMPARE(list(bag, "strKeyFLGT"), fromOne({"1455", "", "", "", "1234"}));
        QCOMPARE(list(bag, "strKeyBK"), fromOne({"M", "", "M", "Y", "YB"}));
        QCOMPARE(list(bag, "strKeyDATE"), fromOne({"22MAY", "", "", "", "01JUN"}));
        QCOMPARE(list(bag, "strKeyDestination"), fromOne({"CPH", "STO", "LON", "EDI", "OSL"}));
        QCOMPARE(list(bag, "strKeyFareBasis"), fromOne({"MPRONO", "", "MPRONO", "", "YOWGB/IN90"}));
        QCOMPARE(list(bag, "strKeyNVA"), fromOne({"22MAY", "", "", "", "30JUN"}));
        QCOMPARE(list(bag, "strKeyBaggageAllowance"), fromOne({"1PC", "", "20K", "", "23"}));
        QCOMPARE(list(bag, "strKeyTKTDes"), fromOne({"", "", "CH25", "", "IN90"}));
        QCOMPARE(list(bag, "blnKeySurface"), fromOne({"FALSE", "TRUE", "FALSE", "FALSE", "FALSE"}));
        // The X stands on the EDI row, whose flight is segment 5, but it marks the end of segment
        // 4, so element 4 is TRUE.
        QCOMPARE(list(bag, "blnKeyTransfer"), fromOne({"FALSE", "FALSE", "FALSE", "TRUE", "FALSE"}));
        // No TAX line: a list without elements.
        QCOMPARE(bag.Item(QStringLiteral("strKeyTaxArray"))->UpperBound(), -1);
    }

    void toleratesCrLfTrailingBlanksAndMessages() {
        QString noisy;
        // The sample ends in a line end, so the split yields a last empty piece, which adds one
        // more line of blanks at the end.
        for (const QString &line : kSample.split(QLatin1Char('\n')))
            noisy += line + QStringLiteral("   \r\n");
        // A message between the rows (it does not begin like a row) is skipped.
        noisy.replace(QStringLiteral("  OSL\r\n"), QStringLiteral("  OSL\r\n*** CHANGE OF AIRPORT IN LON ***\r\n"));
        const ResultBag clean = parse(kSample);
        const ResultBag read = parse(noisy);
        // Has to come before the loop, which uses the items of both bags without testing them for
        // null.
        QCOMPARE(read.Keys(), clean.Keys());
        for (const QString &key : clean.Keys()) {
            const ResultItem *a = clean.Item(key);
            const ResultItem *b = read.Item(key);
            QVERIFY2(a->Value() == b->Value(), qPrintable(key));
        }
    }

    // The passengers of the price line, as the line above the table names them: the stored fare is for them.
    void readsThePriceLinesPassengers_data() {
        // In the first six rows the passengers can be read; in the others the expected text is
        // empty.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("passengers");
        QTest::newRow("one passenger") << "PRICE LINE 02   PAX 2     CHD   LAST TKT 22APR"
                                       << "2";
        QTest::newRow("a range") << "PRICE LINE 01   PAX 1-2   ADT"
                                 << "1-2";
        QTest::newRow("a list") << "PRICE LINE 01   PAX 1,3   ADT   LAST TKT 22APR"
                                << "1,3";
        // The list runs past the place where the passenger type usually starts, so it must be read
        // up to the next blank and not up to a fixed column.
        QTest::newRow("longer than its column") << "PRICE LINE 01   PAX 1-2,4,6 ADT"
                                                << "1-2,4,6";
        // The words are found in spite of leading and doubled blanks, and a price line number of
        // one digit will do.
        QTest::newRow("other spacing") << "  PRICE  LINE 3 PAX 12  INF"
                                       << "12";
        QTest::newRow("no passenger type") << "PRICE LINE 01   PAX 1"
                                           << "1";
        QTest::newRow("no PAX") << "PRICE LINE 01   ADT"
                                << "";
        QTest::newRow("no passengers after PAX") << "PRICE LINE 01   PAX   ADT"
                                                 << "";
        // Passenger numbers run from 1 to 99. The rows that follow break one rule each: the number
        // of digits, the direction of a range, or a piece left empty. One bad piece empties the
        // whole text, so 1,,3 does not come out as 1,3.
        QTest::newRow("passenger 0") << "PRICE LINE 01   PAX 0     ADT"
                                     << "";
        QTest::newRow("three digits") << "PRICE LINE 01   PAX 100   ADT"
                                      << "";
        QTest::newRow("range going down") << "PRICE LINE 01   PAX 3-1   ADT"
                                          << "";
        QTest::newRow("empty piece") << "PRICE LINE 01   PAX 1,,3  ADT"
                                     << "";
        QTest::newRow("trailing comma") << "PRICE LINE 01   PAX 1,    ADT"
                                        << "";
        QTest::newRow("open range") << "PRICE LINE 01   PAX 1-    ADT"
                                    << "";
        QTest::newRow("letters") << "PRICE LINE 01   PAX ALL   ADT"
                                 << "";
        QTest::newRow("no price line number") << "PRICE LINE PAX 1 ADT"
                                              << "";
        // The edit leaves a blank line where the price line was.
        QTest::newRow("line missing") << ""
                                      << "";
    }
    void readsThePriceLinesPassengers() {
        QFETCH(QString, line);
        QFETCH(QString, passengers);
        const QString sampleLine = QStringLiteral("PRICE LINE 01   PAX 1-2   ADT   LAST TKT 14MAR");
        // If the sample's wording changed, replace() would find nothing and the rows would all
        // read the unedited sample.
        QVERIFY(kSample.contains(sampleLine));
        // replace() changes the string it is called on, so it works on a copy of the constant.
        const ResultBag bag = parse(QString(kSample).replace(sampleLine, line));
        // A fare quote that does not name its passengers readably is still read (a pricing's own fare goes by its
        // command); its passengers are the empty text, and a fare chosen by price line is refused by the tool.
        QVERIFY(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))));
        QCOMPARE(text(bag, "strKeyPassengers"), passengers);
        QCOMPARE(text(bag, "strKeyFare"), QStringLiteral("NOK4500"));
        QCOMPARE(list(bag, "strKeyAL"), fromOne({"SK", "SK", "BA"}));
    }

    // The result is built on the bag passed in. strKeyItem is the entry BuildCommand() reads, so
    // the requested price line is still known after the display has been parsed.
    void bagKeepsWhatItHeld() {
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyItem"), QStringLiteral("2"));
        FareQuoteDisplayParser parser(*services);
        bag = parser.Parse(kSample, bag);
        QCOMPARE(text(bag, "strKeyItem"), QStringLiteral("2"));
        QCOMPARE(text(bag, "strKeyFare"), QStringLiteral("NOK4500"));
    }

    // Every fare quote the simulated host can show for a bundled scenario is read, and matches the scenario.
    void readsEveryBundledFareQuote() {
        for (const QString &name : Scenario::bundledNames()) {
            QString error;
            const auto scenario = Scenario::load(name, &error);
            QVERIFY2(scenario, qPrintable(error));
            SimulatedHost host(*scenario);
            // FQQ with a number refers to the lines of the latest pricing, so a pricing has to
            // come first.
            host.send(QStringLiteral("FXP"));
            // A scenario whose pricing gives no list has no fare quotes to show; the loop is then
            // skipped and the agent's own command below is still checked.
            const int lines = host.lastPricing() ? int(host.lastPricing()->size()) : 0;
            for (int n = 1; n <= lines; ++n) {
                const QString display = host.send(QStringLiteral("FQQ%1").arg(n));
                const ResultBag bag = parse(display);
                const QString where = name + QStringLiteral(" line %1").arg(n);
                QVERIFY2(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))), qPrintable(where));
                // n counts the lines of the pricing from 1, while the entries are stored from 0.
                // An entry holds the index of its line in the scenario, so the scenario is not
                // indexed with n itself.
                const PriceLine &line = scenario->priceLines.at(host.lastPricing()->at(n - 1).index);
                QCOMPARE(text(bag, "strKeyFare"), line.fare);
                QCOMPARE(text(bag, "strKeyEquivFare"), line.equivalent);
                QCOMPARE(text(bag, "strKeyFareCalc"), line.fareCalc);
                QCOMPARE(text(bag, "strKeyOrigin"), line.fareSegments.first().from);
                QCOMPARE(text(bag, "strKeyPassengers"),
                         HostScreens::relation(host.lastPricing()->at(n - 1).passengers));
                // The breakdown of the XF tax is expected behind the taxes, in the same list.
                QCOMPARE(list(bag, "strKeyTaxArray"), fromOne(line.taxes + line.xfBreakdown));
                QStringList basis, flights, destinations, surface, transfer;
                for (const FareSegment &segment : line.fareSegments) {
                    basis << segment.fareBasis;
                    // The scenario writes OPEN where the parser delivers an empty flight number,
                    // so the expected value is converted before comparing.
                    flights << (segment.flight == QLatin1String("OPEN") ? QString() : segment.flight);
                    destinations << segment.to;
                    surface << (segment.surface ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                    transfer << (segment.transfer ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                }
                QCOMPARE(list(bag, "strKeyFareBasis"), fromOne(basis));
                QCOMPARE(list(bag, "strKeyFLGT"), fromOne(flights));
                QCOMPARE(list(bag, "strKeyDestination"), fromOne(destinations));
                QCOMPARE(list(bag, "blnKeySurface"), fromOne(surface));
                QCOMPARE(list(bag, "blnKeyTransfer"), fromOne(transfer));
                // The value of UpperBound() equals the number of segments because element 0 is the
                // unused one.
                for (const char *key : kSegmentKeys)
                    QCOMPARE(bag.Item(QString::fromLatin1(key))->UpperBound(), int(line.fareSegments.size()));
            }
            // The agent's own pricing: a single fare is read as a fare quote; a list or an error is not.
            const QString pricing = host.send(scenario->lastCommand);
            // lastPricing() is read after the send above, so its size is that of the agent's own
            // pricing and not of the FXP sent earlier. Error commands are tested for separately,
            // so the expectation does not depend on what lastPricing() holds after one.
            QCOMPARE(accepted(pricing), !scenario->errors.contains(scenario->lastCommand) && host.lastPricing() &&
                                            host.lastPricing()->size() == 1);
        }
    }

    void refusesBrokenDisplays_data() {
        QTest::addColumn<QString>("display");
        // Takes the display by value and changes the copy. A text that is not found ends the run,
        // because the row would otherwise test an intact display and fail for a misleading reason.
        const auto edit = [](QString from, const QString &what, const QString &with) {
            if (!from.contains(what))
                qFatal("the edit does not apply: %s", qPrintable(what));
            return from.replace(what, with);
        };
        QTest::newRow("empty") << QString();
        QTest::newRow("blank lines") << QStringLiteral("\n \r\n  \n");
        QTest::newRow("echo only") << QStringLiteral("FQQ\n");
        QTest::newRow("error display") << QStringLiteral("FQQ7\n\nPRICE LINE NOT FOUND\n");
        QTest::newRow("price line list") << QStringLiteral(
            "FXP\n\nLN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL\n"
            "01 1     ADT MPRONO          NOK      2890       335      3225\n");
        QTest::newRow("no heading") << edit(kSample, QStringLiteral("  CTY AL FLGT"), QStringLiteral("  CTY AL FLT"));
        // One extra blank moves the rest of the row a column to the right, out of line with the
        // heading.
        QTest::newRow("row shifted") << edit(kSample, QStringLiteral("X CPH SK  501"),
                                             QStringLiteral("X CPH SK   501"));
        QTest::newRow("flight not right-aligned")
            << edit(kSample, QStringLiteral("SK  501 M "), QStringLiteral("SK 501  M "));
        QTest::newRow("letter in flight") << edit(kSample, QStringLiteral("SK 1462"), QStringLiteral("SK 14A2"));
        QTest::newRow("bad date") << edit(kSample, QStringLiteral("M  19MAR MV7NO"), QStringLiteral("M  1MAR  MV7NO"));
        QTest::newRow("blank in fare basis")
            << edit(kSample, QStringLiteral("MV7NO          "), QStringLiteral("MV7 NO         "));
        // The replacement has the same width, so the columns stay aligned and the missing class is
        // the sole difference.
        QTest::newRow("carrier without class")
            << edit(kSample, QStringLiteral(" 766 M  19MAR"), QStringLiteral(" 766    19MAR"));
        QTest::newRow("city row with data")
            << edit(kSample, QStringLiteral("\n  OSL\n"), QStringLiteral("\n  OSL    OPEN\n"));
        // Removing the last city row leaves the BA flight as the last row, a segment without a
        // destination.
        QTest::newRow("carrier on last row") << edit(kSample, QStringLiteral("\n  OSL\n"), QStringLiteral("\n"));
        // One city row makes no segment. The fare and the total agree, so the amounts are not what
        // is wrong here.
        QTest::newRow("one row only") << QStringLiteral(
            "FQQ\n\n  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES\n  OSL\n\n"
            "FARE  F   NOK      4500\nTOTAL     NOK      4500\n");
        QTest::newRow("no fare line") << edit(kSample, QStringLiteral("FARE  F"), QStringLiteral("PRICE F"));
        QTest::newRow("no total") << edit(kSample, QStringLiteral("TOTAL"), QStringLiteral("TOTL "));
        // The third character of the amount is the letter O and not a zero.
        QTest::newRow("fare amount not a number")
            << edit(kSample, QStringLiteral("NOK      4500"), QStringLiteral("NOK      45O0"));
        QTest::newRow("two decimal points")
            << edit(kXf, QStringLiteral("USD    412.00"), QStringLiteral("USD   4.12.00"));
        // Two digits change places: 4500 + 248 + 173 + 81 + 92 = 5094, while the total says 5130.
        QTest::newRow("taxes do not add up") << edit(kSample, QStringLiteral("284YQ"), QStringLiteral("248YQ"));
        // Without the last tax the sum is 5038, not 5130. The total is what reveals a tax that was
        // lost in copying.
        QTest::newRow("tax lost") << edit(kSample, QStringLiteral("        92NO"), QString());
        // The first tax line alone gives 412.00 + 47.46 = 459.46 against a total of 479.66.
        QTest::newRow("continuation lost")
            << edit(kXf, QStringLiteral("\n                  11.20AY      9.00XF ORD4.50LAX4.50"), QString());
        // 4.50 + 4.00 = 8.50 does not match the 9.00 of the XF tax, although the fare and the
        // taxes still add up to the total.
        QTest::newRow("breakdown does not add up")
            << edit(kXf, QStringLiteral("ORD4.50LAX4.50"), QStringLiteral("ORD4.50LAX4.00"));
        QTest::newRow("breakdown without XF") << edit(kSample, QStringLiteral("92NO"), QStringLiteral("92NO ORD4.50"));
        QTest::newRow("four-letter airport in breakdown")
            << edit(kXf, QStringLiteral("ORD4.50LAX4.50"), QStringLiteral("ORDX4.50LAX4.50"));
        QTest::newRow("tax without code") << edit(kSample, QStringLiteral("92NO"), QStringLiteral("9299"));
        QTest::newRow("tax currency differs")
            << edit(kSample, QStringLiteral("TAX       NOK"), QStringLiteral("TAX       EUR"));
        QTest::newRow("second fare line")
            << edit(kSample, QStringLiteral("TOTAL"), QStringLiteral("FARE  F   NOK      4500\nTOTAL"));
        // The ")" line says that the display goes on, so this copy is not the whole of it.
        QTest::newRow("more pages") << kSample + QStringLiteral(")\n");
        // One character more than the 64 of the sample's longest line, which is read.
        QTest::newRow("over-long line") << kSample + QString(65, QLatin1Char('A')) + QLatin1Char('\n');
        QTest::newRow("over-long row") << edit(kSample, QStringLiteral("19MAR 1PC"),
                                               QStringLiteral("19MAR 1PC") + QString(20, QLatin1Char('Z')));
        QTest::newRow("lower case") << kSample.toLower();
        // Figures whose sum leaves every range an amount can have: refused, never added up past the limit.
        const QString hugeTaxes = QStringLiteral(" 999999999999YQ").repeated(3);
        QString taxLines = QStringLiteral("TAX       NOK") + hugeTaxes;
        const QString hugeBreakdown = QStringLiteral(" ") + QStringLiteral("ORD999999999999").repeated(3);
        QString breakdownLines = QStringLiteral("TAX       NOK 999999999999XF");
        // The tax text grows to 3201 lines with three taxes each, 9603 amounts of 999999999999 and
        // so about 9.6 x 10^15 in all. The breakdown text gets 9600 such amounts.
        for (int i = 0; i < 3200; ++i) {
            // Thirteen blanks put the continuation under the first tax, since "TAX", seven blanks
            // and "NOK" also take 13 columns. A line is 13 + 3 x 15 = 58 characters long, so its
            // width is no reason to refuse it.
            taxLines += QLatin1Char('\n') + QString(13, QLatin1Char(' ')) + hugeTaxes;
            breakdownLines += QLatin1Char('\n') + QString(13, QLatin1Char(' ')) + hugeBreakdown;
        }
        const QString sampleTaxes = QStringLiteral("TAX       NOK       284YQ       173GB        81UB        92NO");
        QTest::newRow("taxes beyond any amount") << edit(kSample, sampleTaxes, taxLines);
        QTest::newRow("breakdown beyond any amount") << edit(kSample, sampleTaxes, breakdownLines);
        // Five million characters without a line end, followed by the opposite case of 100000
        // empty lines.
        QTest::newRow("huge") << QString(5 * 1000 * 1000, QLatin1Char('A'));
        QTest::newRow("many lines") << QString(100000, QLatin1Char('\n'));
    }
    void refusesBrokenDisplays() {
        QFETCH(QString, display);
        const ResultBag bag = parse(display);
        QVERIFY(!ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))));
        // A refused display delivers nothing else, and records no error (the caller decides what to say).
        QCOMPARE(bag.Count(), 1);
        QCOMPARE(services->ErrorNumber(), 0);
    }

    // The display cut anywhere before its total is complete is refused, never half read.
    void refusesEveryTruncation() {
        // The inner search finds TOTAL, the outer one the line end behind it, so totalEnd is the
        // length of the display up to the last digit of the total.
        const qsizetype totalEnd = kSample.indexOf(QLatin1Char('\n'), kSample.indexOf(QStringLiteral("TOTAL")));
        // The last cut leaves 513 of 5130. The text still looks like a total, and the sum of fare
        // and taxes is what shows it to be incomplete.
        for (qsizetype cut = 0; cut < totalEnd; ++cut)
            QVERIFY2(!accepted(kSample.left(cut)), qPrintable(QStringLiteral("cut at %1").arg(cut)));
        // The fare calculation and the messages come after this point, so a display is accepted
        // without them.
        QVERIFY(accepted(kSample.left(totalEnd)));
    }

    void survivesGarbage() {
        // The fixed seed gives the same texts in each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        // Made of characters that occur in displays, line ends included, so that damage can
        // produce rows and amounts that look real.
        const QString alphabet = QStringLiteral("ABCXFOPEN0123456789 ./-\n\r");
        for (int round = 0; round < 300; ++round) {
            // Random characters, and the sample with random characters overwritten.
            QString noise;
            // The length is drawn once, from 0 to 1999 characters.
            for (int i = int(random.bounded(2000)); i > 0; --i)
                noise += alphabet.at(random.bounded(int(alphabet.size())));
            // Three positions are overwritten. They may coincide, or receive the character they
            // already had, so some rounds parse the sample nearly or wholly intact, and being
            // accepted is not an error in itself.
            QString damaged = kSample;
            for (int i = 0; i < 3; ++i)
                damaged[random.bounded(int(damaged.size()))] = alphabet.at(random.bounded(int(alphabet.size())));
            // The result is not looked at: the parser just has to return from random text.
            parse(noise);
            const ResultBag bag = parse(damaged);
            // Whatever survives the damage must still add up and keep its segments aligned.
            if (ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay")))) {
                // The fare basis list sets the length that the other segment lists must match.
                const int n = bag.Item(QStringLiteral("strKeyFareBasis"))->UpperBound();
                for (const char *key : kSegmentKeys)
                    QCOMPARE(bag.Item(QString::fromLatin1(key))->UpperBound(), n);
            }
        }
    }

    // An empty command column means that the item is refused. One or two ASCII digits are accepted
    // as they stand, so 05 keeps its zero and 0 passes too; whether the price line exists is not
    // checked here.
    void buildCommand_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("command");
        QTest::newRow("one digit") << "2"
                                   << "FQQ2";
        QTest::newRow("leading zero kept") << "05"
                                           << "FQQ05";
        QTest::newRow("two digits") << "99"
                                    << "FQQ99";
        QTest::newRow("zero") << "0"
                              << "FQQ0";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("three digits") << "100"
                                      << "";
        QTest::newRow("letter") << "A"
                                << "";
        // Blanks are not trimmed: the item must be the number and nothing else.
        QTest::newRow("blank before") << " 2"
                                      << "";
        QTest::newRow("blank after") << "2 "
                                     << "";
        QTest::newRow("sign") << "-1"
                              << "";
        // The item becomes part of a host command, so text behind the digit would change what the
        // host is asked.
        QTest::newRow("command") << "2/P1"
                                 << "";
        // A digit in the Unicode sense but not an ASCII one, which a test such as QChar::isDigit()
        // would let through.
        QTest::newRow("other digits") << QStringLiteral("\u0662") << "";
    }
    void buildCommand() {
        QFETCH(QString, item);
        QFETCH(QString, command);
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyItem"), item);
        FareQuoteDisplayParser fareQuote(*services);
        PricingDisplayParser pricing(*services);
        if (!command.isEmpty()) {
            QCOMPARE(fareQuote.BuildCommand(bag), command);
            // Both parsers must turn the same item into the same command.
            QCOMPARE(pricing.BuildCommand(bag), command);
            QCOMPARE(services->ErrorNumber(), 0);
            // The checks below are for refused items and would fail here, where nothing is thrown.
            return;
        }
        // A refusal is reported twice: as an exception, and as number, title and text recorded in
        // the services.
        QVERIFY_THROWS_EXCEPTION(ScriptError, fareQuote.BuildCommand(bag));
        QCOMPARE(services->ErrorNumber(), LibraryErrors::BadRequest);
        QCOMPARE(services->ErrorTitle(), QStringLiteral("Tarifix"));
        QCOMPARE(services->ErrorText(), QStringLiteral("The price line number must be one or two digits."));
    }

    // A bag without the item is refused in the same way as one with a bad item, so the parser has
    // to test for the item before it reads its text.
    void buildCommandRefusesAMissingOrListItem() {
        FareQuoteDisplayParser parser(*services);
        QVERIFY_THROWS_EXCEPTION(ScriptError, parser.BuildCommand(ResultBag()));
        ResultBag bag;
        // The list holds a valid number, but an item has to be a single value, so it is not
        // unpacked.
        bag.Add(QStringLiteral("strKeyItem"), ResultItem::ListFrom({QStringLiteral("2")}));
        QVERIFY_THROWS_EXCEPTION(ScriptError, parser.BuildCommand(bag));
        QCOMPARE(services->ErrorNumber(), LibraryErrors::BadRequest);
        // Adding under the same key replaces the list. A number is accepted as well as a text and
        // is converted to its digits, and the refusals before it do not stop the same parser from
        // building a command.
        bag.Add(QStringLiteral("strKeyItem"), qint16(3));
        QCOMPARE(parser.BuildCommand(bag), QStringLiteral("FQQ3"));
    }
};

// The parser needs no window, so the test runs without a GUI application. The moc file below
// belongs to the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestFareQuoteParser)
#include "tst_farequoteparser.moc"
