// SendTTICommand end to end against the simulated host: the three bags, the stored fare as the host keeps it,
// the judging of every reply, the matching of segments to flight lines, the retry that updates the same stored
// fare, the agent being told which segments kept their old data, and a link that dies half-way: the message
// says what the host accepted, and the commands not carried out wait in a file of the data folder.

#include "fare/ErrorConstants.h"
#include "fare/StoredFareProgress.h"
#include "fare/TTIUpdate.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/LocalSocketLink.h"
#include "hostlib/OutsideWords.h"
#include "hostsim/SimulatedHostLink.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/support/Failures.h"
#include "tests/support/FakeFareView.h"
#include "tests/support/FakeTerminal.h"
#include "tests/support/ScriptFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kErrorTitle = QStringLiteral("TTI response error");
const QString kErrorText = QStringLiteral("The TTI command raised an error. \r\nCheck your input.");

// The worked example's three commands as typed at a terminal, and the later two as saved before the host has
// given the stored fare's number ("?" in TS) or listed its flight lines ("?" in LN).
const QString kCommand1 = QStringLiteral(R"(TTIF/EQ""/PA""/SA"1-2"/FI"F"/FA"NOK4500"/TX"200NO","150XT")");
const QString kCommand2 = QStringLiteral(R"(TTIC/TS"1"/FC"OSL SK X/CPH SK LON450.00NUC450.00END")");
const QString kCommand2OpenTST = QStringLiteral(R"(TTIC/TS"?"/FC"OSL SK X/CPH SK LON450.00NUC450.00END")");
const QString kCommand3 =
    QStringLiteral(R"(TTIS/TS"1"/LN"1,2X,"/FB"YOW,YOW  CH,"/BG"20K,1PC,"/NB",,"/NA"15MAR,15MAR,")");
const QString kCommand3OpenLines =
    QStringLiteral(R"(TTIS/TS"1"/LN"?,?X,"/FB"YOW,YOW  CH,"/BG"20K,1PC,"/NB",,"/NA"15MAR,15MAR,")");
const QString kCommand3Open =
    QStringLiteral(R"(TTIS/TS"?"/LN"?,?X,"/FB"YOW,YOW  CH,"/BG"20K,1PC,"/NB",,"/NA"15MAR,15MAR,")");

const QString kScriptedLinkWords = QStringLiteral("The terminal closed the link (the test cut it).");
const QString kNotWritten = QStringLiteral("The stored fare was not completely written:");
const QString kFirstNoAnswer = QStringLiteral("Command 1 (TTIF, fare): sent, but no answer came back; display the "
                                              "stored fares (TQT) to see whether it created one before typing it "
                                              "again.");
const QString kNoAnswerHarmless =
    QStringLiteral("sent, but no answer came back; the host may have stored it, and typing it again does no harm.");
const QString kSavedIn = QStringLiteral(
    "The commands not carried out were saved in full, one a line in the order to type them at the terminal, in the "
    "file:");
const QString kFillTST = QStringLiteral("In TS\"?\", put the number of the stored fare that command 1 created.");
const QString kFillLines = QStringLiteral(
    "In LN, put for each \"?\" the flight line that the host's answer to command 2 lists for that segment.");
const QString kSavedName = QStringLiteral(R"(^unsent-TTI-\d{8}-\d{6}\.txt$)");

