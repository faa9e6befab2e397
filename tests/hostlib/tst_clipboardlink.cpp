/*
 * Plays an agent at a terminal against a clipboard link, and checks what the link reads, what it
 * asks for and what it puts on the clipboard. The fake clipboard and the fake prompt are given one
 * desk: a test queues copies, wake-ups and Escape on it before calling the link, then reads back
 * the recorded requests, notices and placed commands. Displays come from a simulated host and pass
 * through asCopied(), which gives them the look of a terminal copy. Comparisons mostly go through
 * read(), so that the look itself drops out.
 */
#include "hostlib/ClipboardLink.h"
#include "hostlib/ClipboardText.h"
#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHost.h"
#include "tests/support/FakeClipboard.h"

#include <QTest>

#include <algorithm>

namespace {

// The ways a terminal's screen changes a display when the agent copies it.
enum Look {
    // The looks after this one are single bits, so they combine with |: Prompt | CrLf is 1 + 2 =
    // 3.
    AsWritten = 0,
    Prompt = 1,           // "> " before the command on the first line
    CrLf = 2,             // CR LF line ends
    TrailingBlanks = 4,   // every line padded with blanks
    NoLastLineEnd = 8,    // the last line without its line end
    BlankAround = 16,     // a blank line before and after
    FullEchoWrapped = 32, // the whole command shown, wrapped at 40 columns, instead of the host's cut echo
    TypedLine = 64,       // the line as typed at the prompt, then the host's echo (as the training terminal shows it)
};

// Builds the copy line by line, in an order that matters: the echo is swapped first, then come
// prompt, typed line, padding and outer blank lines, and the line ends last. "A\nB\n" with Prompt
// | CrLf | NoLastLineEnd becomes "> A\r\nB". The display needs at least one line with text,
// because first() and removeFirst() are called on the list.
QString asCopied(const QString &display, int look, const QString &command = QString()) {
    QStringList lines = display.split(QLatin1Char('\n'));
    // A display that ends in a line end splits into a last empty piece. Dropping it leaves the end
    // of the text to NoLastLineEnd and BlankAround.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (look & FullEchoWrapped) {
        QStringList echo;
        // The 75 characters of kFare become two lines of 40 and 35.
        for (qsizetype at = 0; at < command.size(); at += 40)
            echo.append(command.mid(at, 40));
        // The host's cut echo is one line, so one line makes way for the whole command. This has
        // to come before the prompt is added, or the prompt would be removed with it.
        lines.removeFirst();
        lines = echo + lines;
    }
    if (look & Prompt)
        lines.first().prepend(QStringLiteral("> "));
    // The typed line goes above the echo and does not replace it. Without a command the display's
    // own first line stands in, so that line appears twice, the first time with the prompt.
    if (look & TypedLine)
        lines.prepend(QStringLiteral("> ") + (command.isEmpty() ? lines.first() : command));
    if (look & TrailingBlanks)
        for (QString &line : lines)
            line.append(QStringLiteral("     "));
    // Added after the padding, so these two lines stay empty. Together with NoLastLineEnd the text
    // still ends in a line end: "A" becomes "\nA\n", because the empty last line is joined on.
    if (look & BlankAround) {
        lines.prepend(QString());
        lines.append(QString());
    }
    const QString end = (look & CrLf) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = lines.join(end);
    if (!(look & NoLastLineEnd))
        text += end;
    return text;
}

// What the parsers read of a display.
QStringList read(const QString &display) {
    // A text that yields no lines becomes a marker line, so a failed comparison shows the reason.
    return DisplayText::lines(display).value_or(QStringList{QStringLiteral("<not a display>")});
}

// A scenario that does not load ends the whole run through qFatal, so the dereference below is
// reached with a loaded scenario.
std::unique_ptr<SimulatedHost> host(const QString &scenario) {
    QString error;
    auto loaded = Scenario::load(scenario, &error);
    if (!loaded)
        qFatal("scenario %s: %s", qPrintable(scenario), qPrintable(error));
    return std::make_unique<SimulatedHost>(std::move(*loaded));
}

// Holds the fare and the taxes of the sample booking. The amount has to stay near the start, here
// at characters 36 to 42, because one test swaps it inside the echo, which holds just the
// beginning of a long command.
const QString kFare =
    QStringLiteral("TTIF/EQ\"\"/PA\"1-2\"/SA\"3-5\"/FI\"F\"/FA\"NOK4500\"/TX\"284YQ\",\"173GB\",\"81UB\","
                   "\"92NO\"");
