/*
 * Checks that an answer to a pricing command is sorted into error display, price line list, single
 * fare or none of these, and that the error record matches. Each check hands a display to the
 * parser, reads three flags from the bag that comes back and may then look at the error number and
 * text kept by the shared services. That record outlives a parse, so the services are made anew
 * before each test row, and by hand inside loops. The last tests take their displays from the
 * simulated host instead of fixed text.
 */
#include "hostlib/LibraryErrors.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/SimulatedHost.h"
#include "tests/support/Recorders.h"

#include <QTest>

namespace {

const QString kList = QStringLiteral(R"(FXP

LN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL
01 1     ADT MPRONO          NOK      2890       335      3225
02 2     CHD MPRONO          NOK      2170       335      2505
03 3     INF MPRONO          NOK       290         0       290

FQQ AND LINE NUMBER SHOWS THE FARE QUOTE OF A PRICE LINE
)");

// The heading line with CTY AL FLGT matters most here: further down, a display that has it but no
// fare amounts still counts as a single fare.
const QString kSingle = QStringLiteral(R"(FXP

PRICE LINE 01   PAX 1     ADT   LAST TKT 03MAR

  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES
  OSL LH  863 Y  04APR YFLEXNO                     23K
  FRA LH  866 Y  09APR YFLEXNO                     23K CORP10
  OSL

FARE  F   EUR    512.00
EQUIV     NOK      5900
TAX       NOK       412YQ        98DE        92NO
TOTAL     NOK      6502
FC  OSL LH FRA256.00YFLEXNO LH OSL256.00YFLEXNO EUR512.00END
)");

enum class Kind { Error, Multiple, Single, None };

} // namespace

// A column of a test table stores its values as variants, so the enum must be known to Qt's
// meta-type system; the macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestPricingParser : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    // Declared after presenter, so it is destroyed first and does not outlive the presenter it was
    // given.
    std::unique_ptr<ScriptServices> services;

    // Runs one parse and reduces the flags to a Kind. It also leaves the parser's error in
    // services, where the callers can check it afterwards.
    Kind classify(const QString &display, ResultBag bag = {}) {
        PricingDisplayParser parser(*services);
        // Parse records errors but never fails itself.
        try {
            bag = parser.Parse(display, bag);
        } catch (...) {
            qFatal("Parse threw");
        }
        // ToBoolean throws on a missing item, so these three lines also require the parser to set
        // every flag, the false ones too.
        const bool error = ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyErrorDisplay")));
        const bool multiple = ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyMultipleFareDisplay")));
        const bool single = ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyDisplay")));
        // At most one flag may be set. Two or more give -1, which equals none of the named kinds,
        // so the caller's comparison fails.
        if (int(error) + int(multiple) + int(single) > 1)
            return Kind(-1);
        return error ? Kind::Error : multiple ? Kind::Multiple : single ? Kind::Single : Kind::None;
    }

