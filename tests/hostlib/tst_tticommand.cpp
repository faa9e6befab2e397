// The TTI command syntax, read back by the simulated host's reader; the judging of replies; the reading of the TST
// number and the flight lines; the city decode request.

#include "hostlib/CityCodeRequest.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostlib/TSTDisplayParser.h"
#include "hostlib/TTICommand.h"
#include "hostsim/SimulatedHost.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/support/Failures.h"
#include "tests/support/Recorders.h"

#include <QTest>

namespace {

// Puts the same value into all five boxes; a test that needs different ones adds the key again,
// which replaces the value. The first element of taxes is the empty placeholder. Without
// strKeyTSTNum the command creates a stored fare.
ResultBag fareLevelBag(const QString &value, const QStringList &taxes) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyEquivFare"), value);
    bag.Add(QStringLiteral("strKeyPasAsso"), value);
    bag.Add(QStringLiteral("strKeySegAsso"), value);
    bag.Add(QStringLiteral("strKeyFareIndicator"), value);
    bag.Add(QStringLiteral("strKeyFare"), value);
    bag.Add(QStringLiteral("strKeyTaxArray"), taxes);
    return bag;
}

// The tax list is present but empty: the command accepts it in that form and refuses it once it
// holds a tax.
ResultBag fareCalcBag(const QString &tst, const QString &calc) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyTaxArray"), QStringList());
    bag.Add(QStringLiteral("strKeyTSTNum"), tst);
    bag.Add(QStringLiteral("strKeyFareCalc"), calc);
    return bag;
}

// Each list is one text with a comma after every item, the last included, so 1,2X, has two items.
// The data lists have to pair up item by item with the line numbers in lines.
ResultBag segmentBag(const QString &tst, const QString &lines, const QString &fareBasis, const QString &baggage,
                     const QString &nvb, const QString &nva) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyTaxArray"), QStringList());
    bag.Add(QStringLiteral("strKeyTSTNum"), tst);
    bag.Add(QStringLiteral("strKeyLineNr"), lines);
    bag.Add(QStringLiteral("strKeyFareBasis"), fareBasis);
    bag.Add(QStringLiteral("strKeyBG"), baggage);
    bag.Add(QStringLiteral("strKeyNVB"), nvb);
    bag.Add(QStringLiteral("strKeyNVA"), nva);
    return bag;
}

// One line of capitals, digits and signs: what any host terminal takes as one command.
bool isOneUpperCaseLine(const QString &command) {
    // Rejects small letters besides control and non-ASCII characters, since TTICommand writes them
    // as escapes. An empty text passes.
    for (const QChar c : command) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    }
    return true;
}

} // namespace

class TestTTICommand : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    std::unique_ptr<ScriptServices> services;

