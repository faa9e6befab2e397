#include "fare/CommonConstants.h"
#include "hostlib/LibraryErrors.h"
#include "hostsim/StoredFareDesk.h"
#include "tests/forms/FareUpdateFormHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
const QString kFormError = QStringLiteral("Tarifix form error");
const QString kPricing = QStringLiteral("FXP/S3-5/P1-2");

// The sample booking with a "tti" section for the stored-fare desk.
Scenario sampleWith(const QJsonObject &tti) {
    QFile file(QStringLiteral(":/hostsim/scenarios/sample.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the sample scenario is not bundled");
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    root.insert(QStringLiteral("tti"), tti);
    return FareUpdateHarness::scenarioFromJson(QJsonDocument(root).toJson());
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
        run->typeOver(box("txtFareCalc"), QStringLiteral("osl sk x/cph sk lon m263.16ba osl m253.16nuc516.32end"));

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
        QCOMPARE(stored.fareCalc, QStringLiteral("OSL SK X/CPH SK LON M263.16BA OSL M253.16NUC516.32END"));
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
        const QStringList files = data.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(message.text.contains(QStringLiteral("in the file:\r\n") + data.filePath(files.first()) +
                                      QStringLiteral("\r\n")));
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
