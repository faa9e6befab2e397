/*
 * Checks how a parsed fare-quote bag is turned into the fare record that the rest of the program
 * edits. Helpers build a bag from segment rows and tax texts, a test may then overwrite or drop
 * one key, and ExtractFareRecord either fills common->fare or throws ScriptError and leaves a
 * number, title and text in objServices. The record is column-based with entry 0 unused, so the
 * expected lists start with an empty text or false. The fixture and the Common object are rebuilt
 * around each test, so neither fare contents nor error state carries over from one data row to the
 * next.
 */
#include "fare/Common.h"
#include "hostlib/ResultBag.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>

namespace {

// One itinerary row as the tests think of it. The bag stores the same data turned round, one list
// per field, and columnValue does the turning. Both flags start as false, so a test sets only
// those it needs.
struct Segment {
    QString fareBasis, nvb, nva, bg, tktDes, airline, flight, bookingClass, date, destination;
    bool surface = false;
    bool transfer = false;
};

// Gives a complete, valid segment in which only airline, flight and destination vary. Tests then
// clear or change single fields, which keeps the one deviation under test visible.
Segment segment(const QString &airline, const QString &flight, const QString &destination) {
    Segment s;
    s.fareBasis = QStringLiteral("YLOWUS");
    s.nvb = QStringLiteral("12SEP");
    s.nva = QStringLiteral("12SEP");
    s.bg = QStringLiteral("20K");
    s.tktDes = QStringLiteral("CH25");
    s.airline = airline;
    s.flight = flight;
    s.bookingClass = QStringLiteral("Y");
    s.date = QStringLiteral("12SEP");
    s.destination = destination;
    return s;
}

// The position in this list is the column number that columnValue switches on, so both must change
// together: index 5 is strKeyAL and case 5 returns the airline. A key added at the end without its
// own case would silently get the transfer flag from the default branch. The fault tests also take
// their rows from this list.
const QStringList kSegmentKeys = {
    QStringLiteral("strKeyFareBasis"), QStringLiteral("strKeyNVB"),
    QStringLiteral("strKeyNVA"),       QStringLiteral("strKeyBaggageAllowance"),
    QStringLiteral("strKeyTKTDes"),    QStringLiteral("strKeyAL"),
    QStringLiteral("strKeyFLGT"),      QStringLiteral("strKeyBK"),
    QStringLiteral("strKeyDATE"),      QStringLiteral("strKeyDestination"),
    QStringLiteral("blnKeySurface"),   QStringLiteral("blnKeyTransfer"),
};

// Returns one field of a segment as the text that goes into the bag list for that column. Column
// numbers follow kSegmentKeys.
QString columnValue(const Segment &s, int column) {
    // List elements are texts, so flags have to be spelled out; the extraction turns them back
    // into Booleans.
    const auto flag = [](bool b) { return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    switch (column) {
    case 0:
        return s.fareBasis;
    case 1:
        return s.nvb;
    case 2:
        return s.nva;
    case 3:
        return s.bg;
    case 4:
        return s.tktDes;
    case 5:
        return s.airline;
    case 6:
        return s.flight;
    case 7:
        return s.bookingClass;
    case 8:
        return s.date;
    case 9:
        return s.destination;
    case 10:
        return flag(s.surface);
    default:
        return flag(s.transfer);
    }
}

// A bag as the fare-quote parser fills it: single texts, per-segment lists and the tax list, each list with its
// placeholder element 0.
ResultBag fareQuoteBag(const QList<Segment> &segments, const QStringList &taxes,
                       const QString &fareCalc = QStringLiteral("FRA LH NYC 500.00 END")) {
    // The values here are complete enough for a successful extraction. Tests of faults start from
    // this bag and spoil one key, so a failure can be put down to that key.
    ResultBag bag;
    // Stored as a real Boolean here, while the per-segment flags below travel as texts.
    bag.Add(QStringLiteral("blnKeyOKDisplay"), true);
    bag.Add(QStringLiteral("strKeyFare"), QStringLiteral("EUR500.00"));
    bag.Add(QStringLiteral("strKeyEquivFare"), QStringLiteral("USD545.00"));
    bag.Add(QStringLiteral("strKeyFareCalc"), fareCalc);
    bag.Add(QStringLiteral("strKeyFareIndicator"), QStringLiteral("F"));
    bag.Add(QStringLiteral("strKeyOrigin"), QStringLiteral("FRA"));
    bag.Add(QStringLiteral("strKeyPassengers"), QStringLiteral("1,3"));
    // Turns rows into columns: with two segments, column 9 collects NYC and WAS into one list
    // under strKeyDestination. The lists therefore come out equally long, which the extraction
    // needs at least up to the number of fare bases.
    for (int column = 0; column < kSegmentKeys.size(); ++column) {
        QStringList values;
        for (const Segment &s : segments)
            values.append(columnValue(s, column));
        bag.Add(kSegmentKeys.at(column), ResultItem::ListFrom(values));
    }
    // The tax list has its own length, independent of the number of segments.
    bag.Add(QStringLiteral("strKeyTaxArray"), ResultItem::ListFrom(taxes));
    return bag;
}

// Two segments that differ in nearly all fields, so a column copied from the wrong key or shifted
// by one row shows up. The second has an empty flight, NVB and ticket designator: the flight must
// come out as OPEN, whereas the other two must stay empty. Its date is already the text OPEN in
// the bag.
QList<Segment> twoSegments() {
    Segment first = segment(QStringLiteral("LH"), QStringLiteral("400"), QStringLiteral("NYC"));
    first.transfer = true;
    Segment second = segment(QStringLiteral("LH"), QString(), QStringLiteral("WAS"));
    second.fareBasis = QStringLiteral("MLOW");
    second.nvb.clear();
    second.nva = QStringLiteral("01OKT");
    second.bg = QStringLiteral("1PC");
    second.tktDes.clear();
    second.bookingClass = QStringLiteral("M");
    second.date = QStringLiteral("OPEN");
    return {first, second};
}

// A list of n + 1 elements (upper bound n).
QStringList listWithUpperBound(int n) {
    // One more element than the bound, because index 0 counts too: a bound of 32768 takes 32769
    // elements.
    return QStringList(n + 1, QStringLiteral("X"));
}

} // namespace

class TestExtraction : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fixture;
    // Points to the object handed out by the fixture, so it is usable only between init and
    // cleanup.
    Common *common = nullptr;