private slots:
    void init() { services = std::make_unique<ScriptServices>(presenter); }

    // --- the three commands ---------------------------------------------------------------------------------

    void buildsTheThreeCommandsOfTheWorkedExample() {
        TTICommand command(*services);
        // Starts with every box empty and fills three. Empty boxes still appear in the command, as
        // EQ"" and PA"" do.
        ResultBag bag1 = fareLevelBag(QString(), {QString(), QStringLiteral("200NO"), QStringLiteral("150XT")});
        bag1.Add(QStringLiteral("strKeySegAsso"), QStringLiteral("1-2"));
        bag1.Add(QStringLiteral("strKeyFareIndicator"), QStringLiteral("F"));
        bag1.Add(QStringLiteral("strKeyFare"), QStringLiteral("NOK4500"));
        QCOMPARE(command.Build(bag1), QStringLiteral("TTIF/EQ\"\"/PA\"\"/SA\"1-2\"/FI\"F\"/FA\"NOK4500\"/TX\"200NO\","
                                                     "\"150XT\""));

        // Slashes and blanks in the calculation stay as they are, because they stand inside
        // quotes.
        QCOMPARE(
            command.Build(fareCalcBag(QStringLiteral("1"), QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END"))),
            QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK X/CPH SK LON450.00NUC450.00END\""));

        // Two line items, so each list has two data items; ,, is two empty ones. The blanks within
        // YOW  CH are kept.
        QCOMPARE(
            command.Build(segmentBag(QStringLiteral("1"), QStringLiteral("1,2X,"), QStringLiteral("YOW,YOW  CH,"),
                                     QStringLiteral("20K,1PC,"), QStringLiteral(",,"), QStringLiteral("15MAR,15MAR,"))),
            QStringLiteral("TTIS/TS\"1\"/LN\"1,2X,\"/FB\"YOW,YOW  CH,\"/BG\"20K,1PC,\"/NB\",,\"/NA\"15MAR,15MAR,\""));
    }

    void fareLevelCommandAddressesAStoredFareWhenGivenItsNumber() {
        TTICommand command(*services);
        ResultBag bag = fareLevelBag(QStringLiteral("F"), {QString(), QString()});
        // Added to the bag last, yet written as the first element: the command has its own order
        // and does not follow that of the bag.
        bag.Add(QStringLiteral("strKeyTSTNum"), QStringLiteral("3"));
        QCOMPARE(command.Build(bag), QStringLiteral("TTIF/TS\"3\"/EQ\"F\"/PA\"F\"/SA\"F\"/FI\"F\"/FA\"F\"/TX\"\""));
    }

    void taxListShapes_data() {
        QTest::addColumn<QStringList>("taxArray");
        QTest::addColumn<QString>("taxElement");
        // Element zero is skipped when writing. What follows decides: one empty value still gives
        // /TX"", no value at all leaves the element out.
        QTest::newRow("empty box: one empty tax") << QStringList{QString(), QString()} << "/TX\"\"";
        QTest::newRow("empty piece stays")
            << QStringList{QString(), QStringLiteral("200NO"), QString(), QStringLiteral("150XT")}
            << "/TX\"200NO\",\"\",\"150XT\"";
        QTest::newRow("no elements: no TX") << QStringList() << "";
        QTest::newRow("placeholder only: no TX") << QStringList{QString()} << "";
    }
    void taxListShapes() {
        QFETCH(QStringList, taxArray);
        QFETCH(QString, taxElement);
        TTICommand command(*services);
        const QString text = command.Build(fareLevelBag(QStringLiteral("X"), taxArray));
        QCOMPARE(text, QStringLiteral("TTIF/EQ\"X\"/PA\"X\"/SA\"X\"/FI\"X\"/FA\"X\"") + taxElement);
        const auto read = StoredFareDesk::ReadCommand(text);
        QVERIFY(read);
        const QStringList *taxes = read->elements.find(QStringLiteral("TX"));
        // mid(1) drops the placeholder, which does not travel. Without a TX element find gives a
        // null pointer, which stands for an empty list here.
        QCOMPARE(taxes ? *taxes : QStringList(), taxArray.mid(1));
    }

    void refusesBagsThatDoNotMakeOneCommand_data() {
        // Each number picks a case of the switch that builds the bag; Build must fail on all of
        // them with the same code.
        QTest::addColumn<int>("shape");
        QTest::newRow("no command key") << 0;
        QTest::newRow("two command keys") << 1;
        QTest::newRow("fare level without taxes") << 2;
        QTest::newRow("fare level missing a value") << 3;
        QTest::newRow("key of another command") << 4;
        QTest::newRow("fare calculation without TST") << 5;
        QTest::newRow("taxes in the fare calculation") << 6;
        QTest::newRow("placeholder holding a tax") << 7;
        QTest::newRow("text value given as list") << 8;
        QTest::newRow("unpaired surrogate") << 9;
        QTest::newRow("list without final comma") << 10;
        QTest::newRow("data list without final comma") << 11;
        QTest::newRow("line item not a number") << 12;
        QTest::newRow("line item zero") << 13;
        QTest::newRow("segment list missing") << 14;
        QTest::newRow("line item with a line break after it") << 15;
    }
    void refusesBagsThatDoNotMakeOneCommand() {
        QFETCH(int, shape);
        const QString one = QStringLiteral("1");
        ResultBag bag;
        switch (shape) {
        case 0:
            // A TST number alone could belong to any of the three commands.
            bag.Add(QStringLiteral("strKeyTSTNum"), one);
            break;
        case 1:
            bag = fareCalcBag(one, QStringLiteral("X"));
            // strKeyFareCalc picks one command and strKeyFare another.
            bag.Add(QStringLiteral("strKeyFare"), QStringLiteral("NOK1"));
            break;
        case 2:
            // The helper serves only as a list of key names: all but the tax list are copied.
            for (const QString &key : fareLevelBag(one, {}).Keys()) {
                if (key != QLatin1String("strKeyTaxArray"))
                    bag.Add(key, one);
            }
            break;
        case 3:
            for (const QString &key : fareLevelBag(one, {}).Keys()) {
                // The tax list has to stay a list, otherwise the wrong type would hide the missing
                // value this case is about.
                if (key != QLatin1String("strKeyPasAsso"))
                    bag.Add(key, key == QLatin1String("strKeyTaxArray") ? ResultItem(QStringList()) : ResultItem(one));
            }
            break;
        case 4:
            bag = fareLevelBag(one, {});
            // The bag is complete as a fare level command; the one key from the segment command is
            // enough to refuse it.
            bag.Add(QStringLiteral("strKeyNVA"), one);
            break;
        case 5:
            bag.Add(QStringLiteral("strKeyFareCalc"), one);
            break;
        case 6:
            bag = fareCalcBag(one, one);
            bag.Add(QStringLiteral("strKeyTaxArray"), QStringList{QString(), QStringLiteral("200NO")});
            break;
        case 7:
            // Element zero is not sent, so a tax there would be lost without notice; it is refused
            // instead.
            bag = fareLevelBag(one, {QStringLiteral("99XT"), QStringLiteral("200NO")});
            break;
        case 8:
            bag = fareCalcBag(one, one);
            bag.Add(QStringLiteral("strKeyFareCalc"), QStringList{QString(), one});
            break;
        case 9:
            // Half of a surrogate pair has no UTF-8 form, so it cannot be written as escapes.
            bag = fareCalcBag(one, QString(QChar(0xD800)) + QStringLiteral("X"));
            break;
        case 10:
            bag = segmentBag(one, QStringLiteral("1"), QStringLiteral("YOW"), QStringLiteral("20K"), QString(),
                             QString());
            break;
        case 11:
            // Here the line list ends with its comma and the fare bases do not.
            bag = segmentBag(one, QStringLiteral("1,"), QStringLiteral("YOW"), QStringLiteral("20K,"),
                             QStringLiteral(","), QStringLiteral(","));
            break;
        case 12:
            // Quoting could carry this text unchanged; it is refused because it is not of the form
            // 1 or 2X.
            bag = segmentBag(one, QStringLiteral("1/TS\"2\","), QStringLiteral("YOW,"), QStringLiteral("20K,"),
                             QStringLiteral(","), QStringLiteral(","));
            break;
        case 13:
            bag = segmentBag(one, QStringLiteral("0,"), QStringLiteral("YOW,"), QStringLiteral("20K,"),
                             QStringLiteral(","), QStringLiteral(","));
            break;
        case 14:
            // Line numbers without the lists they belong to: fare bases, baggage and the two date
            // lists are absent.
            bag.Add(QStringLiteral("strKeyTSTNum"), one);
            bag.Add(QStringLiteral("strKeyLineNr"), QStringLiteral("1,"));
            break;
        case 15:
            // A pattern ending in $ would let this item through, because $ also matches before a
            // final line break.
            bag = segmentBag(one, QStringLiteral("1\n,"), QStringLiteral("YOW,"), QStringLiteral("20K,"),
                             QStringLiteral(","), QStringLiteral(","));
            break;
        }
        TTICommand command(*services);
        // The failure is thrown and also recorded, so a caller that catches it can still read
        // number and text from services.
        QCOMPARE(failureCode([&] { command.Build(bag); }), LibraryErrors::BadRequest);
        QCOMPARE(services->ErrorNumber(), LibraryErrors::BadRequest);
        QVERIFY(services->ErrorText().startsWith(QLatin1String("TTI command not built: ")));
    }

    // --- hostile values: the round-trip table of docs/stored-fare-commands.md ---------------------------------

    void hostileValuesTravelUnchanged_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        // A quote ends a value, so one inside it must be written as its code, 22 in hex.
        QTest::newRow("double quote") << "\""
                                      << "\"%22\"";
        QTest::newRow("percent") << "%"
                                 << "\"%25\"";
        // The sign becomes %25 and 41 stays text. Written as it stands, %41 would be read back as
        // the letter A.
        QTest::newRow("escape-like text") << "%41"
                                          << "\"%2541\"";
        QTest::newRow("slash") << "/"
                               << "\"/\"";
        QTest::newRow("comma") << ","
                               << "\",\"";
        // With the quotes escaped, the slash and TS are only text inside the value, so no second
        // element starts.
        QTest::newRow("element smuggled in") << "1\"/TS\"9"
                                             << "\"1%22/TS%229\"";
        QTest::newRow("value list smuggled in") << "1\",\"2"
                                                << "\"1%22,%222\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("one blank") << " "
                                   << "\" \"";
        QTest::newRow("blanks around") << "  NOK 4500  "
                                       << "\"  NOK 4500  \"";
        // CR and LF are written one by one as 0D and 0A, which keeps the command on a single line.
        QTest::newRow("CR LF") << "A\r\nB"
                               << "\"A%0D%0AB\"";
        QTest::newRow("LF") << "\n"
                            << "\"%0A\"";
        QTest::newRow("CR") << "\r"
                            << "\"%0D\"";
        QTest::newRow("tab") << "\t"
                             << "\"%09\"";
        // Made from a QChar, because a plain string literal would end at the NUL.
        QTest::newRow("NUL") << QString(QChar(0)) << "\"%00\"";
        QTest::newRow("DEL") << "\x7F"
                             << "\"%7F\"";
        // Small letters are escaped although they are ASCII, so upper-casing the command changes
        // nothing: n, o, k are 6E, 6F, 6B and the digits stay.
        QTest::newRow("small letters") << "nok4500"
                                       << "\"%6E%6F%6B4500\"";
        // Anything past ASCII goes as its UTF-8 bytes, one escape each: U+00C5 is C3 85, the euro
        // sign takes three bytes, a surrogate pair four.
        QTest::newRow("Latin letter") << QStringLiteral("\u00C5") << "\"%C3%85\"";
        QTest::newRow("euro sign") << QStringLiteral("\u20AC") << "\"%E2%82%AC\"";
        QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600") << "\"%F0%9F%98%80\"";
        // A decoder may take a leading byte-order mark for a signature and drop it; here it
        // belongs to the value.
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFX") << "\"%EF%BB%BFX\"";
        QTest::newRow("line separator") << QStringLiteral("\u2028") << "\"%E2%80%A8\"";
        QTest::newRow("reply text") << "TST 1 CREATED"
                                    << "\"TST 1 CREATED\"";
    }
    void hostileValuesTravelUnchanged() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(TTICommand::Quote(value), written);
        TTICommand command(*services);

        // Command 1: every box and two taxes carry the value; a TST number too.
        ResultBag bag1 = fareLevelBag(value, {QString(), value, value});
        // TS is optional in this command, so the value gets one more place to travel in.
        bag1.Add(QStringLiteral("strKeyTSTNum"), value);
        const QString text1 = command.Build(bag1);
        QVERIFY2(isOneUpperCaseLine(text1), qPrintable(text1));
        // The escapes use capital hex digits, so they too survive a change to capitals.
        QCOMPARE(text1.toUpper(), text1);
        QString error;
        const auto read1 = StoredFareDesk::ReadCommand(text1, &error);
        QVERIFY2(read1, qPrintable(error));
        QCOMPARE(read1->verb, QStringLiteral("TTIF"));
        const QStringList names{QStringLiteral("TS"), QStringLiteral("EQ"), QStringLiteral("PA"),
                                QStringLiteral("SA"), QStringLiteral("FI"), QStringLiteral("FA")};
        // Six elements with one value each, and TX.
        QCOMPARE(read1->elements.items.size(), names.size() + 1);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(read1->elements.items.at(i).first, names.at(i));
            // Whole lists are compared, so a comma or quote in the value that split it into two
            // would show.
            QCOMPARE(read1->elements.items.at(i).second, QStringList{value});
        }
        QCOMPARE(read1->elements.items.last().first, QStringLiteral("TX"));
        QCOMPARE(read1->elements.items.last().second, (QStringList{value, value}));

        // Command 2: TST number and fare calculation.
        const QString text2 = command.Build(fareCalcBag(value, value));
        QVERIFY(isOneUpperCaseLine(text2));
        const auto read2 = StoredFareDesk::ReadCommand(text2, &error);
        QVERIFY2(read2, qPrintable(error));
        // The empty tax list in the bag adds no element.
        QCOMPARE(read2->elements.items.size(), 2);
        QCOMPARE(*read2->elements.find(QStringLiteral("TS")), QStringList{value});
        QCOMPARE(*read2->elements.find(QStringLiteral("FC")), QStringList{value});

        // Command 3: the value as item of every data list. A comma inside an item shifts the items of its list
        // against the line numbers; the list still travels exactly as given (the host then rejects it).
        const QString list = value + QLatin1Char(',') + value + QLatin1Char(',');
        const ResultBag bag3 = segmentBag(value, QStringLiteral("1,2X,"), list, list, list, list);
        const QString text3 = command.Build(bag3);
        QVERIFY(isOneUpperCaseLine(text3));
        const auto read3 = StoredFareDesk::ReadCommand(text3, &error);
        QVERIFY2(read3, qPrintable(error));
        QCOMPARE(read3->elements.items.size(), 6);
        QCOMPARE(*read3->elements.find(QStringLiteral("TS")), QStringList{value});
        // The line numbers stay fixed here, since Build checks the form of each line item.
        QCOMPARE(*read3->elements.find(QStringLiteral("LN")), QStringList{QStringLiteral("1,2X,")});
        for (const QString &name :
             {QStringLiteral("FB"), QStringLiteral("BG"), QStringLiteral("NB"), QStringLiteral("NA")})
            QCOMPARE(*read3->elements.find(name), QStringList{list});
    }

    // The fare basis box takes any character, a comma too. The command is built with the entry as it stands, and
    // the host rejects lists that no longer pair up with the line numbers, storing nothing: the agent is told and
    // corrects the entry, instead of the script ending on a command the library would not build.
    void commaInsideAnEnteredItemIsLeftToTheHost() {
        TTICommand command(*services);
        // Y,OW, reads as two fare bases for the one line number.
        const QString text =
            command.Build(segmentBag(QStringLiteral("1"), QStringLiteral("1,"), QStringLiteral("Y,OW,"),
                                     QStringLiteral("20K,"), QStringLiteral(","), QStringLiteral(",")));
        QCOMPARE(services->ErrorNumber(), 0);
        const auto read = StoredFareDesk::ReadCommand(text);
        QVERIFY(read);
        QCOMPARE(read->elements.items.size(), 6);
        QCOMPARE(*read->elements.find(QStringLiteral("FB")), QStringList{QStringLiteral("Y,OW,")});

        QString error;
        // A booking with a single segment, matching the single line number in the command.
        auto scenario = Scenario::fromJson(
            R"({"lastCommand": "FXP", "booking": {"recordLocator": "TST001", "passengers": [], "segments": [
                {"airline": "SK", "flight": "1462", "class": "M", "date": "12MAR", "board": "OSL", "off": "CPH",
                 "status": "HK1"}]}, "priceLines": []})",
            QStringLiteral("test"), &error);
        QVERIFY2(scenario, qPrintable(error));
        SimulatedHost host(std::move(*scenario));
        // Stores TST 1 first. Without it the host could not find the fare the command names, and
        // the reply would not be about the lists.
        QVERIFY(host.send(QStringLiteral("TTIF/EQ\"\"/PA\"\"/SA\"\"/FI\"F\"/FA\"NOK1\""))
                    .contains(QLatin1String("TST 1 CREATED")));
        const QString reply = host.send(text);
        // The blank line before the words marks an error display.
        QVERIFY2(reply.endsWith(QLatin1String("\n\nINVALID FORMAT\n")), qPrintable(reply));
        QVERIFY(!ScriptFunctions::ToBoolean(command.ParseResponse(reply).Item(QStringLiteral("blnKeyTST"))));
        // Shows that the refused command left no segment data behind in TST 1.
        QVERIFY(host.send(QStringLiteral("TQT1")).contains(QLatin1String("NO SEGMENT DATA")));
    }

    void readerRefusesBrokenSyntax_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("unknown verb") << "TTIX/FA\"1\"";
        QTest::newRow("unquoted value") << "TTIC/TS1/FC\"X\"";
        QTest::newRow("unclosed value") << "TTIC/TS\"1\"/FC\"X";
        QTest::newRow("element twice") << "TTIC/TS\"1\"/TS\"2\"";
        // x would have to come as %78; the reader takes no small letter as it stands.
        QTest::newRow("raw small letter") << "TTIC/TS\"1\"/FC\"x\"";
        QTest::newRow("raw non-ASCII") << QStringLiteral("TTIC/TS\"1\"/FC\"\u00C5\"");
        // Only one hex digit stands before the closing quote.
        QTest::newRow("short escape") << "TTIC/TS\"1\"/FC\"%4\"";
        QTest::newRow("small hex digits") << "TTIC/TS\"1\"/FC\"%c3%85\"";
        // C3 opens a two-byte sequence and the second byte is missing.
        QTest::newRow("bytes not UTF-8") << "TTIC/TS\"1\"/FC\"%C3\"";
        // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids: a character has only its
        // shortest form.
        QTest::newRow("overlong UTF-8") << "TTIC/TS\"1\"/FC\"%C0%AF\"";
        QTest::newRow("junk after value") << "TTIC/TS\"1\"X/FC\"Y\"";
        QTest::newRow("trailing slash") << "TTIC/TS\"1\"/";
    }
    void readerRefusesBrokenSyntax() {
        QFETCH(QString, command);
        QString error;
        QVERIFY(!StoredFareDesk::ReadCommand(command, &error));
        // A refusal comes with a reason, so a caller that prints the error does not print an empty
        // text.
        QVERIFY(!error.isEmpty());
    }

    // --- judging the replies ------------------------------------------------------------------------------------

    void judgesReplies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("notFound");
        // An accepted reply has the echo first and the status on the very next line.
        QTest::newRow("created") << "TTIF/EQ\"\"\nTST 1 CREATED\n" << true << false;
        QTest::newRow("updated, CR LF") << "TTIF/TS\"1\"\r\nTST 1 UPDATED\r\n" << true << false;
        QTest::newRow("fare calculation with flights")
            << "TTIC/TS\"1\"\nTST 1 FARE CALCULATION STORED\nFLIGHT LINES\n 1 SK1462 M  12MAR OSLCPH\n"
            << true << false;
        QTest::newRow("segment data, trailing blanks") << "TTIS/TS\"1\"\nTST 12 SEGMENT DATA STORED   \n"
                                                       << true << false;
        QTest::newRow("error display") << "TTIF/EQ\"\"\n\nFARE NEEDS CURRENCY AND AMOUNT\n" << false << false;
        // A blank second line makes it an error display, and then the words do not count as a
        // status, even when they read like one.
        QTest::newRow("error display quoting a status") << "TTIF/EQ\"\"\n\nTST 1 CREATED\n" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("echo only") << "TTIF/EQ\"\"\n" << false << false;
        QTest::newRow("no echo") << "TST 1 CREATED\n" << false << false;
        QTest::newRow("other display") << "FXP\nTST 1 CREATED\n" << false << false;
        // The status must fill its line to the end, apart from trailing blanks.
        QTest::newRow("status with more") << "TTIF\nTST 1 CREATED AND MORE\n" << false << false;
        // The host took the command; the number is the reader's to refuse (readsTheTSTNumber).
        QTest::newRow("number not a number") << "TTIF\nTST X CREATED\n" << true << false;
        QTest::newRow("number unreadable") << "TTIF/EQ\"\"\nTST ? CREATED\n" << true << false;
        // Two blanks with no word between them leave nothing in the number's place.
        QTest::newRow("number missing") << "TTIF\nTST  CREATED\n" << false << false;
        QTest::newRow("stored fare not found") << "TTIF/TS\"4\"\n\nSTORED FARE NOT FOUND\n" << false << true;
        QTest::newRow("not found, CR LF, trailing blanks") << "TTIC/TS\"4\"\r\n\r\nSTORED FARE NOT FOUND  \r\n"
                                                           << false << true;
        // Only the exact words, with no further line of text, count as not found; otherwise it is
        // an ordinary refusal.
        QTest::newRow("not found and more words") << "TTIF/TS\"4\"\n\nSTORED FARE NOT FOUND\nTRY TQT\n"
                                                  << false << false;
        QTest::newRow("not found, other display") << "TQT4\n\nSTORED FARE NOT FOUND\n" << false << false;
        // One line of 65 characters spoils the reply, although its status line is good.
        QTest::newRow("line too long") << "TTIF\nTST 1 CREATED\n" + QString(65, QLatin1Char('A')) << false << false;
    }
    void judgesReplies() {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QFETCH(bool, notFound);
        TTICommand command(*services);
        const ResultBag judged = command.ParseResponse(reply);
        QCOMPARE(ScriptFunctions::ToBoolean(judged.Item(QStringLiteral("blnKeyTST"))), accepted);
        QCOMPARE(ScriptFunctions::ToBoolean(judged.Item(QStringLiteral("blnKeyTSTNotFound"))), notFound);
        // A refusal by the host is an answer, not a failure, so nothing is recorded and both flags
        // are set in each case.
        QCOMPARE(services->ErrorNumber(), 0);
    }

    void readsTheTSTNumber() {
        TSTDisplayParser parser(*services);
        const ResultBag bag = parser.ReadTSTNumber(ResultBag(), QStringLiteral("TTIF/EQ\"\"\nTST 17 CREATED\n"));
        QCOMPARE(ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyTSTNum"))), QStringLiteral("17"));
        // Here a reply without a number does fail: a caller that needs the TST number cannot go on
        // without it.
        QCOMPARE(failureCode([&] { parser.ReadTSTNumber(ResultBag(), QStringLiteral("TTIF\n\nCHECK TAX\n")); }),
                 LibraryErrors::BadDisplay);
        QCOMPARE(failureCode([&] { parser.ReadTSTNumber(ResultBag(), QStringLiteral("TTIF\nTST ? CREATED\n")); }),
                 LibraryErrors::BadDisplay);
    }

    void readsTheFlightLines_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("hasList");
        QTest::addColumn<QStringList>("flights"); // values from element 1
        // A flight takes six characters, two for the airline and four for the number set to the
        // right, so SK 501 keeps its blank and BAOPEN has a word in the number's place.
        QTest::newRow("three lines") << "FLIGHT LINES\n 1 SK1462 M  12MAR OSLCPH\n 2 SK 501 M  12MAR CPHLHR\n"
                                        " 3 BAOPEN Y        LHROSL\n"
                                     << true
                                     << QStringList{QStringLiteral("SK1462"), QStringLiteral("SK 501"),
                                                    QStringLiteral("BAOPEN")};
        QTest::newRow("no flight list") << "" << false << QStringList();
        // A heading without lines gives an empty list, while no heading gives no item at all; a
        // caller can tell the two apart.
        QTest::newRow("empty flight list") << "FLIGHT LINES\n" << true << QStringList();
        QTest::newRow("two-digit line numbers") <<
            [] {
                QString lines = QStringLiteral("FLIGHT LINES\n");
                // Line and flight numbers are both set right in two columns: the first line is " 1
                // SK   1", the last "10 SK  10".
                for (int i = 1; i <= 10; ++i)
                    lines += QStringLiteral("%1 SK  %2\n").arg(i, 2).arg(i, 2);
                return lines;
            }() << true
                                                << [] {
                                                       QStringList flights;
                                                       for (int i = 1; i <= 10; ++i)
                                                           flights << QStringLiteral("SK  %1").arg(i, 2);
                                                       return flights;
                                                   }();
    }
    void readsTheFlightLines() {
        QFETCH(QString, body);
        QFETCH(bool, hasList);
        QFETCH(QStringList, flights);
        TSTDisplayParser parser(*services);
        const ResultBag bag =
            parser.ReadFlights(ResultBag(), QStringLiteral("TTIC/TS\"1\"\nTST 1 FARE CALCULATION STORED\n") + body);
        // The brackets are part of the key.
        const ResultItem *item = bag.Item(QStringLiteral("strKeyFlightArray()"));
        QCOMPARE(item != nullptr, hasList);
        if (!item)
            return;
        // Flights start at element 1, so three of them end at index 3; an empty list has no
        // element zero and gives -1.
        QCOMPARE(item->UpperBound(), flights.isEmpty() ? -1 : int(flights.size()));
        for (int i = 0; i < flights.size(); ++i)
            QCOMPARE(item->Element(i + 1), flights.at(i));
    }

    void refusesAFlightListItCannotTrust_data() {
        QTest::addColumn<QString>("body");
        // Line numbers must run 1, 2, 3 without gap or repeat, because a flight's place in the
        // list stands for its line number.
        QTest::newRow("line skipped") << "FLIGHT LINES\n 1 SK1462 M  12MAR OSLCPH\n 3 SK 501 M  12MAR CPHLHR\n";
        QTest::newRow("line repeated") << "FLIGHT LINES\n 1 SK1462\n 1 SK 501\n";
        QTest::newRow("flight not right-aligned") << "FLIGHT LINES\n 1 SK501 \n";
        QTest::newRow("flight with letters") << "FLIGHT LINES\n 1 SK15A1\n";
        QTest::newRow("cut off page") << "FLIGHT LINES\n 1 SK1462\n)\n";
        QTest::newRow("unknown section") << "FLIGHTS\n 1 SK1462\n";
        QTest::newRow("not accepted") << "";
    }
    void refusesAFlightListItCannotTrust() {
        QFETCH(QString, body);
        TSTDisplayParser parser(*services);
        // An empty body stands for a reply that the host did not accept, which has no status line.
        const QString reply = body.isEmpty() ? QStringLiteral("TTIC/TS\"1\"\n\nSTORED FARE NOT FOUND\n")
                                             : QStringLiteral("TTIC/TS\"1\"\nTST 1 FARE CALCULATION STORED\n") + body;
        QCOMPARE(failureCode([&] { parser.ReadFlights(ResultBag(), reply); }), LibraryErrors::BadDisplay);
    }

    // --- city decode ----------------------------------------------------------------------------------------

    void cityRequestAsksOnlyForThreeLetters_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("command");
        QTest::newRow("airport") << "LHR"
                                 << "CTY LHR";
        QTest::newRow("small letters") << "lhr"
                                       << "";
        QTest::newRow("two letters") << "LH"
                                     << "";
        QTest::newRow("four letters") << "LHRX"
                                      << "";
        QTest::newRow("digit") << "LH1"
                               << "";
        // Three characters long, so a check of the length alone would let the line break into the
        // command.
        QTest::newRow("line break") << "LH\n"
                                    << "";
        QTest::newRow("second command") << "LHR\nFXP"
                                        << "";
        // The equals sign and brackets have a meaning in ini files, in a key line and a section
        // line.
        QTest::newRow("ini structure") << "L=R"
                                       << "";
        QTest::newRow("section") << "[A]"
                                 << "";
        // A capital letter in Unicode, but not one from A to Z.
        QTest::newRow("non-ASCII letter") << QStringLiteral("L\u00C5R") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cityRequestAsksOnlyForThreeLetters() {
        QFETCH(QString, code);
        QFETCH(QString, command);
        CityCodeRequest request(*services);
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyCode"), code);
        // An empty command in the table means that the code must be refused.
        if (command.isEmpty())
            QCOMPARE(failureCode([&] { request.BuildCommand(bag); }), LibraryErrors::BadRequest);
        else
            QCOMPARE(request.BuildCommand(bag), command);
    }

    void cityAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("city"); // empty: not usable
        QTest::newRow("decoded") << "CTY LHR\nAIRPORT LHR  CITY LON\n"
                                 << "LON";
        QTest::newRow("CR LF, trailing blanks") << "CTY LHR\r\nAIRPORT LHR  CITY LON  \r\n"
                                                << "LON";
        QTest::newRow("blank lines after") << "CTY LHR\nAIRPORT LHR  CITY LON\n\n\n"
                                           << "LON";
        // Blank lines are skipped before, between and after the two lines with words.
        QTest::newRow("lines of blanks around, CR LF")
            << "\r\n  \r\nCTY LHR\r\n  \r\nAIRPORT LHR  CITY LON\r\n  \r\n \r\n"
            << "LON";
        QTest::newRow("error display") << "CTY LHR\n\nUNKNOWN AIRPORT CODE\n"
                                       << "";
        // The answer must name the airport that was asked for, LHR, in its own line as well as in
        // the echo.
        QTest::newRow("answer for another airport") << "CTY LHR\nAIRPORT LGW  CITY LON\n"
                                                    << "";
        QTest::newRow("echo of another command") << "CTY LGW\nAIRPORT LHR  CITY LON\n"
                                                 << "";
        // The answer line then ends after LO, one letter short, and an extra line follows.
        QTest::newRow("city with line break") << "CTY LHR\nAIRPORT LHR  CITY LO\nN\n"
                                              << "";
        QTest::newRow("city with equals sign") << "CTY LHR\nAIRPORT LHR  CITY L=N\n"
                                               << "";
        QTest::newRow("city with bracket") << "CTY LHR\nAIRPORT LHR  CITY [AI\n"
                                           << "";
        QTest::newRow("city too long") << "CTY LHR\nAIRPORT LHR  CITY LOND\n"
                                       << "";
        QTest::newRow("small letters") << "CTY LHR\nAIRPORT LHR  CITY lon\n"
                                       << "";
        QTest::newRow("more lines") << "CTY LHR\nAIRPORT LHR  CITY LON\nAIRPORT LHR  CITY XXX\n"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cityAnswers() {
        QFETCH(QString, answer);
        QFETCH(QString, city);
        CityCodeRequest request(*services);
        ResultBag bag;
        bag.Add(QStringLiteral("strKeyCode"), QStringLiteral("LHR"));
        // An unusable answer is no failure: it sets the flag to false and the city to an empty
        // text, and the code asked for stays in the bag.
        bag = request.ParseResponse(answer, bag);
        QCOMPARE(ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyDisplayOK"))), !city.isEmpty());
        QCOMPARE(ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyCityCode"))), city);
        QCOMPARE(ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyCode"))), QStringLiteral("LHR"));
    }
};

QTEST_GUILESS_MAIN(TestTTICommand)
#include "tst_tticommand.moc"
