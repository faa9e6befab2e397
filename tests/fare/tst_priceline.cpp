/*
 * Drives Common::SelectPriceLine against a simulated host and checks the commands sent, the fare
 * record, the messages and the form calls. The typed text goes out behind FQQ. An accepted answer
 * fills the record, then the dialog is hidden and the update form shown. A refused answer gives a
 * message and returns the focus to the dialog, while a technical failure is thrown as ScriptError
 * with its code left in objServices. The host is shared by the test and the link, which is how the
 * test sees what was sent.
 */
#include "fare/Common.h"
#include "hostlib/LibraryErrors.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/FakeFormHost.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>
#include <memory>

namespace {
// The price line dialog as SelectPriceLine sees it.
struct FakePriceLineDialog : PriceLineView {
    QString text;
    // Counts how often the focus came back to the input, which is the sign that the agent is asked
    // for another number.
    int focusCalls = 0;
    QString fareItemText() const override { return text; }
    void focusFareItem() override { ++focusCalls; }
};
} // namespace

// Each test starts with the pricing already done, the dialog open and an empty record.
class TestPriceLine : public QObject {
    Q_OBJECT

    std::shared_ptr<SimulatedHost> host;
    std::unique_ptr<ScriptFixture> fixture;
    FakeFormHost forms;
    FakePriceLineDialog dialog;

    Common &common() { return *fixture->common; }
    // The first command is the FXP that init() sends itself, so it is dropped; an empty result
    // means that SelectPriceLine sent nothing.
    QStringList commandsAfterPricing() const { return host->receivedCommands().mid(1); }

    // Selects the price line typed as text; true when it returned normally.
    bool select(const QString &text) {
        // True does not mean that the price line was taken: a wrong number is reported by message
        // and also returns normally. Exceptions other than ScriptError are not caught and would
        // fail the test.
        dialog.text = text;
        try {
            common().SelectPriceLine(dialog, forms);
            return true;
        } catch (const ScriptError &) {
            return false;
        }
    }

private slots:
    void init() {
        QString error;
        auto scenario = Scenario::load(QStringLiteral("several-fares"), &error);
        // When this fails, Qt Test skips the test function, so the scenario is not dereferenced
        // below while empty.
        QVERIFY2(scenario, qPrintable(error));
        host = std::make_shared<SimulatedHost>(std::move(*scenario));
        host->send(QStringLiteral("FXP")); // the agent's pricing: three price lines
        fixture = std::make_unique<ScriptFixture>();
        // Set before the host objects are started, so that they get a link to this simulated host.
        // A link made here shares the same host and therefore sees the FXP sent above.
        fixture->openLink = [this]() -> std::unique_ptr<HostLink> { return std::make_unique<SimulatedHostLink>(host); };
        fixture->startWithHostObjects();
        forms = FakeFormHost();
        // The dialog starts open, so that a test can tell hiding it from leaving it alone.
        forms.priceLineDialog.loaded = forms.priceLineDialog.visible = true;
        dialog = FakePriceLineDialog();
    }
    void cleanup() { fixture.reset(); }

    void anAcceptedPriceLineFillsTheRecordThenHidesAndShows() {
        QVERIFY(select(QStringLiteral("3")));
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ3")});
        QCOMPARE(common().fare.strFare, QStringLiteral("NOK290"));
        QCOMPARE(common().fare.astrBG.value(2), QStringLiteral("10K"));
        // The order matters here: the dialog is hidden before the update form is shown. It stays
        // loaded, as the next checks require.
        QCOMPARE(forms.calls,
                 (QStringList{QStringLiteral("hidePriceLineDialog"), QStringLiteral("showFareUpdateForm")}));
        QVERIFY(forms.priceLineDialog.loaded);
        QVERIFY(!forms.priceLineDialog.visible);
        QCOMPARE(dialog.focusCalls, 0);
        QVERIFY(fixture->messages.shown.isEmpty());
    }

    void aWrongNumberIsReportedAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("command");
        QTest::newRow("7") << "7"
                           << "FQQ7";
        QTest::newRow("leading zero") << "05"
                                      << "FQQ05";
        QTest::newRow("99") << "99"
                            << "FQQ99";
    }
    void aWrongNumberIsReportedAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, command);
        // A wrong number is an expected answer, not an error: the call returns normally and
        // ErrorNumber() stays 0.
        QVERIFY(select(typed));
        QCOMPARE(commandsAfterPricing(), QStringList{command});
        QCOMPARE(fixture->messages.shown.size(), 1);
        QVERIFY(!fixture->messages.shown.first().scriptMessage);
        QCOMPARE(fixture->messages.shown.first().title, QStringLiteral("Check sequence number"));
        // The message repeats the typed text and not its numeric value, so 05 is reported as 05.
        QCOMPARE(fixture->messages.shown.first().text,
                 QStringLiteral("Price line number ") + typed + QStringLiteral(" is wrong!"));
        QCOMPARE(dialog.focusCalls, 1);
        QVERIFY(forms.calls.isEmpty());
        // An upper bound of -1 means that the record holds no segment columns, so nothing of the
        // refused answer was stored.
        QCOMPARE(common().fare.segmentUpperBound(), -1);
        QCOMPARE(common().objServices->ErrorNumber(), 0);
    }

    void theLeadingZeroReachesTheHostAsTyped() {
        QVERIFY(select(QStringLiteral("02")));
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ02")});
        QCOMPARE(common().fare.strFare, QStringLiteral("NOK2170"));
    }

    void aNumberTheLibraryRefusesIsNeverSent_data() {
        // One or two digits and nothing else get through, as the accepted 7, 05 and 99 show from
        // the other side.
        QTest::addColumn<QString>("typed");
        QTest::newRow("leading blank") << " 5";
        QTest::newRow("point") << "5.";
        QTest::newRow("plus") << "+5";
        QTest::newRow("empty") << "";
        QTest::newRow("three digits") << "123";
    }
    void aNumberTheLibraryRefusesIsNeverSent() {
        QFETCH(QString, typed);
        QVERIFY(!select(typed));
        QVERIFY(commandsAfterPricing().isEmpty());
        QCOMPARE(common().objServices->ErrorNumber(), LibraryErrors::BadRequest); // the library's code is kept
        QVERIFY(forms.calls.isEmpty());
    }

    // A fare quote that does not name the price line's passengers: its fare would be stored for them, so it is not
    // taken, and the message says why (before, every line read "Price line number n is wrong!"). The dialog stays
    // open for another line.
    void aFareQuoteThatDoesNotNameItsPassengers_data() {
        QTest::addColumn<QString>("line"); // what stands instead of the line that names the price line
        QTest::newRow("no such line") << "";
        QTest::newRow("no PAX") << "PRICE LINE 02   CHD   LAST TKT 22APR";
        // The range 2- has no end, so the text after PAX cannot be read as passengers.
        QTest::newRow("passengers that do not read") << "PRICE LINE 02   PAX 2-    CHD   LAST TKT 22APR";
    }
    void aFareQuoteThatDoesNotNameItsPassengers() {
        QFETCH(QString, line);
        // The command still goes to the simulated host, which keeps receivedCommands() complete;
        // just the line naming the passengers is swapped in the display that comes back.
        fixture->script->responder = [this, line](const QString &command) {
            QString display = host->send(command);
            display.replace(QStringLiteral("PRICE LINE 02   PAX 2     CHD   LAST TKT 22APR"), line);
            return LinkReply::success(display);
        };
        // Replaces the terminal made in init() with one whose link answers through the responder
        // above.
        common().objTerminal =
            std::make_unique<HostTerminal>(*common().objServices, std::make_unique<ScriptedLink>(fixture->script));
        QVERIFY(select(QStringLiteral("2")));
        QCOMPARE(commandsAfterPricing(), QStringList{QStringLiteral("FQQ2")});
        QCOMPARE(fixture->messages.shown.size(), 1);
        QVERIFY(!fixture->messages.shown.first().scriptMessage);
        QCOMPARE(fixture->messages.shown.first().title, QStringLiteral("Tarifix"));
        QCOMPARE(fixture->messages.shown.first().text,
                 QStringLiteral("The fare quote of price line 2 does not name its passengers, so its fare cannot be "
                                "stored for them."));
        QCOMPARE(dialog.focusCalls, 1);
        QVERIFY(forms.calls.isEmpty());
        QCOMPARE(common().fare.segmentUpperBound(), -1);
        // The flag stays off together with the record. Otherwise a later store would take its
        // passengers from a price line that was refused.
        QVERIFY(!common().blnFareByPriceLine);
        QCOMPARE(common().objServices->ErrorNumber(), 0);

        // A line whose fare quote names them is still taken.
        fixture->script->responder = [this](const QString &command) { return LinkReply::success(host->send(command)); };
        // The terminal still asks the same script, so the unchanged displays arrive without
        // building a new one. This also shows that a refusal leaves nothing behind that blocks the
        // next choice.
        QVERIFY(select(QStringLiteral("3")));
        QCOMPARE(common().fare.strFare, QStringLiteral("NOK290"));
        QCOMPARE(common().fare.strPassengers, QStringLiteral("3"));
        QVERIFY(common().blnFareByPriceLine);
    }

    void aFailureWithNothingPendingGetsCode125() {
        common().objTerminal.reset(); // released: the send fails without recording anything
        QVERIFY(!select(QStringLiteral("2")));
        // 125 is the code for a failure that brought none of its own. The tests for a refused
        // number and a broken link show that a code already recorded is kept.
        QCOMPARE(common().objServices->ErrorNumber(), 125);
        QCOMPARE(common().objServices->ErrorText(), QStringLiteral("A general error has occurred."));
        QVERIFY(forms.calls.isEmpty());
    }

    void aLinkFailureKeepsTheLibrarysCode() {
        // Going offline after the pricing makes the FQQ command the one that fails.
        host->setOnline(false);
        QVERIFY(!select(QStringLiteral("2")));
        QCOMPARE(common().objServices->ErrorNumber(), LibraryErrors::LinkFailed);
        QCOMPARE(common().fare.segmentUpperBound(), -1);
    }
};

QTEST_GUILESS_MAIN(TestPriceLine)
#include "tst_priceline.moc"
