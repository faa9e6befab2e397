/*
 * Starts the fare update program through a harness on made-up bookings and checks the state its
 * form is in once loaded: rows, boxes, colours, buttons, geometry, focus, help and the ways it can
 * end. A test builds or edits a scenario, starts the program on it, then reads three things side
 * by side: the widgets, the fare tables behind them, and the harness's record of host commands,
 * messages and program ends. The scenario has to be finished before the start, because the form
 * loads during it. Sizes are written in twips and converted to pixels just before they are
 * compared.
 */
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/SegmentList.h"
#include "forms/HelpStatusBar.h"
#include "forms/Twips.h"
#include "forms/WindowFrame.h"
#include "tests/forms/FareUpdateFormHarness.h"

#include <QAccessible>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

namespace {
// The colours are plain numbers with red in the lowest byte: 8454143 is 0x80FFFF, so red and green
// are full and blue is half, which gives yellow. Read as a Qt RGB value, with red in the high
// byte, the same number would be a light cyan.
constexpr quint32 kLightYellow = 8454143;
constexpr quint32 kWhite = 16777215;
constexpr quint32 kLightGrey = 12632256;
const QString kListHelp = QStringLiteral("Select segment to edit. Mandatory");
// The lone carriage return is part of the expected text. The comparison is exact, so a line feed
// in its place would fail the test.
const QString kFailureText = QStringLiteral("A general error has occurred.\rThe script will terminate.");
} // namespace

// Qt Test runs the private slots that return void and take no arguments, in the order they are
// declared, and a slot whose name ends in _data supplies the rows for the slot of the same name.
// The two static functions among them return int, so they are not run as tests and serve as plain
// helpers.
class TestFrmTTIinputLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<FareUpdateHarness> run;

    // Null when no form is open, both after a failed load and after the program has ended. Tests
    // therefore check it before they touch a widget, and some check that it is null to prove that
    // the form is gone.
    frmTTIinput *form() const { return run->form(); }
    QLineEdit *box(const char *name) const { return run->box(name); }
    // Copies the row texts in list order, so that a whole list can be compared at once and a
    // failure names the first row that differs.
    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < run->list()->count(); ++i)
            texts.append(run->list()->item(i)->text());
        return texts;
    }

