/*
 * Tests the simulated host from its scenario data up to the link a tool would use. Scenarios come
 * from the bundled set, from a file or from JSON that a test has altered; a host is built from a
 * scenario, takes commands through send() and answers with display text. Helpers reduce a display
 * to its error text, price rows or fare quote heading, so that expectations stay short. Further
 * tests put a link in front of the host and check that paged displays are joined again, that round
 * trips are counted and that the environment decides which link is opened. The order of commands
 * matters within a test, because a host keeps its last pricing and the pages still to be scrolled.
 */
#include "hostlib/DisplayText.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/LocalSocketLink.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/DefaultLink.h"
#include "hostsim/HostScreens.h"
#include "hostsim/SimulatedHost.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/Recorders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Loads a scenario that a test takes for granted. A load failure ends the whole run through
// qFatal, which does not return, so the dereference below is reached only with a scenario in hand.
Scenario bundled(const QString &name) {
    QString error;
    auto scenario = Scenario::load(name, &error);
    if (!scenario)
        qFatal("%s", qPrintable(error));
    return *scenario;
}

// Gives the caller its own JSON object, so a test can alter it and pass it to Scenario::fromJson
// without changing what other tests load.
QJsonObject bundledJson(const QString &name) {
    return bundled(name).raw();
}

// The third line of an error display: the host's words; empty for any other display.
QString hostError(const QString &display) {
    // "FXP\n\nINVALID FORMAT\n" splits into four parts: the echo, an empty line, the text and the
    // empty rest after the last newline. An error of two or three text lines gives more parts and
    // so counts as no error here; tests of such displays compare the full text.
    const QStringList lines = display.split(QLatin1Char('\n'));
    return lines.size() == 4 && lines.at(1).isEmpty() && lines.at(3).isEmpty() ? lines.at(2) : QString();
}

// The price lines of a list display, or "FQ" with the passengers for a fare quote.
QString shown(const QString &display) {
    // The error check has to come first: the error "PRICE LINE NOT FOUND" starts like a fare quote
    // heading and would otherwise be shown as "FQ NOT FOUND".
    if (!hostError(display).isEmpty())
        return hostError(display);
    const QStringList lines = display.split(QLatin1Char('\n'));
    if (lines.size() > 2 && lines.at(2).startsWith(QLatin1String("PRICE LINE")))
        return QStringLiteral("FQ ") + lines.at(2).mid(11).simplified();
    QStringList listed;
    for (const QString &line : lines) {
        // A price row is recognised by its two-digit number. Its first 12 characters hold the
        // number, the passengers and the passenger type: "01 1,3   ADT MPRONO" is cut to "01 1,3
        // ADT" and listed as "01 1,3 ADT".
        if (line.size() > 2 && line.at(0).isDigit() && line.at(1).isDigit())
            listed << line.left(12).simplified();
    }
    return listed.join(QStringLiteral(" / "));
}

// A small desk of the kind the stored-fare and city desks are: it answers its own commands.
class EchoDesk : public HostDesk {
public:
    // The prefix is one the host itself rejects as an invalid format, so an answer to it can only
    // come from this desk.
    bool handles(const QString &command) const override { return command.startsWith(QLatin1String("XQZ")); }
    // Repeats the command in the answer, which lets a test see that the command reached the desk
    // unchanged.
    QString answer(const QString &command) override { return command + QStringLiteral("\n\nLHR  LON\n"); }
};

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for the slot of the same name without that ending, which then runs once per row and reads
// the columns with QFETCH; the column names and types in the two must therefore agree.
class TestSimulatedHost : public QObject {
    Q_OBJECT

private slots:
    void bundlesEveryScenario() {
        // In file name order: "several-fares-child.json" sorts before "several-fares.json".
        QCOMPARE(Scenario::bundledNames(),
                 (QStringList{"one-fare", "open-segments", "pricing-error", "sample", "several-fares-child",
                              "several-fares", "surface-sector", "xf-taxes"}));
        for (const QString &name : Scenario::bundledNames()) {
            // The name is accepted with and without its file ending. Loading is checked here
            // first, so that a broken scenario is reported as a failed test before bundled() would
            // end the run.
            QString error;
            QVERIFY2(Scenario::load(name, &error), qPrintable(error));
            QVERIFY2(Scenario::load(name + QStringLiteral(".json"), &error), qPrintable(error));
            QVERIFY(bundled(name).raw().contains(QStringLiteral("cities")));
        }
    }

    // Covers loading by path, and the message given when neither a bundled name nor a file
    // matches.
    void loadsAFileAndNamesWhatIsMissing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mine.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QJsonObject json = bundledJson(QStringLiteral("sample"));
        // The changed command tells the file apart from the bundled "sample" it was copied from:
        // if the bundled one were loaded instead, lastCommand would still be "FXP/S3-5/P1-2".
        json.insert(QStringLiteral("lastCommand"), QStringLiteral("FQQ"));
        file.write(QJsonDocument(json).toJson());
        // Closing writes out what QFile still buffers; the scenario is read back through its path,
        // not through this object.
        file.close();
        QString error;
        const auto scenario = Scenario::load(path, &error);
        QVERIFY2(scenario, qPrintable(error));
        QCOMPARE(scenario->lastCommand, QStringLiteral("FQQ"));

