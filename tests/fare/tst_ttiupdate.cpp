// SendTTICommand end to end against the simulated host: the three bags, the stored fare as the host keeps it,
// the judging of every reply, the matching of segments to flight lines, the retry that updates the same stored
// fare, and the agent being told which segments kept their old data.

#include "fare/ErrorConstants.h"
#include "fare/TTIUpdate.h"
#include "hostlib/LibraryErrors.h"
#include "hostsim/SimulatedHostLink.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/support/Failures.h"
#include "tests/support/FakeFareView.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>

namespace {

const QString kErrorTitle = QStringLiteral("TTI response error");
const QString kErrorText = QStringLiteral("The TTI command raised an error. \r\nCheck your input.");

// The booking of the worked example: two flights, no passenger names, so that the segments are lines 1 and 2.
QByteArray scenarioJson(const QByteArray &tti = "{}", const QByteArray &segments = {}) {
    const QByteArray defaultSegments =
        R"({"airline": "SK", "flight": "1462", "class": "Y", "date": "10MAR", "board": "OSL", "off": "CPH", "status": "HK1"},
           {"airline": "SK", "flight": "501", "class": "Y", "date": "10MAR", "board": "CPH", "off": "LHR", "status": "HK1"})";
    return R"({"lastCommand": "FXP/S1-2",
               "booking": {"recordLocator": "TTI001", "passengers": [], "segments": [)" +
           (segments.isEmpty() ? defaultSegments : segments) + R"(]},
               "priceLines": [],
               "tti": )" +
           tti + "}";
}

// One segment row of the fare record.
struct Seg {
    QString airline, flight, fareBasis, ticketDes, baggage, nvb, nva, destination;
    bool transfer = false;
};

// A bag as readable lines "key=value", a list as "key=[a|b|c]", in the bag's order.
QStringList dump(const ResultBag &bag) {
    QStringList out;
    for (const QString &key : bag.Keys()) {
        const ResultItem *item = bag.Item(key);
        out << key + QLatin1Char('=') +
                   (item->IsList() ? QLatin1Char('[') + item->List().join(QLatin1Char('|')) + QLatin1Char(']')
                                   : std::get<QString>(item->Value()));
    }
    return out;
}

// The values of a command as the host reads them back, element by element.
QStringList dumpCommand(const QString &command) {
    const auto read = StoredFareDesk::ReadCommand(command);
    if (!read)
        return {QStringLiteral("unreadable: ") + command};
    QStringList out{read->verb};
    for (const auto &[name, values] : read->elements.items)
        out << name + QLatin1Char('=') + values.join(QLatin1Char('|'));
    return out;
}

} // namespace

class TestTTIUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fx;
    std::shared_ptr<SimulatedHost> host;
    FakeFareView form;
    QList<ResultBag> bags;

    // The script on the simulated host of `json`.
    Common &startOn(const QByteArray &json) {
        QString error;
        auto scenario = Scenario::fromJson(json, QStringLiteral("test"), &error);
        if (!scenario)
            qFatal("%s", qPrintable(error));
        host = std::make_shared<SimulatedHost>(std::move(*scenario));
        auto shared = host;
        fx->openLink = [shared] { return std::make_unique<SimulatedHostLink>(shared); };
        return fx->startWithHostObjects();
    }

    // The script on a scripted link answering TTIF, TTIC (with `flightLines`, or no list when null) and TTIS.
    Common &startScripted(const std::optional<QStringList> &flightLines) {
        fx->script->responder = [flightLines](const QString &command) {
            const QString echo = command.left(64);
            if (command.startsWith(QLatin1String("TTIF")))
                return LinkReply::success(echo + QStringLiteral("\nTST 4 CREATED\n"));
            if (command.startsWith(QLatin1String("TTIC"))) {
                QString reply = echo + QStringLiteral("\nTST 4 FARE CALCULATION STORED\n");
                if (flightLines) {
                    reply += QStringLiteral("FLIGHT LINES\n");
                    for (int i = 0; i < flightLines->size(); ++i)
                        reply += QStringLiteral("%1 %2\n").arg(i + 1, 2).arg(flightLines->at(i));
                }
                return LinkReply::success(reply);
            }
            return LinkReply::success(echo + QStringLiteral("\nTST 4 SEGMENT DATA STORED\n"));
        };
        return fx->startWithHostObjects();
    }

    void fillRecord(Common &common, const QList<Seg> &segments, const QList<qint16> &rows) {
        FareRecord &fare = common.fare;
        fare = FareRecord();
        fare.strOrigin = QStringLiteral("OSL");
        const auto column = [&](QStringList &list, auto field) {
            list = QStringList{QString()};
            for (const Seg &s : segments)
                list << s.*field;
        };
        column(fare.astrAirline, &Seg::airline);
        column(fare.astrFlight, &Seg::flight);
        column(fare.astrFareBasis, &Seg::fareBasis);
        column(fare.astrTktDes, &Seg::ticketDes);
        column(fare.astrBG, &Seg::baggage);
        column(fare.astrNVB, &Seg::nvb);
        column(fare.astrNVA, &Seg::nva);
        column(fare.astrDestination, &Seg::destination);
        fare.ablnTransfer = QList<bool>{false};
        fare.ablnSurface = QList<bool>{false};
        for (const Seg &s : segments) {
            fare.ablnTransfer << s.transfer;
            fare.ablnSurface << false;
        }
        fare.colSegments = rows;
    }

    // The worked example: form boxes and the two segments.
    void workedExample(Common &common) {
        form.texts[FareBox::Fare] = QStringLiteral("NOK4500");
        form.texts[FareBox::Equiv] = QString();
        form.texts[FareBox::Taxes] = QStringLiteral("200NO/150XT");
        form.texts[FareBox::FareIdentifier] = QStringLiteral("F");
        form.texts[FareBox::PassRel] = QString();
        form.texts[FareBox::SegRel] = QStringLiteral("1-2");
        form.texts[FareBox::FareCalc] = QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END");
        fillRecord(common,
                   {{QStringLiteral("SK"), QStringLiteral("1462"), QStringLiteral("YOW"), QString(),
                     QStringLiteral("20"), QString(), QStringLiteral("15MAR"), QStringLiteral("CPH"), true},
                    {QStringLiteral("SK"), QStringLiteral("0501"), QStringLiteral("YOW"), QStringLiteral("CH"),
                     QStringLiteral("1PC"), QString(), QStringLiteral("15MAR"), QStringLiteral("LON"), false}},
                   {1, 2});
    }

    bool send(Common &common) {
        return TTIUpdate::Send(common, form, [this](const ResultBag &bag) { bags.append(bag); });
    }

    StoredFareDesk::StoredFare storedFare(const QString &command = QStringLiteral("TQT1")) {
        QString error;
        const auto fare = StoredFareDesk::ReadStoredFareDisplay(host->send(command), &error);
        if (!fare)
            qFatal("stored-fare display: %s", qPrintable(error));
        return *fare;
    }

    QStringList commandsSent() const { return host ? host->receivedCommands() : fx->script->commands; }