private slots:
    // Runs before each test function and again before each data row, so that no booking, message
    // or help topic is carried over from one run to the next.
    void init() { run = std::make_unique<FareUpdateHarness>(); }
    // Runs even when a check has failed, since a failed QVERIFY or QCOMPARE just returns from the
    // test. The program is ended here for that reason, and before the harness that holds it is
    // destroyed.
    void cleanup() {
        run->finish();
        run.reset();
    }

    void sampleBookingLoads() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());
        QVERIFY(form()->isVisible());
        QVERIFY(!run->ended());
        QVERIFY(run->fixture->messages.shown.isEmpty());

        // The booking was read once after one refresh, for both readers; only the pricing went to the host.
        QCOMPARE(run->host->refreshes(), 1);
        // One read has to serve both the list and the boxes. A second one would show up here even
        // if the form looked right.
        QCOMPARE(run->host->bookingReads(), 1);
        QCOMPARE(run->commands(), QStringList{QStringLiteral("FXP/S3-5/P1-2")});

        // The rows are fixed-width text, so the blanks count. The line number takes 3 characters,
        // the cities 10, the airline 3, the flight 5, the class 2 and the date 6, which puts the
        // fare basis at character 29.
        QCOMPARE(rows(), (QStringList{
                             "03 OSL-CPH   SK 1462 M 12MAR MPRONO                    12MAR   12MAR   1PC",
                             "04 CPH-LON   SK 501  M 12MAR MPRONO                    12MAR   12MAR   1PC",
                             "05 LON-OSL   BA 766  M 19MAR MV7NO                     19MAR   19MAR   1PC",
                         }));
        QCOMPARE(run->fare().colSegments, (QList<qint16>{1, 2, 3}));
        QCOMPARE(run->fare().astrLineNr, (QStringList{"", "3", "4", "5"}));

        // Fare-level boxes, relations from FXP/S3-5/P1-2.
        QCOMPARE(box("txtFareIdentifier")->text(), QStringLiteral("F"));
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK4500"));
        QCOMPARE(box("txtEquiv")->text(), QString());
        // Several taxes are joined with a slash into one box; emptyFareIdentifierShowsF covers the
        // case of a single tax.
        QCOMPARE(box("txtTaxes")->text(), QStringLiteral("284YQ/173GB/81UB/92NO"));
        QCOMPARE(box("txtFareCalc")->text(),
                 QStringLiteral("OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530"));
        QCOMPARE(box("txtSegRel")->text(), QStringLiteral("3-5"));
        QCOMPARE(box("txtPassRel")->text(), QStringLiteral("1-2"));

        // Row 0 selected, the first segment in the boxes.
        QCOMPARE(run->list()->selectedItems().size(), 1);
        QVERIFY(run->list()->item(0)->isSelected());
        // Row 0 stands for segment 1, by way of entry 0 of colSegments. The segment box repeats
        // that row from character 3 on, without the line number: 25 characters, which is also the
        // box's maximum length.
        QCOMPARE(run->fare().intCurrentSeg, qint16(1));
        QCOMPARE(box("txtSegment")->text(), QStringLiteral("OSL-CPH   SK 1462 M 12MAR"));
        QCOMPARE(box("txtFareBasis")->text(), QStringLiteral("MPRONO"));
        QCOMPARE(box("txtTicketDes")->text(), QString());
        QCOMPARE(box("txtNVB")->text(), QStringLiteral("12MAR"));
        QCOMPARE(box("txtNVA")->text(), QStringLiteral("12MAR"));
        QCOMPARE(box("txtBG")->text(), QStringLiteral("1PC"));

        QVERIFY(run->button("cmdOK")->isEnabled());
        // Apply starts disabled while the other three buttons can be used at once. The tab order
        // test has to enable it by hand for this reason.
        QVERIFY(!run->button("cmdApply")->isEnabled());
        QVERIFY(run->button("cmdCancel")->isEnabled());
        QVERIFY(run->button("cmdReset")->isEnabled());
        // Grey marks the boxes that are read-only; formAndControls checks the same three for that
        // property.
        for (FareBox grey : {FareBox::Segment, FareBox::SegRel, FareBox::PassRel})
            QCOMPARE(form()->boxColour(grey), kLightGrey);
        for (FareBox white : {FareBox::FareBasis, FareBox::BG, FareBox::Fare, FareBox::FareIdentifier,
                              FareBox::FareCalc, FareBox::Taxes, FareBox::TicketDes})
            QCOMPARE(form()->boxColour(white), kWhite);

        // The list has the focus at the start, with its help text.
        QVERIFY(run->list()->hasFocus());
        QCOMPARE(form()->statusText(), kListHelp);
    }

    void emptyFareIdentifierShowsF() {
        // The third argument leaves the fare identifier of the pricing empty. The stored value
        // stays empty and just the box shows F, so the two must be checked apart: a default
        // written into the table would pass a test that looked at the box alone.
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(2, {}, "")));
        QVERIFY(form());
        QCOMPARE(run->fare().strFareIndicator, QString());
        QCOMPARE(box("txtFareIdentifier")->text(), QStringLiteral("F"));
        QCOMPARE(form()->boxColour(FareBox::FareIdentifier), kWhite);
        QCOMPARE(box("txtTaxes")->text(), QStringLiteral("100NO")); // one tax: no separator at all
    }

    void noTaxesGiveAnEmptyMarkedBox() {
        QByteArray json = FareUpdateHarness::flightsScenario(1);
        // Replacing text that does not occur leaves the scenario as it was, without an error. The
        // check that the tax table is empty shows that the cut took place.
        json.replace(R"("taxes": ["100NO"],)", "");
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        QVERIFY(form());
        QCOMPARE(run->fare().astrTaxes.size(), 0);
        QCOMPARE(box("txtTaxes")->text(), QString());
        // Marked like a mandatory box at load, without holding back OK.
        QCOMPARE(form()->boxColour(FareBox::Taxes), kLightYellow);
        // Yellow and the state of OK are separate rules here: the taxes box is coloured like a
        // mandatory one, yet an empty tax list does not disable OK.
        QVERIFY(run->button("cmdOK")->isEnabled());
    }

    // The program shows a value whole even where the agent could not type that many characters.
    void longerFareIsShownWhole() {
        // NOK123456789 has 12 characters, one more than the 11 the fare box accepts from the
        // keyboard.
        QByteArray json = FareUpdateHarness::flightsScenario(1);
        json.replace(R"("fare": "NOK1000")", R"("fare": "NOK123456789")");
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        QLineEdit *fareBox = box("txtFare");
        QCOMPARE(fareBox->text(), QStringLiteral("NOK123456789"));
        fareBox->setFocus(Qt::OtherFocusReason);
        // A box filled by the program has its cursor at the start, where Backspace would delete
        // nothing. The cursor is moved to the end so that the keys act on the last digits.
        fareBox->end(false);
        QTest::keyClicks(fareBox, QStringLiteral("1"));
        QCOMPARE(fareBox->text(), QStringLiteral("NOK123456789")); // no room to type more
        QTest::keyClick(fareBox, Qt::Key_Backspace);
        QCOMPARE(fareBox->maxLength(), 11); // fits again: the agent's limit is back
        // Backspace takes the text from 11 to 10 characters, NOK1234567. Of the two digits typed
        // next, the 1 fills the last place and the 2 is refused, which gives NOK12345671.
        QTest::keyClick(fareBox, Qt::Key_Backspace);
        QTest::keyClicks(fareBox, QStringLiteral("12"));
        QCOMPARE(fareBox->text(), QStringLiteral("NOK12345671"));
    }

    // The relation boxes are filled from the pricing command. A range stays a range, separate S
    // parts are joined with a comma, an S without a number adds nothing, a letter after the number
    // is dropped, and a part that the command lacks leaves its box empty.
    void relations_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("segments");
        QTest::addColumn<QString>("passengers");
        QTest::newRow("FXP/S2-3/P1") << "FXP/S2-3/P1"
                                     << "2-3"
                                     << "1";
        QTest::newRow("FXP/S2/S4") << "FXP/S2/S4"
                                   << "2,4"
                                   << "";
        QTest::newRow("FXP/S2/S: no separator left behind") << "FXP/S2/S"
                                                            << "2"
                                                            << "";
        QTest::newRow("FXP/S3A") << "FXP/S3A"
                                 << "3"
                                 << "";
        QTest::newRow("FXP/P1,2") << "FXP/P1,2"
                                  << ""
                                  << "1,2";
        QTest::newRow("fxp/s4 typed in lower case") << "fxp/s4"
                                                    << "4"
                                                    << "";
    }
    void relations() {
        QFETCH(QString, command);
        QFETCH(QString, segments);
        QFETCH(QString, passengers);
        run->startOnScript(FareUpdateHarness::scenario(QStringLiteral("sample")), command);
        QVERIFY(form());
        QCOMPARE(box("txtSegRel")->text(), segments);
        QCOMPARE(box("txtPassRel")->text(), passengers);
        QVERIFY(box("txtSegRel")->isReadOnly());
        QVERIFY(box("txtPassRel")->isReadOnly());
    }

    void openSegmentsMatchByCity() {
        // The city table answers for the booking's airports; the fare names cities.
        run->writeCityCodes("OSL=OSL\nLHR=LON\nLGW=LON\nEDI=EDI\n");
        // The city table is written before this call because the form matches segments while it
        // loads. Without it LHR and LGW would have nothing to tie them to the LON of the fare.
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("open-segments")));
        QVERIFY(form());
        QCOMPARE(run->fare().colSegments, (QList<qint16>{1, 2, 3}));
        // An open segment has the word OPEN in the flight column and no date. The 29 characters
        // reach up to the fare basis, so the comparison also proves that the date column is filled
        // with blanks and the later columns stay in place.
        QCOMPARE(rows().at(1).left(29), QStringLiteral("03 LON-EDI   BA OPEN Y       "));
        QCOMPARE(rows().at(2).left(29), QStringLiteral("04 EDI-OSL   BA OPEN Y       "));
    }

    void surfaceSectorGivesNoRow() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("surface-sector")));
        QVERIFY(form());
        // Segment 2 is the surface sector and gets no row, so from there on the row index and the
        // segment number part: row 1 is segment 3. Code that needs the segment of a row must look
        // it up in colSegments and not add one to the index.
        QCOMPARE(run->fare().colSegments, (QList<qint16>{1, 3}));
        QCOMPARE(rows().size(), 2);
        // The surface sector's destination is the from city of the next row.
        QCOMPARE(rows().at(1).left(22), QStringLiteral("04 STO-OSL   SK 1417 M"));
    }

    void bookingOrderTwoOneThreeGivesOneRow() {
        // The booking holds the flights in the order 2, 1, 3. Fare flight 1 is found in second
        // place, flight 2 lies before that point and is not found, and after this miss flight 3
        // gets no row either, although it is booked.
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(3, {2, 1, 3})));
        QVERIFY(form());
        QCOMPARE(run->fare().colSegments, QList<qint16>{1});
        QCOMPARE(rows().size(), 1);
        QVERIFY(rows().at(0).startsWith(QLatin1String("03 OSL-CPH   SK 101")));
    }

    void lineNumbersInTheRow() {
        QByteArray json = FareUpdateHarness::flightsScenario(2);
        json.replace(R"({"airline": "SK", "flight": "101")", R"({"line": 7, "airline": "SK", "flight": "101")");
        json.replace(R"({"airline": "SK", "flight": "102")", R"({"line": 123, "airline": "SK", "flight": "102")");
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        QVERIFY(form());
        QCOMPARE(rows().at(0).left(13), QStringLiteral("07 OSL-CPH   "));
        QCOMPARE(rows().at(1).left(13), QStringLiteral("123CPH-ARN   "));
    }

    // The height of the window's frame and title bar, in twips, as the form counts it before it is shown.
    static int frameTwips() {
        // The widget is not shown, so it has no real frame and yields the same counted margins
        // that the form works with while it loads. Top and bottom are added in pixels first and
        // converted to twips once.
        QWidget probe;
        const QMargins frame = WindowFrame::margins(&probe);
        return Twips::fromPixelsY(frame.top() + frame.bottom());
    }

    // The form's height before the list grows (the designed 4575 twips and what the status bar grew for its help
    // texts), as a form of one segment shows it.
    static int designedHeightTwips() {
        // A separate harness, because the member one must stay unstarted until its screen height
        // is known. One flight gives no growth, and 20000 twips of screen leave the height
        // unlimited.
        FareUpdateHarness probe;
        probe.startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(1)), 20000);
        // A form that did not load gives height 0 instead of a crash, so that the program below is
        // still ended. cleanup looks after the member harness alone, so this one has to be
        // finished here.
        const int height = probe.form() ? Twips::fromPixelsY(probe.form()->height()) : 0;
        probe.finish();
        return height;
    }

    // screen: the screen's available height beyond the form's designed height and its frame.
    void growth_data() {
        // Growth is 225 twips for each row after the first, up to ten rows, cut down to the whole
        // rows the screen has room for. Four rows give 3 x 225 = 675; twelve rows are capped at
        // ten and give 9 x 225 = 2025.
        QTest::addColumn<int>("flights");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("growth");
        QTest::newRow("1 row: designed size") << 1 << 20000 << 0;
        QTest::newRow("4 rows") << 4 << 20000 << 675;
        QTest::newRow("12 rows: ten visible") << 12 << 20000 << 2025;
        // Ten rows would need 2025 twips, but the screen has 6 x 225 + 100 = 1450 to spare. Six
        // whole rows fit, which is 1350, and the remaining 100 twips stay unused.
        QTest::newRow("10 rows, room for 6 more") << 10 << 6 * 225 + 100 << 1350;
        // Here the room is negative and the form shrinks. -300 / 225 is rounded toward zero to -1
        // row, so the growth is -225; rounding down would give -2 rows and -450.
        QTest::newRow("4 rows on a screen lower than the form") << 4 << -300 << -225;
    }
    void growth() {
        QFETCH(int, flights);
        QFETCH(int, screen);
        QFETCH(int, growth);
        // Measured on a form of its own before the tested one starts, because the screen height
        // passed to that start is built from it.
        const int designed = designedHeightTwips();
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(flights)),
                         designed + frameTwips() + screen);
        QVERIFY(form());
        QCOMPARE(run->list()->count(), flights);
        // The sum is converted to pixels in one step. Converting the two parts apart and adding
        // the pixels could differ by one through rounding.
        QCOMPARE(form()->height(), Twips::toPixelsY(designed + growth));
        QCOMPARE(form()->width(), Twips::toPixelsX(8535));
        QCOMPARE(run->list()->height(), Twips::toPixelsY(285 + growth));
        // The list grows in place, and the frame and the buttons below it move down by the same
        // amount. Their own heights do not change, so each expected position is the designed one
        // plus the growth.
        QCOMPARE(run->control<QGroupBox>("fraFareInfo")->y(), Twips::toPixelsY(720 + growth));
        for (const char *name : {"cmdOK", "cmdApply", "cmdCancel", "cmdReset"})
            QCOMPARE(run->button(name)->y(), Twips::toPixelsY(3720 + growth));
        // The status bar stays at the bottom.
        auto *bar = run->control<QStatusBar>("staTTIinput");
        // QRect counts its bottom edge as the last row inside the rectangle, hence the height less
        // one.
        QCOMPARE(bar->geometry().bottom(), form()->height() - 1);
        QCOMPARE(bar->width(), form()->width());
    }

    // On a screen too low for ten rows, the form grows by as many whole rows as leave the whole window, frame and
    // title bar included, on the screen's available area.
    void grownFormStaysOnTheScreen_data() {
        QTest::addColumn<int>("screen");
        // Twelve flights want the full ten rows, so on these heights it is the screen that sets
        // the limit. The heights are not multiples of a row apart, which leaves a different
        // remainder over each time.
        for (const int screen : {5400, 5500, 6000, 6500, 7000})
            QTest::addRow("%d twips", screen) << screen;
    }
    void grownFormStaysOnTheScreen() {
        QFETCH(int, screen);
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(12)), screen);
        QVERIFY(form());
        // The frame as the form counts it while it loads, before the window system has framed it.
        QWidget unframed;
        const QMargins frame = WindowFrame::margins(&unframed);
        QVERIFY(frame.top() >= 2 * frame.bottom()); // a title bar is counted, though the offscreen platform draws none
        const int whole = form()->height() + frame.top() + frame.bottom();
        // The two checks pin the height from both sides: the whole window fits, and one more row
        // of 225 twips would not. The second holds just while the ten-row cap is out of reach, so
        // a much higher screen in the data would fail it without any error in the form.
        QVERIFY2(whole <= Twips::toPixelsY(screen), qPrintable(QString::number(whole)));
        QVERIFY2(whole + Twips::toPixelsY(225) > Twips::toPixelsY(screen), "room left for one row more");
    }

    void twelveRowsScroll() {
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(12)), 20000);
        QVERIFY(form());
        QListWidget *list = run->list();
        // Ten whole rows fit the grown list; the other two are reached by scrolling.
        const int rowHeight = list->visualItemRect(list->item(0)).height();
        QCOMPARE(rowHeight, Twips::toPixelsY(225));
        // The integer division counts whole rows. A viewport slightly higher than ten rows still
        // gives 10, but one pixel short of them gives 9.
        QCOMPARE(list->viewport()->height() / rowHeight, 10);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        list->scrollToItem(list->item(11));
        // The rectangle of the last row has to lie wholly inside the viewport, so a row that is
        // cut off at the bottom edge does not pass.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(11))));
    }

    void noMatchedRowFailsWith220_data() {
        QTest::addColumn<QByteArray>("json");
        QByteArray otherFlights = FareUpdateHarness::flightsScenario(2);
        // The pattern runs on to "board", which follows the date in the booking's entry; in the
        // pricing's entry the fare basis follows it. Just the booked flight becomes 901, and the
        // fare still asks for 101.
        otherFlights.replace(R"("airline": "SK", "flight": "101", "class": "M", "date": "12MAR", "board")",
                             R"("airline": "SK", "flight": "901", "class": "M", "date": "12MAR", "board")");
        QTest::newRow("first fare flight not booked: nothing matches after it") << otherFlights;
        QByteArray noSegments = FareUpdateHarness::flightsScenario(1);
        noSegments.replace(R"("segments": [{"airline": "SK", "flight": "101", "class": "M", "date": "12MAR", )"
                           R"("board": "OSL", "off": "CPH", "status": "HK1"}])",
                           R"("segments": [])");
        QTest::newRow("booking without segments") << noSegments;
    }
    void noMatchedRowFailsWith220() {
        QFETCH(QByteArray, json);
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        // On this failure the program ends itself: one end, no form left open, one message and
        // nothing sent to the host. The number of messages is checked before the first one is
        // read, since reading the first entry of an empty list is not allowed.
        QVERIFY(run->ended());
        QCOMPARE(run->fixture->programEnd.count, 1);
        QVERIFY(!form());
        QCOMPARE(run->fixture->messages.shown.size(), 1);
        const RecordingPresenter::Shown &shown = run->fixture->messages.shown.first();
        QVERIFY(shown.scriptMessage);
        QCOMPARE(shown.code, ErrorConstants::errFillSegmentList);
        QCOMPARE(shown.title, CommonConstants::strTitle);
        QCOMPARE(shown.text, kFailureText);
        QVERIFY(run->ttiCommands().isEmpty());
    }

    void okNeedsStoredSegmentDataAndFareBoxes() {
        // The second segment was priced without a baggage allowance.
        QByteArray json = FareUpdateHarness::flightsScenario(2);
        // The fare basis after the date picks the pricing's entry for flight 102 and not the
        // booking's. If the text is not found the index is -1, which the next check stops before
        // it is used as a start position.
        const qsizetype second = json.indexOf(R"("flight": "102", "class": "M", "date": "12MAR", "fareBasis")");
        QVERIFY(second > 0);
        // The search starts at the second segment, so the first keeps its allowance. The 18
        // characters removed are the whole member with its leading comma and blank, which leaves
        // the JSON valid.
        json.replace(json.indexOf(R"(, "baggage": "1PC")", second), 18, "");
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        QVERIFY(form());
        QCOMPARE(run->fare().astrBG.value(2), QString());
        QVERIFY(!run->button("cmdOK")->isEnabled());

        // Typing the allowance into the box does not count until it is stored in the segment table.
        run->list()->setCurrentRow(1);
        // The empty allowance of the selected segment turns its box yellow. The colour follows
        // what is typed at once, while OK follows the stored table: after 20K is typed the box is
        // white and OK is still disabled.
        QCOMPARE(form()->boxColour(FareBox::BG), kLightYellow);
        box("txtBG")->setFocus();
        QTest::keyClicks(box("txtBG"), QStringLiteral("20k"));
        QCOMPARE(box("txtBG")->text(), QStringLiteral("20K"));
        QCOMPARE(form()->boxColour(FareBox::BG), kWhite);
        QVERIFY(!run->button("cmdOK")->isEnabled());
        run->list()->setCurrentRow(0); // stores row 2
        // Leaving a row writes its boxes into the table, at index 2 for the second row. This is
        // the step that completes the segment data and so enables OK.
        QCOMPARE(run->fare().astrBG.value(2), QStringLiteral("20K"));
        QVERIFY(run->button("cmdOK")->isEnabled());

        // The three fare boxes count as typed.
        for (const char *name : {"txtFare", "txtFareIdentifier", "txtFareCalc"}) {
            // These boxes are read directly, with no row change in between. The text is put back
            // with setText, which sends textChanged but not textEdited, so OK has to follow
            // changes made by the program as well as typing.
            QLineEdit *fareBox = box(name);
            const QString kept = fareBox->text();
            fareBox->setFocus();
            fareBox->selectAll();
            QTest::keyClick(fareBox, Qt::Key_Backspace);
            QVERIFY2(!run->button("cmdOK")->isEnabled(), name);
            fareBox->setText(kept);
            QVERIFY2(run->button("cmdOK")->isEnabled(), name);
        }
    }

    void f1ShowsHelpOnceFromAnyControl_data() {
        QTest::addColumn<QString>("control");
        // The controls differ in how they treat keys: a list, boxes that can be typed into, a
        // read-only box and a button. F1 must reach the form from each of them, and must be
        // handled once even though it passes through parent widgets.
        QTest::newRow("list") << "lstSegList";
        QTest::newRow("fare basis") << "txtFareBasis";
        QTest::newRow("fare calculation") << "txtFareCalc";
        QTest::newRow("read-only relation") << "txtSegRel";
        QTest::newRow("OK button") << "cmdOK";
    }
    void f1ShowsHelpOnceFromAnyControl() {
        QFETCH(QString, control);
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        auto *widget = form()->findChild<QWidget *>(control);
        QVERIFY(widget);
        widget->setFocus();
        // Press and release are sent apart to show which of them opens the help. F2 is then
        // clicked to show that other function keys leave the topic list alone.
        QTest::keyPress(widget, Qt::Key_F1);
        QVERIFY(run->fixture->help.topics.isEmpty()); // on release, not on press
        QTest::keyRelease(widget, Qt::Key_F1);
        QCOMPARE(run->fixture->help.topics, QStringList{QStringLiteral("frmTTIinput")});
        QTest::keyClick(widget, Qt::Key_F2);
        QCOMPARE(run->fixture->help.topics.size(), 1);
        QVERIFY(!run->ended());
    }

    void closingEndsTheScriptWithoutSending_data() {
        // The numbers are the case labels in the test itself; a new row here needs a new case
        // there, or nothing would close the form.
        QTest::addColumn<int>("how");
        QTest::newRow("Esc in a box") << 0;
        QTest::newRow("Esc in the list") << 1;
        QTest::newRow("Cancel") << 2;
        QTest::newRow("close box") << 3;
        QTest::newRow("Alt+C") << 4;
    }
    void closingEndsTheScriptWithoutSending() {
        QFETCH(int, how);
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());
        switch (how) {
        case 0:
            QTest::keyClick(box("txtFare"), Qt::Key_Escape);
            break;
        case 1:
            QTest::keyClick(run->list(), Qt::Key_Escape);
            break;
        case 2:
            QTest::mouseClick(run->button("cmdCancel"), Qt::LeftButton);
            break;
        case 3:
            form()->close();
            break;
        case 4:
            QTest::keyClick(box("txtFare"), Qt::Key_C, Qt::AltModifier);
            // The click follows after a short delay, so the event loop has to run until the
            // program has ended. The other four ways are finished when the call returns and need
            // no waiting.
            QTRY_VERIFY(run->ended()); // a button's access key clicks it after its press is shown
            break;
        }
        QCOMPARE(run->fixture->programEnd.count, 1);
        QVERIFY(!run->form());
        // The pricing command from the start is still the sole one, so no way of closing has sent
        // a fare update. The end is counted as well, because closing the form from a button could
        // otherwise end the program twice.
        QCOMPARE(run->commands(), QStringList{QStringLiteral("FXP/S3-5/P1-2")});
        QVERIFY(run->fixture->messages.shown.isEmpty());
    }

    // Esc cancels on a new press only: the repeats of an Esc that is kept down after it closed the help window or
    // a message do not end the script and throw away what the agent typed.
    void aHeldEscDoesNotCancel() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        for (QWidget *target : {static_cast<QWidget *>(box("txtFare")), static_cast<QWidget *>(run->list())}) {
            target->setFocus(Qt::OtherFocusReason);
            // The last argument marks the event as an auto-repeat. QTest::keyClick makes fresh
            // presses, so the event is built and sent by hand.
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), true);
            QApplication::sendEvent(target, &repeated);
        }
        QVERIFY(!run->ended());
        QVERIFY(form()->isVisible());
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK4600"));
        // A fresh press on the same list does cancel. This shows that it was the repeat mark that
        // held the earlier events back, and not a list that ignores Esc.
        QTest::keyClick(run->list(), Qt::Key_Escape);
        QVERIFY(run->ended());
        QVERIFY(run->ttiCommands().isEmpty());
    }

    void enterPressesOK() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(run->button("cmdOK")->isDefault());
        box("txtFare")->clear(); // OK disabled: Enter does nothing
        QTest::keyClick(box("txtFare"), Qt::Key_Return);
        QVERIFY(run->fixture->messages.shown.isEmpty());
        // Three letters are enough to enable OK, which asks for text and not for a valid fare.
        // Enter then reaches OK's own check, and the message it shows proves that the button was
        // pressed.
        QTest::keyClicks(box("txtFare"), QStringLiteral("nok"));
        QTest::keyClick(box("txtFare"), Qt::Key_Return);
        QCOMPARE(run->fixture->messages.shown.size(), 1); // the fare is wrong: OK's check answered
        QCOMPARE(run->fixture->messages.shown.first().title, QStringLiteral("Tarifix form error"));
    }

    // The rectangles are in twips and relative to the parent, which is the group box where inFrame
    // is set and the form elsewhere. sizedToText marks labels whose size comes from their text and
    // font, so that just their position is fixed by the design.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("inFrame");
        QTest::addColumn<bool>("sizedToText");
        QTest::newRow("fraFareInfo") << "fraFareInfo" << QRect(120, 720, 8295, 2895) << false << false;
        QTest::newRow("lblSegmentList") << "lblSegmentList" << QRect(120, 120, 750, 195) << false << true;
        QTest::newRow("lstSegList") << "lstSegList" << QRect(120, 360, 8295, 285) << false << false;
        QTest::newRow("lblFareBasis") << "lblFareBasis" << QRect(3225, 120, 780, 195) << false << true;
        QTest::newRow("lblTicketDes") << "lblTicketDes" << QRect(5010, 120, 870, 195) << false << true;
        QTest::newRow("lblNVB") << "lblNVB" << QRect(5970, 120, 375, 195) << false << true;
        QTest::newRow("lblNVA") << "lblNVA" << QRect(6810, 120, 375, 195) << false << true;
        QTest::newRow("lblBG") << "lblBG" << QRect(7635, 120, 270, 195) << false << true;
        QTest::newRow("cmdOK") << "cmdOK" << QRect(1500, 3720, 1215, 375) << false << false;
        QTest::newRow("cmdApply") << "cmdApply" << QRect(2940, 3720, 1215, 375) << false << false;
        QTest::newRow("cmdCancel") << "cmdCancel" << QRect(4380, 3720, 1215, 375) << false << false;
        QTest::newRow("cmdReset") << "cmdReset" << QRect(5820, 3720, 1215, 375) << false << false;
        // The bar's top of 4200 and height of 375 add up to 4575, the designed height of the form.
        // Any extra height the bar needs is added to both.
        QTest::newRow("staTTIinput") << "staTTIinput" << QRect(0, 4200, 8535, 375) << false << false;
        QTest::newRow("txtSegment") << "txtSegment" << QRect(120, 240, 2925, 330) << true << false;
        QTest::newRow("txtFareBasis") << "txtFareBasis" << QRect(3090, 240, 1695, 315) << true << false;
        QTest::newRow("txtTicketDes") << "txtTicketDes" << QRect(4890, 240, 735, 315) << true << false;
        QTest::newRow("txtNVB") << "txtNVB" << QRect(5820, 240, 735, 315) << true << false;
        QTest::newRow("txtNVA") << "txtNVA" << QRect(6660, 240, 735, 315) << true << false;
        QTest::newRow("txtBG") << "txtBG" << QRect(7500, 240, 615, 315) << true << false;
        QTest::newRow("lblFare") << "lblFare" << QRect(120, 720, 360, 195) << true << true;
        QTest::newRow("txtFare") << "txtFare" << QRect(120, 960, 1215, 315) << true << false;
        QTest::newRow("lblFareIdentifier") << "lblFareIdentifier" << QRect(1560, 720, 1380, 195) << true << true;
        QTest::newRow("txtFareIdentifier") << "txtFareIdentifier" << QRect(1560, 960, 255, 315) << true << false;
        QTest::newRow("lblEquiv") << "lblEquiv" << QRect(3120, 720, 855, 195) << true << true;
        QTest::newRow("txtEquiv") << "txtEquiv" << QRect(3120, 960, 1000, 315) << true << false;
        // The two relation labels have a fixed size, unlike the other labels. At 4320 + 1215 =
        // 5535 the first ends before the second begins at 5760.
        QTest::newRow("lblSegRel") << "lblSegRel" << QRect(4320, 720, 1215, 255) << true << false;
        QTest::newRow("txtSegRel") << "txtSegRel" << QRect(4320, 975, 1095, 315) << true << false;
        QTest::newRow("lblPassRel") << "lblPassRel" << QRect(5760, 720, 1215, 255) << true << false;
        QTest::newRow("txtPassRel") << "txtPassRel" << QRect(5760, 960, 1095, 315) << true << false;
        QTest::newRow("lblTaxes") << "lblTaxes" << QRect(120, 1440, 480, 195) << true << true;
        QTest::newRow("txtTaxes") << "txtTaxes" << QRect(120, 1680, 8010, 315) << true << false;
        QTest::newRow("lblFareCalc") << "lblFareCalc" << QRect(120, 2160, 1185, 195) << true << true;
        QTest::newRow("txtFareCalc") << "txtFareCalc" << QRect(120, 2400, 8010, 315) << true << false;
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(bool, inFrame);
        QFETCH(bool, sizedToText);
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(1))); // no growth
        // The status bar is higher than designed by what its longest help text needs; the form by as much.
        const int barGrowth = run->control<QStatusBar>("staTTIinput")->height() - Twips::toPixelsY(375);
        // The bar may be higher than designed but not lower. The difference is measured on the
        // running form because it depends on the font.
        QVERIFY(barGrowth >= 0);
        QCOMPARE(form()->size(), QSize(Twips::toPixelsX(8535), Twips::toPixelsY(4575) + barGrowth));
        auto *widget = form()->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(),
                 inFrame ? static_cast<QWidget *>(run->control<QGroupBox>("fraFareInfo")) : form());
        QRect expected = Twips::rect(rect.x(), rect.y(), rect.width(), rect.height());
        // The bar keeps its designed top and grows downward, so just its height is adjusted. The
        // expected rectangles of the other controls stay as they are in the table.
        if (name == QLatin1String("staTTIinput"))
            expected.setHeight(expected.height() + barGrowth);
        if (sizedToText) {
            QCOMPARE(widget->pos(), expected.topLeft());
            QCOMPARE(widget->size(), widget->sizeHint());
        } else {
            QCOMPARE(widget->geometry(), expected);
        }
        // A screen reader reads out the accessible name, so each control needs one, and the
        // ampersand that marks an access key in the caption must not be part of it.
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(name));
        QVERIFY(!widget->accessibleName().contains(QLatin1Char('&')));
    }

    // Every help text is shown whole in the status bar: broken into lines at the bar's width, it fits the bar's
    // text area, which lies inside the form.
    void helpTextsShowWhole() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        auto *bar = run->control<HelpStatusBar>("staTTIinput");
        QVERIFY(bar);
        QVERIFY(form()->rect().contains(bar->geometry()));
        const QRect area = bar->messageRect();
        QVERIFY(bar->rect().contains(area));
        QStringList seen;
        for (QWidget *target : form()->findChildren<QWidget *>()) {
            // The loop goes through all child widgets, but just the text boxes and the list are
            // looked at. Those without a help text are passed over further down.
            if (!qobject_cast<QLineEdit *>(target) && target != run->list())
                continue;
            target->setFocus(Qt::TabFocusReason);
            const QString help = form()->statusText();
            if (help.isEmpty())
                continue;
            seen.append(help);
            // The height of 10000 is more than any text needs, so the width alone decides where
            // the lines break. The result is the space the wrapped text takes, to be compared with
            // the bar's text area.
            const QRect needed =
                QFontMetrics(bar->font()).boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, help);
            QVERIFY2(needed.height() <= area.height() && needed.width() <= area.width(), qPrintable(help));
        }
        // The longest, the taxes', needs more than one line.
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [&](const QString &help) {
            return QFontMetrics(bar->font()).horizontalAdvance(help) > area.width();
        }));

        // And the bar draws it on two lines: ink in its upper and in its lower half.
        box("txtTaxes")->setFocus(Qt::TabFocusReason);
        QVERIFY(QFontMetrics(bar->font()).horizontalAdvance(form()->statusText()) > area.width());
        const QImage image = bar->grab().toImage();
        // The pixel near the corner serves as the background colour. A pixel counts as ink when
        // its lightness differs by more than 100 of 255, which leaves out faint edges and shading.
        const QColor background = image.pixelColor(1, 1);
        QList<int> inkRows;
        // Collects the pixel rows with ink from top to bottom, one entry for each, so the first
        // and last entries give the extent of the drawn text.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
                if (std::abs(image.pixelColor(x, y).lightness() - background.lightness()) > 100) {
                    inkRows.append(y);
                    break;
                }
            }
        }
        QVERIFY(!inkRows.isEmpty());
        QVERIFY2(inkRows.first() < image.height() / 2 && inkRows.last() >= image.height() / 2,
                 qPrintable(QStringLiteral("ink from row %1 to %2 of %3")
                                .arg(inkRows.first())
                                .arg(inkRows.last())
                                .arg(image.height())));
        // A single line in the middle of the bar would have ink in both halves too. An extent
        // greater than the height of one line rules that out.
        QVERIFY(inkRows.last() - inkRows.first() > QFontMetrics(bar->font()).height());
    }

    // Labels side by side on one row keep clear of each other: their rectangles do not meet, and the text of the
    // left one ends well before the text of the right one begins.
    void labelsOnARowDoNotTouch_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("relations") << "lblSegRel"
                                   << "lblPassRel";
        QTest::newRow("equivalent fare and segment relation") << "lblEquiv"
                                                              << "lblSegRel";
        QTest::newRow("fare identifier and equivalent fare") << "lblFareIdentifier"
                                                             << "lblEquiv";
        QTest::newRow("fare and fare identifier") << "lblFare"
                                                  << "lblFareIdentifier";
        QTest::newRow("NVB and NVA") << "lblNVB"
                                     << "lblNVA";
        QTest::newRow("NVA and BG") << "lblNVA"
                                    << "lblBG";
    }
    void labelsOnARowDoNotTouch() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        auto *first = form()->findChild<QLabel *>(left);
        auto *second = form()->findChild<QLabel *>(right);
        QVERIFY(first && second);
        // Both positions are taken relative to the form, so the comparison does not depend on
        // which parent a label has.
        const QRect a(first->mapTo(form(), QPoint(0, 0)), first->size());
        const QRect b(second->mapTo(form(), QPoint(0, 0)), second->size());
        QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("%1 and %2 overlap").arg(left, right)));
        // The end of the text is worked out from its width and not from the label's edge, since a
        // fixed-size label can be much wider than its text. The ampersand is removed first because
        // it is not drawn; text() returns a copy, so the label keeps its own.
        const int textEnd = a.left() + first->contentsRect().left() +
                            first->fontMetrics().horizontalAdvance(first->text().remove(QLatin1Char('&')));
        const int textStart = b.left() + second->contentsRect().left();
        // The least gap is two blanks in the label's own font, so it grows with the font and does
        // not depend on the pixel density.
        const int minimumGap = first->fontMetrics().horizontalAdvance(QStringLiteral("  "));
        QVERIFY2(textStart - textEnd >= minimumGap,
                 qPrintable(QStringLiteral("%1 px between the texts").arg(textStart - textEnd)));
    }

    // A box filled by the program shows the beginning of its text: a fare calculation longer than its box shows
    // its origin city.
    void filledBoxesShowTheirStart() {
        QByteArray json = FareUpdateHarness::flightsScenario(2);
        const QByteArray longCalc = "OSL SK CPH 100.00 SK ARN 200.00 SK HEL 300.00 SK LHR 400.00 SK CDG 500.00 "
                                    "SK FRA 600.00 SK AMS 700.00NUC2800.00END ROE10.00";
        json.replace("OSL SK CPH 100.00NUC100.00END ROE10.00", longCalc);
        run->startOnHost(FareUpdateHarness::scenarioFromJson(json));
        QVERIFY(form());
        QLineEdit *calc = box("txtFareCalc");
        QCOMPARE(calc->text(), QString::fromLatin1(longCalc));
        // Secures the premise of the test: a text that fits its box would show its start wherever
        // the cursor was.
        QVERIFY(calc->fontMetrics().horizontalAdvance(calc->text()) > calc->width()); // it does not fit
        // A line edit scrolls to keep its cursor in view, so a cursor at 0 means that the start is
        // shown. Empty boxes are at 0 in any case and are left out.
        for (QLineEdit *filled : form()->findChildren<QLineEdit *>()) {
            if (!filled->text().isEmpty())
                QVERIFY2(filled->cursorPosition() == 0, qPrintable(filled->objectName()));
        }
        // What the box shows starts with the origin city: the first character is drawn inside the box.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(calc);
        QVERIFY(accessible && accessible->textInterface());
        // The accessibility interface gives the character's place in screen coordinates, and the
        // box is mapped to the same before the two are compared. This checks what is drawn and not
        // just where the cursor stands.
        const QRect first = accessible->textInterface()->characterRect(0);
        QVERIFY(QRect(calc->mapToGlobal(QPoint(0, 0)), calc->size()).contains(first.center()));

        // A row loaded again by the selection also shows its start.
        run->list()->setCurrentRow(1);
        QCOMPARE(box("txtSegment")->cursorPosition(), 0);
        QCOMPARE(box("txtFareBasis")->cursorPosition(), 0);
    }

    void formAndControls() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QCOMPARE(form()->windowTitle(), QStringLiteral("Tarifix"));
        QVERIFY(!(form()->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
        QVERIFY(!form()->isModal());
        QCOMPARE(run->control<QGroupBox>("fraFareInfo")->title(), QStringLiteral("Fare Information"));
        QCOMPARE(run->list()->selectionMode(), QAbstractItemView::ExtendedSelection);

        // Maximum lengths (none: the toolkit's own largest) and read-only boxes.
        const QList<std::pair<const char *, int>> lengths = {
            {"txtSegment", 25},    {"txtFareBasis", 15}, {"txtTicketDes", 6},   {"txtNVB", 5},
            {"txtNVA", 5},         {"txtBG", 3},         {"txtFare", 11},       {"txtFareIdentifier", 1},
            {"txtEquiv", 32767},   {"txtSegRel", 32767}, {"txtPassRel", 32767}, {"txtTaxes", 32767},
            {"txtFareCalc", 32767}};
        for (const auto &[name, length] : lengths) {
            QCOMPARE(box(name)->maxLength(), length);
            const bool readOnly =
                QByteArray(name) == "txtSegment" || QByteArray(name) == "txtSegRel" || QByteArray(name) == "txtPassRel";
            QCOMPARE(box(name)->isReadOnly(), readOnly);
        }

        // Captions with access keys; a label's moves the focus to its box.
        const QList<std::pair<const char *, const char *>> labels = {{"lblSegmentList", "lstSegList"},
                                                                     {"lblFareBasis", "txtFareBasis"},
                                                                     {"lblTicketDes", "txtTicketDes"},
                                                                     {"lblNVB", "txtNVB"},
                                                                     {"lblNVA", "txtNVA"},
                                                                     {"lblBG", "txtBG"},
                                                                     {"lblFare", "txtFare"},
                                                                     {"lblFareIdentifier", "txtFareIdentifier"},
                                                                     {"lblEquiv", "txtEquiv"},
                                                                     {"lblSegRel", "txtSegRel"},
                                                                     {"lblPassRel", "txtPassRel"},
                                                                     {"lblTaxes", "txtTaxes"},
                                                                     {"lblFareCalc", "txtFareCalc"}};
        for (const auto &[labelName, boxName] : labels) {
            auto *label = run->control<QLabel>(labelName);
            QWidget *target = form()->findChild<QWidget *>(QLatin1String(boxName));
            // The buddy is what makes a label's access key work: pressing it moves the focus to
            // that widget. The accessible name must match the caption without its ampersand, so a
            // changed caption has to change the name too.
            QCOMPARE(label->buddy(), target);
            QCOMPARE(target->accessibleName(), label->text().remove(QLatin1Char('&')));
        }
        QCOMPARE(run->control<QLabel>("lblFareIdentifier")->text(), QStringLiteral("Fare Field &Identifier:"));
        QCOMPARE(run->button("cmdApply")->text(), QStringLiteral("&Apply"));
        QCOMPARE(run->button("cmdApply")->accessibleName(), QStringLiteral("Apply"));

        // Each key is sent to the widget that has the focus from the step before. The three steps
        // go from the list into the frame, between two boxes, and back to the list.
        QTest::keyClick(run->list(), Qt::Key_X, Qt::AltModifier);
        QVERIFY(box("txtTaxes")->hasFocus());
        QTest::keyClick(box("txtTaxes"), Qt::Key_V, Qt::AltModifier);
        QVERIFY(box("txtNVA")->hasFocus());
        QTest::keyClick(box("txtNVA"), Qt::Key_S, Qt::AltModifier);
        QVERIFY(run->list()->hasFocus());

        // Fonts: the list and the six segment boxes in the fixed-pitch face.
        for (QWidget *fixed : {static_cast<QWidget *>(run->list()), static_cast<QWidget *>(box("txtSegment")),
                               static_cast<QWidget *>(box("txtFareBasis")), static_cast<QWidget *>(box("txtTicketDes")),
                               static_cast<QWidget *>(box("txtNVB")), static_cast<QWidget *>(box("txtNVA")),
                               static_cast<QWidget *>(box("txtBG"))}) {
            QCOMPARE(fixed->font().pointSize(), 9);
            // The family list says what was asked for, while QFontInfo describes the font that was
            // really found. Both are checked, since a substitute with proportional letters would
            // push the list columns out of line.
            QVERIFY(fixed->font().families().startsWith(QStringLiteral("Courier New")));
            QVERIFY(QFontInfo(fixed->font()).fixedPitch());
        }
        QVERIFY(!QFontInfo(box("txtFare")->font()).fixedPitch());
    }

    // Tab and Shift+Tab visit every box that can be typed into and the buttons, round the form; the read-only
    // boxes (segment, Segm. Relation, Pass. Relation) are passed by, while a click still enters them.
    void tabOrder() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        // The list stands at both ends, so the walk has to close the circle: 15 steps for 15
        // controls. The reversed walk can use the same table for this reason.
        const QStringList expected = {"lstSegList", "txtFareBasis", "txtTicketDes", "txtNVB",
                                      "txtNVA",     "txtBG",        "txtFare",      "txtFareIdentifier",
                                      "txtEquiv",   "txtTaxes",     "txtFareCalc",  "cmdOK",
                                      "cmdApply",   "cmdCancel",    "cmdReset",     "lstSegList"};
        run->button("cmdApply")->setEnabled(true); // a disabled button is skipped by Tab; the order is the same
        QVERIFY(run->list()->hasFocus());
        QStringList visited = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, so a wrong step shows
            // in the visited list from that place on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(visited, expected);

        QStringList back = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
            // set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back.append(QApplication::focusWidget()->objectName());
        }
        QStringList reversed(expected.rbegin(), expected.rend());
        QCOMPARE(back, reversed);

        for (const char *readOnly : {"txtSegment", "txtSegRel", "txtPassRel"}) {
            QLineEdit *target = box(readOnly);
            QVERIFY(target->isReadOnly());
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(4, target->height() / 2));
            QVERIFY2(target->hasFocus(), readOnly);
        }
    }

    // The fare basis, ticket designator, NVB, NVA and BG columns of the list rows start under their labels and
    // at the text of their boxes. Allowed: half a character cell of the list font. A column off by half a cell
    // or more reads as standing under the neighbouring character, so the table no longer lines up; less than
    // that cannot be told apart from the labels' own proportional glyph bearings.
    void columnsStandUnderLabelsAndBoxes_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("boxName");
        // The columns are counts of characters from the start of a row, not pixels. The test turns
        // them into pixels with the list's font.
        QTest::newRow("fare basis") << SegmentList::kFareBasisColumn << "lblFareBasis"
                                    << "txtFareBasis";
        QTest::newRow("ticket designator") << SegmentList::kTicketDesColumn << "lblTicketDes"
                                           << "txtTicketDes";
        QTest::newRow("NVB") << SegmentList::kNVBColumn << "lblNVB"
                             << "txtNVB";
        QTest::newRow("NVA") << SegmentList::kNVAColumn << "lblNVA"
                             << "txtNVA";
        QTest::newRow("BG") << SegmentList::kBGColumn << "lblBG"
                            << "txtBG";
    }
    void columnsStandUnderLabelsAndBoxes() {
        QFETCH(int, column);
        QFETCH(QString, label);
        QFETCH(QString, boxName);
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QListWidget *list = run->list();
        const QFontMetrics metrics(list->font());
        // The list font is fixed-pitch, so the width of one M is the width of a character cell.
        const double tolerance = metrics.horizontalAdvance(QLatin1Char('M')) / 2.0;

        // The list's text starts after the item's text margin (the style's focus frame margin plus one).
        const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QRect item = list->visualItemRect(list->item(0));
        const QString row = list->item(0)->text();
        // The x position of a column is the item's left edge, plus the text margin, plus the width
        // of the characters before the column. It is taken relative to the form, like the label
        // and the box it is compared with.
        const int columnX = list->viewport()->mapTo(form(), QPoint(item.left() + textMargin, 0)).x() +
                            metrics.horizontalAdvance(row.left(column));

        auto *heading = form()->findChild<QLabel *>(label);
        const int labelX = heading->mapTo(form(), heading->contentsRect().topLeft()).x();

        // Where the box draws its first character, as a screen reader is told.
        QLineEdit *segmentBox = run->box(qPrintable(boxName));
        segmentBox->setEnabled(true);
        // A box can be empty on this booking, as the ticket designator is, and then has no first
        // character to measure. One letter is put into each box so that all are measured in the
        // same way.
        segmentBox->setText(QStringLiteral("X"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(segmentBox);
        QVERIFY(accessible && accessible->textInterface());
        const QRect first = accessible->textInterface()->characterRect(0);
        QVERIFY(first.isValid());
        const int boxX = form()->mapFromGlobal(first.topLeft()).x();

        // The positions are printed even when the test passes, so a small shift within the
        // tolerance can be seen before it becomes a failure.
        qInfo("%s: list column at %d px, label at %d px, box text at %d px (tolerance %.1f px)", qPrintable(label),
              columnX, labelX, boxX, tolerance);
        QVERIFY2(std::abs(columnX - labelX) < tolerance, "column and label");
        QVERIFY2(std::abs(columnX - boxX) < tolerance, "column and box");
    }

    // Writes the loaded form on the sample booking to the PNG file named by TARIFIX_SCREENSHOT, for the docs.
    void screenshot() {
        const QString path = qEnvironmentVariable("TARIFIX_SCREENSHOT");
        // Without the variable the test is reported as skipped, so an ordinary run writes no file.
        if (path.isEmpty())
            QSKIP("TARIFIX_SCREENSHOT names no file");
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        box("txtFareBasis")->setFocus();
        // Runs the event loop for a moment so that the focus change and pending layout and paint
        // events are handled before the picture is taken.
        QTest::qWait(50);
        QVERIFY(form()->grab().save(path));
    }
};

// Provides main with a QApplication and runs the class. The moc file is included below because a
// class with Q_OBJECT that is defined in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestFrmTTIinputLoad)
#include "tst_frmttiinput_load.moc"
