/*
 * Runs the driver's Main, its event handlers and EndScript against a scripted or simulated host,
 * with fake forms in place of windows and a recorder in place of message boxes. A typical test
 * sets the host's answers, calls startWith to build the Common record and the driver, runs Main,
 * and then checks the commands sent, the forms called, the messages shown and the fare record. The
 * form fakes call EndScript from their unload handlers, so ending the script is entered again from
 * inside itself in many tests. The fixture, the forms and the driver are built afresh for each
 * test row and taken down in reverse order of dependence.
 */
#include "driver/MainModule.h"
#include "fare/Common.h"
#include "hostlib/DisplayParser.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptError.h"
#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/FakeFormHost.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>

namespace {

// Begins with CR because the lines of a message are separated by CR; expectFailureShownAndEnded
// appends it to the failure's text and checks that no LF is left in the whole.
const QString kTerminate = QStringLiteral("\rThe script will terminate.");
// Shown when the failure is a plain C++ exception rather than one with words of its own; the code
// beside it then tells where it was caught.
const QString kGeneral = QStringLiteral("A general error has occurred.");

// The host's screens, as they are documented for the simulated host (docs/host-displays.md).
const QString kSingleFareBody = QStringLiteral("\n"
                                               "PRICE LINE 01   PAX 1-2   ADT   LAST TKT 14MAR\n"
                                               "\n"
                                               "  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES\n"
                                               "  OSL SK 1462 M  12MAR MPRONO          12MAR 12MAR 1PC\n"
                                               "X CPH SK  501 M  12MAR MPRONO          12MAR 12MAR 1PC\n"
                                               "  LON BA  766 M  19MAR MV7NO           19MAR 19MAR 1PC\n"
                                               "  OSL\n"
                                               "\n"
                                               "FARE  F   NOK      4500\n"
                                               "TAX       NOK       284YQ       173GB        81UB        92NO\n"
                                               "TOTAL     NOK      5130\n"
                                               "FC  OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32E\n"
                                               "    ND ROE8.887530\n"
                                               "\n"
                                               "BAGGAGE ALLOWANCE PER PASSENGER\n"
                                               "TICKETS ARE NON-REFUNDABLE\n");

// The XF tax of 9.00 is followed by its airport parts, and the fare calculation breaks inside the
// amount 412.00, so a reader must split the one and join the other. The amounts add up: 412.00 +
// 30.90 + 5.60 + 7.00 + 3.96 + 11.20 + 9.00 = 479.66.
const QString kXFBody = QStringLiteral("\n"
                                       "PRICE LINE 01   PAX 1     ADT   LAST TKT 02APR\n"
                                       "\n"
                                       "  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES\n"
                                       "  CHI UA 1234 K  03APR KA7NR           03APR 03APR 1PC\n"
                                       "  LAX UA  987 K  10APR KA7NR           10APR 10APR 1PC\n"
                                       "  CHI\n"
                                       "\n"
                                       "FARE  F   USD    412.00\n"
                                       "TAX       USD     30.90US      5.60YC      7.00XY      3.96XA\n"
                                       "                  11.20AY      9.00XF ORD4.50LAX4.50\n"
                                       "TOTAL     USD    479.66\n"
                                       "FC  CHI UA LAX Q6.50 203.00KA7NR UA CHI Q6.50 196.00KA7NR USD412\n"
                                       "    .00END ZPORDLAX\n");

const QString kSeveralFaresBody = QStringLiteral("\n"
                                                 "LN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL\n"
                                                 "01 1     ADT MPRONO          NOK      4500       630      5130\n"
                                                 "02 2     CHD MPRONO          NOK      3375       630      4005\n"
                                                 "03 3     INF MPRONO          NOK       450         0       450\n"
                                                 "\n"
                                                 "FQQ AND LINE NUMBER SHOWS THE FARE QUOTE OF A PRICE LINE\n");

// A display: the echo of the command, then the body.
QString screen(const QString &command, const QString &body) {
    // The bodies above begin with a line break themselves, so the echo is followed by one blank
    // line: "FXP", an empty line, then the display.
    return command + QLatin1Char('\n') + body;
}
// An error display has the same blank line after the echo, but the text passed in has no leading
// break, so both breaks are added here.
QString hostError(const QString &command, const QString &text) {
    return command + QStringLiteral("\n\n") + text;
}

// Hands the real fare-quote parser's bag through a change before the extraction sees it.
class AlteringParser : public DisplayParser {
public:
    // Takes over the real parser, and keeps its own copy of the change for as long as the parser
    // lives.
    AlteringParser(std::unique_ptr<DisplayParser> real, std::function<void(ResultBag &)> alter)
        : m_real(std::move(real)), m_alter(std::move(alter)) {}
    ResultBag Parse(const QString &display, ResultBag bag) override {
        // The real parser runs first, so the change is made to a complete result and can spoil one
        // entry while the rest stays as read from the display.
        ResultBag parsed = m_real->Parse(display, std::move(bag));
        m_alter(parsed);
        return parsed;
    }
    // Passed straight through, so altering the result does not alter the command that is built.
    QString BuildCommand(const ResultBag &bag) override { return m_real->BuildCommand(bag); }

private:
    std::unique_ptr<DisplayParser> m_real;
    std::function<void(ResultBag &)> m_alter;
};

// Lets a test step between the fare-quote parser and the extraction; the rest of the driver is the
// real one.
class TestDriver : public MainModule {
public:
    using MainModule::MainModule;
    // Empty by default, which leaves the real parser in place. Set it after startWith, which makes
    // a new driver, and before Main, which asks for the parser.
    std::function<void(ResultBag &)> alterFareQuote;

protected:
    std::unique_ptr<DisplayParser> fareQuoteParser() override {
        auto real = MainModule::fareQuoteParser();
        // An empty std::function would throw when called, so the wrapper is used only when there
        // is a change to make.
        if (!alterFareQuote)
            return real;
        return std::make_unique<AlteringParser>(std::move(real), alterFareQuote);
    }
};

} // namespace

