// The simulated host's stored fares and city decode: what it accepts, what it rejects, what it stores, and the
// stored-fare display that shows it.

#include "hostlib/TTICommand.h"
#include "hostsim/CityDecodeDesk.h"
#include "hostsim/SimulatedHost.h"
#include "hostsim/StoredFareDesk.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// One passenger (line 1), flights on lines 2 to 4, an ARNK on line 5.
QByteArray scenarioJson(const QByteArray &extra = {}) {
    // extra is spliced in behind the closing brace of "cities" and before the brace that ends the
    // whole object. It must therefore be empty or start with a comma followed by complete members,
    // as in , "tti": {...}. Without the comma the JSON does not parse and start() fails.
    return R"({"lastCommand": "FXP",
        "booking": {"recordLocator": "TST001", "passengers": ["HANSEN/KARI MRS"], "segments": [
            {"airline": "SK", "flight": "1462", "class": "M", "date": "12MAR", "board": "OSL", "off": "CPH", "status": "HK1"},
            {"airline": "SK", "flight": "501", "class": "M", "date": "12MAR", "board": "CPH", "off": "LHR", "status": "HK1"},
            {"airline": "BA", "flight": "OPEN", "class": "Y", "board": "LHR", "off": "OSL", "status": "DK1"},
            {"arnk": true}]},
        "priceLines": [],
        "cities": {"LHR": "LON", "BAD": "L=N"})" +
           extra + "}";
}

// A refusal echoes at most the first 64 characters of the command, then a blank line, then the
// text. An accepted command has a single line break after the echo, so comparing with this string
// also proves that the answer is a refusal.
QString errorDisplay(const QString &command, const QString &text) {
    return command.left(64) + QStringLiteral("\n\n") + text + QLatin1Char('\n');
}

// Empty PA and SA leave passenger and segments open, and the host then takes the three flights and
// skips the ARNK. The command is 55 characters long, so its echo is not cut at 64, and tests can
// expect kCreate followed directly by the answer. A longer command here would break those
// comparisons.
const QString kCreate = QStringLiteral("TTIF/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK4500\"/TX\"200NO\",\"150XT\"");

} // namespace