    // Expects the extraction to throw and to leave error 130 with its general text. It stands
    // outside the slots section, so Qt Test does not run it as a test. A failing check in here
    // leaves only this helper; the calling test goes on with its next line.
    void expectGeneralFailure(const ResultBag &bag) {
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->ExtractFareRecord(bag));
        QCOMPARE(common->objServices->ErrorNumber(), 130);
        QCOMPARE(common->objServices->ErrorTitle(), QStringLiteral("Tarifix"));
        QCOMPARE(common->objServices->ErrorText(), QStringLiteral("A general error has occurred."));
    }

    // Returns the common length of the segment columns, the saved Orig copies included, or -1 when
    // any of them differs from the first. The length counts entry 0, so two segments give 3. The
    // tax list is left out because its length has nothing to do with the segments.
    static int columnSizes(const FareRecord &f) {
        const QList<qsizetype> sizes = {
            f.astrLineNr.size(),   f.astrFareBasis.size(),     f.astrBG.size(),          f.astrNVA.size(),
            f.astrNVB.size(),      f.astrTktDes.size(),        f.astrAirline.size(),     f.astrFlight.size(),
            f.astrClass.size(),    f.astrDate.size(),          f.astrDestination.size(), f.ablnSurface.size(),
            f.ablnTransfer.size(), f.astrOrigFareBasis.size(), f.astrOrigBG.size(),      f.astrOrigNVA.size(),
            f.astrOrigNVB.size(),  f.astrOrigTktDes.size(),
        };
        for (qsizetype s : sizes) {
            if (s != sizes.first())
                return -1;
        }
        return int(sizes.first());
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so a row that ends
    // in an error cannot influence the following one.
    void init() {
        fixture = std::make_unique<ScriptFixture>();
        common = &fixture->startWithHostObjects();
    }
    void cleanup() {
        // The pointer is cleared before the fixture it came from is destroyed, so it never
        // dangles.
        common = nullptr;
        fixture.reset();
    }

    // The reference case: a valid bag, with each target field compared on its own. The bag gives
    // no line numbers, yet that column must still have an entry per segment, all of them empty.
    void copiesEveryFieldWithElementZeroEmpty() {
        common->ExtractFareRecord(fareQuoteBag(twoSegments(), {QStringLiteral("10.00YQ"), QStringLiteral("3.00US")}));
        const FareRecord &f = common->fare;
        QCOMPARE(f.strFare, QStringLiteral("EUR500.00"));
        QCOMPARE(f.strEquivFare, QStringLiteral("USD545.00"));
        QCOMPARE(f.strFareCalc, QStringLiteral("FRA LH NYC 500.00 END"));
        QCOMPARE(f.strFareIndicator, QStringLiteral("F"));
        QCOMPARE(f.strOrigin, QStringLiteral("FRA"));
        QCOMPARE(f.strPassengers, QStringLiteral("1,3"));

        // Three entries but an upper bound of 2: the bound is the number of the last segment, not
        // the element count.
        QCOMPARE(columnSizes(f), 3);
        QCOMPARE(f.segmentUpperBound(), 2);
        QCOMPARE(f.astrFareBasis, (QStringList{"", "YLOWUS", "MLOW"}));
        QCOMPARE(f.astrNVB, (QStringList{"", "12SEP", ""}));
        QCOMPARE(f.astrNVA, (QStringList{"", "12SEP", "01OKT"}));
        QCOMPARE(f.astrBG, (QStringList{"", "20K", "1PC"}));
        QCOMPARE(f.astrTktDes, (QStringList{"", "CH25", ""}));
        QCOMPARE(f.astrAirline, (QStringList{"", "LH", "LH"}));
        QCOMPARE(f.astrFlight, (QStringList{"", "400", "OPEN"}));
        QCOMPARE(f.astrClass, (QStringList{"", "Y", "M"}));
        QCOMPARE(f.astrDate, (QStringList{"", "12SEP", "OPEN"}));
        QCOMPARE(f.astrDestination, (QStringList{"", "NYC", "WAS"}));
        QCOMPARE(f.ablnSurface, (QList<bool>{false, false, false}));
        QCOMPARE(f.ablnTransfer, (QList<bool>{false, true, false}));
        QCOMPARE(f.astrLineNr, (QStringList{"", "", ""}));
        // The saved copies equal the editable columns.
        QCOMPARE(f.astrOrigFareBasis, f.astrFareBasis);
        // The copies are compared with the columns already checked above, so a match here also
        // proves their contents.
        QCOMPARE(f.astrOrigBG, f.astrBG);
        QCOMPARE(f.astrOrigNVA, f.astrNVA);
        QCOMPARE(f.astrOrigNVB, f.astrNVB);
        QCOMPARE(f.astrOrigTktDes, f.astrTktDes);
        // Taxes unchanged, after the empty element 0.
        QCOMPARE(f.astrTaxes, (QStringList{"", "10.00YQ", "3.00US"}));
        // A successful run must leave no error number behind, since callers can read it after the
        // call.
        QCOMPARE(common->objServices->ErrorNumber(), 0);
    }

    // A surface sector is an ordinary row with its flag set: it keeps its place and destination,
    // and its empty fare basis is not filled in. Its empty flight becomes OPEN just as for a flown
    // segment.
    void surfaceSectorKeepsItsEntries() {
        Segment surface = segment(QString(), QString(), QStringLiteral("BOS"));
        surface.surface = true;
        surface.fareBasis.clear();
        QList<Segment> segments = twoSegments();
        // Position 1 in this zero-based list is between the two flights, which makes the sector
        // segment 2 in the record.
        segments.insert(1, surface);
        common->ExtractFareRecord(fareQuoteBag(segments, {}));
        const FareRecord &f = common->fare;
        QCOMPARE(f.ablnSurface, (QList<bool>{false, false, true, false}));
        QCOMPARE(f.astrDestination, (QStringList{"", "NYC", "BOS", "WAS"}));
        QCOMPARE(f.astrFlight.at(2), QStringLiteral("OPEN"));
        QCOMPARE(f.astrFareBasis.at(2), QString());
    }

    // The smallest itinerary with a segment: columns of two elements, the unused entry 0 and the
    // segment itself.
    void oneSegmentHasBoundsZeroToOne() {
        common->ExtractFareRecord(
            fareQuoteBag({segment(QStringLiteral("LH"), QStringLiteral("400"), QStringLiteral("NYC"))},
                         {QStringLiteral("10.00YQ")}));
        QCOMPARE(columnSizes(common->fare), 2);
        QCOMPARE(common->fare.astrAirline, (QStringList{"", "LH"}));
        QCOMPARE(common->fare.astrTaxes, (QStringList{"", "10.00YQ"}));
    }

    // A fare-basis list with only element 0: no segment is copied, every column holds entry 0 only, and the
    // taxes are still read. The other lists need no entries at all then.
    void zeroSegmentsStillReadsTaxes() {
        ResultBag bag =
            fareQuoteBag({}, {QStringLiteral("10.00YQ"), QStringLiteral("4.50XF"), QStringLiteral("ORD4.50")});
        // Adding under an existing key replaces the value. The list now has element 0 alone, so
        // its upper bound is 0 and the segment count is zero, which is valid; a list with no
        // element at all is an error, see fareBasisWithoutElementsFails.
        bag.Add(QStringLiteral("strKeyFareBasis"), QStringList{QString()});
        common->ExtractFareRecord(bag);
        QCOMPARE(columnSizes(common->fare), 1);
        QCOMPARE(common->fare.astrFlight, QStringList{QString()});
        QCOMPARE(common->fare.astrTaxes, (QStringList{"", "10.00YQ", "4.50XF"}));
        // The breakdown is moved and shortened even without segments: ORD4.50 leaves the tax list
        // and arrives as ORD4.5 behind XF.
        QCOMPARE(common->fare.strFareCalc, QStringLiteral("FRA LH NYC 500.00 END XF ORD4.5"));
    }

    // With no taxes the list has no elements whatever, not even the unused entry 0. Code that
    // walks the taxes must allow for that.
    void noTaxesLeavesTaxListWithoutElements() {
        common->ExtractFareRecord(fareQuoteBag(twoSegments(), {}));
        QVERIFY(common->fare.astrTaxes.isEmpty());
        QCOMPARE(common->fare.strFareCalc, QStringLiteral("FRA LH NYC 500.00 END"));
    }

    void extraEntriesAreIgnored() {
        ResultBag bag = fareQuoteBag(twoSegments(), {});
        // The fare-basis list decides how many segments are read. Two fare bases mean that LH and
        // UA are taken and AC is dropped without an error; the opposite case, a list that is too
        // short, fails.
        bag.Add(QStringLiteral("strKeyAL"), ResultItem::ListFrom({"LH", "UA", "AC"}));
        common->ExtractFareRecord(bag);
        QCOMPARE(common->fare.astrAirline, (QStringList{"", "LH", "UA"}));
    }

    // Taxes up to and including the first XF tax go into the tax list unchanged; every entry after it is
    // rewritten (amounts in short form) and appended to the fare calculation after " XF ", in order, separated
    // by one blank. (Appending all of them, and exact decimal amounts, are deliberate: no breakdown entry and no
    // digit of an amount may be lost.)
    void taxesAndXFBreakdown_data() {
        QTest::addColumn<QStringList>("taxes");
        QTest::addColumn<QStringList>("expectedTaxes");
        QTest::addColumn<QString>("expectedCalc");
        const QString calc = QStringLiteral("FRA LH NYC 500.00 END");

        QTest::newRow("breakdown after XF") << QStringList{"10.00YQ", "4.50XF", "ORD4.50LAX4.50"}
                                            << QStringList{"", "10.00YQ", "4.50XF"} << calc + " XF ORD4.5LAX4.5";
        // The XF separator is written only when an entry follows that belongs in the breakdown, so
        // the fare calculation stays as it was.
        QTest::newRow("XF last") << QStringList{"10.00YQ", "4.50XF"} << QStringList{"", "10.00YQ", "4.50XF"} << calc;
        QTest::newRow("lower-case xf") << QStringList{"4.50xf", "ORD4.50"} << QStringList{"", "4.50xf"}
                                       << calc + " XF ORD4.5";
        QTest::newRow("XF with currency")
            << QStringList{"USD9.00XF", "ORD4.50LAX4.50"} << QStringList{"", "USD9.00XF"} << calc + " XF ORD4.5LAX4.5";
        // Without an XF tax there is no breakdown, and nothing is reformatted: 4.50YQ keeps its
        // final zero and 012AY its leading one.
        QTest::newRow("no XF, amounts untouched")
            << QStringList{"4.50YQ", "3.00US", "012AY"} << QStringList{"", "4.50YQ", "3.00US", "012AY"} << calc;
        // A tax after the breakdown once went to the fare calculation, so the stored taxes no longer added up.
        QTest::newRow("XF first, a tax after its breakdown")
            << QStringList{"4.50XF", "ORD4.50", "10.00YQ"} << QStringList{"", "4.50XF", "10.00YQ"}
            << calc + " XF ORD4.5";
        // Entries behind XF are sorted by their form. ORD4.50 and LAX4.50 begin with a code and go
        // to the fare calculation; 25.00ZZ begins with an amount that a two-character code ends,
        // so it returns to the tax list with its amount untouched.
        QTest::newRow("tax after the breakdown stays a tax")
            << QStringList{"30.90US", "9.00XF", "ORD4.50", "LAX4.50", "25.00ZZ"}
            << QStringList{"", "30.90US", "9.00XF", "25.00ZZ"} << calc + " XF ORD4.5 LAX4.5";
        // The form test must accept whole amounts such as 25ZZ and a code containing a digit: 7E7
        // is kept as a tax text and must not be taken for a number with an exponent.
        QTest::newRow("several taxes after the breakdown, in order")
            << QStringList{"9.00XF", "ORD4.50LAX4.50", "25ZZ", "3.10AY", "7E7"}
            << QStringList{"", "9.00XF", "25ZZ", "3.10AY", "7E7"} << calc + " XF ORD4.5LAX4.5";
        QTest::newRow("a tax right after XF, no breakdown")
            << QStringList{"9.00XF", "25.00ZZ"} << QStringList{"", "9.00XF", "25.00ZZ"} << calc;
        // Case matters differently in the two checks: 1.00zz is still recognised as a tax, but
        // ord4.50 is joined to the breakdown without shortening, because only three capital
        // letters start a rewritten amount.
        QTest::newRow("lower-case tax after the breakdown")
            << QStringList{"4.50xf", "ord4.50", "1.00zz"} << QStringList{"", "4.50xf", "1.00zz"}
            << calc + " XF ord4.50";
        QTest::newRow("two entries after XF") << QStringList{"10.00YQ", "9.00XF", "ORD4.50", "LAX4.50"}
                                              << QStringList{"", "10.00YQ", "9.00XF"} << calc + " XF ORD4.5 LAX4.5";
        QTest::newRow("three entries after XF") << QStringList{"13.50XF", "ORD4.50", "LAX4.50", "DEN4.50"}
                                                << QStringList{"", "13.50XF"} << calc + " XF ORD4.5 LAX4.5 DEN4.5";
        // A later XF starts no second separator. Its 4.50XF goes to the taxes, while LAX4.50 is
        // added to the breakdown already begun, after one blank.
        QTest::newRow("a second XF tax stays a tax, its pieces join the breakdown")
            << QStringList{"4.50XF", "ORD4.50", "4.50XF", "LAX4.50"} << QStringList{"", "4.50XF", "4.50XF"}
            << calc + " XF ORD4.5 LAX4.5";
        QTest::newRow("7 stays 7") << QStringList{"7.00XF", "ORD7"} << QStringList{"", "7.00XF"} << calc + " XF ORD7";
        QTest::newRow("3.00 gives 3") << QStringList{"3.00XF", "ORD3.00"} << QStringList{"", "3.00XF"}
                                      << calc + " XF ORD3";
        // Leading zeros go as well as trailing ones, so 012 becomes 12. The rows around this one
        // pin the short form: a lone zero stays before a decimal point, .5 gains one, and a point
        // with nothing behind it is dropped.
        QTest::newRow("012 gives 12") << QStringList{"12XF", "ORD012"} << QStringList{"", "12XF"} << calc + " XF ORD12";
        QTest::newRow("0.50 gives 0.5") << QStringList{"0.50XF", "ORD0.50"} << QStringList{"", "0.50XF"}
                                        << calc + " XF ORD0.5";
        QTest::newRow("0.5 stays 0.5") << QStringList{"0.50XF", "ORD0.5"} << QStringList{"", "0.50XF"}
                                       << calc + " XF ORD0.5";
        QTest::newRow(".5 gives 0.5") << QStringList{"0.50XF", "ORD.5"} << QStringList{"", "0.50XF"}
                                      << calc + " XF ORD0.5";
        QTest::newRow("12.50 gives 12.5")
            << QStringList{"12.50XF", "ORD12.50"} << QStringList{"", "12.50XF"} << calc + " XF ORD12.5";
        QTest::newRow("trailing point") << QStringList{"5XF", "ORD5."} << QStringList{"", "5XF"} << calc + " XF ORD5";
        QTest::newRow("zero amount") << QStringList{"0XF", "ORD00.00"} << QStringList{"", "0XF"} << calc + " XF ORD0";
        // Only the closing zeros may disappear. Conversion through a floating-point number printed
        // with few digits would round 12345678.90 or turn 0.000000010 into exponent form, and this
        // row would then fail.
        QTest::newRow("long amount keeps every digit")
            << QStringList{"XF", "ORD12345678.90LAX0.000000010"} << QStringList{"", "XF"}
            << calc + " XF ORD12345678.9LAX0.00000001";
        // Several amounts in one entry are each shortened, while the slash and the trailing text
        // between and after them are copied as they are.
        QTest::newRow("text between amounts unchanged")
            << QStringList{"9.00XF", "ORD4.50/LAX4.50 x"} << QStringList{"", "9.00XF"} << calc + " XF ORD4.5/LAX4.5 x";
        // This is neither a tax, as a blank follows the amount, nor a code with an amount. It
        // joins the breakdown unchanged, 4.50 included.
        QTest::newRow("entry without three capitals")
            << QStringList{"9.00XF", "4.50 ab1"} << QStringList{"", "9.00XF"} << calc + " XF 4.50 ab1";
        QTest::newRow("lower-case airport not rewritten")
            << QStringList{"9.00XF", "ord4.50"} << QStringList{"", "9.00XF"} << calc + " XF ord4.50";
        // Reading an amount stops at the first character that cannot belong to it, and the search
        // for three capitals goes on from there: XYZ4.00 becomes XYZ4.
        QTest::newRow("amount followed by letters")
            << QStringList{"9.00XF", "ORD4.50XYZ4.00"} << QStringList{"", "9.00XF"} << calc + " XF ORD4.5XYZ4";
        // An empty entry is still an entry: it brings in the separator and adds nothing after it,
        // so the result ends in a blank.
        QTest::newRow("empty entry after XF")
            << QStringList{"9.00XF", ""} << QStringList{"", "9.00XF"} << calc + " XF ";
    }
    void taxesAndXFBreakdown() {
        QFETCH(QStringList, taxes);
        QFETCH(QStringList, expectedTaxes);
        QFETCH(QString, expectedCalc);
        common->ExtractFareRecord(fareQuoteBag(twoSegments(), taxes));
        QCOMPARE(common->fare.astrTaxes, expectedTaxes);
        QCOMPARE(common->fare.strFareCalc, expectedCalc);
        QCOMPARE(common->objServices->ErrorNumber(), 0);
    }

    // Amounts that cannot be read after three capital letters fail the extraction with its own code.
    void unreadableAmountFails_data() {
        QTest::addColumn<QString>("entry");
        // The three capitals ORD are followed by X rather than an amount. Longer codes are not
        // skipped over; they fail.
        QTest::newRow("four-letter code") << "ORDX4.50";
        QTest::newRow("code at the end") << "ORD4.50LAX";
        QTest::newRow("two points") << "ORD4.5.0";
        // At least one digit is needed. ORD5. and ORD.5 can be read, a point by itself cannot.
        QTest::newRow("point only") << "ORD.";
        QTest::newRow("blank before amount") << "ORD 4.50";
        QTest::newRow("second entry faulty") << "LAX4.50|ORDX";
    }
    void unreadableAmountFails() {
        QFETCH(QString, entry);
        QStringList taxes{QStringLiteral("10.00YQ"), QStringLiteral("9.00XF")};
        // The bar lets one data row supply several entries, so a fault can also sit behind a
        // readable one: LAX4.50|ORDX becomes LAX4.50 and then ORDX.
        taxes += entry.split(QLatin1Char('|'));
        expectGeneralFailure(fareQuoteBag(twoSegments(), taxes));
        // What was copied before the failure stays.
        QCOMPARE(common->fare.strFare, QStringLiteral("EUR500.00"));
        // Extraction is not all or nothing. The taxes are already stored when the breakdown fails,
        // so after an error the record may be partly filled and must not be taken as a valid fare.
        QCOMPARE(common->fare.astrTaxes, (QStringList{"", "10.00YQ", "9.00XF"}));
    }

    // Builds a missing row for each segment key and a short row for each but the fare basis, then
    // adds single faults of the other keys by hand.
    void faultyBagFails_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("fault"); // 0 missing, 1 short list, 2 single value instead of a list
        for (const QString &key : kSegmentKeys) {
            // A shorter fare-basis list is no fault. It sets the segment count, so one entry
            // simply means one segment and the surplus in the other lists is ignored.
            if (key != QLatin1String("strKeyFareBasis"))
                QTest::newRow(qPrintable(key + " short")) << key << 1;
            QTest::newRow(qPrintable(key + " missing")) << key << 0;
        }
        QTest::newRow("fare basis a single text") << "strKeyFareBasis" << 2;
        QTest::newRow("airline a single text") << "strKeyAL" << 2;
        QTest::newRow("tax list missing") << "strKeyTaxArray" << 0;
        QTest::newRow("tax list a single text") << "strKeyTaxArray" << 2;
        QTest::newRow("fare missing") << "strKeyFare" << 0;
        QTest::newRow("fare a list") << "strKeyFare" << 1;
        QTest::newRow("origin missing") << "strKeyOrigin" << 0;
        QTest::newRow("passengers missing") << "strKeyPassengers" << 0;
        QTest::newRow("passengers a list") << "strKeyPassengers" << 1;
        QTest::newRow("OK flag missing") << "blnKeyOKDisplay" << 0;
    }
    void faultyBagFails() {
        QFETCH(QString, key);
        QFETCH(int, fault);
        // The bag is rebuilt key by key instead of being altered, because a missing key is made by
        // not copying it. Fault 0 matches none of the branches below and so adds nothing.
        const ResultBag complete = fareQuoteBag(twoSegments(), {QStringLiteral("4.50XF"), QStringLiteral("ORD4.50")});
        ResultBag bag;
        for (const QString &k : complete.Keys()) {
            if (k != key)
                bag.Add(k, *complete.Item(k));
            else if (fault == 1)
                bag.Add(k, ResultItem::ListFrom({QStringLiteral("ONE")}));
            else if (fault == 2)
                bag.Add(k, QStringLiteral("ONE"));
        }
        expectGeneralFailure(bag);
    }

    // A bound beyond the 16-bit range is an overflow of the segment or tax count.
    void countBeyond16BitFails_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("segments") << "strKeyFareBasis";
        QTest::newRow("taxes") << "strKeyTaxArray";
    }
    void countBeyond16BitFails() {
        QFETCH(QString, key);
        ResultBag bag = fareQuoteBag(twoSegments(), {});
        // 32767 is the largest signed 16-bit number, so 32768 is the first upper bound that no
        // longer fits.
        bag.Add(key, listWithUpperBound(32768));
        expectGeneralFailure(bag);
    }

    // A fare-basis list without any element gives no valid segment bounds.
    void fareBasisWithoutElementsFails() {
        ResultBag bag = fareQuoteBag(twoSegments(), {});
        bag.Add(QStringLiteral("strKeyFareBasis"), QStringList());
        expectGeneralFailure(bag);
    }

    void notAFareQuoteDisplay() {
        ResultBag bag = fareQuoteBag(twoSegments(), {});
        // The flag is given as text here, so its truth value must be read; treating a non-empty
        // text as set would let this display through.
        bag.Add(QStringLiteral("blnKeyOKDisplay"), QStringLiteral("FALSE"));
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->ExtractFareRecord(bag));
        // A display of the wrong kind has its own number and text, apart from the general 130, so
        // the user learns what is missing.
        QCOMPARE(common->objServices->ErrorNumber(), 20);
        QCOMPARE(common->objServices->ErrorTitle(), QStringLiteral("Tarifix"));
        QCOMPARE(common->objServices->ErrorText(), QStringLiteral("No FQQ display found!"));
        QVERIFY(common->fare.strFare.isEmpty());
        // The flag is tested before anything is copied. The bound of -1 means columns without even
        // entry 0, as in a record never filled.
        QCOMPARE(common->fare.segmentUpperBound(), -1);
    }

    // Under a caller's handler (as price line selection calls it) the extraction's own code is kept.
    void callerKeepsTheExtractionCode() {
        ResultBag bag = fareQuoteBag(twoSegments(), {});
        bag.Add(QStringLiteral("strKeyNVA"), ResultItem::ListFrom({QStringLiteral("12SEP")}));
        // Guard brings its own code, 125, for failures inside the call. The NVA list is one entry
        // short for two segments, so the extraction has already reported 130, and that more
        // precise number must survive the outer handler.
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->Guard(125, [&] { common->ExtractFareRecord(bag); }));
        QCOMPARE(common->objServices->ErrorNumber(), 130);
    }

    // A second extraction leaves nothing of the first: columns, taxes and the fare calculation are new. The form
    // state (segment list rows, current row) is not the extraction's.
    void earlierContentsAreReplaced() {
        QList<Segment> three = twoSegments();
        three.append(segment(QStringLiteral("UA"), QStringLiteral("99"), QStringLiteral("SFO")));
        common->ExtractFareRecord(fareQuoteBag(three, {"10.00YQ", "4.50XF", "ORD4.50"}));
        QCOMPARE(columnSizes(common->fare), 4);
        // Set by hand, as the form would. These values are meant to outlive the second extraction
        // even though it yields a single segment, so whoever loads a new fare has to reset them;
        // rows 1 and 3 and current row 2 no longer match it.
        common->fare.colSegments = {1, 3};
        common->fare.intCurrentSeg = 2;
        common->fare.astrLineNr[1] = QStringLiteral("3");
        // Edits made by the user are overwritten too: the second extraction must bring back YLOWUS
        // from the bag.
        common->fare.astrFareBasis[1] = QStringLiteral("EDITED");

        common->ExtractFareRecord(
            fareQuoteBag({segment(QStringLiteral("AF"), QString(), QStringLiteral("PAR"))}, {}, QStringLiteral("X")));
        const FareRecord &f = common->fare;
        QCOMPARE(columnSizes(f), 2);
        QCOMPARE(f.astrLineNr, (QStringList{"", ""}));
        QCOMPARE(f.astrFareBasis, (QStringList{"", "YLOWUS"}));
        QCOMPARE(f.astrFlight, (QStringList{"", "OPEN"}));
        QCOMPARE(f.ablnTransfer, (QList<bool>{false, false}));
        QVERIFY(f.astrTaxes.isEmpty());
        QCOMPARE(f.strFareCalc, QStringLiteral("X"));
        QCOMPARE(f.colSegments, (QList<qint16>{1, 3}));
        QCOMPARE(f.intCurrentSeg, qint16(2));
    }

    // The parsers store Booleans in lists as texts; their ordinary truth value counts.
    void listBooleansUseTheOrdinaryTruthValue() {
        ResultBag bag = fareQuoteBag(twoSegments(), {});
        // Not only TRUE and FALSE occur: true counts as set and 0 as not set, in the order of the
        // segments.
        bag.Add(QStringLiteral("blnKeySurface"), ResultItem::ListFrom({"true", "0"}));
        // An empty text is false, and Y is true.
        bag.Add(QStringLiteral("blnKeyTransfer"), ResultItem::ListFrom({"", "Y"}));
        common->ExtractFareRecord(bag);
        QCOMPARE(common->fare.ablnSurface, (QList<bool>{false, true, false}));
        QCOMPARE(common->fare.ablnTransfer, (QList<bool>{false, false, true}));
    }
};

// Makes a main function without a GUI application, which suffices because no widgets are used. The
// moc include must stay below the class: Q_OBJECT is used in a source file here, so its generated
// code has to be compiled in the same unit.
QTEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
