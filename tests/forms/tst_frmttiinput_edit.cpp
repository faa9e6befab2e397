/*
 * Drives the TTI input form through simulated keys, clicks and focus changes, and checks what ends
 * up in its boxes, list rows, fare record, message list and status bar. Each test opens the form
 * with start(), usually on a sample fare with three segments, then types with typeOver() and
 * changes the selection with clickRow(). Leaving a single selected row is what stores its boxes in
 * the record, so many tests type, move the selection and only then read the record. Row numbers
 * here count from 1, like the record's string lists, whose element 0 is an unused blank. A harness
 * made before each test and finished after it keeps the tests independent.
 */
#include "fare/CommonConstants.h"
#include "tests/forms/FareUpdateFormHarness.h"

#include <QClipboard>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

namespace {
// The form reports its box colours as plain numbers, so the checks compare against these exact
// values: yellow for a missing mandatory value, white for a normal box, grey for a disabled one.
constexpr quint32 kLightYellow = 8454143;
constexpr quint32 kWhite = 16777215;
constexpr quint32 kLightGrey = 12632256;
// Title expected on the messages about wrong dates, which leave the form open; the message of a
// failing handler is told apart by its scriptMessage flag instead.
const QString kFormError = QStringLiteral("Tarifix form error");
} // namespace

// The private slots are run by Qt Test. A slot with a matching _data function runs once for each
// row of that table, with init() and cleanup() around every run, so a row never sees the edits of
// the row before it.
class TestFrmTTIinputEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<FareUpdateHarness> run;

    // Fetched anew on each call because the form can go away during a test: after the script has
    // ended this returns null, which failureInAHandlerEndsTheScript() checks.
    frmTTIinput *form() const { return run->form(); }
    QLineEdit *box(const char *name) const { return run->box(name); }
    QListWidget *list() const { return run->list(); }
    // A writable reference to the live record, so a test can both read what the form stored and
    // damage an entry on purpose. It is still readable after the script has ended.
    FareRecord &fare() const { return run->fare(); }
    // The recording presenter collects messages here in the order they were shown, so a test can
    // check that a step raised exactly one message, or none.
    QList<RecordingPresenter::Shown> &shown() const { return run->fixture->messages.shown; }

    // Without an argument the sample fare is loaded, whose values the tests quote: NOK4500, fare
    // bases MPRONO, MPRONO and MV7NO, segment relation 3-5. With a number, a fare with that many
    // flights is generated instead, which gives one-row and two-row lists.
    void start(int flights = 0) {
        if (flights == 0)
            run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        else
            run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(flights)));
        QVERIFY(form());
    }

    // The result follows the order of the list and not the order of the clicks: Ctrl+clicking row
    // 3 and then row 1 would still give {1, 3}.
    QList<int> selectedRows() const {
        QList<int> rows;
        for (int i = 0; i < list()->count(); ++i) {
            // The list counts items from 0, while the record and these tests count segments from
            // 1, hence the shift by one.
            if (list()->item(i)->isSelected())
                rows.append(i + 1);
        }
        return rows;
    }
    // The row text has fixed columns, which the tests cut out with mid() from offset 0: segment at
    // 3 (25 wide), fare basis at 29 (17), ticket designator at 46 (9), NVB at 55 (8), NVA at 63
    // (8), baggage at 71. From 29 on each column begins where the previous one ends, so 29 + 17 =
    // 46. A changed width moves the offsets after it.
    QString row(int r) const { return list()->item(r - 1)->text(); }