private slots:
    void init() {
        fx = std::make_unique<ScriptFixture>();
        host.reset();
        form = FakeFareView();
        bags.clear();
    }

    void workedExampleEndToEnd() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        QVERIFY(send(common));
        QVERIFY(fx->messages.shown.isEmpty());

        QCOMPARE(bags.size(), 3);
        QCOMPARE(dump(bags.at(0)),
                 (QStringList{"strKeyEquivFare=", "strKeyPasAsso=", "strKeySegAsso=1-2", "strKeyFareIndicator=F",
                              "strKeyFare=NOK4500", "strKeyTaxArray=[|200NO|150XT]"}));
        QCOMPARE(bags.at(0).Item(QStringLiteral("strKeyTaxArray"))->UpperBound(), 2);
        QCOMPARE(dump(bags.at(1)), (QStringList{"strKeyTaxArray=[]", "strKeyTSTNum=1",
                                                "strKeyFareCalc=OSL SK X/CPH SK LON450.00NUC450.00END"}));
        QCOMPARE(bags.at(1).Item(QStringLiteral("strKeyTaxArray"))->UpperBound(), -1);
        QCOMPARE(dump(bags.at(2)), (QStringList{"strKeyTaxArray=[]", "strKeyTSTNum=1", "strKeyLineNr=1,2X,",
                                                "strKeyFareBasis=YOW,YOW  CH,", "strKeyBG=20K,1PC,", "strKeyNVB=,,",
                                                "strKeyNVA=15MAR,15MAR,"}));

        // Exactly three commands, each carrying what its bag held.
        const QStringList sent = commandsSent();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(dumpCommand(sent.at(0)),
                 (QStringList{"TTIF", "EQ=", "PA=", "SA=1-2", "FI=F", "FA=NOK4500", "TX=200NO|150XT"}));
        QCOMPARE(dumpCommand(sent.at(1)), (QStringList{"TTIC", "TS=1", "FC=OSL SK X/CPH SK LON450.00NUC450.00END"}));
        QCOMPARE(dumpCommand(sent.at(2)), (QStringList{"TTIS", "TS=1", "LN=1,2X,", "FB=YOW,YOW  CH,", "BG=20K,1PC,",
                                                       "NB=,,", "NA=15MAR,15MAR,"}));

        // The host holds what the form held.
        const StoredFareDesk::StoredFare fare = storedFare();
        QCOMPARE(fare.number, 1);
        QCOMPARE(fare.fare, form.texts.value(FareBox::Fare));
        QCOMPARE(fare.equivalent, form.texts.value(FareBox::Equiv));
        QCOMPARE(fare.fareIdentifier, form.texts.value(FareBox::FareIdentifier));
        QCOMPARE(fare.passengers, form.texts.value(FareBox::PassRel));
        QCOMPARE(fare.segments, form.texts.value(FareBox::SegRel));
        QCOMPARE(fare.taxes.join(QLatin1Char('/')), form.texts.value(FareBox::Taxes));
        QCOMPARE(fare.fareCalc, form.texts.value(FareBox::FareCalc));
        QCOMPARE(fare.lines.size(), 2);
        const FareRecord &record = common.fare;
        for (int s = 1; s <= 2; ++s) {
            const StoredFareDesk::FlightLine &line = fare.lines.at(s - 1);
            QVERIFY(line.segmentData);
            QCOMPARE(line.airline, record.astrAirline.at(s));
            QCOMPARE(line.flight.toInt(), record.astrFlight.at(s).toInt());
            const QString designator = record.astrTktDes.at(s);
            QCOMPARE(line.fareBasis, record.astrFareBasis.at(s) +
                                         (designator.isEmpty() ? QString() : QStringLiteral("  ") + designator));
            QCOMPARE(line.nvb, record.astrNVB.at(s));
            QCOMPARE(line.nva, record.astrNVA.at(s));
            QCOMPARE(line.transfer, record.ablnTransfer.at(s - 1));
        }
        QCOMPARE(fare.lines.at(0).baggage, QStringLiteral("20K"));
        QCOMPARE(fare.lines.at(1).baggage, QStringLiteral("1PC"));
        QCOMPARE(common.strStoredTSTNum, QStringLiteral("1"));
    }

    void publicEntryBehavesTheSame() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        QVERIFY(common.SendTTICommand(form));
        QCOMPARE(commandsSent().size(), 3);
        QCOMPARE(storedFare().lines.at(1).fareBasis, QStringLiteral("YOW  CH"));
    }

    void rejectedReplyStopsWithOneMessage_data() {
        QTest::addColumn<int>("rejected");
        QTest::newRow("reply 1") << 1;
        QTest::newRow("reply 2") << 2;
        QTest::newRow("reply 3") << 3;
    }
    void rejectedReplyStopsWithOneMessage() {
        QFETCH(int, rejected);
        Common &common = startOn(scenarioJson("{\"reject\": [" + QByteArray::number(rejected) + "]}"));
        workedExample(common);
        QVERIFY(!send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        QVERIFY(!fx->messages.shown.first().scriptMessage);
        QCOMPARE(fx->messages.shown.first().title, kErrorTitle);
        QCOMPARE(fx->messages.shown.first().text, kErrorText);
        QCOMPARE(commandsSent().size(), rejected);
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        QCOMPARE(common.strStoredTSTNum, rejected == 1 ? QString() : QStringLiteral("1"));
    }

    void hostRefusesAFareWithoutCurrency() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        form.texts[FareBox::Fare] = QStringLiteral("4500");
        QVERIFY(!send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(fx->messages.shown.first().title, kErrorTitle);
        QCOMPARE(commandsSent().size(), 1);
        QCOMPARE(host->send(QStringLiteral("TQT")), QStringLiteral("TQT\n\nNO STORED FARE\n"));
    }

    void retryAfterRejectionUpdatesTheSameStoredFare_data() {
        QTest::addColumn<int>("rejected");
        QTest::newRow("reply 2") << 2;
        QTest::newRow("reply 3") << 3;
    }
    void retryAfterRejectionUpdatesTheSameStoredFare() {
        QFETCH(int, rejected);
        Common &common = startOn(scenarioJson("{\"rejectOnce\": [" + QByteArray::number(rejected) + "]}"));
        workedExample(common);
        QVERIFY(!send(common));
        QCOMPARE(commandsSent().size(), rejected);

        // The agent corrects the fare and presses OK again.
        form.texts[FareBox::Fare] = QStringLiteral("NOK4700");
        bags.clear();
        QVERIFY(send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(commandsSent().size(), rejected + 3);
        QCOMPARE(dump(bags.at(0)),
                 (QStringList{"strKeyEquivFare=", "strKeyPasAsso=", "strKeySegAsso=1-2", "strKeyFareIndicator=F",
                              "strKeyFare=NOK4700", "strKeyTaxArray=[|200NO|150XT]", "strKeyTSTNum=1"}));
        QCOMPARE(dumpCommand(commandsSent().at(rejected)).at(1), QStringLiteral("TS=1"));

        // One stored fare, updated: no second one beside it.
        QCOMPARE(storedFare(QStringLiteral("TQT")).fare, QStringLiteral("NOK4700"));
        QCOMPARE(host->send(QStringLiteral("TQT2")), QStringLiteral("TQT2\n\nSTORED FARE NOT FOUND\n"));
        QCOMPARE(storedFare().lines.at(1).baggage, QStringLiteral("1PC"));
    }

    // The fare basis box takes any character: a comma typed there is the host's to reject, with the form left open
    // and nothing lost; the corrected entry then updates the same stored fare.
    void commaInAnEnteredFareBasisIsRejectedByTheHost() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        common.fare.astrFareBasis[2] = QStringLiteral("Y,OW");
        QVERIFY(!send(common));
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(fx->messages.shown.first().title, kErrorTitle);
        QCOMPARE(fx->messages.shown.first().text, kErrorText);
        QCOMPARE(commandsSent().size(), 3);
        QCOMPARE(dumpCommand(commandsSent().at(2)).at(3), QStringLiteral("FB=YOW,Y,OW  CH,"));
        QVERIFY(!storedFare().lines.at(1).segmentData);

        common.fare.astrFareBasis[2] = QStringLiteral("YOW");
        QVERIFY(send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(storedFare().lines.at(1).fareBasis, QStringLiteral("YOW  CH"));
        QCOMPARE(host->send(QStringLiteral("TQT2")), QStringLiteral("TQT2\n\nSTORED FARE NOT FOUND\n"));
    }

    void noFlightListEndsAfterTwoCommands() {
        Common &common = startOn(scenarioJson(R"({"flightList": "omit"})"));
        workedExample(common);
        QVERIFY(send(common));
        QCOMPARE(commandsSent().size(), 2);
        QVERIFY(!storedFare().lines.at(0).segmentData);
        // No segment data could be written: the agent is told which segments keep what the host priced.
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(fx->messages.shown.first().title, QStringLiteral("Tarifix"));
        QVERIFY(fx->messages.shown.first().text.contains(QStringLiteral("OSL-CPH SK 1462")));
        QVERIFY(fx->messages.shown.first().text.contains(QStringLiteral("CPH-LON SK 0501")));
    }

    void emptyFlightListStillSendsCommand3() {
        Common &common = startOn(scenarioJson(R"({"flightList": "empty"})"));
        workedExample(common);
        QVERIFY(send(common));
        QCOMPARE(commandsSent().size(), 3);
        QCOMPARE(dump(bags.at(2)), (QStringList{"strKeyTaxArray=[]", "strKeyTSTNum=1", "strKeyLineNr=",
                                                "strKeyFareBasis=", "strKeyBG=", "strKeyNVB=", "strKeyNVA="}));
        // Both segments were left as the host priced them, and the agent is told so.
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(fx->messages.shown.first().title, QStringLiteral("Tarifix"));
    }

    void emptySegmentListStillSendsCommand3() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        common.fare.colSegments.clear();
        QVERIFY(send(common));
        QCOMPARE(commandsSent().size(), 3);
        QCOMPARE(dump(bags.at(2)), (QStringList{"strKeyTaxArray=[]", "strKeyTSTNum=1", "strKeyLineNr=",
                                                "strKeyFareBasis=", "strKeyBG=", "strKeyNVB=", "strKeyNVA="}));
        QVERIFY(fx->messages.shown.isEmpty());
    }

    void cursorPassesARowAndLeavesTheRest() {
        const QByteArray segments =
            R"({"airline": "SK", "flight": "1462", "class": "Y", "date": "10MAR", "board": "OSL", "off": "CPH"},
               {"airline": "SK", "flight": "501", "class": "Y", "date": "10MAR", "board": "CPH", "off": "LHR"},
               {"airline": "BA", "flight": "766", "class": "Y", "date": "19MAR", "board": "LHR", "off": "OSL"})";
        Common &common = startOn(scenarioJson("{}", segments));
        workedExample(common);
        form.texts[FareBox::SegRel] = QStringLiteral("1-3");
        fillRecord(common,
                   {{QStringLiteral("SK"), QStringLiteral("1462"), QStringLiteral("YOW"), QString(),
                     QStringLiteral("20"), QString(), QStringLiteral("15MAR"), QStringLiteral("CPH"), false},
                    {QStringLiteral("SK"), QStringLiteral("999"), QStringLiteral("YOW"), QString(),
                     QStringLiteral("20"), QString(), QStringLiteral("15MAR"), QStringLiteral("LON"), false},
                    {QStringLiteral("BA"), QStringLiteral("766"), QStringLiteral("MOW"), QString(),
                     QStringLiteral("1PC"), QString(), QStringLiteral("19MAR"), QStringLiteral("OSL"), false}},
                   {1, 2, 3});
        QVERIFY(send(common));
        QCOMPARE(dump(bags.at(2)).mid(2), (QStringList{"strKeyLineNr=1,", "strKeyFareBasis=YOW,", "strKeyBG=20K,",
                                                       "strKeyNVB=,", "strKeyNVA=15MAR,"}));
        // The update stands; the agent reads once which segments kept the host's data.
        QCOMPARE(fx->messages.shown.size(), 1);
        QVERIFY(!fx->messages.shown.first().scriptMessage);
        QCOMPARE(fx->messages.shown.first().title, QStringLiteral("Tarifix"));
        const QStringList lines = fx->messages.shown.first().text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.mid(1), (QStringList{"CPH-LON SK 999", "LON-OSL BA 766"}));
        const StoredFareDesk::StoredFare fare = storedFare();
        QVERIFY(fare.lines.at(0).segmentData);
        QVERIFY(!fare.lines.at(1).segmentData);
        QVERIFY(!fare.lines.at(2).segmentData);
    }

    void sameFlightTwiceTakesSuccessiveLines() {
        const QByteArray segments =
            R"({"airline": "SK", "flight": "501", "class": "Y", "date": "10MAR", "board": "CPH", "off": "LHR"},
               {"airline": "SK", "flight": "501", "class": "Y", "date": "17MAR", "board": "CPH", "off": "LHR"})";
        Common &common = startOn(scenarioJson("{}", segments));
        workedExample(common);
        common.fare.astrFlight = QStringList{QString(), QStringLiteral("0501"), QStringLiteral("501")};
        common.fare.astrNVA = QStringList{QString(), QStringLiteral("10MAR"), QStringLiteral("17MAR")};
        QVERIFY(send(common));
        QCOMPARE(dump(bags.at(2)).at(2), QStringLiteral("strKeyLineNr=1,2X,"));
        const StoredFareDesk::StoredFare fare = storedFare();
        QCOMPARE(fare.lines.at(0).nva, QStringLiteral("10MAR"));
        QCOMPARE(fare.lines.at(1).nva, QStringLiteral("17MAR"));
        QVERIFY(fx->messages.shown.isEmpty());
    }

    void matchesFlightLines_data() {
        QTest::addColumn<QStringList>("flightLines");
        QTest::addColumn<QStringList>("airlines"); // per segment 1..n, all in the list
        QTest::addColumn<QStringList>("flights");
        QTest::addColumn<QString>("lineList");
        QTest::newRow("leading zero against blank")
            << QStringList{"SK 501"} << QStringList{"SK"} << QStringList{"0501"} << "1,";
        QTest::newRow("OPEN with OPEN") << QStringList{"SKOPEN"} << QStringList{"SK"} << QStringList{"OPEN"} << "1,";
        QTest::newRow("OPEN is not a number")
            << QStringList{"SK1462"} << QStringList{"SK"} << QStringList{"OPEN"} << "";
        QTest::newRow("airline case-sensitive")
            << QStringList{"SK1462"} << QStringList{"sk"} << QStringList{"1462"} << "";
        QTest::newRow("other airline, same number")
            << QStringList{"BA1462", "SK1462"} << QStringList{"SK"} << QStringList{"1462"} << "2,";
        QTest::newRow("lines skipped before a match")
            << QStringList{"BA 766", "SK1462", "SK 501"} << QStringList{"SK", "SK"} << QStringList{"1462", "501"}
            << "2,3,";
        QTest::newRow("a line serves one segment")
            << QStringList{"SK 501"} << QStringList{"SK", "SK"} << QStringList{"501", "501"} << "1,";
        QTest::newRow("no lines") << QStringList{} << QStringList{"SK"} << QStringList{"501"} << "";
    }
    void matchesFlightLines() {
        QFETCH(QStringList, flightLines);
        QFETCH(QStringList, airlines);
        QFETCH(QStringList, flights);
        QFETCH(QString, lineList);
        Common &common = startScripted(flightLines);
        workedExample(common);
        QList<Seg> segments;
        QList<qint16> rows;
        for (int i = 0; i < airlines.size(); ++i) {
            segments.append({airlines.at(i), flights.at(i), QStringLiteral("Y"), QString(), QString(), QString(),
                             QString(), QStringLiteral("CPH"), false});
            rows.append(qint16(i + 1));
        }
        fillRecord(common, segments, rows);
        QVERIFY(common.SendTTICommand(form));
        QCOMPARE(fx->script->commands.size(), 3);
        QCOMPARE(dumpCommand(fx->script->commands.at(2)).at(2), QStringLiteral("LN=") + lineList);
        QCOMPARE(fx->messages.shown.size(), lineList.count(QLatin1Char(',')) == airlines.size() ? 0 : 1);
    }

    void segmentItems_data() {
        QTest::addColumn<QString>("fareBasis");
        QTest::addColumn<QString>("ticketDes");
        QTest::addColumn<QString>("baggage");
        QTest::addColumn<QString>("fareBasisItem");
        QTest::addColumn<QString>("baggageItem");
        QTest::newRow("designator after two blanks") << "YOW"
                                                     << "CH"
                                                     << "20"
                                                     << "YOW  CH,"
                                                     << "20K,";
        QTest::newRow("no designator") << "YOW"
                                       << ""
                                       << "2PC"
                                       << "YOW,"
                                       << "2PC,";
        QTest::newRow("empty allowance") << "YOW"
                                         << ""
                                         << ""
                                         << "YOW,"
                                         << ",";
    }
    void segmentItems() {
        QFETCH(QString, fareBasis);
        QFETCH(QString, ticketDes);
        QFETCH(QString, baggage);
        QFETCH(QString, fareBasisItem);
        QFETCH(QString, baggageItem);
        Common &common = startScripted(QStringList{QStringLiteral("SK1462")});
        workedExample(common);
        fillRecord(common,
                   {{QStringLiteral("SK"), QStringLiteral("1462"), fareBasis, ticketDes, baggage,
                     QStringLiteral("01MAR"), QString(), QStringLiteral("CPH"), true}},
                   {1});
        QVERIFY(send(common));
        QCOMPARE(dump(bags.at(2)).mid(2), (QStringList{"strKeyLineNr=1,", "strKeyFareBasis=" + fareBasisItem,
                                                       "strKeyBG=" + baggageItem, "strKeyNVB=01MAR,", "strKeyNVA=,"}));
    }

    void transferMarkComesFromTheSegmentBelow() {
        Common &common = startScripted(QStringList{"SK1462", "SK 501", "BA 766"});
        workedExample(common);
        fillRecord(common,
                   {{"SK", "1462", "Y", "", "", "", "", "CPH", false},
                    {"SK", "501", "Y", "", "", "", "", "LON", true},
                    {"BA", "766", "Y", "", "", "", "", "OSL", true}},
                   {1, 2, 3});
        // Even a flag on element 0 never marks segment 1.
        common.fare.ablnTransfer[0] = true;
        QVERIFY(send(common));
        QCOMPARE(dump(bags.at(2)).at(2), QStringLiteral("strKeyLineNr=1,2,3X,"));
    }

    void taxListShapes_data() {
        QTest::addColumn<QString>("taxes");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty box") << "" << QStringList{"", ""};
        QTest::newRow("two taxes") << "200NO/150XT" << QStringList{"", "200NO", "150XT"};
        QTest::newRow("empty piece stays") << "200NO//150XT" << QStringList{"", "200NO", "", "150XT"};
    }
    void taxListShapes() {
        QFETCH(QString, taxes);
        QFETCH(QStringList, list);
        QCOMPARE(TTIUpdate::TaxList(taxes), list);
        Common &common = startScripted(std::nullopt);
        workedExample(common);
        form.texts[FareBox::Taxes] = taxes;
        QVERIFY(send(common));
        QCOMPARE(bags.at(0).Item(QStringLiteral("strKeyTaxArray"))->List(), list);
    }

    void flightNumbersAgree_data() {
        QTest::addColumn<QString>("flight");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("agree");
        QTest::newRow("0501 and blank-padded 501") << "0501"
                                                   << " 501" << true;
        QTest::newRow("equal") << "1462"
                               << "1462" << true;
        QTest::newRow("different") << "1462"
                                   << "1463" << false;
        QTest::newRow("OPEN") << "OPEN"
                              << "OPEN" << true;
        QTest::newRow("OPEN and number") << "OPEN"
                                         << "1462" << false;
        QTest::newRow("texts compared exactly") << "OPEN"
                                                << "open" << false;
        QTest::newRow("number and text") << "501"
                                         << "K501" << false;
    }
    void flightNumbersAgree() {
        QFETCH(QString, flight);
        QFETCH(QString, number);
        QFETCH(bool, agree);
        QCOMPARE(TTIUpdate::FlightNumbersAgree(flight, number), agree);
    }

    void unexpectedFailureHasCode120() {
        Common &common = startScripted(QStringList{QStringLiteral("SK1462")});
        workedExample(common);
        common.fare.colSegments = {1, 7}; // a row pointing outside the record
        QCOMPARE(failureCode([&] { send(common); }), ErrorConstants::errSendTTICommand);
        QCOMPARE(common.objServices->ErrorText(), QStringLiteral("A general error has occurred."));
        QVERIFY(fx->messages.shown.isEmpty());
        QCOMPARE(fx->script->commands.size(), 2);
    }

    void unreadableFlightListKeepsTheLibraryError() {
        fx->script->queued = {QStringLiteral("TTIF\nTST 1 CREATED\n"),
                              QStringLiteral("TTIC\nTST 1 FARE CALCULATION STORED\nFLIGHT LINES\n 2 SK1462\n")};
        Common &common = fx->startWithHostObjects();
        workedExample(common);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::BadDisplay);
        QCOMPARE(fx->script->commands.size(), 2);
        QVERIFY(fx->messages.shown.isEmpty());
    }

    void hostileBoxTextsReachTheHostUnchanged() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        const QString calc =
            QStringLiteral("OSL SK X/CPH\"/TS\"9/FC\"x\r\n\u00C5 %41 , SK LON450.00NUC450.00END ROE1.000000 "
                           "  XT 200NO 150XT  ");
        form.texts[FareBox::FareCalc] = calc;
        QVERIFY(send(common));
        QCOMPARE(storedFare().fareCalc, calc);
    }
};

QTEST_GUILESS_MAIN(TestTTIUpdate)
#include "tst_ttiupdate.moc"