        QVERIFY(!Scenario::load(QStringLiteral("no-such-scenario"), &error));
        // The message has to name the scenario asked for and also offer a bundled name, here
        // "sample", so that a user can correct a typing error.
        QVERIFY2(error.contains(QStringLiteral("no-such-scenario")) && error.contains(QStringLiteral("sample")),
                 qPrintable(error));
        QVERIFY(!Scenario::load(dir.filePath(QStringLiteral("absent.json")), &error));
    }

    // Apart from the two rows with raw text, each row takes the valid "sample" and alters it to
    // break one rule. The fault column holds a piece of the message expected for that rule, so a
    // row fails if the scenario is refused for another reason.
    void refusesAMalformedScenario_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fault");
        const QJsonObject sample = bundledJson(QStringLiteral("sample"));
        // Works on a fresh copy for each row, so the changes of one row do not reach the next.
        const auto with = [&](const std::function<void(QJsonObject &)> &change) {
            QJsonObject copy = sample;
            change(copy);
            return QJsonDocument(copy).toJson();
        };
        // QJsonArray and QJsonObject are values: toArray() and toObject() return copies. Each
        // level that is taken out has to be put back into its parent, or the change is lost.
        const auto priceLine = [](QJsonObject &root, const std::function<void(QJsonObject &)> &change) {
            QJsonArray lines = root.value(QStringLiteral("priceLines")).toArray();
            QJsonObject line = lines.at(0).toObject();
            change(line);
            lines.replace(0, line);
            root.insert(QStringLiteral("priceLines"), lines);
        };
        // The index counts from 0 while the messages count from 1, so index 1 is reported as "fare
        // segment 2".
        const auto fareSegment = [&](QJsonObject &root, int index, const QString &key, const QJsonValue &value) {
            priceLine(root, [&](QJsonObject &line) {
                QJsonArray segments = line.value(QStringLiteral("fareSegments")).toArray();
                QJsonObject segment = segments.at(index).toObject();
                segment.insert(key, value);
                segments.replace(index, segment);
                line.insert(QStringLiteral("fareSegments"), segments);
            });
        };
        // Changes the second booking segment, hence "booking segment 2" in the expected message.
        const auto bookingSegment = [](QJsonObject &root, const QString &key, const QJsonValue &value) {
            QJsonObject booking = root.value(QStringLiteral("booking")).toObject();
            QJsonArray segments = booking.value(QStringLiteral("segments")).toArray();
            QJsonObject segment = segments.at(1).toObject();
            segment.insert(key, value);
            segments.replace(1, segment);
            booking.insert(QStringLiteral("segments"), segments);
            root.insert(QStringLiteral("booking"), booking);
        };

        QTest::newRow("not JSON") << QByteArray("{\"lastCommand\": ") << "not valid JSON";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "not a JSON object";
        QTest::newRow("no last command") << with([](QJsonObject &o) { o.remove(QStringLiteral("lastCommand")); })
                                         << "\"lastCommand\" is missing";
        QTest::newRow("no booking") << with([](QJsonObject &o) { o.remove(QStringLiteral("booking")); }) << "booking";
        QTest::newRow("five-digit flight")
            << with([&](QJsonObject &o) { bookingSegment(o, QStringLiteral("flight"), QStringLiteral("12345")); })
            << "booking segment 2: \"flight\"";
        QTest::newRow("line numbers not ascending")
            << with([&](QJsonObject &o) { bookingSegment(o, QStringLiteral("line"), 2); }) << "\"line\"";
        QTest::newRow("fare segments do not join")
            << with([&](QJsonObject &o) { fareSegment(o, 1, QStringLiteral("from"), QStringLiteral("ARN")); })
            << "fare segment 2: starts in ARN";
        QTest::newRow("transfer at the destination")
            << with([&](QJsonObject &o) { fareSegment(o, 2, QStringLiteral("transfer"), true); })
            << "cannot be a transfer point";
        // Only the surface flag is set; the flight data of the segment stays, and the two together
        // are the contradiction.
        QTest::newRow("surface with a flight")
            << with([&](QJsonObject &o) { fareSegment(o, 1, QStringLiteral("surface"), true); })
            << "a surface sector carries no flight data";
        QTest::newRow("fare basis too long") << with([&](QJsonObject &o) {
            fareSegment(o, 0, QStringLiteral("fareBasis"), QStringLiteral("ABCDEFGHIJKLMNOP"));
        }) << "\"fareBasis\"";
        // A tax is an amount followed by its code, as in "284YQ"; "284" alone has no code.
        QTest::newRow("tax without code") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) { l.insert(QStringLiteral("taxes"), QJsonArray{"284"}); });
        }) << "\"taxes\" entry 1";
        // The breakdown itself is well formed. It is refused because the first price line of the
        // sample has no XF tax that it could explain.
        QTest::newRow("breakdown without XF") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) { l.insert(QStringLiteral("xfBreakdown"), QJsonArray{"ORD4.50"}); });
        }) << "without an XF tax";
        // The parts give 4.50 + 4.00 = 8.50, but the XF tax says 9.00. Both lists are set so that
        // the sum is the only thing wrong.
        QTest::newRow("breakdown does not add up") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) {
                l.insert(QStringLiteral("taxes"), QJsonArray{"284YQ", "9.00XF"});
                l.insert(QStringLiteral("xfBreakdown"), QJsonArray{"ORD4.50LAX4.00"});
            });
        }) << "does not add up";
        // The sample's booking has two passengers, so number 1 is accepted and the message names
        // number 3.
        QTest::newRow("unknown passenger") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) { l.insert(QStringLiteral("passengers"), QJsonArray{1, 3}); });
        }) << "passenger 3 is not in the booking";
        QTest::newRow("unknown segment") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) { l.insert(QStringLiteral("segments"), QJsonArray{3, 6}); });
        }) << "line 6 is not a flight or open segment";
        QTest::newRow("fare without currency") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) { l.insert(QStringLiteral("fare"), QStringLiteral("4500")); });
        }) << "\"fare\"";
        // An error text is either one string or a list of one to three strings. This row and the
        // next five go through the ways to break that: case, a newline inside the text, too many
        // lines, none, a number among the lines and unprintable characters.
        QTest::newRow("lower-case error text") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("errors"), QJsonObject{{QStringLiteral("FXP"), QStringLiteral("no fare")}});
        }) << "upper-case line";
        QTest::newRow("error text of two lines") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("errors"), QJsonObject{{QStringLiteral("FXP"), QStringLiteral("NO FARE\nFOUND")}});
        }) << "upper-case line";
        QTest::newRow("error text of four lines") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("errors"), QJsonObject{{QStringLiteral("FXP"), QJsonArray{"A", "B", "C", "D"}}});
        }) << "one to three such lines";
        QTest::newRow("error text as an empty list") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("errors"), QJsonObject{{QStringLiteral("FXP"), QJsonArray{}}});
        }) << "one to three such lines";
        QTest::newRow("error line not a text") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("errors"), QJsonObject{{QStringLiteral("FXP"), QJsonArray{"NO FARE", 7}}});
        }) << "one to three such lines";
        // The visible part is upper case already, so the control characters alone must lead to the
        // refusal. QStringLiteral takes its length from the literal, so the null character does
        // not cut the text short.
        QTest::newRow("error text with control characters") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("errors"),
                     QJsonObject{{QStringLiteral("FXP"), QStringLiteral("\u0001\u0000\u0011 FARE FOUND")}});
        }) << "one printable upper-case line";
        // Both changes are needed: the booking names nobody and the price line has no list of its
        // own, so there is no one left for it to apply to.
        QTest::newRow("price line without passengers in a booking that names none") << with([&](QJsonObject &o) {
            QJsonObject booking = o.value(QStringLiteral("booking")).toObject();
            booking.insert(QStringLiteral("passengers"), QJsonArray{});
            o.insert(QStringLiteral("booking"), booking);
            priceLine(o, [](QJsonObject &l) { l.remove(QStringLiteral("passengers")); });
        }) << "no passengers: the booking names none";
        // The value "LON" is valid; the lower-case key is what must be refused.
        QTest::newRow("city table with a bad code") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("cities"), QJsonObject{{QStringLiteral("lhr"), QStringLiteral("LON")}});
        }) << "\"cities\" must map airport codes";
        QTest::newRow("fare calculation ending with a blank") << with([&](QJsonObject &o) {
            priceLine(o,
                      [](QJsonObject &l) { l.insert(QStringLiteral("fareCalc"), QStringLiteral("OSL SK CPH END ")); });
        }) << "\"fareCalc\" ends with a blank";
        // The real fare calculation is removed, so a message starting with "FC" would stand in the
        // display where a reader could take it for the calculation.
        QTest::newRow("message that reads as a fare calculation") << with([&](QJsonObject &o) {
            priceLine(o, [](QJsonObject &l) {
                l.remove(QStringLiteral("fareCalc"));
                l.insert(QStringLiteral("messages"), QJsonArray{"FC  NOT A CALCULATION"});
            });
        }) << "reads as a fare calculation line";
        // On a page of three lines the scroll mark takes one, which leaves two for text until the
        // last page. Fifty pages thus hold 49 x 2 + 3 = 101 lines, and 100 messages together with
        // the echo, the heading and the blank lines need more. Refusing this at load keeps a link
        // from stopping halfway through a display.
        QTest::newRow("fare quote beyond the pages a link collects") << with([&](QJsonObject &o) {
            o.insert(QStringLiteral("pageLines"), 3);
            priceLine(o, [](QJsonObject &l) {
                QJsonArray messages;
                for (int i = 0; i < 100; ++i)
                    messages.append(QStringLiteral("MESSAGE %1").arg(i));
                l.insert(QStringLiteral("messages"), messages);
            });
        }) << "price line 1: the fare quote takes more than 50 pages of 3 lines";
        QTest::newRow("stored-fare rejection of command 4") << with([](QJsonObject &o) {
            o.insert(QStringLiteral("tti"), QJsonObject{{QStringLiteral("reject"), QJsonArray{4}}});
        }) << "\"tti.reject\" must list command numbers 1 to 3";
    }
    void refusesAMalformedScenario() {
        QFETCH(QByteArray, json);
        QFETCH(QString, fault);
        QString error;
        QVERIFY(!Scenario::fromJson(json, QStringLiteral("test.json"), &error));
        // The message starts with the source name passed to fromJson, so a user with several
        // scenario files knows which one to open.
        QVERIFY2(error.startsWith(QStringLiteral("The scenario \"test.json\" ")), qPrintable(error));
        QVERIFY2(error.contains(fault), qPrintable(error));
    }

    void pricingSelectsSegmentsAndPassengers_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::newRow("all") << "FXP"
                             << "01 1 ADT / 02 2 CHD / 03 3 INF";
        QTest::newRow("FXX") << "FXX"
                             << "01 1 ADT / 02 2 CHD / 03 3 INF";
        QTest::newRow("one passenger") << "FXP/P2"
                                       << "FQ 01 PAX 2 CHD LAST TKT 22APR";
        // The rows are numbered anew after the selection: passenger 3 had row 03 in the full list
        // and has row 02 here.
        QTest::newRow("passenger list") << "FXP/P1,3"
                                        << "01 1 ADT / 02 3 INF";
        QTest::newRow("passenger range") << "FXX/P2-3"
                                         << "01 2 CHD / 02 3 INF";
        // Naming both segment lines is the same as naming none. The next two rows reach the same
        // selection through a list and through two separate S options.
        QTest::newRow("all segments named") << "FXP/S4-5/P1"
                                            << "FQ 01 PAX 1 ADT LAST TKT 22APR";
        QTest::newRow("segments as a list") << "FXP/S4,5/P3"
                                            << "FQ 01 PAX 3 INF LAST TKT 22APR";
        QTest::newRow("two S options") << "FXP/S4/S5/P1"
                                       << "FQ 01 PAX 1 ADT LAST TKT 22APR";
        QTest::newRow("lower case") << "fxp/p2"
                                    << "FQ 01 PAX 2 CHD LAST TKT 22APR";
        QTest::newRow("part of the journey") << "FXP/S4"
                                             << "NO FARES FOR SELECTED SEGMENTS";
        QTest::newRow("not a segment line") << "FXP/S3"
                                            << "CHECK SEGMENT NUMBER";
        QTest::newRow("segment beyond") << "FXP/S9"
                                        << "CHECK SEGMENT NUMBER";
        QTest::newRow("empty selection") << "FXP/S"
                                         << "CHECK SEGMENT NUMBER";
        // A range that runs backwards is an error; it is neither turned round nor taken as an
        // empty selection.
        QTest::newRow("range backwards") << "FXP/S5-4"
                                         << "CHECK SEGMENT NUMBER";
        QTest::newRow("passenger beyond") << "FXP/P4"
                                          << "CHECK PASSENGER NUMBER";
        QTest::newRow("passenger zero") << "FXP/P0"
                                        << "CHECK PASSENGER NUMBER";
        QTest::newRow("other option") << "FXP/R,U"
                                      << "INVALID PRICING OPTION";
        QTest::newRow("no slash") << "FXPS4"
                                  << "INVALID FORMAT";
    }
    void pricingSelectsSegmentsAndPassengers() {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        SimulatedHost host(bundled(QStringLiteral("several-fares")));
        const QString display = host.send(command);
        QCOMPARE(shown(display), answer);
        // The echo is in upper case while the record keeps the command as it was typed: "fxp/p2"
        // is echoed as "FXP/P2" and recorded as "fxp/p2".
        QVERIFY(display.startsWith(command.toUpper() + QLatin1Char('\n')));
        QCOMPARE(host.receivedCommands(), QStringList{command});
    }

    // The passengers of a price line are shown whole (1,3,11 was cut to 1,3,1 in the list): a list longer than its
    // column stands alone on its row and the rest of the row goes on on the next line in its own columns; the fare
    // quote names them whole too, and every line still fits the screen.
    void showsThePassengersWhole_data() {
        QTest::addColumn<QList<int>>("passengers");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("named");
        const QString rest = QStringLiteral("ADT MPRONO          NOK      2890       335      3225");
        // Nine blanks replace the two-digit number, a blank, the passenger column of five and
        // another blank, so that "ADT" stands in the same column as in a row that was not split.
        const QString alone = QString(9, QLatin1Char(' ')) + rest;
        QTest::newRow("fits its column") << QList<int>{1, 3} << QStringList{"01 1,3   " + rest}
                                         << "PRICE LINE 01   PAX 1,3   ADT   LAST TKT 22APR";
        QTest::newRow("fills its column") << QList<int>{1, 3, 5} << QStringList{"01 1,3,5 " + rest}
                                          << "PRICE LINE 01   PAX 1,3,5 ADT   LAST TKT 22APR";
        // "1,3,11" has six characters, one more than the column holds.
        QTest::newRow("one character more") << QList<int>{1, 3, 11} << QStringList{"01 1,3,11", alone}
                                            << "PRICE LINE 01   PAX 1,3,11 ADT   LAST TKT 22APR";
        // Three or more neighbouring numbers are drawn together: 1, 2, 3 become "1-3" and 7, 8, 9
        // become "7-9", while 5 and 11 stand alone.
        QTest::newRow("ranges") << QList<int>{1, 2, 3, 5, 7, 8, 9, 11} << QStringList{"01 1-3,5,7-9,11", alone}
                                << "PRICE LINE 01   PAX 1-3,5,7-9,11 ADT   LAST TKT 22APR";
        QTest::newRow("too long for the fare quote's line")
            << QList<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}
            << QStringList{"01 1,3,5,7,9,11,13,15,17,19,21,23", alone}
            << "PRICE LINE 01   PAX 1,3,5,7,9,11,13,15,17,19,21,23\nADT   LAST TKT 22APR";
    }
    void showsThePassengersWhole() {
        QFETCH(QList<int>, passengers);
        QFETCH(QStringList, rows);
        QFETCH(QString, named);
        QJsonObject json = bundledJson(QStringLiteral("several-fares"));
        QJsonObject booking = json.value(QStringLiteral("booking")).toObject();
        QJsonArray names;
        // The highest passenger number in the table is 23, and a price line may only name
        // passengers of the booking. The letters A to X keep the 24 names different without using
        // digits.
        for (int n = 1; n <= 24; ++n)
            names.append(QStringLiteral("BERG/PASSENGER%1 MR").arg(QChar(QLatin1Char('A' + n - 1))));
        booking.insert(QStringLiteral("passengers"), names);
        json.insert(QStringLiteral("booking"), booking);
        QJsonArray lines = json.value(QStringLiteral("priceLines")).toArray();
        QJsonObject first = lines.at(0).toObject();
        QJsonArray numbers;
        for (const int n : std::as_const(passengers))
            numbers.append(n);
        first.insert(QStringLiteral("passengers"), numbers);
        lines.replace(0, first);
        json.insert(QStringLiteral("priceLines"), lines);
        QString error;
        const auto scenario = Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error);
        QVERIFY2(scenario, qPrintable(error));
        SimulatedHost host(*scenario);

        const QString list = host.send(QStringLiteral("FXP"));
        QVERIFY2(DisplayText::lines(list), qPrintable(list));
        const QStringList listLines = list.split(QLatin1Char('\n'));
        // The price rows start at the fourth line of the list. The check after this one finds row
        // 02 directly below, which shows that a split row takes up exactly the expected lines.
        QCOMPARE(listLines.mid(3, rows.size()), rows);
        QVERIFY(listLines.at(3 + rows.size()).startsWith(QLatin1String("02 2     CHD ")));

        const QString quote = host.send(QStringLiteral("FQQ1"));
        QVERIFY2(DisplayText::lines(quote), qPrintable(quote));
        // The blank lines on both sides are part of the match, so nothing may be added before or
        // after the expected heading.
        QVERIFY2(quote.contains(QStringLiteral("\n\n") + named + QStringLiteral("\n\n")), qPrintable(quote));
        RecordingPresenter presenter;
        ScriptServices services(presenter);
        // The round trip through the parser shows that a heading split over two lines still gives
        // back the complete passenger list.
        const ResultBag bag = FareQuoteDisplayParser(services).Parse(quote, ResultBag());
        QCOMPARE(ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyPassengers"))),
                 HostScreens::relation(passengers));
    }

    void fareQuoteOfAPriceLine_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("answer");
        // The scenario's last command (FXP) stands as the agent's pricing from the start.
        QTest::newRow("line 2 at once") << QStringList{"FQQ2"} << "FQ 02 PAX 2 CHD LAST TKT 22APR";
        QTest::newRow("leading zero") << QStringList{"FQQ03"} << "FQ 03 PAX 3 INF LAST TKT 22APR";
        QTest::newRow("unknown line") << QStringList{"FQQ7"} << "PRICE LINE NOT FOUND";
        QTest::newRow("line zero") << QStringList{"FQQ0"} << "PRICE LINE NOT FOUND";
        // The number does not fit a 32-bit integer. It has to end as an unknown line and must not
        // wrap round to one that exists.
        QTest::newRow("huge number") << QStringList{"FQQ99999999999"} << "PRICE LINE NOT FOUND";
        QTest::newRow("several lines") << QStringList{"FQQ"} << "PRICE LINE NUMBER REQUIRED";
        QTest::newRow("not a number") << QStringList{"FQQ2A"} << "INVALID FORMAT";
        // The narrower pricing leaves one price line, so FQQ needs no number, whereas three lines
        // from the start ask for one.
        QTest::newRow("after a narrower pricing") << QStringList{"FXP/P2", "FQQ"} << "FQ 01 PAX 2 CHD LAST TKT 22APR";
        QTest::newRow("line gone after it") << QStringList{"FXP/P2", "FQQ2"} << "PRICE LINE NOT FOUND";
        // FQQ counts the rows of the latest pricing, not those of the scenario: after passengers 1
        // and 3 were priced, row 2 is passenger 3.
        QTest::newRow("renumbered") << QStringList{"FXP/P1,3", "FQQ2"} << "FQ 02 PAX 3 INF LAST TKT 22APR";
        QTest::newRow("failed pricing keeps the last")
            << QStringList{"FXP/P9", "FQQ3"} << "FQ 03 PAX 3 INF LAST TKT 22APR";
    }
    void fareQuoteOfAPriceLine() {
        QFETCH(QStringList, commands);
        QFETCH(QString, answer);
        SimulatedHost host(bundled(QStringLiteral("several-fares")));
        QString display;
        // Only the last answer is compared; the commands before it are there to set the host's
        // pricing.
        for (const QString &command : commands)
            display = host.send(command);
        QCOMPARE(shown(display), answer);
        QCOMPARE(host.receivedCommands(), commands);
    }

    void fareQuoteWithoutAPricing() {
        QJsonObject json = bundledJson(QStringLiteral("pricing-error"));
        QString error;
        SimulatedHost host(*Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error));
        // The agent's own command is an error in this scenario, so the host starts without a
        // pricing that FQQ could show.
        QCOMPARE(shown(host.send(QStringLiteral("FQQ"))), QStringLiteral("NO PRICING TO DISPLAY"));
        // The scenario's error for the agent's command, also when the command comes in lower case.
        QCOMPARE(shown(host.send(QStringLiteral("fxp/s2-3"))), QStringLiteral("NO VALID FARE FOUND FOR ITINERARY"));
        // Plain FXP has no error text of its own in the scenario and gets the host's general
        // answer.
        QCOMPARE(shown(host.send(QStringLiteral("FXP"))), QStringLiteral("NO FARES FOR SELECTED SEGMENTS"));
    }

    // A scenario's error text of several lines gives an error display of that many lines of text.
    void errorDisplayOfSeveralLines() {
        QJsonObject json = bundledJson(QStringLiteral("pricing-error"));
        // The key is the upper-case command with its options, so the text applies to this command
        // and not to FXP in general.
        json.insert(QStringLiteral("errors"),
                    QJsonObject{{QStringLiteral("FXP/S2-3"),
                                 QJsonArray{"NO VALID FARE FOUND FOR ITINERARY", "RETRY WITH FXX", "OR FQD"}}});
        QString error;
        const auto scenario = Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error);
        QVERIFY2(scenario, qPrintable(error));
        SimulatedHost host(*scenario);
        // Compared in full because hostError() recognises an error of one text line only.
        QCOMPARE(host.send(QStringLiteral("FXP/S2-3")),
                 QStringLiteral("FXP/S2-3\n\nNO VALID FARE FOUND FOR ITINERARY\nRETRY WITH FXX\nOR FQD\n"));
    }

    void unknownCommandsGetAnErrorDisplay_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "HELLO";
        QTest::newRow("leading blank") << " FXP";
        QTest::newRow("FX") << "FX";
        QTest::newRow("FXA") << "FXA";
        QTest::newRow("MD without pages") << "MD";
        // Seventy characters are six more than the 64 of a screen line, so the echo has to lose
        // the last six.
        QTest::newRow("longer than a line") << QStringLiteral("X").repeated(70);
    }
    void unknownCommandsGetAnErrorDisplay() {
        QFETCH(QString, command);
        SimulatedHost host(bundled(QStringLiteral("sample")));
        const QString display = host.send(command);
        // The echo is cut to the width of a line, so that even an over-long command gives a readable display.
        QCOMPARE(display, command.left(64) + QStringLiteral("\n\n") +
                              (command == QLatin1String("MD") ? QStringLiteral("NOTHING TO SCROLL")
                                                              : QStringLiteral("INVALID FORMAT")) +
                              QLatin1Char('\n'));
    }

    void showsTheBookingToTheAgent() {
        Scenario scenario = bundled(QStringLiteral("sample"));
        // Set before the scenario is moved into the host. With four lines a page the booking needs
        // several pages, so the loop below has something to join.
        scenario.pageLines = 4;
        SimulatedHost host(std::move(scenario));
        const QString booking = host.bookingDisplay();
        // RT pages the booking like any display; the pages joined are the display the link gives the tool.
        QString joined = host.send(QStringLiteral("rt"));
        QVERIFY(joined.endsWith(QLatin1String("\n)\n")));
        // A page with more to follow ends with a line holding only ")". Removing the last two
        // characters takes away that mark and its newline but keeps the newline of the text before
        // it, so the next page can be appended directly. The first page without the mark ends the
        // loop.
        while (joined.endsWith(QLatin1String("\n)\n")))
            joined = joined.chopped(2) + host.send(QStringLiteral("MD"));
        QCOMPARE(joined, booking);
        QCOMPARE(shown(host.send(QStringLiteral("RTX"))), QStringLiteral("INVALID FORMAT"));
        // Only the direct call of bookingDisplay() counts as a booking read; the same display
        // fetched with RT goes through send() and does not.
        QCOMPARE(host.bookingReads(), 1);
    }

    void recordsRoundTrips() {
        // The host is shared with the link, so the test can read the counters and switch the host
        // off while the link is in use.
        const auto host = std::make_shared<SimulatedHost>(bundled(QStringLiteral("sample")));
        SimulatedHostLink link(host);
        QCOMPARE(link.lastCommand().text, QStringLiteral("FXP/S3-5/P1-2"));
        QVERIFY(link.sendCommand(QStringLiteral("FXP/S3-5/P1-2")).ok);
        QVERIFY(link.refresh().ok);
        QVERIFY(link.bookingDisplay().text.startsWith(QStringLiteral("BOOKING 7XK4QP")));
        QVERIFY(link.sendCommand(QStringLiteral("XYZ")).ok); // a host error display is an answer
        // Refreshing and reading the booking have their own counters and leave no entry among the
        // commands.
        QCOMPARE(host->receivedCommands(), (QStringList{"FXP/S3-5/P1-2", "XYZ"}));
        QCOMPARE(host->refreshes(), 1);
        QCOMPARE(host->bookingReads(), 1);

        // Once the host is offline the link reports a failure of its own, with an error code, in
        // contrast to the host error display above, which counts as a successful reply.
        host->setOnline(false);
        QVERIFY(!link.isOpen());
        const LinkReply closed = link.sendCommand(QStringLiteral("FXP"));
        QVERIFY(!closed.ok);
        QCOMPARE(closed.errorCode, LibraryErrors::LinkFailed);
        // Still two: the command refused by the closed link never reached the host's record.
        QCOMPARE(host->receivedCommands().size(), 2);
    }

    void pagesLongDisplaysAndTheLinkJoinsThem() {
        QJsonObject json = bundledJson(QStringLiteral("sample"));
        QString error;
        // Parsed before the page length is added to the JSON, so it gives the undivided display
        // that the joined pages are compared with.
        const Scenario plain = *Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error);
        json.insert(QStringLiteral("pageLines"), 8);
        const auto scenario = Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error);
        QVERIFY2(scenario, qPrintable(error));

        SimulatedHost unpaged(plain);
        const QString whole = unpaged.send(QStringLiteral("FQQ"));

        SimulatedHost host(*scenario);
        const QString first = host.send(QStringLiteral("FQQ"));
        // The scroll mark counts as one of the eight lines, so a page that is continued carries
        // seven lines of the display.
        QCOMPARE(first.count(QLatin1Char('\n')), 8);
        QVERIFY(first.endsWith(QStringLiteral("\n)\n")));

        const auto shared = std::make_shared<SimulatedHost>(*scenario);
        SimulatedHostLink link(shared);
        const LinkReply joined = link.sendCommand(QStringLiteral("FQQ"));
        QVERIFY(joined.ok);
        QCOMPARE(joined.text, whole);
        // The link fetches the further pages itself: one command and two MD make three pages. It
        // stops at the page without a mark, so a further MD finds nothing left.
        QCOMPARE(shared->receivedCommands(), (QStringList{"FQQ", "MD", "MD"}));
        QCOMPARE(shown(shared->send(QStringLiteral("MD"))), QStringLiteral("NOTHING TO SCROLL"));
    }

    // A page may end with blank lines of the display (the blank line after the echo, before the fare block); the
    // link keeps them when it joins the pages, so the joined display is the host's display whatever the page length.
    void theLinkJoinsPagesOfAnyLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pageLines");
        for (const QString &name :
             {QStringLiteral("sample"), QStringLiteral("xf-taxes"), QStringLiteral("several-fares")}) {
            // Short pages move the page break through the display, so that some breaks fall on its
            // blank lines. Three scenarios with five lengths give 15 rows.
            for (const int lines : {3, 4, 5, 6, 7})
                QTest::addRow("%s, %d lines a page", qPrintable(name), lines) << name << lines;
        }
    }
    void theLinkJoinsPagesOfAnyLength() {
        QFETCH(QString, name);
        QFETCH(int, pageLines);
        QJsonObject json = bundledJson(name);
        QString error;
        // Built before the page length is inserted, so this host gives the reference text in one
        // piece.
        SimulatedHost unpaged(*Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error));
        json.insert(QStringLiteral("pageLines"), pageLines);
        const auto scenario = Scenario::fromJson(QJsonDocument(json).toJson(), QStringLiteral("x"), &error);
        QVERIFY2(scenario, qPrintable(error));
        SimulatedHostLink link(std::make_shared<SimulatedHost>(*scenario));
        // Both hosts get the same commands in the same order, so FQQ1 refers to the same pricing
        // on each side.
        for (const QString &command : {scenario->lastCommand, QStringLiteral("FQQ1")}) {
            const LinkReply joined = link.sendCommand(command);
            QVERIFY(joined.ok);
            QCOMPARE(joined.text, unpaged.send(command));
        }
    }

    // Every fare quote of every bundled scenario adds up (the parser checks the sums) and fits the screen.
    void everyBundledDisplayIsAValidScreen() {
        RecordingPresenter presenter;
        ScriptServices services(presenter);
        FareQuoteDisplayParser parser(services);
        for (const QString &name : Scenario::bundledNames()) {
            SimulatedHost host(bundled(name));
            QStringList displays{host.bookingDisplay(), host.send(host.lastCommand())};
            // Read after the agent's command has been sent. A scenario whose pricing fails may
            // have no pricing here; it then has no fare quotes to check, but its booking and its
            // error display are still examined below.
            const int lines = host.lastPricing() ? int(host.lastPricing()->size()) : 0;
            for (int n = 1; n <= lines; ++n) {
                const QString quote = host.send(QStringLiteral("FQQ%1").arg(n));
                displays << quote;
                const ResultBag bag = parser.Parse(quote, ResultBag());
                // The parser reports through this entry whether it accepted the quote; the message
                // prints the scenario name and the display so that a wrong sum can be found.
                QVERIFY2(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))),
                         qPrintable(name + QLatin1Char('\n') + quote));
            }
            for (const QString &display : std::as_const(displays)) {
                for (const QString &line : display.split(QLatin1Char('\n'))) {
                    // A screen line has at most 64 characters, no blank at its end and no
                    // lower-case letters. Empty lines pass, including the one that split() gives
                    // after the last newline.
                    QVERIFY2(line.size() <= 64 && !line.endsWith(QLatin1Char(' ')) && line == line.toUpper(),
                             qPrintable(name + QStringLiteral(": ") + line));
                }
            }
        }
    }

    void furtherDesksAnswerTheirCommands() {
        SimulatedHost host(bundled(QStringLiteral("open-segments")));
        // Asked before the desk is added, to show that the host does not know the command on its
        // own and that the later answer comes from the desk.
        QCOMPARE(shown(host.send(QStringLiteral("XQZLHR"))), QStringLiteral("INVALID FORMAT"));
        // The host takes over ownership of the desk through the unique_ptr.
        host.addDesk(std::make_unique<EchoDesk>());
        QCOMPARE(host.send(QStringLiteral("XQZLHR")), QStringLiteral("XQZLHR\n\nLHR  LON\n"));
        // The host's own desks still come first, and the scenario's sections are there for the desks to read.
        QCOMPARE(shown(host.send(QStringLiteral("FQQ1"))).left(13), QStringLiteral("FQ 01 PAX 1 A"));
        // The raw JSON keeps sections such as "cities", so a further desk can look up that LGW
        // belongs to LON.
        QCOMPARE(
            host.scenario().raw().value(QStringLiteral("cities")).toObject().value(QStringLiteral("LGW")).toString(),
            QStringLiteral("LON"));
    }

    void defaultLinkFollowsTheEnvironment() {
        // Both variables may be inherited from the shell that starts the tests. Without them the
        // default is the "sample" scenario, recognised by its last command.
        qunsetenv("TARIFIX_TERMINAL_SOCKET");
        qunsetenv("TARIFIX_SCENARIO");
        QCOMPARE(openDefaultHostLink()->lastCommand().text, QStringLiteral("FXP/S3-5/P1-2"));

        qputenv("TARIFIX_SCENARIO", "xf-taxes");
        QCOMPARE(openDefaultHostLink()->lastCommand().text, QStringLiteral("FXX"));

        qputenv("TARIFIX_SCENARIO", "missing-scenario");
        // A scenario that cannot be loaded still gives a link object. It is closed and answers
        // with the load error, so a caller learns the reason through the usual reply.
        const auto failed = openDefaultHostLink();
        const LinkReply reply = failed->lastCommand();
        QVERIFY(!reply.ok);
        QCOMPARE(reply.errorCode, LibraryErrors::LinkFailed);
        QVERIFY(reply.error.contains(QStringLiteral("missing-scenario")));
        QVERIFY(!failed->isOpen());

        // The scenario variable is still set to the missing name here, so getting a socket link
        // shows that the socket setting takes precedence. The link object is created even though
        // no terminal is expected under that name.
        qputenv("TARIFIX_TERMINAL_SOCKET", "tarifix-no-terminal-here");
        const auto socket = openDefaultHostLink();
        QVERIFY(dynamic_cast<LocalSocketLink *>(socket.get()));
        qunsetenv("TARIFIX_TERMINAL_SOCKET");
        qunsetenv("TARIFIX_SCENARIO");
    }
};

// Runs the tests on a QCoreApplication, so no graphical display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSimulatedHost)
#include "tst_simulatedhost.moc"