private slots:
    void init() { run = std::make_unique<FareUpdateHarness>(); }
    // Runs after a failed test too. The harness has to finish its run before it is destroyed, so
    // the order of these two calls matters.
    void cleanup() {
        run->finish();
        run.reset();
    }

    // --- field entry rules ------------------------------------------------------------------------------------

    void keystrokes_data() {
        // The keys are typed one by one, and \b in them stands for the Backspace key. The expected
        // text is what remains after the box has dropped, kept or upper-cased each character.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("identifier: f gives F") << "txtFareIdentifier"
                                               << "f"
                                               << "F";
        QTest::newRow("identifier: X discarded") << "txtFareIdentifier"
                                                 << "x"
                                                 << "";
        // U is an accepted letter, so there is something to delete; the empty result comes from
        // Backspace and not from a discarded key.
        QTest::newRow("identifier: backspace deletes") << "txtFareIdentifier"
                                                       << "u\b"
                                                       << "";
        // The blank, the comma and the hyphen vanish while the point stays: "nok 4,5-0.5" becomes
        // NOK, then 4, 5, 0, the point and 5.
        QTest::newRow("fare: capitals, no blank, comma or hyphen") << "txtFare"
                                                                   << "nok 4,5-0.5"
                                                                   << "NOK450.5";
        QTest::newRow("NVB: letters and digits only") << "txtNVB"
                                                      << "1 2.s-e"
                                                      << "12SE";
        QTest::newRow("NVA: letters and digits only") << "txtNVA"
                                                      << "3/1d"
                                                      << "31D";
        // Slash separates one tax from the next and must survive, while the comma and the blank
        // are dropped: "15,0 xt" becomes 150XT.
        QTest::newRow("taxes: slash and point pass") << "txtTaxes"
                                                     << "200no/15,0 xt"
                                                     << "200NO/150XT";
        QTest::newRow("equivalent fare") << "txtEquiv"
                                         << "eur 5-60.00"
                                         << "EUR560.00";
        // In contrast to the fare box, nothing is filtered here; blank, slash and hyphen stay and
        // only the case changes.
        QTest::newRow("fare basis: every character, upper-cased") << "txtFareBasis"
                                                                  << "ab c/1-"
                                                                  << "AB C/1-";
        QTest::newRow("ticket designator: capitals") << "txtTicketDes"
                                                     << "ch 1/"
                                                     << "CH 1/";
        QTest::newRow("baggage: capitals") << "txtBG"
                                           << "1pc"
                                           << "1PC";
        QTest::newRow("fare calculation: capitals, blanks kept") << "txtFareCalc"
                                                                 << "osl sk cph 1.0 end"
                                                                 << "OSL SK CPH 1.0 END";
        // The letter, the blank and the slash are dropped, so "1a,2-3 /" leaves 1,2-3.
        QTest::newRow("segment relation: digits, comma, hyphen") << "txtSegRel"
                                                                 << "1a,2-3 /"
                                                                 << "1,2-3";
        QTest::newRow("passenger relation: digits, comma, hyphen") << "txtPassRel"
                                                                   << "2.,x-4"
                                                                   << "2,-4";
        // Backspace must reach the box as an editing key and not be swallowed by the filter: NOK12
        // shrinks to NOK1, and the 3 then gives NOK13.
        QTest::newRow("fare: backspace edits as usual") << "txtFare"
                                                        << "nok12\b3"
                                                        << "NOK13";
    }
    void keystrokes() {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        start();
        QLineEdit *target = box(qPrintable(field));
        target->setReadOnly(false); // the relation boxes' rule, as it would act if they could be typed into
        target->setFocus(Qt::TabFocusReason);
        // The sample fare has already filled the boxes, so the old text must go before typing or
        // it would be part of the result.
        target->clear();
        for (const QChar c : keys) {
            // Backspace is sent as a key of its own; the other characters go through keyClicks()
            // singly, so the box's rule sees them one at a time as it would from a keyboard.
            if (c == QLatin1Char('\b'))
                QTest::keyClick(target, Qt::Key_Backspace);
            else
                QTest::keyClicks(target, QString(c));
        }
        QCOMPARE(target->text(), expected);
        // A fault in a key or change handler would end the script, so this also shows that the
        // handlers ran without one.
        QVERIFY(!run->ended());
    }

    void readOnlyRelationsIgnoreTyping() {
        start();
        // The box can take the focus although it is read-only, so the key really arrives there and
        // it is the read-only state that keeps 3-5 unchanged.
        box("txtSegRel")->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box("txtSegRel"), QStringLiteral("7"));
        QCOMPARE(box("txtSegRel")->text(), QStringLiteral("3-5"));
    }

    void clipboardKeys() {
        start();
        // Lower case on purpose: pasted text that stays "yx" shows that it did not pass through
        // the upper-casing of typed keys.
        QGuiApplication::clipboard()->setText(QStringLiteral("yx"));
        // A filtered box discards Ctrl+V as the control character it types.
        run->typeOver(box("txtFare"), QStringLiteral("nok1"));
        QTest::keyClick(box("txtFare"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK1"));
        // A capitals box keeps the platform's paste, unfiltered.
        run->typeOver(box("txtFareBasis"), QStringLiteral("m"));
        QTest::keyClick(box("txtFareBasis"), Qt::Key_V, Qt::ControlModifier);
        // M was typed and upper-cased, yx was pasted and left as it is.
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("Myx"));
    }

    void maximumLengths_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        // The lengths are the limits of the boxes and agree with the maximum named in the help
        // texts, where these give one.
        QTest::newRow("fare basis") << "txtFareBasis" << 15;
        QTest::newRow("ticket designator") << "txtTicketDes" << 6;
        QTest::newRow("NVB") << "txtNVB" << 5;
        QTest::newRow("NVA") << "txtNVA" << 5;
        QTest::newRow("BG") << "txtBG" << 3;
        QTest::newRow("fare") << "txtFare" << 11;
        QTest::newRow("fare identifier") << "txtFareIdentifier" << 1;
    }
    void maximumLengths() {
        QFETCH(QString, field);
        QFETCH(int, length);
        start();
        QLineEdit *target = box(qPrintable(field));
        // The identifier box takes only certain letters, so the general string would not do: its
        // first letter A is not among them, yet the expected text is simply the first characters
        // in capitals. With "fiu" the first key is accepted and the other two meet the limit of 1.
        const QString keys = field == QLatin1String("txtFareIdentifier") ? QStringLiteral("fiu")
                                                                         : QStringLiteral("abcdefghij1234567890");
        // The general string has 20 characters, more than the largest limit of 15, so each box is
        // typed past its end. For the fare, limit 11, the result is ABCDEFGHIJ1.
        run->typeOver(target, keys);
        QCOMPARE(target->text().size(), length);
        QCOMPARE(target->text(), keys.left(length).toUpper());
    }

    // A fare basis of up to 8 characters leaves room for a ticket designator; from the ninth on,
    // the designator box is disabled, emptied and greyed. The typed designator is remembered
    // meanwhile and returns when the fare basis is short enough again.
    void fareBasisGovernsTicketDesignator() {
        start();
        run->typeOver(box("txtTicketDes"), QStringLiteral("ch"));
        run->typeOver(box("txtFareBasis"), QStringLiteral("abcdefgh"));
        QVERIFY(box("txtTicketDes")->isEnabled());
        QCOMPARE(box("txtTicketDes")->text(), QStringLiteral("CH"));
        QCOMPARE(form()->boxColour(FareBox::TicketDes), kWhite);

        QTest::keyClicks(box("txtFareBasis"), QStringLiteral("i")); // the ninth character
        QVERIFY(!box("txtTicketDes")->isEnabled());
        QCOMPARE(box("txtTicketDes")->text(), QString());
        QCOMPARE(form()->boxColour(FareBox::TicketDes), kLightGrey);
        // Nine characters plus these six fill the fare basis to its maximum of 15; the designator
        // box must stay off the whole way, not only at the ninth character.
        QTest::keyClicks(box("txtFareBasis"), QStringLiteral("jklmno"));
        QVERIFY(!box("txtTicketDes")->isEnabled());

        // Seven deletions take the 15 characters back to 8, the longest fare basis that still
        // allows a designator.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(box("txtFareBasis"), Qt::Key_Backspace);
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("ABCDEFGH"));
        QVERIFY(box("txtTicketDes")->isEnabled());
        QCOMPARE(box("txtTicketDes")->text(), QStringLiteral("CH")); // the typed designator comes back
        QCOMPARE(form()->boxColour(FareBox::TicketDes), kWhite);
    }

    void helpTextsAndSelectionOnEntry_data() {
        // selectOnEntry tells whether entering the box selects its whole text. It is false for the
        // relation, tax and fare calculation boxes.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("selectOnEntry");
        QTest::newRow("fare basis") << "txtFareBasis"
                                    << "Fare Basis. Max 15 characters. Mandatory." << true;
        QTest::newRow("ticket designator") << "txtTicketDes"
                                           << "Ticket designator. Max 6 characters. Not mandatory." << true;
        QTest::newRow("NVB") << "txtNVB"
                             << "Not valid before. Date DDMMM (eg. 12SEP). Not mandatory." << true;
        QTest::newRow("NVA") << "txtNVA"
                             << "Not valid after. Date DDMMM (eg. 12SEP). Not mandatory." << true;
        QTest::newRow("BG") << "txtBG"
                            << "Baggage allowance. Max 3 characters. Mandatory." << true;
        QTest::newRow("fare") << "txtFare"
                              << "Should contain currency code and amount. Max 11 characters (AAANNNNNNNN). Mandatory."
                              << true;
        QTest::newRow("fare identifier") << "txtFareIdentifier"
                                         << "Should contain F, U or I. Mandatory." << true;
        QTest::newRow("equivalent fare") << "txtEquiv"
                                         << "Should contain currency code and amount. Max 11 characters "
                                            "(AAANNNNNNNN). Not mandatory."
                                         << true;
        QTest::newRow("segment relation") << "txtSegRel"
                                          << "Segment relation numbers separated by , or - (eg. 2,4,7,11 or 2-6). "
                                             "Not mandatory."
                                          << false;
        QTest::newRow("passenger relation") << "txtPassRel"
                                            << "Passenger relation numbers separated by , or - (eg. 2,4,7,11 or "
                                               "2-6). Not mandatory."
                                            << false;
        QTest::newRow("taxes") << "txtTaxes"
                               << "Up to 15 taxes separated by / with or without currency codes. Should contain "
                                  "currency code and amount. Max 7 characters (NNNNAA). Not mandatory."
                               << false;
        QTest::newRow("fare calculation") << "txtFareCalc"
                                          << "From 1 to 248 characters. Mandatory." << false;
    }
    void helpTextsAndSelectionOnEntry() {
        QFETCH(QString, field);
        QFETCH(QString, help);
        QFETCH(bool, selectOnEntry);
        start();
        QLineEdit *target = box(qPrintable(field));
        // An empty box would make the selection check meaningless, because an empty selection
        // equals an empty text even where nothing is selected on entry.
        if (target->text().isEmpty())
            target->setText(QStringLiteral("1"));

        // Entered by a click in the middle of its text: the help text, and the whole text selected where the
        // field selects on entry (the click does not put the caret instead).
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(target->width() / 2, target->height() / 2));
        QVERIFY(target->hasFocus());
        QCOMPARE(form()->statusText(), help);
        // One comparison covers both kinds of box: the selection must equal the text where the
        // field selects on entry, and must differ from it where it does not.
        QCOMPARE(target->selectedText() == target->text(), selectOnEntry);
        if (selectOnEntry) {
            QTest::keyClicks(target, QStringLiteral("1")); // the first typed character replaces the text
            // The bound is one character and not the text "1", because a box may discard the
            // digit; the fare identifier then still holds its single letter.
            QVERIFY(target->text().size() <= 1);
        }

        // Leaving it empties the status bar; the read-only segment box has no help text.
        box("txtSegment")->setFocus(Qt::TabFocusReason);
        // Both the form's own status text and the visible status bar are checked, since the bar is
        // what the agent reads.
        QCOMPARE(form()->statusText(), QString());
        QCOMPARE(run->control<QStatusBar>("staTTIinput")->currentMessage(), QString());

        // Entry without mouse or Tab, as when the program sets the focus, must show the same help
        // and select in the same way.
        target->setFocus(Qt::OtherFocusReason);
        QCOMPARE(form()->statusText(), help);
        if (selectOnEntry)
            QCOMPARE(target->selectedText(), target->text());
    }

    // Entered from the keyboard (Tab, Shift+Tab, the label's access key), a box selects its whole text only where
    // the field selects on entry: in the taxes and fare calculation boxes the caret stays and a typed character is
    // added to the text instead of replacing the whole tax list or fare calculation.
    void keyboardEntrySelectsOnlyWhereTheFieldSays_data() {
        // from names the widget that has the focus before the key is sent. Tab and Shift+Tab
        // depend on it, as the target must be its neighbour in the tab order; an access key works
        // from elsewhere on the form.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("from");
        // Key and modifiers travel through the table as plain integers and are turned back into
        // Qt's types when the key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selectOnEntry");
        QTest::newRow("fare calculation by Tab") << "txtFareCalc"
                                                 << "txtTaxes" << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
        QTest::newRow("fare calculation by access key") << "txtFareCalc"
                                                        << "txtFare" << int(Qt::Key_L) << int(Qt::AltModifier) << false;
        QTest::newRow("taxes by Shift+Tab") << "txtTaxes"
                                            << "txtFareCalc" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
        QTest::newRow("taxes by access key") << "txtTaxes"
                                             << "lstSegList" << int(Qt::Key_X) << int(Qt::AltModifier) << false;
        QTest::newRow("fare by Tab") << "txtFare"
                                     << "txtBG" << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
        QTest::newRow("fare basis by access key") << "txtFareBasis"
                                                  << "txtFare" << int(Qt::Key_F) << int(Qt::AltModifier) << true;
    }
    void keyboardEntrySelectsOnlyWhereTheFieldSays() {
        QFETCH(QString, field);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selectOnEntry);
        start();
        QLineEdit *target = box(qPrintable(field));
        const QString before = target->text();
        // With an empty text the selection check below would hold whether or not the box selects
        // on entry.
        QVERIFY(!before.isEmpty());
        // Looked up as a general widget because one row starts from the segment list, which is not
        // a line edit. The variable hides the member function start() from here on, so the form
        // has to be opened before it is declared.
        QWidget *start = form()->findChild<QWidget *>(from);
        start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(target->hasFocus());
        QCOMPARE(target->selectedText() == before, selectOnEntry);
        // The help text is the box's own, as on any other entry.
        const QString help = form()->statusText();
        // Leaves the box for one without a help text and enters it again, so that the help seen
        // after the keyboard entry can be compared with the help of another entry.
        box("txtSegment")->setFocus(Qt::TabFocusReason);
        target->setFocus(Qt::OtherFocusReason);
        QVERIFY(!help.isEmpty());
        QCOMPARE(form()->statusText(), help);
        QTest::keyClicks(target, QStringLiteral("x"));
        // Where the text was selected the typed character replaces it and only X remains;
        // otherwise the caret stands at the end and NOK4500-like content would become longer by
        // one X.
        QCOMPARE(target->text(), selectOnEntry ? QStringLiteral("X") : before + QStringLiteral("X"));
    }

    // The click that enters a box selecting on entry leaves the whole text selected, also when the mouse moves a
    // little while the button is down: the agent's typing replaces the whole fare, never only a part of it.
    void aClickThatMovesALittleStillSelectsTheWholeText() {
        start();
        QLineEdit *fareBox = box("txtFare");
        const QPoint middle(fareBox->width() / 2, fareBox->height() / 2);
        QTest::mousePress(fareBox, Qt::LeftButton, Qt::NoModifier, middle);
        // Moving with the button held would normally start a drag selection from the press
        // position; on the entering click it must not cut the selection down to a part of the
        // fare.
        QTest::mouseMove(fareBox, middle + QPoint(4, 0));
        QTest::mouseRelease(fareBox, Qt::LeftButton, Qt::NoModifier, middle + QPoint(4, 0));
        QCOMPARE(fareBox->selectedText(), QStringLiteral("NOK4500"));
        // Typed over the selected text: had only a part been selected, rests of NOK4500 would
        // remain around the new fare.
        QTest::keyClicks(fareBox, QStringLiteral("nok4600"));
        QCOMPARE(fareBox->text(), QStringLiteral("NOK4600"));

        // Inside the box a drag selects as usual.
        QTest::mousePress(fareBox, Qt::LeftButton, Qt::NoModifier, QPoint(2, middle.y()));
        // The box already has the focus now, so the same press, move and release from its left
        // edge to the middle is an ordinary drag and selects a part of the text.
        QTest::mouseMove(fareBox, middle);
        QTest::mouseRelease(fareBox, Qt::LeftButton, Qt::NoModifier, middle);
        QVERIFY(fareBox->hasSelectedText());
        QVERIFY(fareBox->selectedText().size() < fareBox->text().size());
    }

    void listHelpText() {
        start();
        // The focus is first put on another box so that entering the list is a real change of
        // focus.
        box("txtFare")->setFocus(Qt::TabFocusReason);
        list()->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(form()->statusText(), QStringLiteral("Select segment to edit. Mandatory"));
        box("txtFare")->setFocus(Qt::TabFocusReason);
        // Going on to the segment box, which has no help text, empties the status bar again.
        box("txtSegment")->setFocus(Qt::TabFocusReason);
        QCOMPARE(form()->statusText(), QString());
    }

    // An empty mandatory box is marked only while exactly one row is selected. With several rows
    // an empty box means "leave this column alone" for Apply, so it is not an error there.
    void mandatoryMarkingFollowsTheSelection() {
        start();
        run->typeOver(box("txtBG"), QString());
        QCOMPARE(form()->boxColour(FareBox::BG), kLightYellow); // one row: an empty BG is missing
        QVERIFY(!run->button("cmdOK")->isEnabled());            // and OK agrees with the colour
        // Adding a second row ends the editing of row 1, which stores its empty baggage allowance.
        // The boxes are then emptied and turn white, but OK stays off because the stored record is
        // still incomplete.
        run->clickRow(2, Qt::ControlModifier);
        QCOMPARE(selectedRows(), (QList<int>{1, 2}));
        QCOMPARE(fare().astrBG.value(1), QString()); // stored on leaving the one row
        QVERIFY(!run->button("cmdOK")->isEnabled());
        // Several rows: the emptied boxes are not marked as missing, nor when typed empty again.
        QCOMPARE(form()->boxColour(FareBox::FareBasis), kWhite);
        QCOMPARE(form()->boxColour(FareBox::BG), kWhite);
        // Typing and emptying again makes the box's change handling run with an empty text while
        // several rows are selected, a different path from the clearing done by the selection
        // change.
        run->typeOver(box("txtFareBasis"), QStringLiteral("x"));
        run->typeOver(box("txtFareBasis"), QString());
        QCOMPARE(form()->boxColour(FareBox::FareBasis), kWhite);
    }

    // --- selection, apply and reset -------------------------------------------------------------------------------

    void oneRowToAnother() {
        // Row 1 is selected when the form opens, so the typed values belong to it until the
        // selection moves.
        start();
        run->typeOver(box("txtFareBasis"), QStringLiteral("ylow"));
        run->typeOver(box("txtNVA"), QStringLiteral("1apr"));
        run->clickRow(2);
        QCOMPARE(selectedRows(), QList<int>{2});
        // Element 1 is row 1. The move writes the boxes into the record first and loads the new
        // row afterwards; the other way round the typed values would be overwritten.
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("YLOW"));
        QCOMPARE(fare().astrNVA.value(1), QStringLiteral("1APR"));
        // The original values are kept in lists of their own, which storing must not touch,
        // because Reset restores from them.
        QCOMPARE(fare().astrOrigFareBasis.value(1), QStringLiteral("MPRONO"));
        // The list row is rewritten together with the record, padded to the column width: 4
        // letters and 13 blanks make 17.
        QCOMPARE(row(1).mid(29, 17), QStringLiteral("YLOW             "));
        QCOMPARE(row(1).mid(63, 8), QStringLiteral("1APR    "));
        // intCurrentSeg holds the number of the one row being edited, and 0 when none or several
        // are selected.
        QCOMPARE(fare().intCurrentSeg, qint16(2));
        QCOMPARE(box("txtSegment")->text(), row(2).mid(3, 25));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("MPRONO"));
        // Apply is for several rows; a single row is stored by leaving it.
        QVERIFY(!run->button("cmdApply")->isEnabled());

        // Keyboard moves are the same selection change.
        run->typeOver(box("txtBG"), QStringLiteral("2pc"));
        // The arrow key goes to the list, so the focus must leave the baggage box first. From row
        // 2 the key leads to row 3 and must store row 2 just as a click would.
        list()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(list(), Qt::Key_Down);
        QCOMPARE(selectedRows(), QList<int>{3});
        QCOMPARE(fare().astrBG.value(2), QStringLiteral("2PC"));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("MV7NO"));
    }

    void oneRowToSeveralAndBack() {
        start();
        run->typeOver(box("txtFareBasis"), QStringLiteral("abc"));
        run->clickRow(3, Qt::ShiftModifier);
        QCOMPARE(selectedRows(), (QList<int>{1, 2, 3}));
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("ABC")); // stored on leaving the one row
        QCOMPARE(fare().intCurrentSeg, qint16(0));
        QVERIFY(run->button("cmdApply")->isEnabled());
        // Several rows have no common value to show, so the boxes start empty and whatever is
        // typed next waits for Apply.
        for (const char *name : {"txtSegment", "txtFareBasis", "txtTicketDes", "txtNVB", "txtNVA", "txtBG"})
            QCOMPARE(box(name)->text(), QString());

        // Several to several: nothing stored, the boxes stay.
        run->typeOver(box("txtFareBasis"), QStringLiteral("zzz"));
        // Ctrl+click on a selected row takes it out again, leaving 1 and 3. No single row is left
        // or entered, so neither storing nor loading takes place.
        run->clickRow(2, Qt::ControlModifier);
        QCOMPARE(selectedRows(), (QList<int>{1, 3}));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("ZZZ"));
        QCOMPARE(fare().astrFareBasis.value(3), QStringLiteral("MV7NO"));
        QVERIFY(run->button("cmdApply")->isEnabled());

        // Several to one: the boxes not applied are dropped, the row is loaded.
        run->clickRow(2);
        QCOMPARE(selectedRows(), QList<int>{2});
        // ABC was stored when row 1 was left, while ZZZ was typed for several rows and never
        // applied, so it must not show up in row 1 or row 3.
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("ABC"));
        QCOMPARE(fare().astrFareBasis.value(3), QStringLiteral("MV7NO"));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("MPRONO"));
        QCOMPARE(fare().intCurrentSeg, qint16(2));
        QVERIFY(!run->button("cmdApply")->isEnabled());
    }

    void oneRowToNone() {
        start();
        run->typeOver(box("txtBG"), QStringLiteral("3pc"));
        // Ctrl+click on the only selected row deselects it. That also counts as leaving the row,
        // so its baggage allowance is stored before the boxes are emptied.
        run->clickRow(1, Qt::ControlModifier);
        QCOMPARE(selectedRows(), QList<int>{});
        QCOMPARE(fare().astrBG.value(1), QStringLiteral("3PC"));
        QCOMPARE(fare().intCurrentSeg, qint16(0));
        QCOMPARE(box("txtBG")->text(), QString());
        // Typing with no row selected changes nothing in the record.
        run->typeOver(box("txtFareBasis"), QStringLiteral("qq"));
        run->clickRow(2);
        // QQ appears nowhere: without a current row there is no place to store it, and selecting
        // row 2 replaces it in the box. The blank at the front is the unused element 0.
        QCOMPARE(fare().astrFareBasis, (QStringList{"", "MPRONO", "MPRONO", "MV7NO"}));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("MPRONO"));
    }

    void clickingTheSelectedRowStoresAndReloads() {
        start();
        run->typeOver(box("txtNVB"), QStringLiteral("1mar"));
        // The selection does not change, yet the click stores the boxes and loads the row again,
        // so the typed date ends up in the record, in the list and, in capitals, in the box.
        run->clickRow(1);
        QCOMPARE(selectedRows(), QList<int>{1});
        QCOMPARE(fare().astrNVB.value(1), QStringLiteral("1MAR"));
        QCOMPARE(row(1).mid(55, 8), QStringLiteral("1MAR    "));
        QCOMPARE(box("txtNVB")->text(), QStringLiteral("1MAR"));
    }

    void applyToSeveralRows() {
        start();
        // Rows 1 and 3 with a gap between them, so that row 2 can show that Apply writes to the
        // selected rows and not to a range.
        run->clickRow(3, Qt::ControlModifier);
        QCOMPARE(selectedRows(), (QList<int>{1, 3}));
        run->typeOver(box("txtFareBasis"), QStringLiteral("  "));  // blanks only: the column keeps its value
        run->typeOver(box("txtTicketDes"), QStringLiteral(" ch")); // stored with its blank
        run->typeOver(box("txtBG"), QStringLiteral("2pc"));
        QTest::mouseClick(run->button("cmdApply"), Qt::LeftButton);
        QVERIFY(shown().isEmpty());
        // Each selected row must take the filled boxes and keep its own value for those left
        // blank: 2PC and the designator are written, while fare basis and NVA stay original. The
        // designator fills its 9-character column as a blank, CH and 6 blanks.
        for (int s : {1, 3}) {
            QCOMPARE(fare().astrFareBasis.value(s), fare().astrOrigFareBasis.value(s));
            QCOMPARE(fare().astrTktDes.value(s), QStringLiteral(" CH"));
            QCOMPARE(fare().astrBG.value(s), QStringLiteral("2PC"));
            QCOMPARE(fare().astrNVA.value(s), fare().astrOrigNVA.value(s));
            QCOMPARE(row(s).mid(46, 9), QStringLiteral(" CH      "));
        }
        QCOMPARE(fare().astrBG.value(2), QStringLiteral("1PC"));
        QCOMPARE(fare().astrTktDes.value(2), QString());
        QCOMPARE(box("txtBG")->text(), QStringLiteral("2PC")); // the boxes stay for the next rows

        // A wrong date stops the apply: one message, nothing stored.
        run->typeOver(box("txtBG"), QStringLiteral("9k"));
        // 32 is no day of a month. The baggage value beside it is acceptable, which makes the last
        // check of this test meaningful: dates are checked before anything is written.
        run->typeOver(box("txtNVB"), QStringLiteral("32sep"));
        QTest::mouseClick(run->button("cmdApply"), Qt::LeftButton);
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().title, kFormError);
        QCOMPARE(shown().first().text, notEntered(QStringLiteral("NVB")));
        // A message about input is not a script message; that flag marks the message which comes
        // with the end of the script.
        QVERIFY(!shown().first().scriptMessage);
        // Still the value of the first Apply, so the refused one did not write 9K either.
        QCOMPARE(fare().astrBG.value(1), QStringLiteral("2PC"));
    }

    // Apply that fills the last missing mandatory value enables OK at once, as any other edit does; one that
    // only fills an optional value leaves it off.
    void applyRechecksOK_data() {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<bool>("enabled");
        // Both rows of the table start from the same fare with no baggage allowance. 1PC in the
        // baggage box completes it, whereas the same text as a ticket designator leaves the
        // mandatory value missing.
        QTest::newRow("baggage allowance completes the segments") << "txtBG" << true;
        QTest::newRow("ticket designator alone") << "txtTicketDes" << false;
    }
    void applyRechecksOK() {
        QFETCH(QString, boxName);
        QFETCH(bool, enabled);
        // Two segments priced without a baggage allowance.
        QByteArray json = FareUpdateHarness::flightsScenario(2);
        // Takes the allowance out of each segment of the generated fare before it is loaded, so OK
        // is off from the start.
        json.replace(R"(, "baggage": "1PC")", "");
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        QVERIFY(form());
        QVERIFY(!run->button("cmdOK")->isEnabled());
        // Shift+click extends the selection from row 1, selected at the opening, to row 2. From
        // then on typed values reach the record only through Apply.
        run->clickRow(2, Qt::ShiftModifier);
        QCOMPARE(selectedRows(), (QList<int>{1, 2}));
        run->typeOver(box(qPrintable(boxName)), QStringLiteral("1pc"));
        QVERIFY(!run->button("cmdOK")->isEnabled()); // typed, not yet stored
        QTest::mouseClick(run->button("cmdApply"), Qt::LeftButton);
        QVERIFY(shown().isEmpty());
        QCOMPARE(run->button("cmdOK")->isEnabled(), enabled);
    }

    void resetSeveralRows() {
        start();
        run->clickRow(2, Qt::ShiftModifier);
        run->typeOver(box("txtFareBasis"), QStringLiteral("new"));
        QTest::mouseClick(run->button("cmdApply"), Qt::LeftButton);
        QCOMPARE(fare().astrFareBasis.value(2), QStringLiteral("NEW"));
        QTest::mouseClick(run->button("cmdReset"), Qt::LeftButton);
        // Reset copies the original values back into the selected rows, so NEW is gone from rows 1
        // and 2 while row 3 never had it.
        QCOMPARE(fare().astrFareBasis, (QStringList{"", "MPRONO", "MPRONO", "MV7NO"}));
        QCOMPARE(row(1).mid(29, 6), QStringLiteral("MPRONO"));
        QCOMPARE(row(2).mid(29, 6), QStringLiteral("MPRONO"));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("NEW")); // the boxes keep what was typed
        QVERIFY(run->button("cmdOK")->isEnabled());
    }

    void resetOneRow() {
        start();
        // The value has to be stored before Reset can be seen to restore it: moving to row 2
        // writes the empty allowance into row 1, and moving back loads it again.
        run->typeOver(box("txtBG"), QString());
        run->clickRow(2);
        run->clickRow(1);
        QCOMPARE(fare().astrBG.value(1), QString());
        QVERIFY(!run->button("cmdOK")->isEnabled());
        // Typed but not stored. Reset of one row must therefore load the boxes again as well as
        // restore the record, or 1JAN would be stored when the row is left.
        run->typeOver(box("txtNVA"), QStringLiteral("1jan"));
        QTest::mouseClick(run->button("cmdReset"), Qt::LeftButton);
        QCOMPARE(fare().astrBG.value(1), QStringLiteral("1PC"));
        QCOMPARE(box("txtBG")->text(), QStringLiteral("1PC"));
        QCOMPARE(box("txtNVA")->text(), QStringLiteral("12MAR"));
        QCOMPARE(row(1).mid(71, 3), QStringLiteral("1PC"));
        QVERIFY(run->button("cmdOK")->isEnabled());
    }

    // With no row selected, Reset concerns the fare as a whole: fare, identifier, taxes and fare
    // calculation return to their loaded values, while relations and stored segment values stay as
    // they are.
    void resetWithoutSelectionReloadsTheFareBoxes() {
        start();
        run->typeOver(box("txtBG"), QStringLiteral("7k"));
        run->clickRow(1, Qt::ControlModifier); // none selected; row 1's BG stored
        run->typeOver(box("txtFare"), QStringLiteral("usd1"));
        run->typeOver(box("txtFareIdentifier"), QStringLiteral("i"));
        run->typeOver(box("txtTaxes"), QStringLiteral("1xt"));
        // An empty fare calculation is a missing mandatory value, which turns OK off until Reset
        // brings the text back.
        run->typeOver(box("txtFareCalc"), QString());
        QVERIFY(!run->button("cmdOK")->isEnabled());
        // Set by the program, since the box ignores typing; the 4 serves as a mark that Reset has
        // left the relation box alone.
        box("txtSegRel")->setText(QStringLiteral("4"));
        QTest::mouseClick(run->button("cmdReset"), Qt::LeftButton);
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK4500"));
        QCOMPARE(box("txtFareIdentifier")->text(), QStringLiteral("F"));
        QCOMPARE(box("txtTaxes")->text(), QStringLiteral("284YQ/173GB/81UB/92NO"));
        QCOMPARE(box("txtFareCalc")->text(), fare().strFareCalc);
        QCOMPARE(box("txtSegRel")->text(), QStringLiteral("4")); // relations and segments untouched
        // 7K was stored when row 1 was deselected. No segment is selected at the Reset, so it is
        // not taken back.
        QCOMPARE(fare().astrBG.value(1), QStringLiteral("7K"));
        QVERIFY(run->button("cmdOK")->isEnabled());
    }

    void ctrlAOnOneRow() {
        // With one flight, selecting everything still gives a single selected row, so the form
        // must stay in its one-row state with the row loaded and Apply off.
        start(1);
        list()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedRows(), QList<int>{1});
        QCOMPARE(fare().intCurrentSeg, qint16(1));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("MPRONO"));
        QVERIFY(!run->button("cmdApply")->isEnabled());
    }

    void ctrlAOnSeveralRows() {
        start();
        run->typeOver(box("txtFareBasis"), QStringLiteral("abc"));
        list()->setFocus(Qt::TabFocusReason);
        // Shift held in addition must make no difference; wrongDateKeepsTheTypedValues() uses
        // Ctrl+A without it.
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(selectedRows(), (QList<int>{1, 2, 3}));
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("ABC"));
        QCOMPARE(fare().intCurrentSeg, qint16(0));
        QCOMPARE(box("txtFareBasis")->text(), QString());
        QVERIFY(run->button("cmdApply")->isEnabled());
        // Counted from 0: the first row remains the current one although all three are selected,
        // so a following arrow key still starts from there.
        QCOMPARE(list()->currentRow(), 0);
    }

    // A wrong date in the one row being edited: the selection returns to it and the boxes keep what was typed.
    void wrongDateKeepsTheTypedValues_data() {
        // how picks one of the ways to leave the row in the switch of the test; the checks after
        // it are the same for each of them.
        QTest::addColumn<int>("how");
        QTest::newRow("click on another row") << 0;
        QTest::newRow("Ctrl+click: several rows") << 1;
        QTest::newRow("Ctrl+click: no row") << 2;
        QTest::newRow("Ctrl+A") << 3;
        QTest::newRow("arrow key") << 4;
        QTest::newRow("drag over two rows") << 5;
    }
    void wrongDateKeepsTheTypedValues() {
        QFETCH(int, how);
        start();
        // A valid fare basis goes along with two wrong dates, the first with an impossible day and
        // the second with day and month exchanged. It shows that a refused move stores none of the
        // boxes, not even the good ones.
        run->typeOver(box("txtFareBasis"), QStringLiteral("newfb"));
        run->typeOver(box("txtNVA"), QStringLiteral("32sep"));
        run->typeOver(box("txtNVB"), QStringLiteral("sep1"));
        switch (how) {
        case 0:
            run->clickRow(2);
            break;
        case 1:
            run->clickRow(2, Qt::ControlModifier);
            break;
        case 2:
            run->clickRow(1, Qt::ControlModifier);
            break;
        case 3:
            list()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
            break;
        case 4:
            list()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(list(), Qt::Key_Down);
            break;
        case 5: {
            // Items 1 and 2 are rows 2 and 3. The mouse events go to the viewport, because that is
            // the widget inside an item view which receives them and to which the item rectangles
            // refer.
            const QPoint second = list()->visualItemRect(list()->item(1)).center();
            const QPoint third = list()->visualItemRect(list()->item(2)).center();
            QTest::mousePress(list()->viewport(), Qt::LeftButton, Qt::NoModifier, second);
            QTest::mouseMove(list()->viewport(), third);
            QTest::mouseRelease(list()->viewport(), Qt::LeftButton, Qt::NoModifier, third);
            break;
        }
        }
        // One message however the row was left. The drag passes over two rows, and it too must not
        // ask a second time.
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().title, kFormError);
        // Both wrong dates are reported in the same message, NVA first although NVB was typed last
        // and is checked here in that fixed order.
        QCOMPARE(shown().first().text, notEntered(QStringLiteral("NVA")) + notEntered(QStringLiteral("NVB")));
        QCOMPARE(selectedRows(), QList<int>{1});
        QCOMPARE(fare().intCurrentSeg, qint16(1));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("NEWFB"));
        QCOMPARE(box("txtNVA")->text(), QStringLiteral("32SEP"));
        QCOMPARE(box("txtNVB")->text(), QStringLiteral("SEP1"));
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("MPRONO"));
        QCOMPARE(fare().astrNVA.value(1), QStringLiteral("12MAR"));
        // Apply must be off again even where the attempt would have selected several rows, since
        // the form is back to editing row 1.
        QVERIFY(!run->button("cmdApply")->isEnabled());
        QVERIFY(!run->ended());

        // Corrected, the move goes through.
        run->typeOver(box("txtNVA"), QStringLiteral("30sep"));
        run->typeOver(box("txtNVB"), QStringLiteral("1sep"));
        run->clickRow(2);
        // Still the one message from before: the corrected dates pass, and this time the fare
        // basis is stored along with them.
        QCOMPARE(shown().size(), 1);
        QCOMPARE(selectedRows(), QList<int>{2});
        QCOMPARE(fare().astrFareBasis.value(1), QStringLiteral("NEWFB"));
        QCOMPARE(fare().astrNVA.value(1), QStringLiteral("30SEP"));
        QCOMPARE(fare().astrNVB.value(1), QStringLiteral("1SEP"));
    }

    // A fault in a handler ends the script with the code of the procedure where it happened; a handler that the
    // form's own code set off (a box filled by the program) passes its fault to that code.
    void failureInAHandlerEndsTheScript_data() {
        // code is the number expected in the final message and identifies the procedure that
        // failed, as named in the row titles.
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("typing into the fare: EnableOK") << 0 << 110;
        QTest::newRow("selecting a row of a lost segment: FormatSegmentRow") << 1 << 300;
        QTest::newRow("a box filled while a row loads: EnableOK inside the change handler") << 2 << 110;
        QTest::newRow("Reset of a lost segment") << 3 << 195;
    }
    void failureInAHandlerEndsTheScript() {
        QFETCH(int, how);
        QFETCH(int, code);
        start();
        // The form is unloaded during the test. A guarded pointer becomes null once the box is
        // deleted, so it can be tested before use where a plain pointer could not.
        const QPointer<QLineEdit> nvb = box("txtNVB");
        switch (how) {
        case 0:
            // This list counts from 0, so entry 2 belongs to row 3. The row is not touched by the
            // typing itself; the fault comes from the check of OK, which a change in the fare box
            // sets off.
            fare().colSegments[2] = 99;
            run->typeOver(box("txtFare"), QStringLiteral("n"));
            break;
        case 1:
            // Here the damaged entry belongs to row 2, the very row that is then selected, so the
            // fault occurs while the row's text is being formatted.
            fare().colSegments[1] = 99;
            run->clickRow(2);
            break;
        case 2:
            fare().colSegments[1] = 99;
            run->clickRow(3); // the fare basis box changes first, and its change handler fails
            break;
        case 3:
            // The last element is the original allowance of row 3. Selecting that row still works,
            // and only Reset, which reads the original values, fails.
            fare().astrOrigBG.removeLast();
            run->clickRow(3);
            QTest::mouseClick(run->button("cmdReset"), Qt::LeftButton);
            break;
        }
        QCOMPARE(shown().size(), 1);
        // Marks the message as the one that ends the script, in contrast to the messages about
        // wrong dates.
        QVERIFY(shown().first().scriptMessage);
        QCOMPARE(shown().first().code, code);
        QCOMPARE(shown().first().text, QStringLiteral("A general error has occurred.\rThe script will terminate."));
        QVERIFY(run->ended());
        QVERIFY(!form());
        // Nothing may be sent to the host from a form that has failed.
        QVERIFY(run->ttiCommands().isEmpty());
        if (how == 2) {
            // The row's loading stopped at the failing box: the later boxes were not filled any more.
            QVERIFY(nvb); // unloaded, deleted later
            // 12MAR is the value of row 1, still in the box; had loading gone on after the fault,
            // row 3's 19MAR would be here.
            QCOMPARE(nvb->text(), QStringLiteral("12MAR"));
        }
    }

    // Once the accepted update has ended the script, nothing of the form runs any more: an event still pending
    // then (a key the agent pressed meanwhile) changes nothing.
    void nothingRunsAfterTheEnd() {
        start();
        const QPointer<QLineEdit> segment = box("txtSegment"); // the unloaded form is deleted later
        const QString firstSegment = segment->text();
        list()->setFocus(Qt::TabFocusReason);
        // Posted and not sent, so the key waits in the event queue while the next line accepts the
        // form. Qt takes over a posted event and deletes it, which is why it is created with new.
        QCoreApplication::postEvent(list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QTest::keyClick(list(), Qt::Key_Return); // OK: the host takes the fare and the script ends
        QVERIFY(run->ended());
        // The end of the program is signalled once, even with an event still waiting.
        QCOMPARE(run->fixture->programEnd.count, 1);
        QCOMPARE(run->ttiCommands().size(), 3);
        // Had the pending arrow key been handled, the selection would have moved to row 2, making
        // this 2 and changing the text of the segment box.
        QCOMPARE(fare().intCurrentSeg, qint16(1));
        QVERIFY(segment);
        QCOMPARE(segment->text(), firstSegment);
        QVERIFY(shown().isEmpty());
    }

    void wrongDateOnTheSameRowIsReplacedByTheStoredValue() {
        start();
        run->typeOver(box("txtNVA"), QStringLiteral("00sep"));
        // Clicking the row already being edited reloads it, so there is no move to refuse: the
        // wrong date is reported and the stored 12MAR takes its place, unlike a move to another
        // row, which keeps the typed text.
        run->clickRow(1);
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().text, notEntered(QStringLiteral("NVA")));
        QCOMPARE(selectedRows(), QList<int>{1});
        QCOMPARE(box("txtNVA")->text(), QStringLiteral("12MAR"));
    }

    void wrongDateWithoutARowBeingEdited() {
        start();
        // After this no row is being edited, so there is none to which the selection could return
        // when the date proves wrong.
        run->clickRow(1, Qt::ControlModifier);
        run->typeOver(box("txtNVB"), QStringLiteral("99abc"));
        run->clickRow(3);
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().text, notEntered(QStringLiteral("NVB")));
        // The date is reported, but the selection still goes to row 3, and its stored 19MAR
        // replaces what was typed.
        QCOMPARE(selectedRows(), QList<int>{3});
        QCOMPARE(box("txtNVB")->text(), QStringLiteral("19MAR"));
    }
};

// Creates the QApplication that widgets need and runs the slots of the class. The .moc include
// after it is required because a class with Q_OBJECT is defined in a source file here and not in a
// header.
QTEST_MAIN(TestFrmTTIinputEdit)
#include "tst_frmttiinput_edit.moc"