// The tests talk to the host through command texts and compare whole answers, blanks and line
// breaks included. Stored fares are mostly checked by parsing the TQT display, so a test of what
// was stored also exercises the display and its reader.
class TestStoredFareDesk : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedHost> host;

    // Can be called again inside a test to swap in a host with other scenario entries. QVERIFY2
    // returns from this helper only, not from the test that called it, and host is assigned only
    // once the scenario has parsed.
    void start(const QByteArray &extra = {}) {
        QString error;
        auto scenario = Scenario::fromJson(scenarioJson(extra), QStringLiteral("test"), &error);
        QVERIFY2(scenario, qPrintable(error));
        // The assignment destroys the previous host together with its stored fares, and numbering
        // starts again at 1. A reference such as the one from storedFareDesk() must be fetched
        // after this call.
        host = std::make_unique<SimulatedHost>(std::move(*scenario));
    }
    // Reads the stored fare back through the display text. It returns a value, and QVERIFY expands
    // to a plain return that would not compile here, so an unreadable display ends the whole run
    // with qFatal. Use it only where the display is expected to be readable.
    StoredFareDesk::StoredFare stored(const QString &command = QStringLiteral("TQT1")) {
        QString error;
        const auto fare = StoredFareDesk::ReadStoredFareDisplay(host->send(command), &error);
        if (!fare)
            qFatal("stored-fare display: %s", qPrintable(error));
        return *fare;
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so no stored fare
    // carries over from one row to the next.
    void init() { start(); }

    void createsFillsAndShowsAStoredFare() {
        QCOMPARE(host->send(kCreate), kCreate + QStringLiteral("\nTST 1 CREATED\n"));
        QCOMPARE(host->send(QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK X/CPH SK LON253.16NUC253.16END\"")),
                 QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK X/CPH SK LON253.16NUC253.16END\"\n"
                                "TST 1 FARE CALCULATION STORED\n"
                                "FLIGHT LINES\n"
                                " 1 SK1462 M  12MAR OSLCPH\n"
                                " 2 SK 501 M  12MAR CPHLHR\n"
                                " 3 BAOPEN Y        LHROSL\n"));
        const QString segments = QStringLiteral(
            "TTIS/TS\"1\"/LN\"1,3X,\"/FB\"MPRONO,YOW  CH,\"/BG\"20K,,\"/NB\",01MAR,\"/NA\"12MAR,29FEB,\"");
        // This command is 80 characters long, so the echo stops after 64.
        QCOMPARE(host->send(segments), segments.left(64) + QStringLiteral("\nTST 1 SEGMENT DATA STORED\n"));
        QCOMPARE(host->send(QStringLiteral("TQT1")),
                 QStringLiteral("TQT1\n"
                                "TST 1   3 FLIGHT LINES\n"
                                "EQ\"\"\n"
                                "PA\"\"\n"
                                "SA\"\"\n"
                                "FI\"F\"\n"
                                "FA\"NOK4500\"\n"
                                "TX\"200NO\",\"150XT\"\n"
                                "FC\"OSL SK X/CPH SK LON253.16NUC253.16END\"\n"
                                " 1 SK1462 M  12MAR OSLCPH\n"
                                "   FB\"MPRONO\"/BG\"20K\"/NB\"\"/NA\"12MAR\"/TR\"\"\n"
                                " 2 SK 501 M  12MAR CPHLHR\n"
                                "   NO SEGMENT DATA\n"
                                " 3 BAOPEN Y        LHROSL\n"
                                "   FB\"YOW  CH\"/BG\"\"/NB\"01MAR\"/NA\"29FEB\"/TR\"X\"\n"));
        const StoredFareDesk::StoredFare fare = stored();
        QCOMPARE(fare.taxes, (QStringList{"200NO", "150XT"}));
        QCOMPARE(fare.lines.size(), 3);
        QCOMPARE(fare.lines.at(2).flightText(), QStringLiteral("BAOPEN"));
        QVERIFY(fare.lines.at(2).transfer);
        QCOMPARE(fare.lines.at(2).nvb, QStringLiteral("01MAR"));
        QVERIFY(!fare.lines.at(1).segmentData);
        // The host takes commands in any case.
        QCOMPARE(host->send(QStringLiteral("tqt1")), host->send(QStringLiteral("TQT1")));
    }

    // Each row is one command and the text it must be refused with. The rows run against a host
    // that already holds stored fare 1 with three flight lines, so a row naming TS"1" gets past
    // the number check and reaches the one it is meant for.
    void rejectsWhatAHostWould_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        const auto fareLevel = [](const QString &elements) { return QStringLiteral("TTIF") + elements; };
        QTest::newRow("fare without currency")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"4500\"") << "FARE NEEDS CURRENCY AND AMOUNT";
        QTest::newRow("fare without amount")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK\"") << "FARE NEEDS CURRENCY AND AMOUNT";
        QTest::newRow("equivalent without currency")
            << fareLevel("/EQ\"100\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK1\"") << "CHECK EQUIVALENT FARE";
        // A value with a line break after it is not the value without one.
        QTest::newRow("fare with a line break after it")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK4500%0A\"") << "FARE NEEDS CURRENCY AND AMOUNT";
        // %0A is the escape for a line feed, which becomes part of the value once decoded. These
        // rows matter when a check is written as a regular expression: a closing $ also matches
        // just before a final line feed and would let such a value through.
        QTest::newRow("tax with a line break after it")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK1\"/TX\"200NO%0A\"") << "CHECK TAX";
        QTest::newRow("passenger with a line break after it")
            << fareLevel("/EQ\"\"/PA\"1%0A\"/SA\"\"/FI\"F\"/FA\"NOK1\"") << "CHECK PASSENGER NUMBER";
        QTest::newRow("fare identifier") << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"X\"/FA\"NOK1\"")
                                         << "CHECK FARE IDENTIFIER";
        QTest::newRow("tax") << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK1\"/TX\"NO\"") << "CHECK TAX";
        // The booking has one passenger, so number 2 is well formed but belongs to nobody.
        QTest::newRow("passenger not booked")
            << fareLevel("/EQ\"\"/PA\"2\"/SA\"\"/FI\"F\"/FA\"NOK1\"") << "CHECK PASSENGER NUMBER";
        QTest::newRow("segment is a passenger line")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"1-2\"/FI\"F\"/FA\"NOK1\"") << "CHECK SEGMENT NUMBER";
        QTest::newRow("segment is ARNK") << fareLevel("/EQ\"\"/PA\"\"/SA\"5\"/FI\"F\"/FA\"NOK1\"")
                                         << "CHECK SEGMENT NUMBER";
        QTest::newRow("segment relation malformed")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"2-\"/FI\"F\"/FA\"NOK1\"") << "CHECK SEGMENT NUMBER";
        QTest::newRow("unknown stored fare to update")
            << fareLevel("/TS\"7\"/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK1\"") << "STORED FARE NOT FOUND";
        // FI is left out altogether. An element without a value must still be written, as EQ"" is,
        // and leaving it out is an error of format rather than of content.
        QTest::newRow("element missing") << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FA\"NOK1\"") << "INVALID FORMAT";
        QTest::newRow("element of another command")
            << fareLevel("/EQ\"\"/PA\"\"/SA\"\"/FI\"\"/FA\"NOK1\"/FC\"X\"") << "INVALID FORMAT";
        QTest::newRow("broken syntax") << "TTIF/EQ\""
                                       << "INVALID FORMAT";
        QTest::newRow("unknown stored fare") << "TTIC/TS\"9\"/FC\"X\""
                                             << "STORED FARE NOT FOUND";
        // A single blank counts as no fare calculation, just like an empty value.
        QTest::newRow("empty fare calculation") << "TTIC/TS\"1\"/FC\" \""
                                                << "FARE CALCULATION MISSING";
        // FB, BG and NB hold one item each, so lines and nva need exactly one comma-ended item to
        // pair up with them. The two-argument arg() fills both markers in one pass. Chained calls
        // would scan the inserted text again and could take the %0 in "1%0A," for a marker.
        const auto segmentData = [](const QString &lines, const QString &nva) {
            return QStringLiteral("TTIS/TS\"1\"/LN\"%1\"/FB\"Y,\"/BG\"20K,\"/NB\",\"/NA\"%2\"").arg(lines, nva);
        };
        QTest::newRow("unknown flight line") << segmentData("4,", ",") << "FLIGHT LINE NOT FOUND";
        QTest::newRow("line item with a line break after it") << segmentData("1%0A,", ",") << "FLIGHT LINE NOT FOUND";
        QTest::newRow("date not DDMMM") << segmentData("1,", "15MRZ,") << "CHECK DATE";
        QTest::newRow("day the month has not") << segmentData("1,", "31APR,") << "CHECK DATE";
        QTest::newRow("day zero") << segmentData("1,", "0JAN,") << "CHECK DATE";
        QTest::newRow("three-digit day") << segmentData("1,", "012JAN,") << "CHECK DATE";
        // NA has two empty items here against one in the other lists. The count is what is
        // refused, as one empty item is a valid "no date".
        QTest::newRow("lists do not pair up") << segmentData("1,", ",,") << "INVALID FORMAT";
        // The fare basis is the one item that may not be empty for a named line. Empty baggage and
        // dates are accepted, as storesAFareBasisWithASlash() shows.
        QTest::newRow("fare basis missing") << "TTIS/TS\"1\"/LN\"1,\"/FB\",\"/BG\",\"/NB\",\"/NA\",\""
                                            << "CHECK FARE BASIS";
        QTest::newRow("baggage") << "TTIS/TS\"1\"/LN\"1,\"/FB\"Y,\"/BG\"20KG,\"/NB\",\"/NA\",\""
                                 << "CHECK BAGGAGE ALLOWANCE";
        QTest::newRow("fare basis with a line break after it")
            << "TTIS/TS\"1\"/LN\"1,\"/FB\"Y%0A,\"/BG\",\"/NB\",\"/NA\",\""
            << "CHECK FARE BASIS";
        QTest::newRow("baggage with a line break after it")
            << "TTIS/TS\"1\"/LN\"1,\"/FB\"Y,\"/BG\"20K%0A,\"/NB\",\"/NA\",\""
            << "CHECK BAGGAGE ALLOWANCE";
        QTest::newRow("no stored fare to show") << "TQT2"
                                                << "STORED FARE NOT FOUND";
    }
    void rejectsWhatAHostWould() {
        QFETCH(QString, command);
        QFETCH(QString, text);
        // The stored fare must exist before the row's command is sent. The display taken before
        // and after then proves that a refusal neither changes stored fare 1 nor leaves part of
        // the command behind.
        QVERIFY(host->send(kCreate).endsWith(QLatin1String("TST 1 CREATED\n")));
        const QString before = host->send(QStringLiteral("TQT1"));
        QCOMPARE(host->send(command), errorDisplay(command, text));
        QCOMPARE(host->send(QStringLiteral("TQT1")), before);
    }

    // A fare basis with "/", as the fare quote shows it, is written back as it stands.
    void storesAFareBasisWithASlash() {
        host->send(kCreate);
        QCOMPARE(host->send(QStringLiteral("TTIS/TS\"1\"/LN\"1,\"/FB\"YOW/CH33  CH,\"/BG\",\"/NB\",\"/NA\",\"")),
                 QStringLiteral("TTIS/TS\"1\"/LN\"1,\"/FB\"YOW/CH33  CH,\"/BG\",\"/NB\",\"/NA\",\"\n"
                                "TST 1 SEGMENT DATA STORED\n"));
        QCOMPARE(stored().lines.at(0).fareBasis, QStringLiteral("YOW/CH33  CH"));
    }

    // Every date the fare update form lets through (one-digit days, the local month names) is one the host takes.
    void storesTheDatesTheFormAccepts() {
        host->send(kCreate);
        // The accepted dates must come back as typed: 7JAN is not padded to 07JAN, and the local
        // month names MAI, OKT and DES pass next to the others.
        const QString command =
            QStringLiteral("TTIS/TS\"1\"/LN\"1,2,\"/FB\"Y,Y,\"/BG\",,\"/NB\"7JAN,1MAI,\"/NA\"12OKT,31DES,\"");
        QVERIFY(host->send(command).endsWith(QLatin1String("TST 1 SEGMENT DATA STORED\n")));
        QCOMPARE(stored().lines.at(0).nvb, QStringLiteral("7JAN"));
        QCOMPARE(stored().lines.at(1).nva, QStringLiteral("31DES"));
    }

    // Segment data is stored completely or not at all, so the host has to check the last item
    // before it writes the first.
    void rejectedSegmentDataStoresNothing() {
        host->send(kCreate);
        // The first item is good, the second is not: neither is stored.
        QCOMPARE(host->send(QStringLiteral("TTIS/TS\"1\"/LN\"1,2,\"/FB\"Y,Y,\"/BG\",,\"/NB\",,\"/NA\"01MAR,32MAR,\"")),
                 errorDisplay(QStringLiteral("TTIS/TS\"1\"/LN\"1,2,\"/FB\"Y,Y,\"/BG\",,\"/NB\",,\"/NA\"01MAR,32MAR,\""),
                              QStringLiteral("CHECK DATE")));
        QVERIFY(!stored().lines.at(0).segmentData);
        QCOMPARE(host->send(QStringLiteral("TTIS/TS\"1\"/LN\"1,1,\"/FB\"Y,Y,\"/BG\",,\"/NB\",,\"/NA\",,\"")),
                 errorDisplay(QStringLiteral("TTIS/TS\"1\"/LN\"1,1,\"/FB\"Y,Y,\"/BG\",,\"/NB\",,\"/NA\",,\""),
                              QStringLiteral("FLIGHT LINE NOT FOUND")));
    }

    void updateKeepsTheDataOfLinesThatStay() {
        host->send(QStringLiteral("TTIF/EQ\"\"/PA\"1\"/SA\"2-3\"/FI\"F\"/FA\"NOK4500\""));
        host->send(QStringLiteral("TTIC/TS\"1\"/FC\"CALC\""));
        host->send(QStringLiteral("TTIS/TS\"1\"/LN\"1,2X,\"/FB\"A,B,\"/BG\",,\"/NB\",,\"/NA\",,\""));
        QCOMPARE(host->send(QStringLiteral("TTIF/TS\"1\"/EQ\"\"/PA\"1\"/SA\"3-4\"/FI\"F\"/FA\"NOK4700\"")),
                 QStringLiteral("TTIF/TS\"1\"/EQ\"\"/PA\"1\"/SA\"3-4\"/FI\"F\"/FA\"NOK4700\"\nTST 1 UPDATED\n"));
        // TQT without a number works here because there is just one stored fare.
        const StoredFareDesk::StoredFare fare = stored(QStringLiteral("TQT"));
        QCOMPARE(fare.fare, QStringLiteral("NOK4700"));
        QCOMPARE(fare.fareCalc, QStringLiteral("CALC"));
        QCOMPARE(fare.lines.size(), 2);
        QCOMPARE(fare.lines.at(0).flightText(), QStringLiteral("SK 501"));
        QCOMPARE(fare.lines.at(0).fareBasis, QStringLiteral("B"));
        QVERIFY(fare.lines.at(0).transfer);
        QVERIFY(!fare.lines.at(1).segmentData);
        // The update must change stored fare 1 in place; a second stored fare would show up here.
        QCOMPARE(host->send(QStringLiteral("TQT2")), errorDisplay(QStringLiteral("TQT2"), "STORED FARE NOT FOUND"));
    }

    // A stored fare deleted at the terminal: every command addressed to it is refused as not found, and its number
    // is never given to the next stored fare (a journal that names it must not find another fare under it).
    void removedStoredFareIsNotFound() {
        host->send(kCreate);
        host->send(kCreate);
        // remove() reports whether there was something to delete, so the second call for the same
        // number returns false.
        QVERIFY(host->storedFareDesk().remove(1));
        QVERIFY(!host->storedFareDesk().remove(1));
        for (const QString &command :
             {QStringLiteral("TTIF/TS\"1\"/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK4700\""),
              QStringLiteral("TTIC/TS\"1\"/FC\"CALC\""),
              QStringLiteral("TTIS/TS\"1\"/LN\"\"/FB\"\"/BG\"\"/NB\"\"/NA\"\""), QStringLiteral("TQT1")})
            QCOMPARE(host->send(command), errorDisplay(command, "STORED FARE NOT FOUND"));
        // With number 1 gone, one stored fare is left and TQT shows it without being given a
        // number. It keeps its number 2 and does not move up.
        QCOMPARE(stored(QStringLiteral("TQT")).number, 2);
        QVERIFY(host->send(kCreate).endsWith(QLatin1String("\nTST 3 CREATED\n")));
        // Deleting the highest number is the harder case. Numbers 2 and 3 were in use, so taking
        // the highest remaining number plus one would give out 3 again; the host must answer 4.
        QVERIFY(host->storedFareDesk().remove(3));
        QVERIFY(host->send(kCreate).endsWith(QLatin1String("\nTST 4 CREATED\n")));
    }

    // TQT without a number depends on the count: with none it says so, with one it shows it, and
    // with two or more it asks for a number.
    void displayOfSeveralAndNone() {
        QCOMPARE(host->send(QStringLiteral("TQT")), errorDisplay(QStringLiteral("TQT"), "NO STORED FARE"));
        host->send(kCreate);
        host->send(kCreate);
        QCOMPARE(host->send(QStringLiteral("TQT")), errorDisplay(QStringLiteral("TQT"), "STORED FARE NUMBER REQUIRED"));
        QCOMPARE(stored(QStringLiteral("TQT2")).number, 2);
    }

    // The values are built around the display width of 64. In the first row FC" takes 3
    // characters, 57 B bring it to 60 and four blanks fill the line exactly, while the later run
    // of 70 blanks is longer than a whole line. Trimming line ends on the way out or in would lose
    // blanks and fail the comparison.
    void longValuesWrapAndReadBack_data() {
        QTest::addColumn<QString>("calc");
        QTest::newRow("blanks at the cut") << QString(57, QLatin1Char('B')) + QStringLiteral("    C") +
                                                  QString(70, QLatin1Char(' ')) + QStringLiteral("END");
        // FC" and 60 X take 63 columns, so an escape of several characters such as %0A begins in
        // the last one and cannot fit. The reader has to join the lines before it decodes escapes.
        QTest::newRow("escapes across the cut")
            << QString(60, QLatin1Char('X')) + QStringLiteral("\r\n\u00C5 \"%") + QString(200, QLatin1Char('Y'));
        // The value consists of 64 marks and needs a second line. The reader may take off only the
        // one mark that the wrapping added and must keep those that belong to the value.
        QTest::newRow("continuation mark inside") << QStringLiteral(">") + QString(63, QLatin1Char('>'));
    }
    void longValuesWrapAndReadBack() {
        QFETCH(QString, calc);
        host->send(kCreate);
        // Quote() writes the value with its quotes and escapes, as these texts hold quotation
        // marks, percent signs and line breaks that would otherwise break the command.
        const QString command = QStringLiteral("TTIC/TS\"1\"/FC") + TTICommand::Quote(calc);
        QVERIFY(host->send(command).contains(QLatin1String("TST 1 FARE CALCULATION STORED")));
        const QString display = host->send(QStringLiteral("TQT1"));
        for (const QString &line : display.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 64, qPrintable(line));
        QCOMPARE(stored().fareCalc, calc);
    }

    // Every row changes one spot in an otherwise good display. The part after "|" is the
    // replacement and may be empty, which deletes the text, as in the row that drops a data line.
    void readerRefusesADamagedDisplay_data() {
        QTest::addColumn<QString>("damage"); // replaces the first occurrence of the text before "|"
        QTest::newRow("line number skipped") << " 2 SK 501| 3 SK 501";
        QTest::newRow("data line missing") << "   NO SEGMENT DATA\n|";
        QTest::newRow("line count wrong") << "3 FLIGHT LINES|4 FLIGHT LINES";
        QTest::newRow("value not closed") << "FA\"NOK4500\"|FA\"NOK4500";
        QTest::newRow("unknown element") << "FI\"F\"|FX\"F\"";
        // Puts the continuation mark before the header, which would make it part of the echoed
        // command. The reader must not go on without a header.
        QTest::newRow("continuation of the echo") << "\nTST 1 |\n>TST 1 ";
    }
    void readerRefusesADamagedDisplay() {
        QFETCH(QString, damage);
        host->send(kCreate);
        QString display = host->send(QStringLiteral("TQT1"));
        const QStringList parts = damage.split(QLatin1Char('|'));
        QVERIFY(display.contains(parts.at(0)));
        // Replaces by position, as replacing by text would change all occurrences: "NO SEGMENT
        // DATA" stands under each of the three flights. The check above it guarantees that
        // indexOf() finds the text.
        display.replace(display.indexOf(parts.at(0)), parts.at(0).size(), parts.at(1));
        QString error;
        QVERIFY(!StoredFareDesk::ReadStoredFareDisplay(display, &error));
        QVERIFY(!error.isEmpty());
    }

    // The numbers stand for the commands: 1 is TTIF, 2 is TTIC and 3 is TTIS. "rejectOnce" refuses
    // the first TTIF only, and that refusal uses up no number, so the retry creates TST 1.
    // "reject" refuses TTIS each time it is sent.
    void scenarioForcesRejections() {
        start(R"(, "tti": {"reject": [3], "rejectOnce": [1], "rejectText": "SYSTEM BUSY"})");
        QCOMPARE(host->send(kCreate), errorDisplay(kCreate, "SYSTEM BUSY"));
        QCOMPARE(host->send(QStringLiteral("TQT")), errorDisplay(QStringLiteral("TQT"), "NO STORED FARE"));
        QVERIFY(host->send(kCreate).endsWith(QLatin1String("\nTST 1 CREATED\n")));
        const QString data = QStringLiteral("TTIS/TS\"1\"/LN\"\"/FB\"\"/BG\"\"/NB\"\"/NA\"\"");
        QCOMPARE(host->send(data), errorDisplay(data, "SYSTEM BUSY"));
        QCOMPARE(host->send(data), errorDisplay(data, "SYSTEM BUSY"));
    }

    void rejectsTheNextCommandOnceWhenAsked_data() {
        QTest::addColumn<QByteArray>("tti");
        QTest::addColumn<QString>("text");
        QTest::newRow("default text") << QByteArray() << QStringLiteral("UNABLE TO PROCESS - RETRY");
        QTest::newRow("scenario's text") << QByteArray(R"(, "tti": {"rejectText": "SYSTEM BUSY"})")
                                         << QStringLiteral("SYSTEM BUSY");
    }
    void rejectsTheNextCommandOnceWhenAsked() {
        QFETCH(QByteArray, tti);
        QFETCH(QString, text);
        start(tti);
        // Fetched after start(), which replaces the host; a reference taken earlier would point
        // into the destroyed one.
        StoredFareDesk &desk = host->storedFareDesk();
        // Command numbers run from 1 to 3, and the values just outside are turned down.
        QVERIFY(!desk.rejectNextOnce(0));
        QVERIFY(!desk.rejectNextOnce(4));
        QVERIFY(desk.rejectNextOnce(2));
        // Only command 2 is touched: command 1 goes through, and a command 2 whose syntax is broken is refused for
        // that without using up the rejection.
        QVERIFY(host->send(kCreate).endsWith(QLatin1String("\nTST 1 CREATED\n")));
        const QString broken = QStringLiteral("TTIC/TS\"1");
        QCOMPARE(host->send(broken), errorDisplay(broken, "INVALID FORMAT"));
        const QString calc = QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK CPH253.16NUC253.16END\"");
        // The armed rejection is used up here and nothing is stored. The same command then goes
        // through twice, which shows that the rejection does not come back.
        QCOMPARE(host->send(calc), errorDisplay(calc, text));
        QCOMPARE(stored().fareCalc, QString());
        QVERIFY(host->send(calc).contains(QLatin1String("\nTST 1 FARE CALCULATION STORED\n")));
        QCOMPARE(stored().fareCalc, QStringLiteral("OSL SK CPH253.16NUC253.16END"));
        QVERIFY(host->send(calc).contains(QLatin1String("\nTST 1 FARE CALCULATION STORED\n")));
    }

    // "omit" leaves out the flight list with its heading, while "empty" keeps the heading without
    // flights. A reader of the answer meets two different shapes. The second start() gives a new
    // host, so the stored fare is number 1 again.
    void scenarioShapesTheFlightList() {
        start(R"(, "tti": {"flightList": "omit"})");
        host->send(kCreate);
        QCOMPARE(host->send(QStringLiteral("TTIC/TS\"1\"/FC\"X\"")),
                 QStringLiteral("TTIC/TS\"1\"/FC\"X\"\nTST 1 FARE CALCULATION STORED\n"));
        start(R"(, "tti": {"flightList": "empty"})");
        host->send(kCreate);
        QCOMPARE(host->send(QStringLiteral("TTIC/TS\"1\"/FC\"X\"")),
                 QStringLiteral("TTIC/TS\"1\"/FC\"X\"\nTST 1 FARE CALCULATION STORED\nFLIGHT LINES\n"));
    }

    // The accepted answer garbles the stored fare's number, as a host whose screen lost a character would; what the
    // command carried is stored all the same, and the update of that stored fare by its number works as ever.
    void scenarioGarblesTheStoredFaresNumber() {
        // Commands 1 and 3 answer with "?" for the number. TTIC is not listed and keeps its
        // readable number, and the TQT display is not affected, so stored() still works.
        start(R"(, "tti": {"unreadableNumber": [1, 3]})");
        QCOMPARE(host->send(kCreate), kCreate + QStringLiteral("\nTST ? CREATED\n"));
        QCOMPARE(stored().fare, QStringLiteral("NOK4500"));
        const QString calc = QStringLiteral("TTIC/TS\"1\"/FC\"X\"");
        QVERIFY(host->send(calc).contains(QLatin1String("\nTST 1 FARE CALCULATION STORED\n")));
        const QString data = QStringLiteral("TTIS/TS\"1\"/LN\"\"/FB\"\"/BG\"\"/NB\"\"/NA\"\"");
        QCOMPARE(host->send(data), data + QStringLiteral("\nTST ? SEGMENT DATA STORED\n"));
        // Inserts the TS element right after the four letters of the command, which turns the
        // create into an update of stored fare 1.
        const QString update = kCreate.left(4) + QStringLiteral("/TS\"1\"") + kCreate.mid(4);
        QCOMPARE(host->send(update), update.left(64) + QStringLiteral("\nTST ? UPDATED\n"));
        QCOMPARE(host->storedFareDesk().storedFares().size(), 1);
        // A refusal has no number to garble.
        const QString bad = QStringLiteral("TTIC/TS\"1\"/FC\"\"");
        QCOMPARE(host->send(bad), errorDisplay(bad, "FARE CALCULATION MISSING"));
    }

    // Both sections may be missing, but one that is present is checked strictly: unknown entries,
    // wrong types and command numbers outside 1 to 3 are errors, so a misspelt entry such as
    // "rejekt" is not silently ignored.
    void scenarioSections_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("none") << QByteArray("{}") << true;
        QTest::newRow("all entries") << QByteArray(R"({"tti": {"reject": [1, 2], "rejectOnce": [3],
            "rejectText": "SYSTEM BUSY", "flightList": "omit"}, "cities": {"LHR": "LON"}})")
                                     << true;
        QTest::newRow("tti not an object") << QByteArray(R"({"tti": [2]})") << false;
        QTest::newRow("unknown entry") << QByteArray(R"({"tti": {"rejekt": [2]}})") << false;
        QTest::newRow("command 4") << QByteArray(R"({"tti": {"reject": [4]}})") << false;
        QTest::newRow("reject not a list") << QByteArray(R"({"tti": {"reject": 2}})") << false;
        QTest::newRow("reject text in small letters") << QByteArray(R"({"tti": {"rejectText": "busy"}})") << false;
        QTest::newRow("flight list shape") << QByteArray(R"({"tti": {"flightList": "none"}})") << false;
        QTest::newRow("unreadable number") << QByteArray(R"({"tti": {"unreadableNumber": [1]}})") << true;
        QTest::newRow("unreadable number of command 0") << QByteArray(R"({"tti": {"unreadableNumber": [0]}})") << false;
        QTest::newRow("cities not an object") << QByteArray(R"({"cities": ["LHR"]})") << false;
        QTest::newRow("airport code") << QByteArray(R"({"cities": {"LHRX": "LON"}})") << false;
        QTest::newRow("city not a text") << QByteArray(R"({"cities": {"LHR": 1}})") << false;
    }
    void scenarioSections() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        // Text that is not valid JSON gives an empty object here, which passes like the "none"
        // row. A typing error in a row meant to be invalid therefore makes that row fail.
        const QJsonObject raw = QJsonDocument::fromJson(json).object();
        QString error;
        // The cities are checked only if the tti section passed, so error holds the message of the
        // first section that failed. It must stay empty when both pass.
        const bool ok =
            StoredFareDesk::CheckScenarioSection(raw, &error) && CityDecodeDesk::CheckScenarioSection(raw, &error);
        QCOMPARE(ok, valid);
        QCOMPARE(error.isEmpty(), valid);
    }

    void cityDecode() {
        QCOMPARE(host->send(QStringLiteral("CTY LHR")), QStringLiteral("CTY LHR\nAIRPORT LHR  CITY LON\n"));
        // The echo comes back in capitals, even for a command typed in small letters.
        QCOMPARE(host->send(QStringLiteral("cty lhr")), QStringLiteral("CTY LHR\nAIRPORT LHR  CITY LON\n"));
        QCOMPARE(host->send(QStringLiteral("CTY XYZ")),
                 errorDisplay(QStringLiteral("CTY XYZ"), "UNKNOWN AIRPORT CODE"));
        QCOMPARE(host->send(QStringLiteral("CTY LHRX")), errorDisplay(QStringLiteral("CTY LHRX"), "INVALID FORMAT"));
        // The blank between CTY and the code is required. An unknown code of three letters is a
        // failed lookup, while a wrong length or a missing blank is an error of format.
        QCOMPARE(host->send(QStringLiteral("CTYLHR")), errorDisplay(QStringLiteral("CTYLHR"), "INVALID FORMAT"));
        // A damaged table entry is shown as it stands.
        QCOMPARE(host->send(QStringLiteral("CTY BAD")), QStringLiteral("CTY BAD\nAIRPORT BAD  CITY L=N\n"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStoredFareDesk)
#include "tst_storedfaredesk.moc"