private slots:
    // QTest calls this before each row of each table; the tests with loops call it themselves,
    // because an error left by one display would still be pending for the next.
    void init() { services = std::make_unique<ScriptServices>(presenter); }

    void classifies_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("error display") << QStringLiteral("FXP\n\nNO VALID FARE FOUND FOR ITINERARY\n") << Kind::Error;
        QTest::newRow("error with CR LF and blanks")
            << QStringLiteral("FXP/S2-3   \r\n   \r\nNO VALID FARE FOUND FOR ITINERARY   \r\n\r\n") << Kind::Error;
        QTest::newRow("error for an empty echo") << QStringLiteral("\n\nINVALID FORMAT") << Kind::Error;
        QTest::newRow("price line list") << kList << Kind::Multiple;
        QTest::newRow("list with CR LF") << QString(kList).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
                                         << Kind::Multiple;
        QTest::newRow("list going on on a further page") << kList + QStringLiteral(")\n") << Kind::Multiple;
        // A heading with no row under it is no list, yet it also keeps the text from passing as an
        // error display.
        QTest::newRow("list heading without lines")
            << QStringLiteral("FXP\n\nLN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL\n\nEND\n")
            << Kind::None;
        QTest::newRow("single fare") << kSingle << Kind::Single;
        // Two or three lines of the host's words once made the display "could not be read".
        QTest::newRow("error display of two lines") << QStringLiteral("FXP\n\nNO FARE\nSEE RULES\n") << Kind::Error;
        QTest::newRow("error display of three lines")
            << QStringLiteral("FXP\n\nNO FARE\nSEE RULES\nFQN1\n") << Kind::Error;
        // More lines, or a blank line between them, once made it "could not be read" too.
        QTest::newRow("error display of four lines")
            << QStringLiteral("FXP\n\nNO FARE\nSEE RULES\nFQN1\nOR CALL\n") << Kind::Error;
        QTest::newRow("a blank line between the lines of text")
            << QStringLiteral("FXP\n\nNO FARE\n\nSEE RULES\n") << Kind::Error;
        QTest::newRow("text going on on a further page") << QStringLiteral("FXP\n\nNO FARE\n)\n") << Kind::Error;
        // Blank lines and the page sign ) are not words, so nothing is left to show as an error.
        QTest::newRow("only blank lines after the echo") << QStringLiteral("FXP\n\n   \n\t\n)\n") << Kind::None;
        // A quote heading outweighs the error shape: without it, NO FARE after a blank line would
        // be an error display.
        QTest::newRow("fare quote heading further down is no error display")
            << QStringLiteral("FXP\n\nNO FARE\n\n  CTY AL FLGT BK DATE  FARE BASIS      NVB   NVA   BG  TKTDES\n")
            << Kind::Single;
        QTest::newRow("list heading with one row is no error display")
            << QStringLiteral("FXP\n\nLN PAX   PTC FARE BASIS      CUR      FARE       TAX     TOTAL\n"
                              "01 1     ADT MPRONO          NOK      2890       335      3225\n")
            << Kind::Multiple;
        QTest::newRow("no blank line") << QStringLiteral("FXP\nNO FARE\nX\n") << Kind::None;
        QTest::newRow("empty") << QString() << Kind::None;
        QTest::newRow("garbage") << QStringLiteral("\x01\x02 ??? \t\n%%%%\n") << Kind::None;
        QTest::newRow("over-long error line")
            << QStringLiteral("FXP\n\n") + QString(80, QLatin1Char('E')) << Kind::None;
        QTest::newRow("huge") << QString(3 * 1000 * 1000, QLatin1Char('\n')) << Kind::None;
    }
    void classifies() {
        QFETCH(QString, display);
        QFETCH(Kind, kind);
        QCOMPARE(classify(display), kind);
        // An error display or an unreadable answer leaves the reason pending; the other answers leave nothing.
        const qint32 pending = kind == Kind::Error  ? LibraryErrors::HostErrorDisplay
                               : kind == Kind::None ? LibraryErrors::BadDisplay
                                                    : 0;
        QCOMPARE(services->ErrorNumber(), pending);
        if (pending)
            QCOMPARE(services->ErrorTitle(), QStringLiteral("Tarifix"));
    }

    // The host's lines, trimmed, one message line each (CR, the line break of the tool's messages).
    void errorDisplayKeepsTheHostsWords_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("words");
        QTest::newRow("one line") << QStringLiteral("FXP/S2-3\r\n\r\n  NO VALID FARE FOUND FOR ITINERARY  \r\n")
                                  << QStringLiteral("NO VALID FARE FOUND FOR ITINERARY");
        QTest::newRow("two lines") << QStringLiteral("FXP/P2\n\nNO FARES FOR SELECTED PASSENGERS\nCHECK PASSENGER "
                                                     "NUMBER\n")
                                   << QStringLiteral("NO FARES FOR SELECTED PASSENGERS\rCHECK PASSENGER NUMBER");
        QTest::newRow("three lines, CR LF and blanks")
            << QStringLiteral("FXP\r\n\r\nNO VALID FARE FOUND FOR ITINERARY  \r\n   RETRY WITH FXX  \r\nOR FQD\r\n\r\n")
            << QStringLiteral("NO VALID FARE FOUND FOR ITINERARY\rRETRY WITH FXX\rOR FQD");
        // Control characters are shown as blanks, and blanks at a line's ends are not the host's words.
        // A longer display: its first lines, then a line that says the words were cut.
        QTest::newRow("five lines")
            << QStringLiteral("FXP/S3-4\n\nNO VALID FARE FOUND FOR ITINERARY\nCHECK CONNECTIONS\nCHECK CLASSES\n"
                              "RETRY WITH FXX\nOR FQD\n")
            << QStringLiteral("NO VALID FARE FOUND FOR ITINERARY\rCHECK CONNECTIONS\rCHECK CLASSES\r"
                              "... [cut: 5 lines in all]");
        QTest::newRow("a blank line inside")
            << QStringLiteral("FXP\n\nNO FARES FOR SELECTED PASSENGERS\n\nCHECK PASSENGER NUMBER\n")
            << QStringLiteral("NO FARES FOR SELECTED PASSENGERS\rCHECK PASSENGER NUMBER");
        // Only lines with words count towards the total: A to E make five, although the display
        // has three blank lines between them. Three are kept and the fourth message line tells of
        // the cut.
        QTest::newRow("blank lines inside, five lines of words")
            << QStringLiteral("FXP\n\nA\n\nB\n  \nC\n\nD\nE\n") << QStringLiteral("A\rB\rC\r... [cut: 5 lines in all]");
        // The ) says that more pages exist, so the total is unknown and the mark gives no number;
        // it appears although both lines are kept.
        QTest::newRow("pages the link could not collect")
            << QStringLiteral("FXP\n\nNO FARE\nSEE RULES\n)\n")
            << QStringLiteral("NO FARE\rSEE RULES\r... [cut: more lines follow]");
        // The escape takes exactly four digits, so the 3 belongs to the words. The controls before
        // and after 3I become blanks and are trimmed, while the one inside NO FARE stays as a
        // blank.
        QTest::newRow("control characters around the words")
            << QStringLiteral("FXP\n\n\u0000\u0000\u00003I\u0007\nNO\u0001FARE\n") << QStringLiteral("3I\rNO FARE");
    }
    void errorDisplayKeepsTheHostsWords() {
        QFETCH(QString, display);
        QFETCH(QString, words);
        QCOMPARE(classify(display), Kind::Error);
        QCOMPARE(services->ErrorNumber(), LibraryErrors::HostErrorDisplay);
        QCOMPARE(services->ErrorText(), words);
        // Main re-raises it: the agent reads the host's words.
        try {
            // Called without arguments, RaiseError throws the error already recorded; QFAIL is
            // reached only when it returns.
            services->RaiseError();
            QFAIL("RaiseError returned");
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), LibraryErrors::HostErrorDisplay);
            QCOMPARE(e.text(), words);
        }
    }

    void unreadableAnswerSaysSo() {
        // No blank line follows the first line, so this is no error display, and a fixed sentence
        // takes the place of the host's words.
        QCOMPARE(classify(QStringLiteral("SYSTEM BUSY - TRY LATER\nPLEASE WAIT\n")), Kind::None);
        QCOMPARE(services->ErrorText(), QStringLiteral("The host's answer to the pricing command could not be read."));
    }

    void bagKeepsWhatItHeldAndAlwaysGetsAllFlags() {
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyOther"), QStringLiteral("kept"));
        PricingDisplayParser parser(*services);
        bag = parser.Parse(kSingle, bag);
        // Keys gives the order of insertion: the entry from before comes first, then the flags,
        // including the two that are false.
        QCOMPARE(bag.Keys(),
                 (QStringList{QStringLiteral("strKeyOther"), QStringLiteral("blnKeyErrorDisplay"),
                              QStringLiteral("blnKeyMultipleFareDisplay"), QStringLiteral("blnKeyDisplay")}));
    }

    // What the simulated host answers to pricing in every bundled scenario is classified as what it is.
    void classifiesEveryBundledPricing() {
        for (const QString &name : Scenario::bundledNames()) {
            QString error;
            const auto scenario = Scenario::load(name, &error);
            QVERIFY2(scenario, qPrintable(error));
            QStringList commands{scenario->lastCommand, QStringLiteral("FXP"), QStringLiteral("FXX/P1"),
                                 QStringLiteral("FXP/S99"), QStringLiteral("FQQ1")};
            for (const QString &command : commands) {
                // A new host for each command, so no answer depends on the commands sent before.
                SimulatedHost host(*scenario);
                const QString display = host.send(command);
                const QString echo = command.toUpper();
                Kind expected = Kind::Error;
                // The expected kind is taken from the display itself. The line break in the search
                // text ties the match to the start of a line, and FARE needs two blanks after it,
                // as in the amount line of a quote.
                if (display.contains(QStringLiteral("\nLN PAX")))
                    expected = Kind::Multiple;
                else if (display.contains(QStringLiteral("\nFARE  ")))
                    expected = Kind::Single;
                init();
                QCOMPARE(classify(display), expected);
                QVERIFY2(display.startsWith(echo + QLatin1Char('\n')), qPrintable(name + QLatin1Char(' ') + command));
            }
        }
    }

    void bundledScenariosShowWhatTheyAreFor() {
        // Calls init before each parse, so that services holds only what the scenario asked about
        // last has left behind.
        const auto kindOf = [&](const QString &name) {
            QString error;
            const auto scenario = Scenario::load(name, &error);
            SimulatedHost host(*scenario);
            init();
            return classify(host.send(scenario->lastCommand));
        };
        QCOMPARE(kindOf(QStringLiteral("sample")), Kind::Single);
        QCOMPARE(kindOf(QStringLiteral("one-fare")), Kind::Single);
        QCOMPARE(kindOf(QStringLiteral("several-fares")), Kind::Multiple);
        QCOMPARE(kindOf(QStringLiteral("open-segments")), Kind::Single);
        QCOMPARE(kindOf(QStringLiteral("surface-sector")), Kind::Single);
        QCOMPARE(kindOf(QStringLiteral("xf-taxes")), Kind::Single);
        QCOMPARE(kindOf(QStringLiteral("pricing-error")), Kind::Error);
        // Reads the error left by the line above, so pricing-error has to stay the last scenario
        // asked.
        QCOMPARE(services->ErrorText(), QStringLiteral("NO VALID FARE FOUND FOR ITINERARY"));
    }
};

QTEST_GUILESS_MAIN(TestPricingParser)
#include "tst_pricingparser.moc"