// What the agent is told after the link's own words, and the saved commands, when the link dies at command
// `failAt` of the worked example; "@FILE" stands for the saved file's path.
QStringList reportAfterDeathAt(int failAt) {
    switch (failAt) {
    case 1:
        return {kNotWritten,
                kFirstNoAnswer,
                "Command 2 (TTIC, fare calculation): not sent.",
                "Command 3 (TTIS, segment data): not sent.",
                kSavedIn,
                "@FILE",
                kFillTST,
                kFillLines};
    case 2:
        return {kNotWritten,
                "Command 1 (TTIF, fare): accepted; stored fare 1 created.",
                "Command 2 (TTIC, fare calculation): " + kNoAnswerHarmless,
                "Command 3 (TTIS, segment data): not sent.",
                kSavedIn,
                "@FILE",
                kFillLines};
    default:
        return {kNotWritten,
                "Command 1 (TTIF, fare): accepted; stored fare 1 created.",
                "Command 2 (TTIC, fare calculation): accepted.",
                "Command 3 (TTIS, segment data): " + kNoAnswerHarmless,
                kSavedIn,
                "@FILE"};
    }
}
QStringList savedAfterDeathAt(int failAt) {
    switch (failAt) {
    case 1:
        return {kCommand1, kCommand2OpenTST, kCommand3Open};
    case 2:
        return {kCommand2, kCommand3OpenLines};
    default:
        return {kCommand3};
    }
}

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
    std::unique_ptr<FakeTerminal> terminal;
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

    static std::shared_ptr<SimulatedHost> hostOf(const QByteArray &json) {
        QString error;
        auto scenario = Scenario::fromJson(json, QStringLiteral("test"), &error);
        if (!scenario)
            qFatal("%s", qPrintable(error));
        return std::make_shared<SimulatedHost>(std::move(*scenario));
    }

    // The script on the simulated host of `json`, over a link that dies at its `failAt`-th command: that command
    // never reaches the host, and the link stays closed.
    Common &startDyingAt(int failAt, const QByteArray &json = scenarioJson()) {
        host = hostOf(json);
        ScriptedLink::Script *script = fx->script.get(); // owned by the fixture, which outlives the link
        fx->script->responder = [shared = host, script, failAt, count = 0](const QString &command) mutable {
            if (++count >= failAt) {
                script->open = false;
                return LinkReply::failure(LibraryErrors::LinkFailed, kScriptedLinkWords);
            }
            return LinkReply::success(shared->send(command));
        };
        return fx->startWithHostObjects();
    }

    // What the terminal does with the command it fails at.
    enum class AtFailure {
        Close,  // drops the connection
        Silent, // hands the command to the host and never answers
        Refuse, // refuses it (ok false, with `refusal` as its words): it never reaches the host
    };
    // The script on the simulated host, over a socket to a terminal that passes commands on to the host until its
    // `failAt`-th, which it fails as `how` says. The host is read only once the terminal has ended (endTerminal),
    // from the test's thread.
    Common &startOnSocket(int failAt, AtFailure how, int timeoutMs, const QString &refusal = {},
                          const QByteArray &json = scenarioJson()) {
        host = hostOf(json);
        const QString name = FakeTerminal::uniqueName();
        terminal = std::make_unique<FakeTerminal>(
            name, [shared = host, failAt, how, refusal, count = 0](const QJsonObject &request) mutable {
                const QString command = request.value(QStringLiteral("command")).toString();
                if (++count < failAt)
                    return FakeTerminal::reply(request, shared->send(command));
                if (how == AtFailure::Close)
                    return FakeTerminal::Answer{{}, true};
                if (how == AtFailure::Refuse)
                    return FakeTerminal::refusal(request, refusal);
                shared->send(command);
                return FakeTerminal::Answer{};
            });
        fx->openLink = [name, timeoutMs] { return std::make_unique<LocalSocketLink>(name, timeoutMs); };
        return fx->startWithHostObjects();
    }
    void endTerminal() {
        fx->common.reset(); // the link goes first, then the terminal ends
        terminal.reset();
    }

    // The files of the data folder.
    QStringList savedFiles() const { return QDir(fx->dataFolder).entryList(QDir::Files); }
    QStringList savedCommands(const QString &name) const {
        QFile file(QDir(fx->dataFolder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read ") + name};
        // The file has the system's own line ends (CR LF on Windows); read as text, every one is a line feed.
        QString content = QString::fromUtf8(file.readAll());
#ifdef Q_OS_WIN
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
        if (!content.endsWith(QLatin1Char('\n')))
            return {QStringLiteral("no line end at the end: ") + content};
        return content.chopped(1).split(QLatin1Char('\n'));
    }

    // The failure's text, the link's words cut off: the report that follows them, line by line.
    static QStringList reportLines(const QString &text, QString *linkWords) {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        *linkWords = lines.takeFirst();
        return lines;
    }

    // Types saved commands at the host as the agent would: the number the host gave TTIF goes into TS"?", and the
    // lines its answer to TTIC lists (the worked example's 1 and 2, after a transfer) into LN.
    void typeAtTheHost(const QStringList &commands) {
        static const QRegularExpression created(QStringLiteral("\nTST ([0-9]+) CREATED"));
        QString tst;
        for (QString command : commands) {
            command.replace(QStringLiteral("TS\"?\""), QStringLiteral("TS\"%1\"").arg(tst));
            command.replace(QStringLiteral("LN\"?,?X,\""), QStringLiteral("LN\"1,2X,\""));
            const QString reply = host->send(command);
            QVERIFY2(!reply.contains(QLatin1String("\n\n")), qPrintable(reply));
            const QRegularExpressionMatch match = created.match(reply);
            if (match.hasMatch())
                tst = match.captured(1);
        }
    }

    // Stored fare 1 holds everything the worked example's form held, and no second one stands beside it.
    void checkWorkedExampleStored() {
        QVERIFY(host->send(QStringLiteral("TQT2")).contains(QLatin1String("STORED FARE NOT FOUND")));
        const StoredFareDesk::StoredFare fare = storedFare();
        QCOMPARE(fare.fare, QStringLiteral("NOK4500"));
        QCOMPARE(fare.taxes, (QStringList{"200NO", "150XT"}));
        QCOMPARE(fare.segments, QStringLiteral("1-2"));
        QCOMPARE(fare.fareCalc, QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END"));
        QCOMPARE(fare.lines.size(), 2);
        QVERIFY(fare.lines.at(0).segmentData && fare.lines.at(1).segmentData);
        QCOMPARE(fare.lines.at(1).fareBasis, QStringLiteral("YOW  CH"));
        QCOMPARE(fare.lines.at(0).baggage, QStringLiteral("20K"));
        QCOMPARE(fare.lines.at(1).nva, QStringLiteral("15MAR"));
        QVERIFY(fare.lines.at(1).transfer);
    }

    // What the host holds after the link died at command `failAt`: what the commands before it stored.
    void checkHeldAfterDeathAt(int failAt) {
        if (failAt == 1) {
            QCOMPARE(host->send(QStringLiteral("TQT")), QStringLiteral("TQT\n\nNO STORED FARE\n"));
            return;
        }
        const StoredFareDesk::StoredFare fare = storedFare();
        QCOMPARE(fare.fare, QStringLiteral("NOK4500"));
        QCOMPARE(fare.fareCalc, failAt == 2 ? QString() : QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END"));
        QVERIFY(!fare.lines.at(0).segmentData && !fare.lines.at(1).segmentData);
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

    QStringList commandsSent() const {
        return host ? host->receivedCommands() : fx->script->commands;
    }

private slots:
    void init() {
        terminal.reset();
        fx = std::make_unique<ScriptFixture>();
        host.reset();
        form = FakeFareView();
        bags.clear();
    }

    void cleanup() {
        if (fx)
            fx->common.reset();
        terminal.reset();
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

    // A refusal keeps the refusal's two lines, then names the refused command with the host's own words, and what
    // became of the stored fare: nothing stored, or what the half-written stored fare holds and lacks.
    void rejectedReplyStopsWithOneMessage_data() {
        QTest::addColumn<int>("rejected");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("TTIF") << 1
                              << QStringList{R"(The host refused command 1 (TTIF, fare): "CHECK DATE".)",
                                             "Nothing was stored."}
                              << QString();
        QTest::newRow("TTIC")
            << 2
            << QStringList{R"(The host refused command 2 (TTIC, fare calculation): "CHECK DATE".)",
                           "Stored fare 1 holds the fare; it lacks the fare calculation and the "
                           "segment data. OK again completes stored fare 1 and does not make another one."}
            << "the fare calculation and the segment data";
        QTest::newRow("TTIS")
            << 3
            << QStringList{R"(The host refused command 3 (TTIS, segment data): "CHECK DATE".)",
                           "Stored fare 1 holds the fare and the fare calculation; it lacks the "
                           "segment data. OK again completes stored fare 1 and does not make another one."}
            << "the segment data";
    }
    void rejectedReplyStopsWithOneMessage() {
        QFETCH(int, rejected);
        QFETCH(QStringList, told);
        QFETCH(QString, lacking);
        Common &common = startOn(
            scenarioJson("{\"rejectText\": \"CHECK DATE\", \"reject\": [" + QByteArray::number(rejected) + "]}"));
        workedExample(common);
        QVERIFY(!send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        QVERIFY(!fx->messages.shown.first().scriptMessage);
        QCOMPARE(fx->messages.shown.first().title, kErrorTitle);
        QCOMPARE(fx->messages.shown.first().text.split(QStringLiteral("\r\n")),
                 kErrorText.split(QStringLiteral("\r\n")) + QStringList{QString()} + told);
        QCOMPARE(commandsSent().size(), rejected);
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        QCOMPARE(common.strStoredTSTNum, rejected == 1 ? QString() : QStringLiteral("1"));
        QCOMPARE(common.storedFare.incomplete(), rejected > 1);
        if (rejected > 1)
            QCOMPARE(common.storedFare.lackingText(), lacking);
        QVERIFY(!QDir(fx->dataFolder).exists()); // a rejection keeps everything on the form: nothing to save
    }

    // The host's words as they reach the message: the lines of its error display joined, control characters
    // blanked and a long text cut with a mark; an answer without words says so.
    void refusalShowsTheHostsWordsBounded_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("told");
        QTest::newRow("two lines of text")
            << "TTIS/TS\"1\"\n\nCHECK DATE\nNVA BEFORE NVB\n"
            << "The host refused command 3 (TTIS, segment data): \"CHECK DATE NVA BEFORE NVB\".";
        QTest::newRow("control characters") << "TTIS/TS\"1\"\n\nCHECK\tDATE" + QString(QChar(0x1B)) + "[2J\n"
                                            << "The host refused command 3 (TTIS, segment data): \"CHECK DATE [2J\".";
        QTest::newRow("no words") << "TTIS/TS\"1\"\n\n"
                                  << "The host refused command 3 (TTIS, segment data) without giving a reason.";
        const QString flood(2000, QLatin1Char('W'));
        QTest::newRow("not a host screen")
            << "TTIS\n" + flood + "\n"
            << "The host refused command 3 (TTIS, segment data): \"" + OutsideWords::shown(flood) + "\".";
    }
    void refusalShowsTheHostsWordsBounded() {
        QFETCH(QString, reply);
        QFETCH(QString, told);
        StoredFareProgress storedFare;
        storedFare.accepted(StoredFareProgress::Part::Fare, QStringLiteral("1"));
        const QStringList lines = TTIUpdate::RefusalText(3, reply, storedFare).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(3), told);
        QVERIFY(lines.value(3).size() < OutsideWords::MaxShownChars + 200);
    }

    // While stored fare 1 is half-written, leaving asks once ("Go back" the safe answer); leaving anyway ends with a
    // message naming what the stored fare lacks. With nothing stored, or the stored fare whole, nothing is asked.
    void leavingAHalfWrittenStoredFareAsks_data() {
        QTest::addColumn<int>("rejected");
        QTest::addColumn<bool>("leaveAnyway");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("nothing stored") << 1 << true << QString();
        QTest::newRow("without fare calculation, go back") << 2 << false << "the fare calculation and the segment data";
        QTest::newRow("without fare calculation, leave") << 2 << true << "the fare calculation and the segment data";
        QTest::newRow("without segment data, go back") << 3 << false << "the segment data";
        QTest::newRow("without segment data, leave") << 3 << true << "the segment data";
        QTest::newRow("stored whole") << 0 << true << QString();
    }
    void leavingAHalfWrittenStoredFareAsks() {
        QFETCH(int, rejected);
        QFETCH(bool, leaveAnyway);
        QFETCH(QString, lacking);
        Common &common =
            startOn(scenarioJson(rejected ? "{\"reject\": [" + QByteArray::number(rejected) + "]}" : "{}"));
        workedExample(common);
        QCOMPARE(send(common), rejected == 0);
        fx->messages.shown.clear();
        fx->questions.answer = leaveAnyway;

        QCOMPARE(TTIUpdate::MayLeave(common), leaveAnyway);
        if (lacking.isEmpty()) {
            QVERIFY(fx->questions.asked.isEmpty());
            QVERIFY(fx->messages.shown.isEmpty());
            return;
        }
        const QString incomplete = "Stored fare 1 is incomplete: it lacks " + lacking + ".";
        QCOMPARE(fx->questions.asked.size(), 1);
        const RecordingQuestions::Asked &asked = fx->questions.asked.first();
        QCOMPARE(asked.title, QStringLiteral("Stored fare incomplete"));
        QCOMPARE(asked.text, incomplete + "\n\nOK on the form completes it. Leave anyway?");
        QCOMPARE(asked.goBack, QStringLiteral("&Go back"));
        QCOMPARE(asked.proceed, QStringLiteral("&Leave anyway"));
        if (!leaveAnyway) {
            QVERIFY(fx->messages.shown.isEmpty());
            return;
        }
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(fx->messages.shown.first().title, QStringLiteral("Stored fare incomplete"));
        QCOMPARE(fx->messages.shown.first().text.split(QStringLiteral("\r\n")),
                 (QStringList{incomplete, "It holds " + common.storedFare.heldText() +
                                              ". Display it (TQT1) and complete it at the terminal before a ticket "
                                              "is issued from it."}));
        QCOMPARE(commandsSent().size(), rejected); // leaving sends nothing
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

        // One stored fare, updated and now whole: no second one beside it.
        QCOMPARE(storedFare(QStringLiteral("TQT")).fare, QStringLiteral("NOK4700"));
        QCOMPARE(host->send(QStringLiteral("TQT2")), QStringLiteral("TQT2\n\nSTORED FARE NOT FOUND\n"));
        QCOMPARE(storedFare().lines.at(1).baggage, QStringLiteral("1PC"));
        QCOMPARE(storedFare().fareCalc, QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END"));
        QVERIFY(storedFare().lines.at(0).segmentData && storedFare().lines.at(1).segmentData);
        QVERIFY(!common.storedFare.incomplete());
        QVERIFY(TTIUpdate::MayLeave(common));
        QVERIFY(fx->questions.asked.isEmpty());
    }

    // A refusal on the second OK, after the first left stored fare 1 without segment data: the update of stored
    // fare 1 went through, so the stored fare still holds the fare and its fare calculation, and still lacks the
    // segment data; the third OK completes it.
    void refusalsOnSuccessiveOKsKeepTheSameStoredFare() {
        Common &common = startOn(scenarioJson());
        workedExample(common);
        QVERIFY(host->storedFareDesk().rejectNextOnce(3));
        QVERIFY(!send(common));
        QVERIFY(host->storedFareDesk().rejectNextOnce(2));
        QVERIFY(!send(common));
        QCOMPARE(fx->messages.shown.size(), 2);
        QVERIFY2(fx->messages.shown.last().text.endsWith(
                     "Stored fare 1 holds the fare and the fare calculation; it lacks the segment data. OK again "
                     "completes stored fare 1 and does not make another one."),
                 qPrintable(fx->messages.shown.last().text));
        QVERIFY(send(common));
        QCOMPARE(commandsSent().size(), 3 + 2 + 3);
        QCOMPARE(host->send(QStringLiteral("TQT2")), QStringLiteral("TQT2\n\nSTORED FARE NOT FOUND\n"));
        checkWorkedExampleStored();
    }

    // The host took TTIF but its answer garbles the stored fare's number ("TST ? CREATED"): an accepted command,
    // not a refusal. The update stops as after a link lost behind command 1, with the later commands saved, so
    // that no OK can make a second stored fare.
    void unreadableNumberAfterTTIFIsAcceptedNotRefused() {
        Common &common = startOn(scenarioJson(R"({"unreadableNumber": [1]})"));
        workedExample(common);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::BadDisplay);
        QCOMPARE(commandsSent().size(), 1);
        QVERIFY(fx->messages.shown.isEmpty()); // no "TTI response error": the script's end shows the failure
        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        QString firstLine;
        const QStringList report = reportLines(common.objServices->ErrorText(), &firstLine);
        QCOMPARE(firstLine, QStringLiteral("The host accepted the stored fare update, but its answer gives no stored "
                                           "fare number that can be read: \"TST ? CREATED\"."));
        QCOMPARE(
            report,
            (QStringList{kNotWritten,
                         "Command 1 (TTIF, fare): accepted, but the number of the stored fare could not be read "
                         "from the host's answer; display the stored fares (TQT) to find it.",
                         "Command 2 (TTIC, fare calculation): not sent.", "Command 3 (TTIS, segment data): not sent.",
                         kSavedIn, QDir::toNativeSeparators(QDir(fx->dataFolder).filePath(files.first())), kFillTST,
                         kFillLines}));
        QCOMPARE(savedCommands(files.first()), (QStringList{kCommand2OpenTST, kCommand3Open}));
        QCOMPARE(host->storedFareDesk().storedFares().size(), 1);
        // The saved commands, filled in as the agent would from TQT, complete that one stored fare.
        QStringList typed = savedCommands(files.first());
        typed.replaceInStrings(QStringLiteral("TS\"?\""), QStringLiteral("TS\"1\""));
        typeAtTheHost(typed);
        checkWorkedExampleStored();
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
        QVERIFY(fx->messages.shown.first().text.startsWith(kErrorText));
        QVERIFY(fx->messages.shown.first().text.contains(
            QStringLiteral("The host refused command 3 (TTIS, segment data): \"INVALID FORMAT\".")));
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

    // The link dies before command 1, between 1 and 2, and between 2 and 3: over a scripted link, and over the
    // socket to a terminal that closes the connection. The failure still ends the script with the link's code;
    // its message says what the host accepted and names the file that holds the rest, which, typed at the host,
    // completes the stored fare.
    void deadLinkSavesTheCommandsNotCarriedOut_data() {
        QTest::addColumn<bool>("socket");
        QTest::addColumn<int>("failAt");
        for (const bool socket : {false, true}) {
            for (int failAt = 1; failAt <= 3; ++failAt) {
                QTest::addRow("%s dies at command %d", socket ? "socket" : "scripted link", failAt) << socket << failAt;
            }
        }
    }
    void deadLinkSavesTheCommandsNotCarriedOut() {
        QFETCH(bool, socket);
        QFETCH(int, failAt);
        Common &common = socket ? startOnSocket(failAt, AtFailure::Close, 5000) : startDyingAt(failAt);
        workedExample(common);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkFailed);
        QCOMPARE(bags.size(), failAt);
        QCOMPARE(common.objServices->ErrorTitle(), QStringLiteral("Tarifix"));
        QVERIFY(fx->messages.shown.isEmpty()); // shown once, by the top of the failure chain

        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(kSavedName).match(files.first()).hasMatch(), qPrintable(files.first()));
        const QString path = QDir(fx->dataFolder).filePath(files.first());
        QString linkWords;
        const QStringList report = reportLines(common.objServices->ErrorText(), &linkWords);
        QCOMPARE(report,
                 reportAfterDeathAt(failAt).replaceInStrings(QStringLiteral("@FILE"), QDir::toNativeSeparators(path)));
        if (socket)
            QVERIFY2(linkWords.startsWith(QLatin1String("The terminal closed the link (")), qPrintable(linkWords));
        else
            QCOMPARE(linkWords, kScriptedLinkWords);
        const QStringList saved = savedCommands(files.first());
        QCOMPARE(saved, savedAfterDeathAt(failAt));

        if (socket)
            endTerminal();
        QCOMPARE(host->receivedCommands().size(), failAt - 1);
        checkHeldAfterDeathAt(failAt);
        typeAtTheHost(saved);
        checkWorkedExampleStored();
    }

    // A terminal that takes command 2 to the host and never answers: after the bounded wait (long enough for the
    // answer to command 1 on a busy machine) the call fails with the timeout, and the agent learns that the host
    // may hold the fare calculation, which it does.
    void silentTerminalAfterTheHostTookTheCommand() {
        Common &common = startOnSocket(2, AtFailure::Silent, 1500);
        workedExample(common);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkTimeout);
        QString linkWords;
        const QStringList report = reportLines(common.objServices->ErrorText(), &linkWords);
        QCOMPARE(linkWords, QStringLiteral("The terminal did not answer within 1.5 seconds."));
        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(report,
                 reportAfterDeathAt(2).replaceInStrings(
                     QStringLiteral("@FILE"), QDir::toNativeSeparators(QDir(fx->dataFolder).filePath(files.first()))));
        const QStringList saved = savedCommands(files.first());
        QCOMPARE(saved, savedAfterDeathAt(2));

        endTerminal();
        QCOMPARE(host->receivedCommands().size(), 2);
        QCOMPARE(storedFare().fareCalc, QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END"));
        typeAtTheHost(saved); // typing command 2 again does no harm
        checkWorkedExampleStored();
    }

    // A terminal that refuses a command (ok false) never passed it to the host: the agent is told it was refused,
    // with the terminal's words shown bounded, not that the host may have stored it. The commands from the refused
    // one on are saved as for a dead link, and typed at the host they complete the stored fare.
    void terminalRefusalIsReportedAsARefusal_data() {
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("shown");
        const QString session = QStringLiteral("HOST SESSION NOT SIGNED IN");
        for (int failAt = 1; failAt <= 3; ++failAt)
            QTest::addRow("refused at command %d", failAt) << failAt << session << session;
        const QString flood = QStringLiteral("NO\r\nWAY ") + QString(5000, QLatin1Char('X'));
        QTest::newRow("long words with a line break") << 2 << flood << OutsideWords::shown(flood);
        QTest::newRow("no words") << 3 << QString() << "no reason given.";
    }
    void terminalRefusalIsReportedAsARefusal() {
        QFETCH(int, failAt);
        QFETCH(QString, words);
        QFETCH(QString, shown);
        Common &common = startOnSocket(failAt, AtFailure::Refuse, 5000, words);
        workedExample(common);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkFailed);
        QVERIFY(fx->messages.shown.isEmpty()); // shown once, by the top of the failure chain

        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        QStringList expected = reportAfterDeathAt(failAt).replaceInStrings(
            QStringLiteral("@FILE"), QDir::toNativeSeparators(QDir(fx->dataFolder).filePath(files.first())));
        static const QStringList names = {"Command 1 (TTIF, fare)", "Command 2 (TTIC, fare calculation)",
                                          "Command 3 (TTIS, segment data)"};
        expected[failAt] =
            names.at(failAt - 1) + ": refused by the terminal (\"" + shown + "\"); it never reached the host.";
        QString linkWords;
        QCOMPARE(reportLines(common.objServices->ErrorText(), &linkWords), expected);
        QCOMPARE(linkWords, QStringLiteral("The terminal could not carry out the request: ") + shown);
        const QStringList saved = savedCommands(files.first());
        QCOMPARE(saved, savedAfterDeathAt(failAt));

        endTerminal();
        QCOMPARE(host->receivedCommands().size(), failAt - 1);
        checkHeldAfterDeathAt(failAt);
        typeAtTheHost(saved);
        checkWorkedExampleStored();
    }

    // A command longer than a terminal's line would be refused after the earlier ones were stored, and could not be
    // typed from the saved file either: the update sends nothing and says which command is too long and what to
    // shorten. Over the socket, the terminal sees no request. The longest command that fits is sent.
    void overlongCommandSendsNothing_data() {
        QTest::addColumn<int>("equivChars");
        QTest::addColumn<int>("fareCalcChars");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QString>("refusal"); // empty: the command fits and is sent
        // Command 1 holds 58 characters besides the equivalent fare.
        QTest::newRow("command 1 of 4096 characters is sent") << 4038 << 0 << 2 << QString();
        QTest::newRow("command 1 of 4097 characters")
            << 4039 << 0 << 2 << "command 1 (TTIF, fare) would be up to 4097 characters long";
        // Command 2 holds 17 characters besides the fare calculation, with the widest stored-fare number.
        QTest::newRow("fare calculation of 4080 characters")
            << 0 << 4080 << 2 << "command 2 (TTIC, fare calculation) would be up to 4097 characters long";
        QTest::newRow("segment data of 24 segments beyond ASCII")
            << 0 << 0 << 24 << "command 3 (TTIS, segment data) would be up to";
    }
    void overlongCommandSendsNothing() {
        QFETCH(int, equivChars);
        QFETCH(int, fareCalcChars);
        QFETCH(int, segments);
        QFETCH(QString, refusal);
        Common &common = startOnSocket(4, AtFailure::Close, 5000);
        workedExample(common);
        if (equivChars > 0)
            form.texts[FareBox::Equiv] = QString(equivChars, QLatin1Char('A'));
        if (fareCalcChars > 0)
            form.texts[FareBox::FareCalc] = QString(fareCalcChars, QLatin1Char('A'));
        if (segments > 2) {
            // Pasted fare bases and designators of characters that take nine characters each in a command.
            QList<Seg> many;
            QList<qint16> rows;
            for (int i = 1; i <= segments; ++i) {
                many.append({QStringLiteral("SK"), QString::number(100 + i), QString(15, QChar(0x20AC)),
                             QString(6, QChar(0x20AC)), QStringLiteral("20"), QString(), QString(),
                             QStringLiteral("CPH"), false});
                rows.append(qint16(i));
            }
            fillRecord(common, many, rows);
        }
        QVERIFY(!send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        const RecordingPresenter::Shown message = fx->messages.shown.first();
        QCOMPARE(common.objServices->ErrorNumber(), 0);
        const QList<QJsonObject> requests = terminal->requests();
        if (refusal.isEmpty()) {
            QCOMPARE(message.title, kErrorTitle); // the host rejects the equivalent fare
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().value(QStringLiteral("command")).toString().size(), 4096);
            return;
        }
        QCOMPARE(message.title, QStringLiteral("Tarifix form error"));
        QVERIFY2(message.text.startsWith(QStringLiteral("The fare cannot be stored: ") + refusal),
                 qPrintable(message.text));
        QVERIFY(message.text.contains(QStringLiteral("the terminal takes at most 4096 in one line.")));
        QVERIFY(requests.isEmpty());
        QVERIFY(bags.isEmpty());
        QVERIFY(savedFiles().isEmpty());
    }

    // The host accepted a command, but what its answer gives the later commands cannot be read (the flight lines),
    // or names another stored fare than the one being updated: the host holds what the command carried, so the
    // script ends with the reader's error and the same report and saved commands as a dead link, not a bare error
    // that loses what the agent entered.
    void unreadableAcceptedAnswerSavesTheRest_data() {
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("knownTST");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("unreadable flight lines")
            << QStringList{"TTIF\nTST 1 CREATED\n", "TTIC\nTST 1 FARE CALCULATION STORED\nFLIGHT LINES\n 2 SK1462\n"}
            << QString() << "A flight line of the stored fare cannot be read: \" 2 SK1462\"."
            << QStringList{kNotWritten,
                           "Command 1 (TTIF, fare): accepted; stored fare 1 created.",
                           "Command 2 (TTIC, fare calculation): accepted, but the flight lines could not be read from "
                           "the host's answer.",
                           "Command 3 (TTIS, segment data): not sent.",
                           kSavedIn,
                           "@FILE",
                           kFillLines}
            << QStringList{kCommand3OpenLines};
        QTest::newRow("another stored fare's number")
            << QStringList{"TTIF\nTST 2 UPDATED\n"} << "1"
            << "The host's answer to the update of stored fare 1 names stored fare 2."
            << QStringList{kNotWritten,
                           "Command 1 (TTIF, fare): accepted, but the number of the stored fare could not be read "
                           "from the host's answer; display the stored fares (TQT) to find it.",
                           "Command 2 (TTIC, fare calculation): not sent.",
                           "Command 3 (TTIS, segment data): not sent.",
                           kSavedIn,
                           "@FILE",
                           "In TS\"?\", put the number of the stored fare that command 1 updated.",
                           kFillLines}
            << QStringList{kCommand2OpenTST, kCommand3Open};
    }
    void unreadableAcceptedAnswerSavesTheRest() {
        QFETCH(QStringList, replies);
        QFETCH(QString, knownTST);
        QFETCH(QString, error);
        QFETCH(QStringList, report);
        QFETCH(QStringList, saved);
        fx->script->queued = replies;
        Common &common = fx->startWithHostObjects();
        workedExample(common);
        common.strStoredTSTNum = knownTST;
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::BadDisplay);
        QCOMPARE(fx->script->commands.size(), replies.size());
        QVERIFY(fx->messages.shown.isEmpty());
        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        QString firstLine;
        QCOMPARE(reportLines(common.objServices->ErrorText(), &firstLine),
                 report.replaceInStrings(QStringLiteral("@FILE"),
                                         QDir::toNativeSeparators(QDir(fx->dataFolder).filePath(files.first()))));
        QCOMPARE(firstLine, error);
        QCOMPARE(savedCommands(files.first()), saved);
    }

    // A 24-segment fare whose commands cannot be saved: the message lists every command whole, each one no longer
    // than a terminal's line, so that the agent can type them.
    void longCommandsAreListedWholeWhenTheyCannotBeSaved() {
        QFile blocker(fx->folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx->dataFolder = blocker.fileName() + QStringLiteral("/data");
        Common &common = startDyingAt(1);
        workedExample(common);
        QList<Seg> many;
        QList<qint16> rows;
        for (int i = 1; i <= 24; ++i) {
            many.append({QStringLiteral("SK"), QString::number(100 + i), QStringLiteral("MPRONOX1LONGFB"),
                         QStringLiteral("CH25"), QStringLiteral("20"), QStringLiteral("12MAR"), QStringLiteral("19MAR"),
                         QStringLiteral("CPH"), i % 2 == 0});
            rows.append(qint16(i));
        }
        fillRecord(common, many, rows);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkFailed);
        QString linkWords;
        const QStringList report = reportLines(common.objServices->ErrorText(), &linkWords);
        const QStringList commands = report.filter(QRegularExpression(QStringLiteral("^TTI[FCS]/")));
        QCOMPARE(commands.size(), 3);
        const QString segmentData = commands.at(2);
        QCOMPARE(segmentData.count(QStringLiteral("MPRONOX1LONGFB  CH25,")), 24);
        QVERIFY2(segmentData.endsWith(QStringLiteral("/NA\"") + QStringLiteral("19MAR,").repeated(24) + "\""),
                 qPrintable(segmentData.right(200)));
        for (const QString &command : commands)
            QVERIFY(command.size() <= HostLink::MaxCommandChars);
        QCOMPARE(report.last(), kFillLines);
    }

    // The second OK of a run updates the stored fare that the first one created, so even when command 1 gets no
    // answer, the later commands carry its number, and typing command 1 again cannot make a second one.
    void deadLinkOnTheUpdateOfAKnownStoredFare() {
        Common &common = startDyingAt(3, scenarioJson(R"({"rejectOnce": [2]})")); // the 3rd command: TTIF again
        workedExample(common);
        QVERIFY(!send(common));
        QCOMPARE(fx->messages.shown.size(), 1);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkFailed);
        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        QString linkWords;
        QCOMPARE(reportLines(common.objServices->ErrorText(), &linkWords),
                 (QStringList{kNotWritten, "Command 1 (TTIF, fare): " + kNoAnswerHarmless,
                              "Command 2 (TTIC, fare calculation): not sent.",
                              "Command 3 (TTIS, segment data): not sent.", kSavedIn,
                              QDir::toNativeSeparators(QDir(fx->dataFolder).filePath(files.first())), kFillLines}));
        const QString updating = QStringLiteral(R"(TTIF/TS"1"/EQ""/PA""/SA"1-2"/FI"F"/FA"NOK4500"/TX"200NO","150XT")");
        QCOMPARE(savedCommands(files.first()), (QStringList{updating, kCommand2, kCommand3OpenLines}));
        typeAtTheHost(savedCommands(files.first()));
        checkWorkedExampleStored();
    }

    // No data folder can be made (its place is taken by a file): the message says so and shows the commands.
    void unwritableDataFolderShowsTheCommands() {
        QFile blocker(fx->folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx->dataFolder = blocker.fileName() + QStringLiteral("/data");
        Common &common = startDyingAt(2);
        workedExample(common);
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkFailed);
        QString linkWords;
        QCOMPARE(reportLines(common.objServices->ErrorText(), &linkWords),
                 (QStringList{kNotWritten, "Command 1 (TTIF, fare): accepted; stored fare 1 created.",
                              "Command 2 (TTIC, fare calculation): " + kNoAnswerHarmless,
                              "Command 3 (TTIS, segment data): not sent.",
                              "The commands not carried out could not be saved (the folder " +
                                  QDir::toNativeSeparators(fx->dataFolder) +
                                  " cannot be created). Type them at the terminal in this order:",
                              kCommand2, kCommand3OpenLines, kFillLines}));
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }

    // A later command that cannot be written (a value with no UTF-8 form, a segment row outside the fare record)
    // keeps the link's failure as the one shown; the message says why that command is missing, the others are
    // saved.
    void unwritableLaterCommandKeepsTheLinkFailure_data() {
        QTest::addColumn<QString>("fareCalc");
        QTest::addColumn<QList<qint16>>("rows");
        QTest::addColumn<QString>("notWritten");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("fare calculation without UTF-8 form")
            << QString(QChar(0xD800)) << QList<qint16>{1, 2}
            << "Command 2 cannot be written: TTI command not built: the value \"strKeyFareCalc\" is not valid text."
            << QStringList{kCommand1, kCommand3Open};
        QTest::newRow("segment row outside the fare record")
            << "OSL SK X/CPH SK LON450.00NUC450.00END" << QList<qint16>{1, 7}
            << "Command 3 cannot be written: A general error has occurred." << QStringList{kCommand1, kCommand2OpenTST};
    }
    void unwritableLaterCommandKeepsTheLinkFailure() {
        QFETCH(QString, fareCalc);
        QFETCH(QList<qint16>, rows);
        QFETCH(QString, notWritten);
        QFETCH(QStringList, saved);
        Common &common = startDyingAt(1);
        workedExample(common);
        form.texts[FareBox::FareCalc] = fareCalc;
        common.fare.colSegments = rows;
        QCOMPARE(failureCode([&] { send(common); }), LibraryErrors::LinkFailed);
        QString linkWords;
        const QStringList report = reportLines(common.objServices->ErrorText(), &linkWords);
        QCOMPARE(linkWords, kScriptedLinkWords);
        QCOMPARE(report.value(4), notWritten);
        QCOMPARE(report.value(5), kSavedIn);
        QCOMPARE(savedCommands(savedFiles().value(0)), saved);
    }
};

QTEST_GUILESS_MAIN(TestTTIUpdate)
#include "tst_ttiupdate.moc"
