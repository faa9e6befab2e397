/*
 * Checks how Common colours a mandatory box and how it decides whether OK is enabled. The tests
 * prepare a FareRecord and a FakeFareView, call MarkMandatory or EnableOK, and read the colours
 * and the OK state back from the view. MarkMandatory sets the colour first and then lets EnableOK
 * decide, which combines the texts in the view's boxes with the segment values stored in the
 * record. Record and view are rebuilt before each test, so a test may spoil them freely.
 */
#include "fare/Common.h"
#include "fare/ErrorConstants.h"
#include "tests/support/FakeFareView.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>

namespace {
constexpr quint32 kLightYellow = 0x80FFFF;
constexpr quint32 kWhite = 0xFFFFFF;
// Neither of the two expected colours, so a box that MarkMandatory left untouched cannot pass a
// comparison with white or light yellow.
constexpr quint32 kUnset = 0x123456;
} // namespace

class TestMandatoryMarking : public QObject {
    Q_OBJECT

    ScriptFixture *fixture = nullptr;
    Common *common = nullptr;
    FakeFareView view;

    // Three segments; the list shows segments 1 and 3 (2 is a surface sector without a row).
    void setUpRecord() {
        FareRecord &fare = common->fare;
        // Segments count from 1 and index 0 stays empty, so segment 3 is at astrBG[3]. Segment 2
        // is blank in these columns, which must not matter because colSegments leaves it out.
        fare.astrAirline = {"", "SK", "", "SK"};
        fare.astrFareBasis = {"", "YOW", "", "MOW"};
        fare.astrBG = {"", "20K", "", "1PC"};
        fare.colSegments = {1, 3};
        view = FakeFareView();
        // Has to agree with colSegments: list row n stands for colSegments[n - 1], so row 2 is
        // segment 3.
        view.rows = 2;
        view.texts[FareBox::FareIdentifier] = QStringLiteral("F");
        view.texts[FareBox::Fare] = QStringLiteral("NOK4500");
        view.texts[FareBox::FareCalc] = QStringLiteral("OSL SK CPH 450.00 NUC450.00 END");
        for (FareBox box : {FareBox::FareBasis, FareBox::BG, FareBox::Fare, FareBox::FareIdentifier, FareBox::FareCalc,
                            FareBox::Taxes})
            view.colours[box] = kUnset;
    }

private slots:
    void init() {
        fixture = new ScriptFixture;
        common = &fixture->start();
        // The failure tests read the error code back from objServices, so it is put in place
        // before a test calls Common.
        common->objServices = std::make_unique<ScriptServices>(fixture->messages);
        setUpRecord();
    }
    void cleanup() {
        delete fixture;
        fixture = nullptr;
        // The pointer refers to what the deleted fixture had started, so it is cleared together
        // with it.
        common = nullptr;
    }