// The 64th character is the blank after MV7NO, and a test row relies on the echo being cut there.
// Text added or removed before that blank moves it and takes the point from that row.
const QString kFareCalc = QStringLiteral("TTIC/TS\"1\"/FC\"OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO "
                                         "NUC506.32END ROE8.887530\"");

} // namespace

class TestClipboardLink : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeClipboardDesk> desk;
    // Owns both fakes, while the test keeps its own pointer to their desk and can inspect it after
    // a call.
    std::unique_ptr<ClipboardLink> link;
    // Makes the displays to copy and counts the commands that reached it, which shows whether a
    // command was sent twice.
    std::unique_ptr<SimulatedHost> sim;

    // The agent at the terminal: pastes what the tool put on the clipboard and copies the host's answer as the
    // terminal shows it.
    void answerAtTerminal(int look = AsWritten) {
        // The function is queued here and runs when the link waits for an answer, as the command
        // is not known before. The host held by sim must therefore stay in place until
        // sendCommand() has returned.
        SimulatedHost *h = sim.get();
        desk->copy([h, look](const QString &command) { return asCopied(h->send(command), look, command); });
    }

private slots:
    // Qt Test runs this before each test function and each data row. A link that Escape has
    // stopped stays closed, so no test may inherit one. The desk comes first because both fakes
    // take it.
    void init() {
        desk = std::make_shared<FakeClipboardDesk>();
        link = std::make_unique<ClipboardLink>(std::make_unique<FakeClipboard>(desk),
                                               std::make_unique<FakeClipboardPrompt>(desk));
        sim = host(QStringLiteral("sample"));
    }

    // pricing and booking say which displays the clipboard holds at the start; the test queues a
    // missing one as a later copy. rtLine, when not empty, is put above the booking as its command
    // line.
    void readsTheDisplaysOfOneCopy_data() {
        QTest::addColumn<bool>("pricing");
        QTest::addColumn<bool>("booking");
        QTest::addColumn<bool>("bookingFirst");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("rtLine");

        QTest::newRow("pricing alone") << true << false << false << int(AsWritten) << QString();
        QTest::newRow("booking alone") << false << true << false << int(AsWritten) << QString();
        QTest::newRow("pricing then booking") << true << true << false << int(AsWritten) << QString();
        QTest::newRow("booking then pricing") << true << true << true << int(AsWritten) << QString();
        QTest::newRow("booking with its RT line first") << true << true << true << int(Prompt) << "> RT";
        QTest::newRow("pricing, then booking with its RT line") << true << true << false << int(AsWritten) << "RT";
        QTest::newRow("CR LF") << true << true << false << int(CrLf) << QString();
        QTest::newRow("trailing blanks") << true << true << true << int(TrailingBlanks) << QString();
        QTest::newRow("no last line end") << true << true << false << int(NoLastLineEnd) << QString();
        QTest::newRow("prompt before the command") << true << false << false << int(Prompt) << QString();
        QTest::newRow("typed line, then the echo") << true << true << false << int(TypedLine) << "> RT";
        QTest::newRow("everything at once")
            << true << true << true << int(Prompt | CrLf | TrailingBlanks | NoLastLineEnd | BlankAround) << ">RT";
    }
    void readsTheDisplaysOfOneCopy() {
        QFETCH(bool, pricing);
        QFETCH(bool, booking);
        QFETCH(bool, bookingFirst);
        QFETCH(int, look);
        QFETCH(QString, rtLine);

        const QString command = sim->lastCommand();
        const QString pricingDisplay = sim->send(command);
        const QString bookingDisplay = sim->bookingDisplay();
        QStringList parts;
        if (pricing)
            parts.append(asCopied(pricingDisplay, look));
        // The booking has no command echo, so Prompt and TypedLine are masked out and rtLine takes
        // their place. It is joined with a plain "\n" even when the display has CR LF, which puts
        // mixed line ends in one copy.
        if (booking)
            parts.append((rtLine.isEmpty() ? QString() : rtLine + QLatin1Char('\n')) +
                         asCopied(bookingDisplay, look & ~(Prompt | TypedLine)));
        if (bookingFirst)
            std::reverse(parts.begin(), parts.end());
        const QString end = (look & CrLf) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        // With NoLastLineEnd the first part has no line end of its own. Without this separator its
        // last line would run into the first line of the second part.
        desk->text = parts.join((look & NoLastLineEnd) ? end : QString());

        // Must be queued before lastCommand(), which is the call that waits for it.
        if (!pricing)
            desk->copy(pricingDisplay); // asked for: the copy did not hold it
        const LinkReply last = link->lastCommand();
        QVERIFY(last.ok);
        QCOMPARE(last.text, command);
        // The command is the one already read from the copy, so the link answers with the pricing
        // display it holds and places nothing on the clipboard.
        const LinkReply answer = link->sendCommand(command);
        QVERIFY(answer.ok);
        QCOMPARE(read(answer.text), read(pricingDisplay));

        if (!booking)
            desk->copy(bookingDisplay);
        // Refreshing must not drop a booking that came with the first copy; otherwise the link
        // would ask for it and the count of requests below would be too high.
        QVERIFY(link->refresh().ok);
        const LinkReply bookingReply = link->bookingDisplay();
        QVERIFY(bookingReply.ok);
        QCOMPARE(read(bookingReply.text), read(bookingDisplay));

        // A display the copy held is never asked for; nothing goes on the clipboard to read one.
        QCOMPARE(desk->requests.size(), int(!pricing) + int(!booking));
        QVERIFY(desk->placed.isEmpty());
        QVERIFY(desk->steps.isEmpty());
        QCOMPARE(sim->receivedCommands().size(), 1); // the test's own pricing
    }

    // Four queued steps give four requests, and the notice of a request tells what was wrong with
    // the step before it. The first has an empty notice: the mail already on the clipboard is
    // passed over without a word. The wake-up brings no new copy, so the third notice is repeated.
    void asksForAMissingDisplayUntilOneIsCopied() {
        desk->text = QStringLiteral("Dear Kari, your tickets are attached.");
        desk->copy(QStringLiteral("some words\nof a mail"));    // not a display
        desk->copy(asCopied(sim->bookingDisplay(), AsWritten)); // the booking, but still no pricing
        desk->wake();                                           // a wake-up without another copy
        desk->copy(asCopied(sim->send(sim->lastCommand()), Prompt | CrLf));

        const LinkReply last = link->lastCommand();
        QVERIFY(last.ok);
        QCOMPARE(last.text, sim->lastCommand());
        QCOMPARE(desk->requests.size(), 4);
        QCOMPARE(desk->requests.first().heading, QStringLiteral("Copy the pricing display"));
        // There is nothing to paste for a display that just has to be copied, so the request names
        // no command.
        QVERIFY(desk->requests.first().command.isEmpty());
        QCOMPARE(desk->notices,
                 (QStringList{QString(), "The text copied is not a display with its command line at the top.",
                              "The booking display is read; the pricing display is still missing.",
                              "The booking display is read; the pricing display is still missing."}));
        // One hide for four requests: the prompt stays up between them and goes away when the wait
        // ends.
        QCOMPARE(desk->hides, 1);
        // The booking came with the wait for the pricing display: it is not asked for again.
        QVERIFY(link->bookingDisplay().ok);
        QCOMPARE(desk->requests.size(), 4);
        QVERIFY(desk->placed.isEmpty());
    }

    void escapeWhileADisplayIsMissingEndsWithNothingSent_data() {
        QTest::addColumn<bool>("atBooking");
        QTest::newRow("pricing display") << false;
        QTest::newRow("booking display") << true;
    }
    void escapeWhileADisplayIsMissingEndsWithNothingSent() {
        QFETCH(bool, atBooking);
        if (atBooking)
            desk->text = asCopied(sim->send(sim->lastCommand()), AsWritten);
        desk->escape();
        // bookingDisplay() is the first call on the link in its row, without lastCommand() before
        // it. The link takes the pricing from the clipboard by itself and then waits for the
        // booking, where Escape meets it.
        const LinkReply reply = atBooking ? link->bookingDisplay() : link->lastCommand();
        QVERIFY(!reply.ok);
        QCOMPARE(reply.errorCode, LibraryErrors::LinkFailed);
        QVERIFY2(reply.error.contains(atBooking ? QLatin1String("No stored fare was sent")
                                                : QLatin1String("Nothing was sent")),
                 qPrintable(reply.error));
        QVERIFY(reply.refusal.isEmpty());
        QVERIFY(!link->isOpen());
        QVERIFY(desk->placed.isEmpty());
        QCOMPARE(desk->hides, 1);
    }

    // line2 is the expected second line of the answer; an empty value leaves it unchecked, and the
    // comparison with the reference host remains.
    void commandsGoOutAndAnswersComeIn_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("line2");

        QTest::newRow("accepted") << kFare << int(AsWritten) << "1 of 3: fare"
                                  << "TST 1 CREATED";
        QTest::newRow("accepted, as a terminal shows it")
            << kFare << int(Prompt | CrLf | TrailingBlanks | NoLastLineEnd | BlankAround) << "1 of 3: fare"
            << "TST 1 CREATED";
        QTest::newRow("accepted, whole echo wrapped") << kFare << int(FullEchoWrapped | Prompt) << "1 of 3: fare"
                                                      << "TST 1 CREATED";
        QTest::newRow("accepted, typed line then the echo") << kFare << int(TypedLine | CrLf) << "1 of 3: fare"
                                                            << "TST 1 CREATED";
        // The host's echo of this command ends at a blank that its cut drops: 63 characters.
        QTest::newRow("echo cut at a blank, typed line then the echo")
            << kFareCalc << int(TypedLine) << "2 of 3: fare calculation" << QString();
        // The closing quote is missing. The link passes the host's refusal on as an ordinary
        // answer, so reply.ok holds for this row as well.
        QTest::newRow("refused by the host")
            << QStringLiteral("TTIF/FA\"NOK4500") << int(Prompt | CrLf) << "1 of 3: fare" << QString();
        QTest::newRow("city code") << QStringLiteral("CTY LHR") << int(Prompt) << "City code of airport LHR"
                                   << "AIRPORT LHR  CITY LON";
        QTest::newRow("price line") << QStringLiteral("FQQ1") << int(Prompt) << "Fare quote of price line 1"
                                    << QString();
    }
    void commandsGoOutAndAnswersComeIn() {
        QFETCH(QString, command);
        QFETCH(int, look);
        QFETCH(QString, heading);
        QFETCH(QString, line2);

        // With both displays on the clipboard the link has nothing to ask for beforehand, so the
        // single request counted below belongs to the command.
        desk->text = asCopied(sim->send(sim->lastCommand()), AsWritten) + asCopied(sim->bookingDisplay(), AsWritten);
        QVERIFY(link->lastCommand().ok);
        // A second host, brought to the same point by the same pricing, supplies the expected
        // answer. Asking sim for it would send the command there twice.
        auto reference = host(QStringLiteral("sample"));
        reference->send(reference->lastCommand());
        const QString expected = reference->send(command); // what the socket link would hand on

        answerAtTerminal(look);
        const LinkReply reply = link->sendCommand(command);
        QVERIFY(reply.ok);
        QCOMPARE(read(reply.text), read(expected));
        // value(1) is the line after the echo. It has to be the answer even when the copy had a
        // typed line or a wrapped echo above it, so the link must reduce those to one line.
        if (!line2.isEmpty())
            QCOMPARE(read(reply.text).value(1), line2);
        QCOMPARE(desk->placed, QStringList{command});
        QCOMPARE(desk->requests.size(), 1);
        QCOMPARE(desk->requests.first().heading, heading);
        QCOMPARE(desk->requests.first().command, command);
        QCOMPARE(desk->requests.first().instruction, QStringLiteral("Paste it at the terminal, then copy the "
                                                                    "terminal's answer"));
        QCOMPARE(desk->hides, 1);
        QVERIFY(link->isOpen());
    }

    // Each row is one wrong copy. Several come close to an answer: the command without a reply, an
    // echo with another amount, or a correct start that stops short of the host's echo.
    void aCopyThatIsNotTheAnswerIsNotTaken_data() {
        QTest::addColumn<QString>("copied");
        QTest::newRow("other words") << QStringLiteral("HANSEN/KARI MRS");
        QTest::newRow("the booking display") << QStringLiteral("BOOKING 7XK4QP\n  1.HANSEN/KARI MRS\n");
        QTest::newRow("the command line alone") << QString(QStringLiteral("> ") + kFare);
        QTest::newRow("the answer to another fare")
            << QString(ClipboardText::echo(kFare).replace(QLatin1String("NOK4500"), QLatin1String("NOK4700")) +
                       QStringLiteral("\nTST 1 CREATED\n"));
        QTest::newRow("the echo's start alone") << QStringLiteral("TTIF/EQ\"\"\nTST 1 CREATED\n");
        QTest::newRow("empty") << QString();
        QTest::newRow("larger than any display") << QString(300000, QLatin1Char('A'));
    }
    void aCopyThatIsNotTheAnswerIsNotTaken() {
        QFETCH(QString, copied);
        desk->text = asCopied(sim->send(sim->lastCommand()), AsWritten);
        QVERIFY(link->lastCommand().ok);

        // The wrong copy is queued ahead of the real answer, so the link has to turn it down and
        // ask again: two requests, the second with the notice.
        desk->copy(copied);
        answerAtTerminal();
        const LinkReply reply = link->sendCommand(kFare);
        QVERIFY(reply.ok);
        QCOMPARE(read(reply.text).value(1), QStringLiteral("TST 1 CREATED"));
        QCOMPARE(desk->requests.size(), 2);
        QCOMPARE(desk->notices, (QStringList{QString(), ClipboardLink::NotAnAnswer}));
        QCOMPARE(desk->placed, QStringList{kFare}); // the command stays on the clipboard, not put there again
        QCOMPARE(sim->receivedCommands().count(kFare), 1);
    }

    void escapeHalfWayStopsTheLinkAtThatCommand() {
        desk->text = asCopied(sim->send(sim->lastCommand()), AsWritten);
        QVERIFY(link->lastCommand().ok);
        answerAtTerminal();
        QVERIFY(link->sendCommand(kFare).ok);

        // The wrong copy uses up the first wait for the fare calculation, so Escape arrives at the
        // second wait for the same command.
        desk->copy(QStringLiteral("not an answer"));
        desk->escape();
        const LinkReply stopped = link->sendCommand(kFareCalc);
        QVERIFY(!stopped.ok);
        QCOMPARE(stopped.errorCode, LibraryErrors::LinkFailed);
        QVERIFY(stopped.refusal.isEmpty()); // the agent may have pasted it: not a refusal
        QVERIFY2(stopped.error.contains(QLatin1String("2 of 3: fare calculation")), qPrintable(stopped.error));
        QVERIFY(!link->isOpen());

        // Every later call fails at once, without a window.
        const qsizetype waits = desk->requests.size();
        // The braces run the four calls in order before the first check. The stopped link repeats
        // its first error for each of them.
        for (const LinkReply &later : {link->sendCommand(QStringLiteral("TTIS/TS\"1\"")), link->lastCommand(),
                                       link->bookingDisplay(), link->refresh()}) {
            QVERIFY(!later.ok);
            QCOMPARE(later.error, stopped.error);
        }
        QCOMPARE(desk->requests.size(), waits);
        // The stopped command was placed before Escape and stays in the list; the TTIS command
        // sent afterwards never gets there.
        QCOMPARE(desk->placed, (QStringList{kFare, kFareCalc}));
        QVERIFY(!desk->ranOut);
    }

    // A last line ")" means that more follows: the link places MD and waits for the next page,
    // which needs no command line at its top. FQQ1 and two further pages make three placed
    // commands, though the rejected copy adds a request. The ")" lines do not appear in the joined
    // display.
    void collectsFurtherPagesThroughTheClipboard() {
        const QString first = QStringLiteral("FQQ1\n\nPAGE ONE\n)\n");
        desk->text = asCopied(sim->send(sim->lastCommand()), AsWritten);
        QVERIFY(link->lastCommand().ok);
        desk->copy(asCopied(first, Prompt | CrLf));
        desk->copy(QStringLiteral("MD"));                // the command itself, copied back: not a page
        desk->copy(QStringLiteral("PAGE TWO\r\n)\r\n")); // the more-pages line again
        desk->copy(QStringLiteral("PAGE THREE"));
        const LinkReply reply = link->sendCommand(QStringLiteral("FQQ1"));
        QVERIFY(reply.ok);
        QCOMPARE(read(reply.text), (QStringList{"FQQ1", "", "PAGE ONE", "PAGE TWO", "PAGE THREE"}));
        QCOMPARE(desk->placed, (QStringList{"FQQ1", "MD", "MD"}));
        QCOMPARE(desk->requests.at(1).heading, QStringLiteral("Next page"));
    }

    void escapeWhileAPageIsAskedForStopsTheLink() {
        desk->text = asCopied(sim->send(sim->lastCommand()), AsWritten);
        QVERIFY(link->lastCommand().ok);
        // The ")" line makes the link ask for another page, and Escape answers that request.
        desk->copy(QStringLiteral("FQQ1\n\nPAGE ONE\n)\n"));
        desk->escape();
        const LinkReply reply = link->sendCommand(QStringLiteral("FQQ1"));
        QVERIFY(!reply.ok); // not the first page alone, which would read as a display that lacks its end
        QCOMPARE(reply.errorCode, LibraryErrors::LinkFailed);
        QVERIFY2(reply.error.contains(QLatin1String("Next page")), qPrintable(reply.error));
        QVERIFY(!link->isOpen());
    }
};

// Starts without a GUI application, which the fakes make possible. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClipboardLink)
#include "tst_clipboardlink.moc"