// Each slot follows the same path: choose answers, startWith, Main, then the checks. Tests of the
// form phase go on from there with RunEventHandler, EndScript or the form fakes.
class TestMainModule : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fixture;
    std::unique_ptr<FakeFormHost> forms;
    // Built from references to the Common record and the forms, so it must be destroyed before
    // either of them.
    std::unique_ptr<TestDriver> driver;
    // Not owned here: it points at the object that fixture->start() hands out, and it is null
    // until startWith has run.
    Common *common = nullptr;

    // Returns the live script, not a copy: tests close the link or replace the responder after
    // startWith, even after Main, and the next command meets the change.
    ScriptedLink::Script &script() { return *fixture->script; }
    const QList<RecordingPresenter::Shown> &shown() { return fixture->messages.shown; }

    // The agent's last command, and a host that answers pricing with one fare and every FQQ with the XF fare.
    void startWith(const QString &lastCommand) {
        script().lastCommand = lastCommand;
        common = &fixture->start();
        driver = std::make_unique<TestDriver>(*common, *forms);
        // Both unload handlers end the script, as closing a form does. They reach the driver
        // through this at the time of the call, and EndScript unloads the forms itself, so these
        // handlers make it re-enter.
        forms->onPriceLineDialogUnload = [this] { driver->EndScript(); };
        forms->onFareUpdateFormUnload = [this] { driver->EndScript(); };
    }
    void answerPricing(const QString &body) {
        // The body is captured by value, so the caller's string may go out of scope. An FQQ gets
        // the XF fare whatever the body is: a pricing test that finds the pricing's own fare in
        // the record thereby shows that it was not read from a second command.
        script().responder = [body, this](const QString &command) {
            if (command.startsWith(QLatin1String("FQQ")))
                return LinkReply::success(screen(command, kXFBody));
            return LinkReply::success(screen(command, body));
        };
    }

    // Exactly one message reached the agent: the failure followed by CR and "The script will terminate.", and
    // the script ended once with no form left loaded.
    void expectFailureShownAndEnded(qint32 code, const QString &title, const QString &text) {
        // A failing check returns from this helper only, not from the calling test. Checking the
        // size first keeps first() from being called on an empty list.
        QCOMPARE(shown().size(), 1);
        const auto &message = shown().first();
        QVERIFY(message.scriptMessage);
        QCOMPARE(message.code, code);
        QCOMPARE(message.title, title);
        QCOMPARE(message.text, text + kTerminate);
        QVERIFY(!message.text.contains(QLatin1Char('\n')));
        // The count is exactly one although the unload handlers call EndScript again while the
        // script is ending.
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(common->scriptEnded);
        // Ending the script releases the terminal and the services, so nothing can send a command
        // or show a message through them afterwards.
        QVERIFY(!common->objTerminal);
        QVERIFY(!common->objServices);
        QVERIFY(!forms->priceLineDialog.loaded);
        QVERIFY(!forms->fareUpdateForm.loaded);
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees the
    // commands, messages or form calls of the one before.
    void init() {
        fixture = std::make_unique<ScriptFixture>();
        forms = std::make_unique<FakeFormHost>();
        // The default host answers a pricing with a single fare; a test that needs another display
        // calls answerPricing again or sets its own responder.
        answerPricing(kSingleFareBody);
    }
    void cleanup() {
        // The driver goes first because it refers to the Common record and the forms; the pointer
        // is cleared before the fixture that handed it out is gone.
        driver.reset();
        common = nullptr;
        forms.reset();
        fixture.reset();
    }

    // The first three characters of the upper-cased last command choose the path; nothing is trimmed.
    void dispatch_data() {
        QTest::addColumn<QString>("lastCommand");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("fareUpdateForm");
        // The command goes to the host in upper case: "fxp" is read as the last command and "FXP"
        // is sent.
        QTest::newRow("lower case fxp") << "fxp" << QStringList{"FXP"} << true;
        QTest::newRow("FXX with options") << "fxx/s3-5/p1-2" << QStringList{"FXX/S3-5/P1-2"} << true;
        QTest::newRow("FQQ") << "FQQ" << QStringList{"FQQ"} << true;
        // The three characters only choose the path. The 2, the price line number, must reach the
        // host with the rest.
        QTest::newRow("FQQ2 sent whole") << "FQQ2" << QStringList{"FQQ2"} << true;
        // Shorter than three characters, as is the empty row below: neither may match a command or
        // read past the end of the text.
        QTest::newRow("two characters") << "FX" << QStringList{} << false;
        QTest::newRow("empty") << "" << QStringList{} << false;
        // The first three characters are " FX", which is none of the three commands, although the
        // text contains one.
        QTest::newRow("leading blank") << " FXP" << QStringList{} << false;
        // Shares two letters with FXP and FXX, and FQD below shares two with FQQ, so a match on
        // two letters would let them through.
        QTest::newRow("FXA") << "FXA" << QStringList{} << false;
        QTest::newRow("FQD") << "FQD" << QStringList{} << false;
        QTest::newRow("TTI") << "TTI/F" << QStringList{} << false;
    }
    void dispatch() {
        QFETCH(QString, lastCommand);
        QFETCH(QStringList, sent);
        QFETCH(bool, fareUpdateForm);
        startWith(lastCommand);
        driver->Main();

        // For a refused command the list is empty: the check comes before anything is sent to the
        // host.
        QCOMPARE(script().commands, sent);
        QCOMPARE(common->strLastCommand, lastCommand.toUpper());
        // Main leaves the program running on both paths; it does not call EndScript after the
        // wrong-command message.
        QCOMPARE(fixture->programEnd.count, 0);
        QVERIFY(!common->scriptEnded);
        QVERIFY(!forms->priceLineDialog.loaded);
        if (fareUpdateForm) {
            QVERIFY(shown().isEmpty());
            QCOMPARE(forms->calls, QStringList{"showFareUpdateForm"});
            QVERIFY(forms->fareUpdateForm.visible);
            QVERIFY(!common->fare.strFare.isEmpty());
        } else {
            // The wrong-command message; no form opens, so the program ends when Main returns.
            QCOMPARE(shown().size(), 1);
            QVERIFY(shown().first().scriptMessage);
            QCOMPARE(shown().first().code, 10);
            QCOMPARE(shown().first().title, QStringLiteral("Tarifix"));
            QCOMPARE(shown().first().text,
                     QStringLiteral("This script must be preceded by a FXP, FXX or FQQ command!"));
            QVERIFY(forms->calls.isEmpty());
            // An upper bound of -1 means an empty record, without even the unused slot 0.
            QCOMPARE(common->fare.segmentUpperBound(), -1);
        }
    }

    // The single-fare pricing response itself is read into the fare record; the FQQ path reads the fare quote.
    void singleFarePricingFillsTheRecord() {
        startWith(QStringLiteral("FXP/S3-5/P1-2"));
        driver->Main();
        const FareRecord &f = common->fare;
        QCOMPARE(f.strFare, QStringLiteral("NOK4500"));
        QCOMPARE(f.strOrigin, QStringLiteral("OSL"));
        // Segments count from 1 and slot 0 stays empty. Slot i holds where segment i ends: 1 is
        // CPH, 2 is LON and 3 is OSL, while the start of the journey is in strOrigin.
        QCOMPARE(f.astrDestination, (QStringList{"", "CPH", "LON", "OSL"}));
        // The X before CPH in the display marks a transfer, and it lands in slot 1 because CPH is
        // the end of the first segment.
        QCOMPARE(f.ablnTransfer, (QList<bool>{false, true, false, false}));
        QCOMPARE(f.astrTaxes, (QStringList{"", "284YQ", "173GB", "81UB", "92NO"}));
        // The display breaks the line inside a word, "NUC506.32E" and "ND ROE8.887530"; the two
        // parts are joined without a blank, which gives END.
        QCOMPARE(f.strFareCalc,
                 QStringLiteral("OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530"));
    }

    // A pricing's own fare goes by the pricing command (its /P option): the fare quote need not name passengers.
    // Before, such a display was "No FQQ display found!".
    void singleFarePricingNeedsNoPassengersLine_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("no such line") << "";
        QTest::newRow("no PAX") << "PRICE LINE 01   ADT   LAST TKT 14MAR";
        QTest::newRow("passengers that do not read") << "PRICE LINE 01   PAX ALL   ADT   LAST TKT 14MAR";
    }
    void singleFarePricingNeedsNoPassengersLine() {
        QFETCH(QString, line);
        QString body = kSingleFareBody;
        // Makes sure the text to be replaced is there. Otherwise replace would change nothing and
        // the rows would pass on the untouched display.
        QVERIFY(body.contains(QLatin1String("PRICE LINE 01   PAX 1-2   ADT   LAST TKT 14MAR")));
        // Only the text goes, not its line break, so the row with the empty string leaves a blank
        // line in its place.
        body.replace(QStringLiteral("PRICE LINE 01   PAX 1-2   ADT   LAST TKT 14MAR"), line);
        answerPricing(body);
        startWith(QStringLiteral("FXP/S3-5/P1-2"));
        driver->Main();
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QCOMPARE(forms->calls, QStringList{"showFareUpdateForm"});
        QCOMPARE(common->fare.strFare, QStringLiteral("NOK4500"));
        // Passengers are left empty rather than guessed, and the flag below says that the fare was
        // not chosen by price line.
        QCOMPARE(common->fare.strPassengers, QString());
        QVERIFY(!common->blnFareByPriceLine);
    }

    void fareQuoteWithXFBreakdown() {
        startWith(QStringLiteral("FQQ"));
        driver->Main();
        const FareRecord &f = common->fare;
        QCOMPARE(f.strFare, QStringLiteral("USD412.00"));
        // The parts ORD4.50 and LAX4.50 are not taxes of their own: the list ends with the XF
        // total, and the parts move to the end of the fare calculation below.
        QCOMPARE(f.astrTaxes, (QStringList{"", "30.90US", "5.60YC", "7.00XY", "3.96XA", "11.20AY", "9.00XF"}));
        // "USD412" and ".00END" from two display lines become "USD412.00END", and the XF parts are
        // appended with their trailing zero dropped, 4.50 becoming 4.5.
        QCOMPARE(f.strFareCalc,
                 QStringLiteral(
                     "CHI UA LAX Q6.50 203.00KA7NR UA CHI Q6.50 196.00KA7NR USD412.00END ZPORDLAX XF ORD4.5LAX4.5"));
    }

    // Main over every bundled scenario of the simulated host: the agent's command goes back once, and the run
    // ends in the form, the price line dialog or one message, with a consistent fare record.
    void everyBundledScenario_data() {
        QTest::addColumn<QString>("name");
        // The rows come from the bundled list itself, so a new scenario is tested as soon as it is
        // listed; the beginning of its name decides which outcome is expected.
        for (const QString &name : Scenario::bundledNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyBundledScenario() {
        QFETCH(QString, name);
        QString error;
        auto scenario = Scenario::load(name, &error);
        QVERIFY2(scenario, qPrintable(error));
        // Copied before the scenario is moved into the host on the next line, after which its
        // fields can no longer be relied on.
        const QString lastCommand = scenario->lastCommand;
        auto host = std::make_shared<SimulatedHost>(std::move(*scenario));
        // Replaces the scripted link with one to the simulated host. That is why startWith gets an
        // empty command below: the last command has to come from the scenario.
        fixture->openLink = [host] { return std::make_unique<SimulatedHostLink>(host); };
        startWith(QString());
        driver->Main();

        QCOMPARE(host->receivedCommands(), QStringList{lastCommand.toUpper()});
        const FareRecord &f = common->fare;
        if (name.startsWith(QLatin1String("pricing-error"))) {
            QCOMPARE(shown().size(), 1);
            QCOMPARE(shown().first().code, LibraryErrors::HostErrorDisplay);
            QVERIFY(shown().first().text.endsWith(kTerminate));
            QCOMPARE(fixture->programEnd.count, 1);
        } else if (name.startsWith(QLatin1String("several-fares"))) {
            QCOMPARE(forms->calls, QStringList{"showPriceLineDialog"});
            QVERIFY(shown().isEmpty());
            // With several fares nothing is read into the record yet, since no price line has been
            // chosen.
            QCOMPARE(f.segmentUpperBound(), -1);
        } else {
            QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
            QCOMPARE(forms->calls, QStringList{"showFareUpdateForm"});
            QCOMPARE(fixture->programEnd.count, 0);
            const int n = f.segmentUpperBound();
            QVERIFY(n >= 1);
            // These lists are read side by side by segment number, so each must have n + 1
            // entries: the unused slot 0 and the segments 1 to n. A shorter one would be read past
            // its end.
            for (const qsizetype size :
                 {f.astrFareBasis.size(), f.astrBG.size(), f.astrNVA.size(), f.astrNVB.size(), f.astrTktDes.size(),
                  f.astrFlight.size(), f.astrClass.size(), f.astrDate.size(), f.astrDestination.size(),
                  f.astrLineNr.size(), f.ablnSurface.size(), f.ablnTransfer.size(), f.astrOrigFareBasis.size()})
                QCOMPARE(size, qsizetype(n + 1));
            // The originals start as copies of the current values, so that a later change to the
            // current ones can be told from what the host quoted.
            QCOMPARE(f.astrOrigFareBasis, f.astrFareBasis);
            QCOMPARE(f.astrOrigNVA, f.astrNVA);
            QVERIFY(!f.strFare.isEmpty());
            // A fare without taxes has an empty list; one with taxes keeps slot 0 empty, like the
            // segment lists.
            QVERIFY(f.astrTaxes.isEmpty() || f.astrTaxes.first().isEmpty());
            // Starts at 1 because slot 0 belongs to no segment.
            for (int i = 1; i <= n; ++i)
                QVERIFY(!f.astrFlight.at(i).isEmpty());
        }
    }

    // Failures before a form opens: one message with the failure's own code and text, CR, "The script will
    // terminate.", then the end; the fare record stays empty.
    void failureBeforeAFormOpens_data() {
        QTest::addColumn<QString>("lastCommand");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The plain case: the echo and the blank line are dropped, and the host's one line becomes
        // the message.
        QTest::newRow("pricing error display shows the host's words")
            << "FXP" << hostError("FXP", "NO VALID FARE FOUND FOR ITINERARY") << LibraryErrors::HostErrorDisplay
            << "NO VALID FARE FOUND FOR ITINERARY";
        // An error display of more than one line once reached the agent as "could not be read".
        QTest::newRow("two-line pricing error display shows the host's words")
            << "FXP/P2" << hostError("FXP/P2", "NO FARES FOR SELECTED PASSENGERS\nCHECK PASSENGER NUMBER")
            << LibraryErrors::HostErrorDisplay << "NO FARES FOR SELECTED PASSENGERS\rCHECK PASSENGER NUMBER";
        // The line breaks between the host's lines become CR, and the one at the end of the
        // display adds no empty line.
        QTest::newRow("three-line pricing error display shows the host's words")
            << "FXX" << hostError("FXX", "NO VALID FARE FOUND FOR ITINERARY\nRETRY WITH FXP\nOR FQD") + "\n"
            << LibraryErrors::HostErrorDisplay << "NO VALID FARE FOUND FOR ITINERARY\rRETRY WITH FXP\rOR FQD";
        // Longer ones, or one with a blank line inside, too: the first lines and a mark that the words were cut.
        QTest::newRow("five-line pricing error display shows its first lines")
            << "FXP/S3-4"
            << hostError("FXP/S3-4", "NO VALID FARE FOUND FOR ITINERARY\nCHECK CONNECTIONS\nCHECK CLASSES\n"
                                     "RETRY WITH FXX\nOR FQD\n")
            << LibraryErrors::HostErrorDisplay
            << "NO VALID FARE FOUND FOR ITINERARY\rCHECK CONNECTIONS\rCHECK CLASSES\r... [cut: 5 lines in all]";
        // The blank line is left out of the message. The two lines that remain are within the
        // limit, so no cut mark is added.
        QTest::newRow("pricing error display with a blank line inside")
            << "FXP/P2" << hostError("FXP/P2", "NO FARES FOR SELECTED PASSENGERS\n\nCHECK PASSENGER NUMBER")
            << LibraryErrors::HostErrorDisplay << "NO FARES FOR SELECTED PASSENGERS\rCHECK PASSENGER NUMBER";
        // Neither a pricing nor an error display: the text follows the echo directly, without the
        // blank line. The agent gets the library's own words instead of the host's.
        QTest::newRow("unreadable pricing answer")
            << "FXX" << QStringLiteral("FXX\nSOMETHING ELSE\nENTIRELY") << LibraryErrors::BadDisplay
            << "The host's answer to the pricing command could not be read.";
        // Unlike a pricing, an FQQ answered with an error does not show the host's words; anything
        // that is not a fare quote gives code 20.
        QTest::newRow("FQQ answered with an error display")
            << "FQQ" << hostError("FQQ", "PRICE LINE NUMBER REQUIRED") << 20 << "No FQQ display found!";
        // The agent's own FQQ chooses a fare by price line, which is stored for that price line's passengers.
        QString unnamed = screen("FQQ2", kXFBody);
        // Here the whole line goes, its break included, so that the rest of the display still
        // reads as a fare quote and the missing passengers are the only thing wrong.
        unnamed.replace(QStringLiteral("PRICE LINE 01   PAX 1     ADT   LAST TKT 02APR\n"), QString());
        QTest::newRow("FQQ2 whose fare quote does not name its passengers")
            << "FQQ2" << unnamed << 25
            << "The fare quote does not name the passengers of its price line, so its fare cannot be stored for them.";
        QString badTotal = screen("FXP", kSingleFareBody);
        // The fare and taxes add up to 4500 + 284 + 173 + 81 + 92 = 5130, so a total of 5131
        // contradicts them and the reader refuses the display.
        badTotal.replace(QStringLiteral("      5130"), QStringLiteral("      5131"));
        QTest::newRow("single-fare pricing the fare-quote reader refuses")
            << "FXP" << badTotal << 20 << "No FQQ display found!";
    }
    void failureBeforeAFormOpens() {
        QFETCH(QString, lastCommand);
        QFETCH(QString, answer);
        QFETCH(int, code);
        QFETCH(QString, text);
        // The same answer for any command. The answer is captured by value, and the default
        // responder set in init is replaced.
        script().responder = [answer](const QString &) { return LinkReply::success(answer); };
        startWith(lastCommand);
        driver->Main();
        expectFailureShownAndEnded(code, QStringLiteral("Tarifix"), text);
        // One command and no retry. The rows give their commands in upper case, so they can be
        // compared as they stand.
        QCOMPARE(script().commands, QStringList{lastCommand});
        QVERIFY(!forms->calls.contains(QStringLiteral("showFareUpdateForm")));
        QVERIFY(common->fare.strFare.isEmpty());
        QCOMPARE(common->fare.segmentUpperBound(), -1);
    }

    // A failure inside the extraction keeps the extraction's code on its way through ProcessFQQDisplay (15) to
    // Main's handler.
    void extractionFailureReachesTheAgentWithItsCode_data() {
        QTest::addColumn<QString>("lastCommand");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        // The quote has two segments, CHI to LAX and LAX to CHI, but the altered list has a single
        // date, so the two no longer fit together.
        QTest::newRow("short segment list") << "FQQ"
                                            << "strKeyNVA" << QStringList{"03APR"};
        // The parts after XF are a three-letter airport and an amount, as in ORD4.50; ORDX4.50 has
        // one letter too many.
        QTest::newRow("four-letter code after XF") << "FXP"
                                                   << "strKeyTaxArray" << QStringList{"9.00XF", "ORDX4.50"};
    }
    void extractionFailureReachesTheAgentWithItsCode() {
        QFETCH(QString, lastCommand);
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        startWith(lastCommand);
        // Has to follow startWith, which creates the driver that holds the change.
        driver->alterFareQuote = [key, values](ResultBag &bag) { bag.Add(key, ResultItem::ListFrom(values)); };
        driver->Main();
        // The inner code 130 must win: had ProcessFQQDisplay put its own code over it, the agent
        // would see 15.
        expectFailureShownAndEnded(130, QStringLiteral("Tarifix"), kGeneral);
        QVERIFY(!forms->calls.contains(QStringLiteral("showFareUpdateForm")));
    }

    // A failure recorded under a handler below ProcessFQQDisplay (the fare update form's load) keeps its code.
    void failureInTheFormLoadKeepsItsCode() {
        startWith(QStringLiteral("FQQ"));
        // Guard records code 200 for the plain exception. The form loads inside ProcessFQQDisplay,
        // so the failure passes through that handler as well before it reaches Main's.
        forms->onFareUpdateFormLoad = [this] { common->Guard(200, [] { throw std::out_of_range("no such row"); }); };
        driver->Main();
        expectFailureShownAndEnded(200, QStringLiteral("Tarifix"), kGeneral);
        // The failed load still leaves a form to unload, and its handler runs once although it
        // calls EndScript again.
        QCOMPARE(forms->fareUpdateForm.unloadHandlerRuns, 1);
    }

    // A failure with nothing pending (here in the price line dialog's load, which has no handler of its own) is
    // shown with code 10 and the general text.
    void generalTextWhenNothingIsPending() {
        answerPricing(kSeveralFaresBody);
        startWith(QStringLiteral("FXP"));
        // Thrown without a Guard around it, so no code has been recorded by the time the exception
        // reaches Main, which then uses its own code 10.
        forms->onPriceLineDialogLoad = [] { throw std::out_of_range("no such row"); };
        driver->Main();
        expectFailureShownAndEnded(10, QStringLiteral("Tarifix"), kGeneral);
    }

    // Main returns with the dialog open and the script still running; the fare record stays empty.
    void multipleFaresOpenThePriceLineDialog() {
        answerPricing(kSeveralFaresBody);
        startWith(QStringLiteral("FXP"));
        driver->Main();
        QCOMPARE(forms->calls, QStringList{"showPriceLineDialog"});
        QVERIFY(forms->priceLineDialog.visible);
        QVERIFY(shown().isEmpty());
        QCOMPARE(script().commands, QStringList{"FXP"});
        QCOMPARE(fixture->programEnd.count, 0);
        // The terminal must stay available, because the forms send their commands after Main has
        // returned.
        QVERIFY(common->objTerminal);
        // The dialog's list is the pricing display's: no further command reads it.
        QStringList listed;
        // Joins number, passenger type, currency and total, so the expected text shows the total,
        // 5130, and not the fare, 4500.
        for (const PriceLineList::Row &row : common->colPriceLines)
            listed.append(QStringLiteral("%1 %2 %3 %4").arg(row.number).arg(row.ptc, row.currency, row.total));
        QCOMPARE(listed, (QStringList{"1 ADT NOK 5130", "2 CHD NOK 4005", "3 INF NOK 450"}));
        QVERIFY(common->fare.strFare.isEmpty());
        QCOMPARE(common->fare.segmentUpperBound(), -1);
        QVERIFY(common->fare.astrTaxes.isEmpty());
    }

    void deadLinkFailsWithTheLibrarysLinkError() {
        // Closed before Main runs, so the failure comes before any command is recorded, as the
        // last check of this test confirms.
        script().open = false;
        startWith(QStringLiteral("FXP"));
        driver->Main();
        expectFailureShownAndEnded(LibraryErrors::LinkFailed, QStringLiteral("Tarifix"),
                                   QStringLiteral("The terminal link is closed."));
        QVERIFY(script().commands.isEmpty());
    }

    void linkClosingDuringTheCommand() {
        startWith(QStringLiteral("FQQ"));
        // The link closes while the command is under way and the reply is a timeout. The agent
        // must see that first cause and not the closed link found afterwards.
        script().responder = [this](const QString &) {
            script().open = false;
            return LinkReply::failure(LibraryErrors::LinkTimeout,
                                      QStringLiteral("The terminal did not answer in time."));
        };
        driver->Main();
        expectFailureShownAndEnded(LibraryErrors::LinkTimeout, QStringLiteral("Tarifix"),
                                   QStringLiteral("The terminal did not answer in time."));
    }

    void linkThatCannotBeOpened() {
        // A null link stands for one that could not be opened. It shares its code with a closed
        // link and differs in its text.
        fixture->openLink = [] { return std::unique_ptr<HostLink>(); };
        startWith(QStringLiteral("FXP"));
        driver->Main();
        expectFailureShownAndEnded(LibraryErrors::LinkFailed, QStringLiteral("Tarifix"),
                                   QStringLiteral("The link to the terminal could not be opened."));
    }

    // Without a presenter nothing can be reported: the script ends at once, quietly.
    void noPresenterEndsAtOnce() {
        // Works on a copy of the environment and a Common record of its own, without startWith,
        // because the missing presenter must be in place when the record is built.
        ScriptEnvironment environment = fixture->environment();
        environment.messages = nullptr;
        Common bare(environment);
        // Declared after the record it refers to, so it is destroyed before it when the test
        // returns.
        TestDriver bareDriver(bare, *forms);
        bareDriver.Main();
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(bare.scriptEnded);
        QVERIFY(script().commands.isEmpty());
    }

    // Showing the failure may itself fail; the script still ends and nothing leaves Main.
    void failingMessageStillEnds() {
        script().open = false;
        // The closed link causes the first failure and the presenter then throws while showing it.
        // An exception that left Main would fail this test.
        fixture->messages.onShow = [](const RecordingPresenter::Shown &) { throw std::runtime_error("no box"); };
        startWith(QStringLiteral("FXP"));
        driver->Main();
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(common->scriptEnded);
    }

    void processFQQDisplayWithoutTerminal() {
        startWith(QStringLiteral("FQQ"));
        // Main has not run, so the services are made by hand to have somewhere to record the
        // failure; the terminal is left null on purpose.
        common->objServices = std::make_unique<ScriptServices>(fixture->messages);
        QVERIFY_THROWS_EXCEPTION(ScriptError, driver->ProcessFQQDisplay(screen("FQQ", kXFBody)));
        // Nothing deeper recorded a code, so ProcessFQQDisplay's own 15 stands. Showing the
        // message is left to the caller.
        QCOMPARE(common->objServices->ErrorNumber(), 15);
        QCOMPARE(common->objServices->ErrorText(), kGeneral);
        QVERIFY(forms->calls.isEmpty());
    }

    // The agent closes the fare update form while the hidden price line dialog is still loaded: its unload
    // handler calls EndScript, which unloads the dialog (whose handler calls EndScript again) and ends once.
    void endScriptEnteredAgainFromUnloadHandlers() {
        answerPricing(kSeveralFaresBody);
        startWith(QStringLiteral("FXP"));
        driver->Main();
        forms->showFareUpdateForm();
        forms->hidePriceLineDialog();
        // Forgets the calls made while setting up, so that the list below starts with the close
        // box.
        forms->calls.clear();

        forms->unloadFareUpdateForm(); // the close box
        // The first entry is the agent's close. Its handler calls EndScript, which unloads the
        // dialog, then the fare update form a second time, and lets pending events run. The second
        // unload comes while the first is still going on, so the handler does not run again.
        QCOMPARE(forms->calls, (QStringList{"unloadFareUpdateForm", "unloadPriceLineDialog", "unloadFareUpdateForm",
                                            "processEvents"}));
        QCOMPARE(forms->priceLineDialog.unloadHandlerRuns, 1);
        QCOMPARE(forms->fareUpdateForm.unloadHandlerRuns, 1);
        QCOMPARE(forms->processEventsCalls, 1);
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(!common->objTerminal);
        QVERIFY(!common->objServices);
        QVERIFY(shown().isEmpty());
    }

    void endScriptUnloadsThePriceLineDialogFirst() {
        answerPricing(kSeveralFaresBody);
        startWith(QStringLiteral("FXP"));
        driver->Main();
        forms->showFareUpdateForm();
        forms->calls.clear();

        driver->EndScript();
        // Here the fare update form appears once, because EndScript was called directly and not
        // from that form's own unload.
        QCOMPARE(forms->calls, (QStringList{"unloadPriceLineDialog", "unloadFareUpdateForm", "processEvents"}));
        QCOMPARE(forms->priceLineDialog.unloadHandlerRuns, 1);
        QCOMPARE(forms->fareUpdateForm.unloadHandlerRuns, 1);
        QCOMPARE(fixture->programEnd.count, 1);

        driver->EndScript(); // ending again does nothing
        QCOMPARE(fixture->programEnd.count, 1);
    }

    void endScriptWithoutThePriceLineDialog() {
        startWith(QStringLiteral("FQQ"));
        driver->Main();
        driver->EndScript();
        // EndScript must not load the dialog just to unload it: a form that was never loaded stays
        // that way and its handler does not run.
        QCOMPARE(forms->priceLineDialog.loads, 0);
        QCOMPARE(forms->priceLineDialog.unloadHandlerRuns, 0);
        QCOMPARE(forms->fareUpdateForm.unloadHandlerRuns, 1);
        QCOMPARE(fixture->programEnd.count, 1);
        QVERIFY(shown().isEmpty());
    }

    // After EndScript has begun no handler body runs and no host command is sent: not from an unload handler,
    // not from an event still pending when the window system catches up, not afterwards.
    void noHostCommandAfterEndScript() {
        startWith(QStringLiteral("FQQ"));
        driver->Main();
        QCOMPARE(script().commands, QStringList{"FQQ"});

        int bodiesRun = 0;
        // Goes through RunEventHandler as a real form event would. The counter tells a body that
        // never ran from one that ran and failed to send.
        const auto sendTTI = [this, &bodiesRun] {
            driver->RunEventHandler([this, &bodiesRun] {
                ++bodiesRun;
                common->terminal().SendCommand(QStringLiteral("TTI/F"));
            });
        };
        // Replaces the handler from startWith, so it has to call EndScript itself; the command is
        // tried first, while the form is being unloaded.
        forms->onFareUpdateFormUnload = [this, sendTTI] {
            sendTTI();
            driver->EndScript();
        };
        forms->onProcessEvents = sendTTI;
        driver->EndScript();
        sendTTI();

        // Three tries were made, in the unload handler, in processEvents and after EndScript
        // returned, and none got as far as its body.
        QCOMPARE(bodiesRun, 0);
        QCOMPARE(script().commands, QStringList{"FQQ"});
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->terminal());
        QVERIFY(shown().isEmpty());
        QCOMPARE(fixture->programEnd.count, 1);
    }

    // A handler that ends the script and then fails: the failure finds the services released, shows nothing and
    // the program ends once.
    void failureAfterTheScriptEndedInsideAHandler() {
        startWith(QStringLiteral("FQQ"));
        driver->Main();
        driver->RunEventHandler([this] {
            // The exception is thrown inside Guard after the services are gone, so recording code
            // 225 must cope with having nowhere to record it.
            common->Guard(225, [this] {
                driver->EndScript();
                throw std::out_of_range("no such row");
            });
        });
        QVERIFY(shown().isEmpty());
        QCOMPARE(fixture->programEnd.count, 1);
    }

    // In the form phase a failure leaving an event handler is shown like Main's handler shows it, then the script
    // ends.
    void failureInAnEventHandler() {
        startWith(QStringLiteral("FQQ"));
        driver->Main();
        // Code 225 is recorded by Guard inside the handler, and RunEventHandler does the reporting
        // and ending that Main's handler does earlier in the run.
        driver->RunEventHandler([this] { common->Guard(225, [] { throw std::out_of_range("no such row"); }); });
        expectFailureShownAndEnded(225, QStringLiteral("Tarifix"), kGeneral);
    }

    void libraryFailureInAnEventHandler() {
        startWith(QStringLiteral("FQQ"));
        driver->Main();
        // The link worked during Main and closes afterwards, so it is the next command that fails.
        // No Guard is involved: the library's own code and text reach the agent.
        script().open = false;
        driver->RunEventHandler([this] { common->terminal().SendCommand(QStringLiteral("TTI/F")); });
        expectFailureShownAndEnded(LibraryErrors::LinkFailed, QStringLiteral("Tarifix"),
                                   QStringLiteral("The terminal link is closed."));
    }
};

// Runs on QCoreApplication, without a window system, which is enough because the forms are fakes.
// The moc include after it is needed because the Q_OBJECT class is defined in a source file, not
// in a header.
QTEST_GUILESS_MAIN(TestMainModule)
#include "tst_mainmodule.moc"