    void marking_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("optional");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("empty, mandatory") << "" << false << kLightYellow;
        QTest::newRow("empty, optional") << "" << true << kWhite;
        QTest::newRow("filled") << "NOK1" << false << kWhite;
        // The text is not trimmed before the check, so a blank satisfies it. EnableOK treats a
        // blank fare the same way.
        QTest::newRow("one blank counts as filled") << " " << false << kWhite;
    }
    void marking() {
        QFETCH(QString, text);
        QFETCH(bool, optional);
        QFETCH(quint32, colour);
        view.texts[FareBox::Taxes] = text;
        common->MarkMandatory(view, FareBox::Taxes, optional);
        QCOMPARE(view.colours.value(FareBox::Taxes), colour);
        QCOMPARE(view.okCalls, 1); // always decides OK afterwards
        QVERIFY(view.okEnabled);   // the taxes box says nothing about OK
    }

    void okNeedsEveryMandatoryValue_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("everything present") << 0 << true;
        QTest::newRow("listed segment without BG") << 1 << false;
        QTest::newRow("listed segment without fare basis") << 2 << false;
        QTest::newRow("segment without row imposes nothing") << 3 << true;
        QTest::newRow("empty fare identifier") << 4 << false;
        QTest::newRow("empty fare") << 5 << false;
        QTest::newRow("empty fare calculation") << 6 << false;
        QTest::newRow("blank fare counts as present") << 7 << true;
        QTest::newRow("empty list: fare boxes alone") << 8 << true;
        QTest::newRow("no segment being edited (several rows): segment boxes not looked at") << 9 << true;
        // The segment being edited goes from its boxes: an emptied (light yellow) box holds OK back.
        QTest::newRow("segment being edited, fare basis box emptied") << 10 << false;
        QTest::newRow("segment being edited, baggage box emptied") << 11 << false;
        QTest::newRow("segment being edited, both boxes filled") << 12 << true;
        QTest::newRow("segment being edited: filled boxes do not stand in for an empty stored value") << 13 << false;
    }
    // Spoils the complete record or view in the way that "what" selects, then lets EnableOK
    // decide. Numbers without a case, such as 0, leave everything present.
    void okNeedsEveryMandatoryValue() {
        QFETCH(int, what);
        QFETCH(bool, enabled);
        FareRecord &fare = common->fare;
        switch (what) {
        case 1:
            fare.astrBG[3].clear();
            break;
        case 2:
            fare.astrFareBasis[1].clear();
            break;
        case 3:
            fare.astrBG[2].clear();
            break;
        case 4:
            view.texts[FareBox::FareIdentifier].clear();
            break;
        case 5:
            view.texts[FareBox::Fare].clear();
            break;
        case 6:
            view.texts[FareBox::FareCalc].clear();
            break;
        case 7:
            view.texts[FareBox::Fare] = QStringLiteral(" ");
            break;
        case 8:
            fare.colSegments.clear();
            // Segment 1 loses its baggage value too, which shows that stored values do not count
            // once the list has no rows.
            fare.astrBG[1].clear();
            view.rows = 0;
            break;
        case 9:
            // The record still holds both values for segments 1 and 3, and intCurrentSeg is left
            // alone, so the emptied boxes have no say.
            view.texts[FareBox::FareBasis].clear();
            view.texts[FareBox::BG].clear();
            break;
        case 13:
            fare.astrFareBasis[3].clear();
            fare.astrBG[3].clear();
            // 13 is neither 10 nor 11, so the shared code below fills both boxes while the stored
            // values of segment 3 are gone. OK needs the box and the stored value.
            [[fallthrough]];
        case 10:
        case 11:
        case 12:
            // Row 2 of the list, which is segment 3. The boxes get that segment's stored values,
            // MOW and 1PC, except for the box that case 10 or 11 empties.
            fare.intCurrentSeg = 2;
            view.texts[FareBox::FareBasis] = what == 10 ? QString() : QStringLiteral("MOW");
            view.texts[FareBox::BG] = what == 11 ? QString() : QStringLiteral("1PC");
            break;
        default:
            break;
        }
        // Starting from the opposite state makes the comparison fail if EnableOK does not set OK
        // at all.
        view.okEnabled = !enabled;
        common->EnableOK(view);
        QCOMPARE(view.okEnabled, enabled);
    }

    void storingTheMissingValueEnablesOK() {
        common->fare.astrBG[3].clear();
        common->EnableOK(view);
        QVERIFY(!view.okEnabled);
        common->fare.astrBG[3] = QStringLiteral("2PC");
        common->EnableOK(view);
        QVERIFY(view.okEnabled);
    }

    void clearingTheFareMarksItAndDisablesOK() {
        view.texts[FareBox::Fare].clear();
        common->MarkMandatory(view, FareBox::Fare, false);
        QCOMPARE(view.colours.value(FareBox::Fare), kLightYellow);
        QVERIFY(!view.okEnabled);
        // One letter is enough: the fare is checked for presence, not for being a readable amount.
        view.texts[FareBox::Fare] = QStringLiteral("N");
        common->MarkMandatory(view, FareBox::Fare, false);
        QCOMPARE(view.colours.value(FareBox::Fare), kWhite);
        QVERIFY(view.okEnabled);
    }

    void optionalStillNeedsTheStoredSegmentData() {
        // Optional affects the colour alone. The empty box turns white, yet OK stays off because
        // listed segment 3 has no stored fare basis.
        common->fare.astrFareBasis[3].clear();
        view.texts[FareBox::FareBasis].clear();
        common->MarkMandatory(view, FareBox::FareBasis, true);
        QCOMPARE(view.colours.value(FareBox::FareBasis), kWhite);
        QVERIFY(!view.okEnabled);
    }

    // A list row that points outside the record is a fault of EnableOK (110); MarkMandatory passes it on with the
    // code it already carries, after the colour was set. OK keeps the state it had.
    void badRowFailsWithTheCodeOfEnableOK() {
        // The columns have indexes 0 to 3, so 7 lies outside them. The fare box is emptied as
        // well, and the bad row still surfaces as an error instead of being hidden by a plain
        // disabled OK.
        common->fare.colSegments = {1, 7};
        view.okEnabled = true;
        view.texts[FareBox::Fare].clear();
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->MarkMandatory(view, FareBox::Fare, false));
        QCOMPARE(common->objServices->ErrorNumber(), ErrorConstants::errEnableOK);
        QCOMPARE(view.colours.value(FareBox::Fare), kLightYellow);
        QCOMPARE(view.okCalls, 0);
        QVERIFY(view.okEnabled);
    }

    void moreRowsThanSegmentsFails() {
        // EnableOK goes by the view's row count, and row 3 has no entry in colSegments, which
        // holds two.
        view.rows = 3;
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->EnableOK(view));
        QCOMPARE(common->objServices->ErrorNumber(), ErrorConstants::errEnableOK);
    }
};

// The fakes need no window, so a core application is enough. The moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMandatoryMarking)
#include "tst_mandatorymarking.moc"
