#include "fare/CommonConstants.h"
#include "fare/StoredFareJournal.h"
#include "forms/MessageBoxPresenter.h"
#include "forms/frmFQQinput.h"
#include "hostlib/LibraryErrors.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/forms/FareUpdateFormHarness.h"
#include "tests/support/ScriptedLink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {
const QString kFormError = QStringLiteral("Tarifix form error");
const QString kPricing = QStringLiteral("FXP/S3-5/P1-2");

// A bundled scenario as its JSON object, to be changed by a test.
QJsonObject bundledJson(const QString &name) {
    QFile file(QStringLiteral(":/hostsim/scenarios/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the scenario %s is not bundled", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object();
}
Scenario scenarioOf(const QJsonObject &root) {
    return FareUpdateHarness::scenarioFromJson(QJsonDocument(root).toJson());
}

// The sample booking with a "tti" section for the stored-fare desk.
Scenario sampleWith(const QJsonObject &tti) {
    QJsonObject root = bundledJson(QStringLiteral("sample"));
    root.insert(QStringLiteral("tti"), tti);
    return scenarioOf(root);
}
} // namespace

class TestFrmTTIinputOK : public QObject {
    Q_OBJECT

    std::unique_ptr<FareUpdateHarness> run;

    frmTTIinput *form() const { return run->form(); }
    QLineEdit *box(const char *name) const { return run->box(name); }
    QList<RecordingPresenter::Shown> &shown() const { return run->fixture->messages.shown; }

    void clickOK() { QTest::mouseClick(run->button("cmdOK"), Qt::LeftButton); }
    QList<bool> buttonStates() const {
        QList<bool> states;
        for (const char *name : {"cmdOK", "cmdApply", "cmdCancel", "cmdReset"})
            states.append(run->button(name)->isEnabled());
        return states;
    }

    // The stored fare as the host shows it now.
    StoredFareDesk::StoredFare storedFare(int number) {
        const QString display = run->host->send(QStringLiteral("TQT%1").arg(number));
        QString error;
        const auto stored = StoredFareDesk::ReadStoredFareDisplay(display, &error);
        if (!stored)
            qFatal("stored fare %d: %s\n%s", number, qPrintable(error), qPrintable(display));
        return *stored;
    }

private slots:
    void init() { run = std::make_unique<FareUpdateHarness>(); }
    void cleanup() {
        run->finish();
        run.reset();
    }

    void everyFaultyBoxInOneMessageInCheckOrder() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());
        // Typed in another order than they are checked; pasted or program texts where typing cannot fault.
        run->typeOver(box("txtFare"), QStringLiteral("no450"));
        box("txtFareIdentifier")->setText(QStringLiteral("x"));
        box("txtEquiv")->setText(QStringLiteral("eur560"));
        box("txtTaxes")->setText(QStringLiteral("200NO/15,0XT"));
        box("txtSegRel")->setText(QStringLiteral("2--6"));
        box("txtPassRel")->setText(QStringLiteral(",2"));
        run->typeOver(box("txtNVB"), QStringLiteral("sep12"));
        run->typeOver(box("txtNVA"), QStringLiteral("32sep"));
        const QList<bool> before = buttonStates();
        QVERIFY(before.first());

        clickOK();
        QCOMPARE(shown().size(), 1);
        QVERIFY(!shown().first().scriptMessage);
        QCOMPARE(shown().first().title, kFormError);
        QCOMPARE(shown().first().text, notEntered("NVA") + notEntered("NVB") + notEntered("Passenger Relation") +
                                           notEntered("Segment Relation") + notEntered("Taxes") +
                                           notEntered("Equivalent Fare") + notEntered("Fare") +
                                           notEntered("Fare Identifier"));

        // Nothing applied or sent; the form stays as it was.
        QCOMPARE(run->commands(), QStringList{kPricing});
        QVERIFY(!run->ended());
        QCOMPARE(buttonStates(), before);
        QCOMPARE(run->fare().astrNVA.value(1), QStringLiteral("12MAR"));
        QCOMPARE(box("txtNVA")->text(), QStringLiteral("32SEP"));
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NO450"));
    }

    void twoFaultsTwoLines() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        run->typeOver(box("txtFare"), QStringLiteral("nok"));
        run->typeOver(box("txtNVA"), QStringLiteral("12xyz"));
        QTest::keyClick(box("txtNVA"), Qt::Key_Return); // Enter presses OK
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().text, notEntered("NVA") + notEntered("Fare"));
        QVERIFY(run->ttiCommands().isEmpty());
    }

    // A held Enter presses OK once: its repeats press nothing, so a fare is never stored by a key the agent only
    // kept down (the Enter that chose the price line, say).
    void aHeldEnterPressesOKOnce() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(run->button("cmdOK")->isEnabled());
        for (QWidget *target : {static_cast<QWidget *>(run->list()), static_cast<QWidget *>(box("txtFare"))}) {
            target->setFocus(Qt::TabFocusReason);
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(target, &repeated);
        }
        QVERIFY(run->ttiCommands().isEmpty());
        QVERIFY(!run->ended());
        QTest::keyClick(box("txtFare"), Qt::Key_Return);
        QVERIFY(run->ended());
        QCOMPARE(run->ttiCommands().size(), 3);
    }

    void rejectedUpdateGivesTheButtonsBack_data() {
        QTest::addColumn<bool>("severalRows");
        QTest::newRow("one row: Apply stays disabled") << false;
        QTest::newRow("two rows: Apply enabled again") << true;
    }
    void rejectedUpdateGivesTheButtonsBack() {
        QFETCH(bool, severalRows);
        run->startOnHost(sampleWith(QJsonObject{{"reject", QJsonArray{2}}}));
        QVERIFY(form());
        if (severalRows)
            run->clickRow(2, Qt::ControlModifier);
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        const QList<bool> before = buttonStates();
        QCOMPARE(before, (QList<bool>{true, severalRows, true, true}));

        QList<bool> whileShown;
        run->fixture->messages.onShow = [&](const RecordingPresenter::Shown &) { whileShown = buttonStates(); };
        clickOK();

        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().title, QStringLiteral("TTI response error"));
        QCOMPARE(whileShown, (QList<bool>{false, false, false, false})); // all four held during the exchange
        QCOMPARE(buttonStates(), before);
        QVERIFY(!run->ended());
        QVERIFY(form()->isVisible());
        QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK4600"));
        QCOMPARE(run->ttiCommands().size(), 2);
    }

    void retryAfterRejectionUpdatesTheSameStoredFare() {
        run->startOnHost(sampleWith(QJsonObject{{"rejectOnce", QJsonArray{2}}}));
        clickOK();
        QCOMPARE(shown().size(), 1);
        QVERIFY(!run->ended());
        clickOK();
        QCOMPARE(shown().size(), 1);
        QVERIFY(run->ended());
        QCOMPARE(storedFare(1).fareCalc, run->fare().strFareCalc);
        QVERIFY(run->host->send(QStringLiteral("TQT2")).contains(QLatin1String("STORED FARE NOT FOUND")));
    }

    // The host refuses the segment data after it stored the fare and its fare calculation: the message names the
    // refused command with the host's words and the half-written stored fare. Leaving the form (Cancel, Esc, the
    // close box) asks once; "Go back" keeps the form as it was, and leaving anyway ends with the stored fare named
    // as incomplete. OK again completes that same stored fare.
    void halfWrittenStoredFare_data() {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close box";
    }
    void halfWrittenStoredFare() {
        QFETCH(QString, leaveBy);
        run->startOnHost(sampleWith(QJsonObject{{"rejectOnce", QJsonArray{3}}, {"rejectText", "CHECK DATE"}}));
        QVERIFY(form());
        run->typeOver(box("txtBG"), QStringLiteral("2pc"));
        clickOK();
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().title, QStringLiteral("TTI response error"));
        QCOMPARE(shown().first().text,
                 QStringLiteral("The TTI command raised an error. \r\nCheck your input.\r\n\r\n"
                                "The host refused command 3 (TTIS, segment data): \"CHECK DATE\".\r\n"
                                "Stored fare 1 holds the fare and the fare calculation; it lacks the segment data. "
                                "OK again completes stored fare 1 and does not make another one."));
        QVERIFY(!run->ended());

        RecordingQuestions &questions = run->fixture->questions;
        const auto leave = [&] {
            if (leaveBy == QLatin1String("Cancel"))
                QTest::mouseClick(run->button("cmdCancel"), Qt::LeftButton);
            else if (leaveBy == QLatin1String("Esc"))
                QTest::keyClick(box("txtBG"), Qt::Key_Escape);
            else
                form()->close();
        };
        questions.answer = false; // Go back
        leave();
        QCOMPARE(questions.asked.size(), 1);
        QCOMPARE(questions.asked.first().text, QStringLiteral("Stored fare 1 is incomplete: it lacks the segment data."
                                                              "\n\nOK on the form completes it. Leave anyway?"));
        QVERIFY(!run->ended());
        QVERIFY(form() && form()->isVisible());
        QCOMPARE(box("txtBG")->text(), QStringLiteral("2PC"));
        QCOMPARE(shown().size(), 1);

        questions.answer = true; // Leave anyway
        leave();
        QCOMPARE(questions.asked.size(), 2); // once for this leaving: the form's unload does not ask again
        QVERIFY(run->ended());
        QCOMPARE(shown().size(), 2);
        QCOMPARE(shown().last().title, QStringLiteral("Stored fare incomplete"));
        QVERIFY2(shown().last().text.startsWith(
                     QStringLiteral("Stored fare 1 is incomplete: it lacks the segment data.\r\n")),
                 qPrintable(shown().last().text));
        QCOMPARE(run->ttiCommands().size(), 3);
        QVERIFY(!storedFare(1).lines.first().segmentData);
    }

    void okAgainCompletesTheHalfWrittenStoredFare() {
        run->startOnHost(sampleWith(QJsonObject{{"rejectOnce", QJsonArray{3}}}));
        QVERIFY(form());
        run->typeOver(box("txtBG"), QStringLiteral("2pc"));
        clickOK();
        QCOMPARE(shown().size(), 1);
        run->fixture->questions.answer = false;
        QTest::keyClick(box("txtBG"), Qt::Key_Escape); // Go back
        QVERIFY(!run->ended());

        clickOK();
        QVERIFY(run->ended());
        QCOMPARE(shown().size(), 1);
        QCOMPARE(run->fixture->questions.asked.size(), 1); // the end after a whole stored fare asks nothing
        const QStringList sent = run->ttiCommands();
        QCOMPARE(sent.size(), 6);
        QVERIFY2(sent.at(3).startsWith(QStringLiteral("TTIF/TS\"1\"/")), qPrintable(sent.at(3)));
        QVERIFY(run->host->send(QStringLiteral("TQT2")).contains(QLatin1String("STORED FARE NOT FOUND")));
        const StoredFareDesk::StoredFare stored = storedFare(1);
        QCOMPARE(stored.fareCalc, run->fare().strFareCalc);
        for (const StoredFareDesk::FlightLine &line : stored.lines)
            QVERIFY(line.segmentData);
        QCOMPARE(stored.lines.first().baggage, QStringLiteral("2PC"));
    }

    // "TST ? CREATED": the host took TTIF but its number cannot be read. The script ends as after a link lost
    // behind command 1, with the later commands saved; a second OK makes no second stored fare.
    void unreadableNumberAfterTTIFMakesOneStoredFare() {
        run->startOnHost(sampleWith(QJsonObject{{"unreadableNumber", QJsonArray{1}}}));
        QVERIFY(form());
        QPointer<QPushButton> ok = run->button("cmdOK");
        clickOK();
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(run->ended());
        QCOMPARE(shown().size(), 1);
        QVERIFY(shown().first().scriptMessage);
        QCOMPARE(shown().first().code, LibraryErrors::BadDisplay);
        QVERIFY2(shown().first().text.contains(
                     QStringLiteral("Command 1 (TTIF, fare): accepted, but the number of the stored fare could not be "
                                    "read from the host's answer; display the stored fares (TQT) to find it.")),
                 qPrintable(shown().first().text));
        QCOMPARE(run->ttiCommands().size(), 1);
        QCOMPARE(run->host->storedFareDesk().storedFares().size(), 1);
        QCOMPARE(QDir(run->fixture->dataFolder).entryList({QStringLiteral("unsent-*")}, QDir::Files).size(), 1);
    }

    // A fare chosen by price line is stored for that price line's passengers only. Before, the relation came only
    // from a /P option: a child's fare went out for every passenger, or for both of FXP/P1-2.
    void storedForThePriceLinesPassengers_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("lastCommand"); // empty: the scenario's own
        QTest::addColumn<QString>("priceLine");   // typed into the price line dialog; empty: no dialog
        QTest::addColumn<QString>("passengers");
        QTest::addColumn<QString>("fare");
        QTest::newRow("several fares: price line 2, the child") << "several-fares-child"
                                                                << ""
                                                                << "2"
                                                                << "2"
                                                                << "NOK1530";
        QTest::newRow("several fares: price line 1, the adults 1 and 3") << "several-fares-child"
                                                                         << ""
                                                                         << "1"
                                                                         << "1,3"
                                                                         << "NOK1980";
        QTest::newRow("several fares: price line 3, the infant") << "several-fares-child"
                                                                 << ""
                                                                 << "3"
                                                                 << "4"
                                                                 << "NOK200";
        QTest::newRow("FXP/P1-2, then the child's price line 2") << "several-fares"
                                                                 << "FXP/P1-2"
                                                                 << "2"
                                                                 << "2"
                                                                 << "NOK2170";
        QTest::newRow("the agent's own FQQ2, the child") << "several-fares-child"
                                                         << "FQQ2"
                                                         << ""
                                                         << "2"
                                                         << "NOK1530";
        QTest::newRow("the agent's own FQQ3, the infant") << "several-fares"
                                                          << "FQQ3"
                                                          << ""
                                                          << "3"
                                                          << "NOK290";
    }
    void storedForThePriceLinesPassengers() {
        QFETCH(QString, scenario);
        QFETCH(QString, lastCommand);
        QFETCH(QString, priceLine);
        QFETCH(QString, passengers);
        QFETCH(QString, fare);
        QJsonObject root = bundledJson(scenario);
        if (!lastCommand.isEmpty())
            root.insert(QStringLiteral("lastCommand"), lastCommand);
        run->startOnHost(scenarioOf(root));
        if (!priceLine.isEmpty()) {
            QVERIFY(!form());
            frmFQQinput *dialog = run->forms->priceLineDialog();
            QVERIFY(dialog);
            QLineEdit *item = dialog->findChild<QLineEdit *>(QStringLiteral("txtFareItem"));
            QVERIFY(item);
            item->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(item, priceLine);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        }
        QVERIFY(form());
        QVERIFY(shown().isEmpty());
        QCOMPARE(box("txtPassRel")->text(), passengers);
        QCOMPARE(box("txtFare")->text(), fare);

        clickOK();
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QVERIFY(run->ended());
        const StoredFareDesk::StoredFare stored = storedFare(1);
        QCOMPARE(stored.passengers, passengers);
        QCOMPARE(stored.fare, fare);
    }

    // A fare chosen by price line is stored for that price line's segments as well: the fare quote's segments as
    // the booking holds them. Before, the agent's own FQQ2 after FXP/S4-5 left the segment relation empty, which
    // stored the fare for every segment of the booking.
    void storedForThePriceLinesSegments_data() {
        QTest::addColumn<bool>("between"); // the segment that is not priced lies between the priced ones
        QTest::addColumn<QString>("pricing");
        QTest::addColumn<QString>("lastCommand");
        QTest::addColumn<QString>("priceLine"); // typed into the price line dialog; empty: no dialog
        QTest::addColumn<QString>("segments");
        QTest::newRow("FXP/S4-5, then the agent's own FQQ2") << false << "FXP/S4-5"
                                                             << "FQQ2"
                                                             << ""
                                                             << "4-5";
        QTest::newRow("FXP/S4-5, then price line 2 in the dialog") << false << ""
                                                                   << "FXP/S4-5"
                                                                   << "2"
                                                                   << "4-5";
        QTest::newRow("FXP/S4,6, then the agent's own FQQ2") << true << "FXP/S4,6"
                                                             << "FQQ2"
                                                             << ""
                                                             << "4,6";
    }
    void storedForThePriceLinesSegments() {
        QFETCH(bool, between);
        QFETCH(QString, pricing);
        QFETCH(QString, lastCommand);
        QFETCH(QString, priceLine);
        QFETCH(QString, segments);
        // The family's booking with a further segment, OSL-BGO, that no price line prices.
        QJsonObject root = bundledJson(QStringLiteral("several-fares"));
        QJsonObject booking = root.value(QStringLiteral("booking")).toObject();
        QJsonArray bookingSegments = booking.value(QStringLiteral("segments")).toArray();
        bookingSegments.insert(between ? 1 : 2, QJsonObject{{"airline", "SK"},
                                                            {"flight", "4711"},
                                                            {"class", "M"},
                                                            {"date", "16MAY"},
                                                            {"board", "OSL"},
                                                            {"off", "BGO"},
                                                            {"status", "HK3"}});
        booking.insert(QStringLiteral("segments"), bookingSegments);
        root.insert(QStringLiteral("booking"), booking);
        QJsonArray lines = root.value(QStringLiteral("priceLines")).toArray();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonObject line = lines.at(i).toObject();
            line.insert(QStringLiteral("segments"), between ? QJsonArray{4, 6} : QJsonArray{4, 5});
            lines.replace(i, line);
        }
        root.insert(QStringLiteral("priceLines"), lines);
        root.insert(QStringLiteral("lastCommand"), lastCommand);

        // The agent priced, then (for FQQ2) asked for the fare quote of one of its lines.
        run->host = std::make_shared<SimulatedHost>(scenarioOf(root));
        if (!pricing.isEmpty())
            QVERIFY(run->host->send(pricing).contains(QLatin1String("\n02 2     CHD ")));
        auto host = run->host;
        run->fixture->openLink = [host]() -> std::unique_ptr<HostLink> {
            return std::make_unique<SimulatedHostLink>(host);
        };
        run->run(0);
        if (!priceLine.isEmpty()) {
            frmFQQinput *dialog = run->forms->priceLineDialog();
            QVERIFY(dialog);
            QLineEdit *item = dialog->findChild<QLineEdit *>(QStringLiteral("txtFareItem"));
            item->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(item, priceLine);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        }
        QVERIFY(form());
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QCOMPARE(box("txtSegRel")->text(), segments);
        QCOMPARE(box("txtPassRel")->text(), QStringLiteral("2"));

        clickOK();
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QVERIFY(run->ended());
        const StoredFareDesk::StoredFare stored = storedFare(1);
        QCOMPARE(stored.segments, segments);
        QCOMPARE(stored.passengers, QStringLiteral("2"));
        QCOMPARE(stored.fare, QStringLiteral("NOK2170"));
        QStringList flights;
        for (const StoredFareDesk::FlightLine &line : stored.lines)
            flights << line.airline + line.flight;
        QCOMPARE(flights, (QStringList{"SK1462", "SK1469"}));
    }

    // A price line fare with a flown segment that the booking does not hold cannot be stored for its segments: the
    // agent is told so, and nothing is sent.
    void priceLineSegmentMissingFromTheBooking() {
        QJsonObject root = bundledJson(QStringLiteral("several-fares"));
        QJsonObject booking = root.value(QStringLiteral("booking")).toObject();
        QJsonArray bookingSegments = booking.value(QStringLiteral("segments")).toArray();
        QJsonObject back = bookingSegments.at(1).toObject();
        back.insert(QStringLiteral("flight"), QStringLiteral("1471")); // the fare's SK 1469 is not booked
        bookingSegments.replace(1, back);
        booking.insert(QStringLiteral("segments"), bookingSegments);
        root.insert(QStringLiteral("booking"), booking);
        root.insert(QStringLiteral("lastCommand"), QStringLiteral("FQQ2"));
        run->startOnHost(scenarioOf(root));
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().code, 200);
        QCOMPARE(shown().first().text, CommonConstants::strPriceLineSegmentsNotBooked + QStringLiteral("\r") +
                                           CommonConstants::strScriptWillTerminate);
        QVERIFY(run->ended());
        QCOMPARE(run->host->receivedCommands(), QStringList{QStringLiteral("FQQ2")});
    }

    // A pricing's own fare whose display does not name the price line's passengers: it goes by the pricing command,
    // /P1-2, as before the fare quotes named them (then it was "No FQQ display found!").
    void pricingsOwnFareWithoutItsPassengersLine() {
        const Scenario sample = FareUpdateHarness::scenario(QStringLiteral("sample"));
        auto host = std::make_shared<SimulatedHost>(sample);
        QString answer = HostScreens::fareQuote(kPricing, 1, sample.priceLines.first(), {1, 2});
        QVERIFY(answer.contains(QLatin1String("PRICE LINE 01   PAX 1-2   ADT")));
        answer.replace(QStringLiteral("PRICE LINE 01   PAX 1-2   ADT   LAST TKT 14MAR\n"), QString());
        ScriptedLink::Script &script = *run->fixture->script;
        script.lastCommand = kPricing;
        script.booking = HostScreens::booking(sample);
        script.responder = [host, answer](const QString &sent) {
            return LinkReply::success(sent == kPricing ? answer : host->send(sent));
        };
        run->host = host;
        run->run(0);
        QVERIFY(form());
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QCOMPARE(box("txtPassRel")->text(), QStringLiteral("1-2"));
        QCOMPARE(box("txtSegRel")->text(), QStringLiteral("3-5"));

        clickOK();
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QVERIFY(run->ended());
        QCOMPARE(storedFare(1).passengers, QStringLiteral("1-2"));
        QCOMPARE(storedFare(1).segments, QStringLiteral("3-5"));
    }

    // A tax after the XF breakdown stays a tax: the stored taxes add up to the total the host showed. Before, it
    // went into the fare calculation with the breakdown.
    void taxAfterTheXfBreakdownIsStoredAsATax() {
        QJsonObject root = bundledJson(QStringLiteral("xf-taxes"));
        root.insert(QStringLiteral("priceLines"), [&] {
            QJsonArray lines = root.value(QStringLiteral("priceLines")).toArray();
            QJsonObject line = lines.at(0).toObject();
            line.insert(QStringLiteral("taxes"), QJsonArray{"30.90US", "9.00XF", "25.00ZZ"});
            line.insert(QStringLiteral("xfBreakdown"), QJsonArray{"ORD4.50", "LAX4.50"});
            lines.replace(0, line);
            return lines;
        }());
        run->startOnHost(scenarioOf(root));
        QVERIFY(form());
        // The host's tax line reads 30.90US 9.00XF ORD4.50 LAX4.50 25.00ZZ.
        QCOMPARE(run->host->receivedCommands().size(), 1);
        QCOMPARE(box("txtTaxes")->text(), QStringLiteral("30.90US/9.00XF/25.00ZZ"));
        const QString calc =
            QStringLiteral("CHI UA LAX Q6.50 203.00KA7NR UA CHI Q6.50 196.00KA7NR USD412.00END ZPORDLAX"
                           " XF ORD4.5 LAX4.5");
        QCOMPARE(box("txtFareCalc")->text(), calc);

        clickOK();
        QVERIFY(run->ended());
        QVERIFY(run->ttiCommands().first().contains(QLatin1String(R"(/TX"30.90US","9.00XF","25.00ZZ")")));
        const StoredFareDesk::StoredFare stored = storedFare(1);
        QCOMPARE(stored.taxes, (QStringList{"30.90US", "9.00XF", "25.00ZZ"}));
        QCOMPARE(stored.fareCalc, calc);
    }

    // FXP/S3-5/S: the empty option leaves no separator, so OK goes through (before, the segment relation read
    // "3-5," and every OK failed with "Segment Relation: not entered correctly.").
    void emptyPricingOptionDoesNotBlockOK() {
        const Scenario sample = FareUpdateHarness::scenario(QStringLiteral("sample"));
        // A host that takes the empty option: the scripted pricing answer, the stored-fare desk for the rest.
        auto host = std::make_shared<SimulatedHost>(sample);
        const QString command = QStringLiteral("FXP/S3-5/S");
        const QString answer = HostScreens::fareQuote(command, 1, sample.priceLines.first(), {1, 2});
        ScriptedLink::Script &script = *run->fixture->script;
        script.lastCommand = command;
        script.booking = HostScreens::booking(sample);
        script.responder = [host, command, answer](const QString &sent) {
            return LinkReply::success(sent == command ? answer : host->send(sent));
        };
        run->host = host;
        run->run(0);
        QVERIFY(form());
        QCOMPARE(box("txtSegRel")->text(), QStringLiteral("3-5"));

        clickOK();
        QVERIFY2(shown().isEmpty(), qPrintable(shown().isEmpty() ? QString() : shown().first().text));
        QVERIFY(run->ended());
        QCOMPARE(storedFare(1).segments, QStringLiteral("3-5"));
    }

    // The main road: the sample booking, two segments edited, OK; the host holds what was typed.
    void mainRoad() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());

        run->typeOver(box("txtFareBasis"), QStringLiteral("mpronox1"));
        run->typeOver(box("txtTicketDes"), QStringLiteral("ch25"));
        run->typeOver(box("txtNVB"), QStringLiteral("10mar"));
        run->typeOver(box("txtNVA"), QStringLiteral("14mar"));
        run->typeOver(box("txtBG"), QStringLiteral("2pc"));
        run->clickRow(3);
        run->typeOver(box("txtFareBasis"), QStringLiteral("mv7nolongfb"));
        run->typeOver(box("txtBG"), QStringLiteral("20"));
        run->typeOver(box("txtNVB"), QString());
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        run->typeOver(box("txtTaxes"), QStringLiteral("284yq/173gb/92no"));
        run->typeOver(box("txtFareCalc"),
                      QStringLiteral("osl sk x/cph sk lon263.16mprono ba osl253.16mv7no nuc516.32end"));

        clickOK(); // row 3's boxes are applied by OK
        QVERIFY(shown().isEmpty());
        QVERIFY(run->ended());
        QCOMPARE(run->fixture->programEnd.count, 1);
        QVERIFY(!run->form());
        QCOMPARE(run->ttiCommands().size(), 3);

        const StoredFareDesk::StoredFare stored = storedFare(1);
        QCOMPARE(stored.fare, QStringLiteral("NOK4600"));
        QCOMPARE(stored.fareIdentifier, QStringLiteral("F"));
        QCOMPARE(stored.equivalent, QString());
        QCOMPARE(stored.taxes, (QStringList{"284YQ", "173GB", "92NO"}));
        QCOMPARE(stored.passengers, QStringLiteral("1-2"));
        QCOMPARE(stored.segments, QStringLiteral("3-5"));
        QCOMPARE(stored.fareCalc, QStringLiteral("OSL SK X/CPH SK LON263.16MPRONO BA OSL253.16MV7NO NUC516.32END"));
        QCOMPARE(stored.lines.size(), 3);

        const StoredFareDesk::FlightLine &first = stored.lines.at(0);
        QCOMPARE(first.airline + first.flight, QStringLiteral("SK1462"));
        QCOMPARE(first.fareBasis, QStringLiteral("MPRONOX1  CH25"));
        QCOMPARE(first.baggage, QStringLiteral("2PC"));
        QCOMPARE(first.nvb, QStringLiteral("10MAR"));
        QCOMPARE(first.nva, QStringLiteral("14MAR"));

        const StoredFareDesk::FlightLine &second = stored.lines.at(1);
        QCOMPARE(second.fareBasis, QStringLiteral("MPRONO"));
        QCOMPARE(second.baggage, QStringLiteral("1PC"));
        QVERIFY(second.transfer); // the sample's Copenhagen is a transfer point

        const StoredFareDesk::FlightLine &third = stored.lines.at(2);
        QCOMPARE(third.fareBasis, QStringLiteral("MV7NOLONGFB"));
        QCOMPARE(third.baggage, QStringLiteral("20K"));
        QCOMPARE(third.nvb, QString());
        QCOMPARE(third.nva, QStringLiteral("19MAR"));
    }

    // A fare calculation longer than the 248 characters its help text promises gets the form's message on OK, over
    // the terminal's socket as anywhere: nothing more reaches the terminal, and the form stays open with the text.
    // One of 248 characters is stored.
    void fareCalcLongerThan248OnTheSocket_data() {
        QTest::addColumn<int>("chars");
        QTest::addColumn<bool>("refused");
        QTest::newRow("249 characters") << 249 << true;
        QTest::newRow("248 characters") << 248 << false;
    }
    void fareCalcLongerThan248OnTheSocket() {
        QFETCH(int, chars);
        QFETCH(bool, refused);
        run->startOnSocket(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());
        const qsizetype before = run->terminal->requests().size();
        QString calc = QStringLiteral("OSL SK X/CPH SK LON M253.16BA OSL M253.16NUC506.32END ROE8.887530 ");
        calc += QString(chars - calc.size(), QLatin1Char('Q'));
        box("txtFareCalc")->setText(calc); // pasted: typing is not limited either
        clickOK();

        const QList<QJsonObject> requests = run->terminal->requests();
        if (refused) {
            QCOMPARE(shown().size(), 1);
            QCOMPARE(shown().first().title, kFormError);
            QCOMPARE(shown().first().text, notEntered("Fare Calculation"));
            QCOMPARE(requests.size(), before);
            QVERIFY(!run->ended());
            QCOMPARE(box("txtFareCalc")->text(), calc);
            return;
        }
        QVERIFY(run->ended());
        QCOMPARE(requests.size(), before + 3);
        QCOMPARE(requests.at(before + 1).value(QStringLiteral("command")).toString(),
                 QStringLiteral("TTIC/TS\"1\"/FC\"") + calc + QLatin1Char('"'));
    }

    // A 24-segment fare whose commands cannot be saved when the terminal goes away: the one message lists the three
    // commands whole (the segment data of all 24 segments among them), each no longer than a terminal's line, and
    // still ends with "The script will terminate."; the real message box shows all of it.
    void longReportIsShownWhole() {
        QFile blocker(run->fixture->folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        run->fixture->dataFolder = blocker.fileName() + QStringLiteral("/data");
        run->startOnHost(FareUpdateHarness::scenarioFromJson(FareUpdateHarness::flightsScenario(24)));
        QVERIFY(form());
        QCOMPARE(run->list()->count(), 24);
        run->host->setOnline(false);
        clickOK();

        QCOMPARE(shown().size(), 1);
        const RecordingPresenter::Shown message = shown().first();
        QVERIFY(message.text.endsWith(QStringLiteral("\rThe script will terminate.")));
        QVERIFY(!message.text.contains(QStringLiteral("[cut:")));
        const QStringList lines = message.text.split(QRegularExpression(QStringLiteral("\r\n|\r")));
        const QStringList commands = lines.filter(QRegularExpression(QStringLiteral("^TTI[FCS]/")));
        QCOMPARE(commands.size(), 3);
        QCOMPARE(commands.at(2).count(QStringLiteral("MPRONO,")), 24);
        QVERIFY(commands.at(2).endsWith(QStringLiteral("/NA\"") + QStringLiteral("12MAR,").repeated(24) + "\""));
        for (const QString &command : commands)
            QVERIFY(command.size() <= HostLink::MaxCommandChars);

        MessageBoxPresenter presenter;
        QString seen;
        QTimer::singleShot(0, [&seen] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            if (auto *area = box->findChild<QPlainTextEdit *>(QStringLiteral("messageText")))
                seen = area->toPlainText();
            box->close();
        });
        presenter.showScriptMessage(message.code, message.title, message.text);
        QCOMPARE(seen, lines.join(QLatin1Char('\n')));
    }

    // The terminal goes away before OK: the failure ends the script as any failure of the link does, and its one
    // message names the file in the data folder that keeps the three commands, with what the agent typed.
    void deadLinkEndsTheScriptWithTheCommandsSaved() {
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(form());
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        run->host->setOnline(false);
        clickOK();

        QCOMPARE(shown().size(), 1);
        const RecordingPresenter::Shown message = shown().first();
        QVERIFY(message.scriptMessage);
        QCOMPARE(message.code, LibraryErrors::LinkFailed);
        QCOMPARE(message.title, QStringLiteral("Tarifix"));
        QVERIFY2(message.text.startsWith(QStringLiteral("The link to the terminal is closed.\r\nThe stored fare was "
                                                        "not completely written:\r\n")),
                 qPrintable(message.text));
        QVERIFY(message.text.endsWith(QStringLiteral("\rThe script will terminate.")));
        QVERIFY(run->ended());
        QVERIFY(!run->form());
        QVERIFY(run->ttiCommands().isEmpty());

        const QDir data(run->fixture->dataFolder);
        const QStringList files = data.entryList({QStringLiteral("unsent-*")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // The journal of stored fares names the booking the form read, and that nothing was stored.
        QFile journalFile(StoredFareJournal::Path(data.path()));
        QVERIFY(journalFile.open(QIODevice::ReadOnly));
        const QList<QByteArray> records = journalFile.readAll().split('\n');
        QCOMPARE(records.size(), 2); // one record, with its line end
        const std::optional<StoredFareJournal::Record> record = StoredFareJournal::FromLine(records.first());
        QVERIFY(record);
        QCOMPARE(record->booking, QStringLiteral("7XK4QP"));
        QCOMPARE(record->segments, QStringLiteral("3-5"));
        QCOMPARE(record->outcome, StoredFareJournal::Outcome::NotSent);
        QCOMPARE(record->exchanges.size(), 1);
        QVERIFY(!record->exchanges.first().answered);
        QVERIFY(message.text.contains(QStringLiteral("in the file:\r\n") +
                                      QDir::toNativeSeparators(data.filePath(files.first())) + QStringLiteral("\r\n")));
        QFile saved(data.filePath(files.first()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QList<QByteArray> commands = saved.readAll().split('\n');
        QCOMPARE(commands.size(), 4); // three lines, each ending with a line end
        QVERIFY(commands.at(0).startsWith("TTIF/") && commands.at(0).contains("/FA\"NOK4600\""));
        QVERIFY(commands.at(1).startsWith("TTIC/TS\"?\"/FC\""));
        QVERIFY(commands.at(2).startsWith("TTIS/TS\"?\"/LN\"?,?X,?,\""));
    }
};

QTEST_MAIN(TestFrmTTIinputOK)
#include "tst_frmttiinput_ok.moc"
