/*
 * Checks the findings FareCheck::check reports for a ticket's fare boxes, fare calculation and
 * segment dates. Inputs come by two paths: typed strings go straight into a FareCheck::Input,
 * while host displays pass through FareQuoteDisplayParser and Common::ExtractFareRecord, which
 * yield a record and a fake form that FareCheck::inputOf turns into an Input. The helpers shrink
 * findings to short strings such as "NVA+NVB@2", so the tables can state whole results, order
 * included. Where a finding carries a right value, the tests write it back and check again,
 * expecting the finding to be gone. The rows made from the documentation need TARIFIX_SOURCE_DIR
 * to be set.
 */
#include "fare/Common.h"
#include "fare/FareCheck.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/ResultBag.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/HostScreens.h"
#include "hostsim/Scenario.h"
#include "tests/support/BundledPriceLines.h"
#include "tests/support/FakeFareView.h"
#include "tests/support/ScriptFixture.h"

#include <QFile>
#include <QLocale>
#include <QTest>

namespace {

// Boxes without a case of their own share the name "other", so a table cannot tell two of them
// apart. Give a box its own case before a row expects it.
QString boxName(FareBox box) {
    switch (box) {
    case FareBox::Fare:
        return QStringLiteral("Fare");
    case FareBox::Equiv:
        return QStringLiteral("Equiv");
    case FareBox::Taxes:
        return QStringLiteral("Taxes");
    case FareBox::FareCalc:
        return QStringLiteral("FareCalc");
    case FareBox::NVB:
        return QStringLiteral("NVB");
    case FareBox::NVA:
        return QStringLiteral("NVA");
    case FareBox::FareBasis:
        return QStringLiteral("FareBasis");
    default:
        return QStringLiteral("other");
    }
}

// A finding as "Box+Box" (fare level) or "Box+Box@segment".
QStringList describe(const QList<FareCheck::Finding> &findings) {
    // Findings and their boxes keep the order the check gave them, so a table row fixes that order
    // too: boxes NVA and NVB in segment 2 give "NVA+NVB@2", which does not equal "NVB+NVA@2".
    QStringList result;
    for (const FareCheck::Finding &finding : findings) {
        QStringList boxes;
        for (const FareBox box : finding.boxes)
            boxes.append(boxName(box));
        QString text = boxes.join(QLatin1Char('+'));
        // Segment 0 marks a finding about the whole fare, since real segments count from 1.
        if (finding.segment > 0)
            text += QLatin1Char('@') + QString::number(finding.segment);
        result.append(text);
    }
    return result;
}

// The right value of each finding, "Box=text", or "-" where the finding has no single right value.
QStringList rightValuesOf(const QList<FareCheck::Finding> &findings) {
    // There is one entry for each finding, in the same order, so a "-" keeps its place. The right
    // box is dereferenced only after canPutRight() has said that there is one.
    QStringList result;
    for (const FareCheck::Finding &finding : findings)
        result.append(finding.canPutRight() ? boxName(*finding.rightBox) + QLatin1Char('=') + finding.rightText
                                            : QStringLiteral("-"));
    return result;
}

// Without findings the result is an empty string, which rightValues() relies on to see that a
// corrected fare has nothing left to report. Elsewhere it serves as the failure message.
QString texts(const QList<FareCheck::Finding> &findings) {
    QStringList result;
    for (const FareCheck::Finding &finding : findings)
        result.append(finding.text);
    return result.join(QLatin1Char('\n'));
}

// Segments and today's date stay at their defaults, so with this input the check has no flight
// dates, NVB, NVA or segment fare bases to look at, and the findings are about the fare level
// alone.
FareCheck::Input fareLevel(const QString &fare, const QString &equiv, const QString &taxes, const QString &calc) {
    FareCheck::Input input;
    input.fare = fare;
    input.equivFare = equiv;
    input.taxes = taxes;
    input.fareCalc = calc;
    return input;
}

// The record that the extraction makes of a fare-quote display, and the form's boxes as the load fills them.
struct Extracted {
    // Stays false when the extraction throws. Callers verify it first, because the record and the
    // view are then still empty.
    bool ok = false;
    FareRecord record;
    FakeFareView view;
};

// Runs the display through the parser and the extraction, then copies the fare-level values into a
// fake form. NVB, NVA and the fare basis are left unset, so a caller that names an edited segment
// must fill the date boxes itself.
Extracted extract(const QString &display) {
    Extracted result;
    ScriptFixture fixture;
    Common &common = fixture.startWithHostObjects();
    FareQuoteDisplayParser parser(*common.objServices);
    const ResultBag bag = parser.Parse(display, ResultBag());
    // An exception from the extraction becomes ok == false, so the test fails at its own QVERIFY
    // with the row's name.
    try {
        common.ExtractFareRecord(bag);
    } catch (...) {
        return result;
    }
    result.ok = true;
    // The record is copied because the fixture and the Common it handed out are local to this
    // function, while the result outlives them.
    result.record = common.fare;
    const FareRecord &fare = result.record;
    result.view.texts[FareBox::Fare] = fare.strFare;
    result.view.texts[FareBox::Equiv] = fare.strEquivFare;
    // The tax list has an unused entry at index 0, so the join starts with a slash that mid(1)
    // drops: {"", "30.90US", "18.00XF"} becomes "/30.90US/18.00XF" and then "30.90US/18.00XF". An
    // empty list gives an empty box.
    result.view.texts[FareBox::Taxes] = fare.astrTaxes.join(QLatin1Char('/')).mid(1);
    result.view.texts[FareBox::FareCalc] = fare.strFareCalc;
    return result;
}

// The fare-quote displays shown in the host display notes (the blocks that hold a fare calculation).
QList<QPair<QString, QString>> documentedDisplays() {
    // Walks the notes line by line and toggles between inside and outside a block at each fence.
    // The name of a display is its first line plus a running number, which keeps row names apart
    // when two displays start alike.
    QList<QPair<QString, QString>> displays;
    // If the file cannot be opened the list is empty, and the caller's demand for at least five
    // displays turns that into a failure. Text mode turns Windows line ends into plain ones, which
    // the exact comparison with the fence below needs.
    QFile file(qEnvironmentVariable("TARIFIX_SOURCE_DIR") + QStringLiteral("/docs/host-displays.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return displays;
    // Blocks fenced by ``` lines; only the plain ones (no language named) are displays.
    bool inBlock = false;
    // Remembers how the current block was opened, because the decision to keep it falls at its
    // closing fence.
    bool plain = false;
    QString display;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("```"))) {
            // Text between blocks is dropped. Lines inside are collected even for a block with a
            // language name, which is discarded later at its closing fence.
            if (inBlock)
                display += line + QLatin1Char('\n');
            continue;
        }
        // True just at a closing fence, as inBlock still has its old value here. The line break in
        // front of FC means that the fare calculation must start a line of its own and cannot be
        // the first line of the block.
        if (inBlock && plain && display.contains(QLatin1String("\nFC  ")))
            displays.append(
                {display.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(" #%1").arg(displays.size() + 1), display});
        // This must come before inBlock is flipped, since it asks whether the fence opens a block.
        // A closing fence sets plain to false, and so does an opening one with a language name or
        // a trailing blank.
        plain = !inBlock && line == QLatin1String("```");
        inBlock = !inBlock;
        display.clear();
    }
    // A block that is still open at the end of the file is not returned, because displays are
    // appended at closing fences.
    return displays;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with _data first to
// fill its table. The class has no fields, so tests share no state and can run alone or in any
// order.
class TestFareCheck : public QObject {
    Q_OBJECT

private slots:
    // The bundled scenarios' own fares, and the displays of the host display notes, as the extraction fills the
    // record and the form its boxes: nothing to report.
    void bundledFaresAddUp_data() {
        // The table holds finished display texts, so bundled price lines and documented displays
        // run through the same test body.
        QTest::addColumn<QString>("display");
        QString error;
        const QList<BundledPriceLine> bundled = bundledPriceLines(&error);
        // An empty list would leave the test without bundled rows and let it pass unnoticed, so it
        // is a failure with the loader's own message.
        QVERIFY2(!bundled.isEmpty(), qPrintable(error));
        for (const auto &[row, number, line] : bundled) {
            // The price line is rendered as a host screen first, which puts the parser and the
            // extraction under test as well as the check.
            QTest::newRow(qPrintable(row))
                << HostScreens::fareQuote(QStringLiteral("FQQ%1").arg(number), number, line, line.passengers);
        }
        const auto documented = documentedDisplays();
        // A lower bound guards against a moved file, an unset source directory or changed fences,
        // which would otherwise quietly shrink the table.
        QVERIFY2(documented.size() >= 5, "the host display notes show their fare-quote displays");
        for (const auto &[name, display] : documented)
            QTest::addRow("notes: %s", qPrintable(name)) << display;
    }
    void bundledFaresAddUp() {
        QFETCH(QString, display);
        Extracted extracted = extract(display);
        QVERIFY(extracted.ok);
        // Makes segment 1 the sole listed segment and, with the position below, the edited one.
        // inputOf() then takes its NVB and NVA from the form's boxes, which is why they are filled
        // from the record next.
        extracted.record.colSegments = {1};
        extracted.record.intCurrentSeg = 1;
        // value(1) gives an empty string when the display held no date for the segment, and the
        // check accepts an empty date. Plain indexing would go out of range there.
        extracted.view.texts[FareBox::NVB] = extracted.record.astrNVB.value(1);
        extracted.view.texts[FareBox::NVA] = extracted.record.astrNVA.value(1);
        const auto findings = FareCheck::check(FareCheck::inputOf(extracted.view, extracted.record)).findings;
        // The message lists the sentences of all findings, so a failing row shows which amounts or
        // dates did not fit.
        QVERIFY2(findings.isEmpty(), qPrintable(texts(findings)));
    }

    // An XF breakdown that the host prints over several tax entries: the extraction joins the entries after " XF "
    // and the check adds up every airport amount, also once the agent has changed the tax.
    void xfOfSeveralTaxEntries_data() {
        QTest::addColumn<QString>("xfTax");
        QTest::addColumn<QStringList>("expected");
        // The four airport amounts of 4.50 make 18.00, so the tax as priced fits and 19.00 does
        // not.
        QTest::newRow("as priced") << "18.00XF" << QStringList{};
        QTest::newRow("tax changed") << "19.00XF" << QStringList{"Taxes+FareCalc"};
    }
    void xfOfSeveralTaxEntries() {
        QFETCH(QString, xfTax);
        QFETCH(QStringList, expected);
        QString error;
        // The scenario supplies a complete price line as a base. The fare, equivalent, taxes,
        // breakdown and fare calculation are replaced below, so the numbers in this test do not
        // depend on the scenario's own.
        const std::optional<Scenario> scenario = Scenario::load(QStringLiteral("xf-taxes"), &error);
        QVERIFY2(scenario && !scenario->priceLines.isEmpty(), qPrintable(error));
        PriceLine line = scenario->priceLines.first();
        line.fare = QStringLiteral("USD412.00");
        // With no equivalent left, USD is the only currency in play and the XF tax can be compared
        // with the breakdown.
        line.equivalent.clear();
        line.taxes = QStringList{QStringLiteral("30.90US"), QStringLiteral("18.00XF")};
        // The amounts are written in three ways on purpose, 04.50, 4.50 and 4.5. The extraction is
        // expected to bring them all to 4.5 and to join the two entries with a blank.
        line.xfBreakdown = QStringList{QStringLiteral("ORD04.50LAX4.50SFO4.5"), QStringLiteral("MSP4.50")};
        // The components make 6.50 + 203.00 + 6.50 + 196.00 = 412.00, equal to the total and, at a
        // rate of 1, to the fare. Only the XF amounts can therefore cause a finding. The line has
        // no XF part, since that has to come from the breakdown entries.
        line.fareCalc = QStringLiteral("CHI UA LAX Q6.50 203.00UA CHI Q6.50 196.00NUC412.00END ROE1.000000");
        Extracted extracted = extract(HostScreens::fareQuote(QStringLiteral("FXX"), 1, line, line.passengers));
        QVERIFY(extracted.ok);
        // Compared before the box is overwritten, so the extraction of the taxes is proved apart
        // from the simulated edit.
        QCOMPARE(extracted.view.texts[FareBox::Taxes], QStringLiteral("30.90US/18.00XF"));
        // The edit goes into the form's box and leaves the record as priced, as when an agent
        // types over the tax.
        extracted.view.texts[FareBox::Taxes] = QStringLiteral("30.90US/") + xfTax;
        // The joined breakdown is tested before the findings, so a failure shows whether the
        // extraction or the adding up went wrong.
        QVERIFY2(extracted.record.strFareCalc.endsWith(QLatin1String(" XF ORD4.5LAX4.5SFO4.5 MSP4.5")),
                 qPrintable(extracted.record.strFareCalc));
        QCOMPARE(describe(FareCheck::check(FareCheck::inputOf(extracted.view, extracted.record)).findings), expected);
    }

    // How much of the line was read, with the reason the agent sees when it is not all.
    void readingOfTheLine_data() {
        QTest::addColumn<QString>("calc");
        QTest::addColumn<int>("reading");
        QTest::addColumn<QString>("why");
        // There is no rate in this line, yet it counts as read in full: one component of 450.00
        // and a total of 450.00 are enough.
        QTest::newRow("full") << "OSL SK X/CPH SK LON450.00NUC450.00END" << int(FareCheck::Reading::Full) << "";
        // The amounts do add up, 20.00 + 253.16 = 273.16, but the reader has no place for an
        // amount after H. A matching sum does not raise the reading to full.
        QTest::newRow("partial") << "OSL SK LON H20.00 253.16NUC273.16END" << int(FareCheck::Reading::Partial)
                                 << "an amount it cannot place";
        // Without a currency, amount and END there is nothing to compare with, so a line that
        // names cities and a carrier still counts as not read. An empty line gets the same reason.
        QTest::newRow("none") << "OSL SK LON" << int(FareCheck::Reading::None) << "no total";
        QTest::newRow("empty") << "" << int(FareCheck::Reading::None) << "no total";
    }
    void readingOfTheLine() {
        QFETCH(QString, calc);
        QFETCH(int, reading);
        QFETCH(QString, why);
        // The fare box is filled but plays no part in what is compared here, which is the reading
        // and its reason.
        const FareCheck::Result result = FareCheck::check(fareLevel(QStringLiteral("NOK4500"), QString(), {}, calc));
        QCOMPARE(int(result.reading), reading);
        QCOMPARE(result.why, why);
    }

    // Each finding from a one-amount change of a real-looking fare, and fares that still add up.
    void fareLevelFindings_data() {
        QTest::addColumn<QString>("fare");
        QTest::addColumn<QString>("equiv");
        QTest::addColumn<QString>("taxes");
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QStringList>("expected");

        // The base of most rows: 253.16 + 253.16 = 506.32, and 506.32 x 8.887530 = 4499.93, which
        // fits a fare of NOK4500. Rows change one part of it with replace(), so an edit here must
        // keep the substrings they look for; replace() does nothing when the text is not found.
        const QString sample = QStringLiteral("OSL SK X/CPH SK LON M253.16BA OSL M253.16NUC506.32END ROE8.887530");
        // The components and both Q surcharges make 412.00, the total is already in USD and so
        // needs no rate, and the breakdown makes 4.5 + 4.5 = 9.00.
        const QString xf = QStringLiteral("CHI UA LAX Q6.50 203.00UA CHI Q6.50 196.00USD412.00END ZPORDLAX XF "
                                          "ORD4.5LAX4.5");
        const QString usTaxes = QStringLiteral("30.90US/5.60YC/7.00XY/3.96XA/11.20AY/9.00XF");
        // The blank between the two groups must not end the breakdown: all four amounts count,
        // making 18.00.
        const QString several = QStringLiteral("ORD4.5LAX4.5SFO4.5 MSP4.5"); // the extraction's join
        const QString eur = QStringLiteral("OSL LH FRA Y256.00LH OSL Y256.00EUR512.00END");
        // The 25 in the mark CH25 is no amount. The line holds 120.38 twice, 240.76 in all, and at
        // 9.003120 that is 2167.59, which fits NOK2170.
        const QString child = QStringLiteral("OSL SK CPH M/CH25 120.38SK OSL M/CH25 120.38NUC240.76END ROE9.003120");

        QTest::newRow("sample adds up") << "NOK4500"
                                        << ""
                                        << "284YQ/173GB/81UB/92NO" << sample << QStringList{};
        // The components now make 516.32 against a total of 506.32. The rate comparison starts
        // from the total, which is unchanged, so a single finding is expected.
        QTest::newRow("component changed")
            << "NOK4500"
            << ""
            << "" << QString(sample).replace("M253.16BA", "M263.16BA") << QStringList{"FareCalc"};
        // A changed total breaks both comparisons: the components still make 506.32, and 516.32 at
        // the rate gives 4588.81 instead of 4500. The finding about the sum comes first.
        QTest::newRow("total changed: sum and rate")
            << "NOK4500"
            << ""
            << "" << QString(sample).replace("NUC506.32", "NUC516.32") << QStringList{"FareCalc", "FareCalc+Fare"};
        QTest::newRow("fare changed") << "NOK4600"
                                      << ""
                                      << "" << sample << QStringList{"FareCalc+Fare"};
        QTest::newRow("fare mistyped by a digit") << "NOK4050"
                                                  << ""
                                                  << "" << sample << QStringList{"FareCalc+Fare"};
        // 506.32 x 9.887530 is 5006.25, far from 4500. The finding names the fare calculation and
        // the fare, as the check cannot tell which of the two was changed.
        QTest::newRow("rate changed") << "NOK4500"
                                      << ""
                                      << "" << QString(sample).replace("ROE8.887530", "ROE9.887530")
                                      << QStringList{"FareCalc+Fare"};
        // NOK4490 lies 9.93 below the computed 4499.93 and is accepted, so the NOK comparison has
        // to allow for rounding down as well as up.
        QTest::newRow("within the NOK rounding") << "NOK4490"
                                                 << ""
                                                 << "" << sample << QStringList{};
        QTest::newRow("child discount marks read") << "NOK2170"
                                                   << ""
                                                   << "" << child << QStringList{};
        QTest::newRow("child fare changed") << "NOK2270"
                                            << ""
                                            << "" << child << QStringList{"FareCalc+Fare"};
        // For a currency whose rounding the check does not know, even a fare far from 4499.93 is
        // left alone, because no tolerance could be justified.
        QTest::newRow("currency without a known rounding: no rate finding") << "XAA9999"
                                                                            << ""
                                                                            << "" << sample << QStringList{};
        QTest::newRow("currency without a known rounding, with decimals") << "XAA4500.00"
                                                                          << ""
                                                                          << "" << sample << QStringList{};
        // Single fare as a new user tried it: NOK899 is NUC 101.35 at the rate; NOK999 is not.
        const QString single = QStringLiteral("OSL DY TRD101.35NUC101.35END ROE8.870250");
        // 101.35 x 8.870250 is 899.00 to the cent, so a NOK fare that is no multiple of ten must
        // pass too. NOK999 is off by 100.
        QTest::newRow("single fare adds up") << "NOK899"
                                             << ""
                                             << "" << single << QStringList{};
        QTest::newRow("single fare changed") << "NOK999"
                                             << ""
                                             << "" << single << QStringList{"FareCalc+Fare"};
        // Rounding as hosts round: USD to the nearest 1, EUR up to the next 1, AED and MAD to 10.
        const QString usd = QStringLiteral("01DEC17LOS ET X/LFW ET NYC395.55LLESNG ET X/LFW ET LOS395.55LLESNG  Q "
                                           "LOSLOS55.37NUC846.47END ROE1.000000");
        // 13.25 x 0.844659 is 11.19, so EUR12 is right and EUR11, though nearer, is not. The
        // digits in M1LEP4/IN90 belong to the fare basis and its mark, and must not be added to
        // the component.
        const QString infantEur = QStringLiteral("20SEP18KIV PS X/IEV PS RIX13.25M1LEP4/IN90 NUC13.25END ROE0.844659");
        const QString aed = QStringLiteral("DXB FZ KHI 61.24UOWBGAE1 NUC61.24END ROE3.673637");
        const QString mad = QStringLiteral("RAK AT PAR17.64TA0W0F0TINF NUC17.64END ROE9.490640");
        QTest::newRow("USD to the nearest 1") << "USD846.00"
                                              << ""
                                              << "" << usd << QStringList{};
        QTest::newRow("USD rounded the wrong way") << "USD847.00"
                                                   << ""
                                                   << "" << usd << QStringList{"FareCalc+Fare"};
        QTest::newRow("EUR up to the next 1") << "EUR12.00"
                                              << "USD15.00"
                                              << "" << infantEur << QStringList{};
        QTest::newRow("EUR rounded down") << "EUR11.00"
                                          << "USD15.00"
                                          << "" << infantEur << QStringList{"FareCalc+Fare"};
        // 61.24 x 3.673637 is 224.97 and rounds up to 230. The fare of 250 in a later row is 25.03
        // away, beyond a rounding to 10.
        QTest::newRow("AED to 10") << "AED230"
                                   << "PKR6950"
                                   << "" << aed << QStringList{};
        QTest::newRow("AED two units off") << "AED250"
                                           << "PKR6950"
                                           << "" << aed << QStringList{"FareCalc+Fare"};
        QTest::newRow("MAD to 10") << "MAD170.00"
                                   << "USD18.00"
                                   << "" << mad << QStringList{};
        // 449.40 x 100 is 44940, which the fare exceeds by 60. That is accepted for JPY, whereas a
        // NOK fare 100 off is reported.
        QTest::newRow("JPY rounds to hundreds") << "JPY45000"
                                                << ""
                                                << ""
                                                << "TYO JL OSA 449.40NUC449.40END ROE100.00" << QStringList{};
        QTest::newRow("XF and local total add up") << "USD412.00"
                                                   << "" << usTaxes << xf << QStringList{};
        QTest::newRow("XF tax changed") << "USD412.00"
                                        << "" << QString(usTaxes).replace("9.00XF", "9.50XF") << xf
                                        << QStringList{"Taxes+FareCalc"};
        // The same finding as for a changed tax, reached from the other side: 4.5 + 5.5 makes
        // 10.00 against a tax of 9.00.
        QTest::newRow("XF airport amount changed")
            << "USD412.00"
            << "" << usTaxes << QString(xf).replace("LAX4.5", "LAX5.5") << QStringList{"Taxes+FareCalc"};
        QTest::newRow("XF tax with currency code") << "USD412.00"
                                                   << ""
                                                   << "USD9.00XF" << xf << QStringList{};
        QTest::newRow("XF of several tax entries")
            << "USD412.00"
            << ""
            << "18.00XF" << QString(xf).replace("ORD4.5LAX4.5", several) << QStringList{};
        QTest::newRow("XF of several tax entries, tax changed")
            << "USD412.00"
            << ""
            << "19.00XF" << QString(xf).replace("ORD4.5LAX4.5", several) << QStringList{"Taxes+FareCalc"};
        // With an equivalent in PHP the tax of 234 may well be in PHP, so it cannot be set against
        // USD airport amounts that make 9.00. The same holds for the two CNY rows, where the
        // currency comes from the tax's own code or from the fare.
        QTest::newRow("XF tax in the equivalent's currency") << "USD412.00"
                                                             << "PHP23000"
                                                             << "234XF" << xf << QStringList{};
        QTest::newRow("XF tax with another currency code") << "USD412.00"
                                                           << ""
                                                           << "CNY29XF" << xf << QStringList{};
        QTest::newRow("XF tax of a fare in another currency")
            << "CNY2850"
            << ""
            << "29XF" << QString(xf).replace("USD412.00END", "NUC412.00END") << QStringList{};
        // The components become 6.50 + 203.00 + 7.50 + 196.00 = 413.00 against a total of 412.00,
        // which shows that Q surcharges count in the sum.
        QTest::newRow("surcharge changed")
            << "USD412.00"
            << "" << usTaxes << QString(xf).replace("Q6.50 196", "Q7.50 196") << QStringList{"FareCalc"};
        QTest::newRow("local total is not the fare") << "USD402.00"
                                                     << "" << usTaxes << xf << QStringList{"FareCalc+Fare"};
        // The total is compared with whichever box has its currency. Here that is the fare, and
        // the equivalent of NOK5900 is not held against 512.00.
        QTest::newRow("fare in EUR, equivalent in NOK") << "EUR512.00"
                                                        << "NOK5900"
                                                        << "412YQ" << eur << QStringList{};
        // The total now has the equivalent's currency, so 512.00 is compared with NOK5900 and the
        // finding names Equiv in place of Fare.
        QTest::newRow("total in the equivalent's currency")
            << "EUR512.00"
            << "NOK5900"
            << "" << QString(eur).replace("EUR512.00END", "NOK512.00END") << QStringList{"FareCalc+Equiv"};
        // The number agrees, 512 in both places, but a total in EUR fits neither box of this row.
        // With an unrelated equivalent, as in the next row, the finding still names the fare.
        QTest::newRow("currency differs") << "NOK512.00"
                                          << ""
                                          << "" << eur << QStringList{"FareCalc+Fare"};
        QTest::newRow("currency differs from fare and equivalent") << "NOK512.00"
                                                                   << "SEK700"
                                                                   << "" << eur << QStringList{"FareCalc+Fare"};

        // Shapes read in full since the reader reads the lines hosts print; the fare is NUC at the rate.
        QTest::newRow("side trip") << "NOK5390"
                                   << ""
                                   << ""
                                   << "OSL SK LON 253.16(LON BA MAN 50.00BA LON 50.00)BA OSL 253.16NUC606.32END "
                                      "ROE8.887530"
                                   << QStringList{};
        QTest::newRow("side trip amount changed")
            << "NOK5390"
            << ""
            << ""
            << "OSL SK LON 253.16(LON BA MAN 60.00BA LON 50.00)BA OSL 253.16NUC606.32END ROE8.887530"
            << QStringList{"FareCalc"};
        // The amount after the P and its city pair counts: 20.00 + 253.16 + 253.16 = 526.32, which
        // is 4677.68 at the rate.
        QTest::newRow("plus-up") << "NOK4680"
                                 << ""
                                 << ""
                                 << "OSL SK LON P OSLMAN 20.00 253.16BA OSL 253.16NUC526.32END ROE8.887530"
                                 << QStringList{};
        // 10M is a mark and no amount of money. Counting the 10 would break the sum of 506.32.
        QTest::newRow("mileage surcharge")
            << "NOK4500"
            << ""
            << ""
            << "OSL SK LON 10M 253.16BA OSL 253.16NUC506.32END ROE8.887530" << QStringList{};
        // Of 1S50.00 only the 50.00 is an amount, giving 556.32. At the rate this is 4944.31, and
        // NOK4940 below it is accepted.
        QTest::newRow("stopover charge") << "NOK4940"
                                         << ""
                                         << ""
                                         << "OSL SK LON 1S50.00 253.16BA OSL 253.16NUC556.32END ROE8.887530"
                                         << QStringList{};
        QTest::newRow("surface sector") << "NOK2150"
                                        << ""
                                        << ""
                                        << "OSL SK CPH/-STO SK OSL M241.92NUC241.92END ROE8.887530" << QStringList{};
        // 253.2 + 253.16 = 506.36, four hundredths above the total. An amount with one decimal is
        // read as it stands, and the sum has no tolerance as wide as that.
        QTest::newRow("amounts with one decimal")
            << "NOK4500"
            << ""
            << ""
            << "OSL SK LON M253.2BA OSL M253.16NUC506.32END ROE8.887530" << QStringList{"FareCalc"};

        // Read in part: the components are not compared with the total; the total is still compared with the fare.
        QTest::newRow("amount it cannot place")
            << "NOK4500"
            << ""
            << ""
            << "OSL SK LON H99.00 253.16BA OSL 253.16NUC506.32END ROE8.887530" << QStringList{};
        QTest::newRow("amount it cannot place, fare changed")
            << "NOK4600"
            << ""
            << ""
            << "OSL SK LON H99.00 253.16BA OSL 253.16NUC506.32END ROE8.887530" << QStringList{"FareCalc+Fare"};
        // Not read: nothing to report, whatever the fare.
        QTest::newRow("wrapped line in the rate")
            << "NOK9999"
            << ""
            << ""
            << "OSL SK LON M253.16BA OSL M253.16NUC506.32END ROE8.8    87530" << QStringList{};
        // A component split by blanks cannot be trusted as 253.1, so the sum is not reported. The
        // fare fits the total here, hence no finding about the rate either.
        QTest::newRow("wrapped line in a component")
            << "NOK4500"
            << ""
            << ""
            << "OSL SK X/CPH SK LON M253.1    6BA OSL M253.16NUC506.32END ROE8.887530" << QStringList{};
        QTest::newRow("line break") << "NOK9999"
                                    << ""
                                    << ""
                                    << "OSL SK X/CPH SK LON M253.16BA OSL M253.16NUC506.32END ROE8.8\n    87530"
                                    << QStringList{};
        // With a second total it is unclear which one the fare belongs to, so neither is used. Two
        // rates, further down, are treated alike.
        QTest::newRow("two ends") << "NOK9999"
                                  << ""
                                  << "" << sample + QStringLiteral(" NUC1.00END") << QStringList{};
        QTest::newRow("no end") << "NOK9999"
                                << ""
                                << ""
                                << "OSL SK LON M253.16BA OSL M253.16" << QStringList{};
        // The components add up, but a NUC total cannot be compared with a NOK fare without a
        // rate, so even NOK9999 gives no finding.
        QTest::newRow("NUC without a rate") << "NOK9999"
                                            << ""
                                            << ""
                                            << "OSL SK LON M253.16BA OSL M253.16NUC506.32END" << QStringList{};
        QTest::newRow("two rates") << "NOK9999"
                                   << ""
                                   << "" << sample + QStringLiteral(" ROE9.00") << QStringList{};
        // A currency code without an amount leaves nothing to compare with, and the check must not
        // take it for a fare of zero.
        QTest::newRow("unreadable fare box") << "NOK"
                                             << ""
                                             << "" << sample << QStringList{};
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "" << QStringList{};
        // Neither 9.50 matches the airport sum of 9.00, yet with two XF entries the check cannot
        // say which one is meant and stays silent.
        QTest::newRow("two XF taxes") << "USD412.00"
                                      << ""
                                      << "9.50XF/9.50XF" << xf << QStringList{};
        QTest::newRow("XF without a breakdown") << "USD412.00"
                                                << ""
                                                << "9.50XF" << QString(xf).remove(" XF ORD4.5LAX4.5") << QStringList{};
        // An amount too long to be read must not wrap round or be cut to some other number, which
        // would produce a false sum.
        QTest::newRow("overlong amount") << "NOK4500"
                                         << ""
                                         << ""
                                         << "OSL SK LON 99999999999999999.00BA OSL 1.00NUC506.32END ROE8.887530"
                                         << QStringList{};
    }
    void fareLevelFindings() {
        QFETCH(QString, fare);
        QFETCH(QString, equiv);
        QFETCH(QString, taxes);
        QFETCH(QString, calc);
        QFETCH(QStringList, expected);
        const auto findings = FareCheck::check(fareLevel(fare, equiv, taxes, calc)).findings;
        // Compares the whole list, so an additional finding fails a row just as a missing one
        // does.
        QCOMPARE(describe(findings), expected);
        // Each sentence has to be complete and short whatever the amounts are, which catches input
        // text being copied into it at length.
        for (const FareCheck::Finding &finding : findings)
            QVERIFY(finding.text.endsWith(QLatin1Char('.')) && finding.text.size() < 200);
    }

    // The sentences the agent reads.
    void findingTexts_data() {
        QTest::addColumn<QString>("fare");
        QTest::addColumn<QString>("taxes");
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QString>("text");
        // There is no rate in the line, so the sentence about the components is the only finding.
        // Its sum comes from 263.16 + 253.16.
        QTest::newRow("components") << "NOK4500"
                                    << ""
                                    << "OSL SK LON M263.16BA OSL M253.16NUC506.32END"
                                    << "The fare components and surcharges of the fare calculation add up to 516.32, "
                                       "not to its total NUC 506.32.";
        // The sentence shows the product unrounded, 4499.93, beside the fare as typed, so the
        // agent sees the real distance.
        QTest::newRow("rate") << "NOK4600"
                              << ""
                              << "OSL SK LON M253.16BA OSL M253.16NUC506.32END ROE8.887530"
                              << "NUC 506.32 at the rate of exchange 8.887530 gives NOK 4499.93, not the fare NOK "
                                 "4600.";
        QTest::newRow("xf") << "USD412.00"
                            << "9.50XF"
                            << "CHI UA LAX 412.00USD412.00END XF ORD4.5LAX4.5"
                            << "The airport amounts of the XF breakdown add up to 9.00, not to the XF tax 9.50.";
        QTest::newRow("currency") << "NOK512"
                                  << ""
                                  << "OSL LH FRA 512.00EUR512.00END"
                                  << "The fare calculation ends in EUR, but the fare is in NOK.";
    }
    void findingTexts() {
        QFETCH(QString, fare);
        QFETCH(QString, taxes);
        QFETCH(QString, calc);
        QFETCH(QString, text);
        const auto findings = FareCheck::check(fareLevel(fare, QString(), taxes, calc)).findings;
        // Fails the row and leaves the function before first() is called, which must not happen on
        // an empty list.
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().text, text);
    }

    // The one right value that a finding carries where the check computed it with certainty: the fare from the
    // total at the rate of exchange where the currency's rounding is known in its direction (or the value is a whole
    // unit already), the fare from a local total, the XF tax from the airport amounts. Everything else has none.
    void rightValues_data() {
        QTest::addColumn<QString>("fare");
        QTest::addColumn<QString>("equiv");
        QTest::addColumn<QString>("taxes");
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QStringList>("expected");
        // These lines repeat the amounts used in the table of findings. Here a row has to break
        // exactly what it names, as the expected text holds the value the check computes.
        const QString usd = QStringLiteral("01DEC17LOS ET X/LFW ET NYC395.55LLESNG ET X/LFW ET LOS395.55LLESNG  Q "
                                           "LOSLOS55.37NUC846.47END ROE1.000000");
        const QString infantEur = QStringLiteral("20SEP18KIV PS X/IEV PS RIX13.25M1LEP4/IN90 NUC13.25END ROE0.844659");
        const QString sample = QStringLiteral("OSL SK X/CPH SK LON M253.16BA OSL M253.16NUC506.32END ROE8.887530");
        const QString xf = QStringLiteral("CHI UA LAX Q6.50 203.00UA CHI Q6.50 196.00USD412.00END ZPORDLAX XF "
                                          "ORD4.5LAX4.5");
        // The right value keeps the way the box was written: USD847.00 becomes USD846.00 with
        // decimals, while USD850 in the next row becomes USD846 without.
        QTest::newRow("USD to the nearest 1") << "USD847.00"
                                              << ""
                                              << "" << usd << QStringList{"Fare=USD846.00"};
        QTest::newRow("USD written whole") << "USD850"
                                           << ""
                                           << "" << usd << QStringList{"Fare=USD846"};
        // 11.19 is rounded up, so the proposal is EUR12.00 even though 11.00 is nearer to the
        // computed amount.
        QTest::newRow("EUR up to the next 1") << "EUR11.00"
                                              << "USD15.00"
                                              << "" << infantEur << QStringList{"Fare=EUR12.00"};
        // 4499.93 could be rounded to 4490 or 4500 as far as the check knows, so the finding is
        // reported without a proposal.
        QTest::newRow("NOK, direction not known") << "NOK4600"
                                                  << ""
                                                  << "" << sample << QStringList{"-"};
        // 450.00 x 10 is exactly 4500, so the direction of rounding makes no difference and a
        // value can be offered for NOK too.
        QTest::newRow("NOK, a whole unit at the rate")
            << "NOK4600"
            << ""
            << ""
            << "OSL SK LON450.00NUC450.00END ROE10.000000" << QStringList{"Fare=NOK4500"};
        QTest::newRow("local total is not the fare") << "USD402.00"
                                                     << ""
                                                     << "" << xf << QStringList{"Fare=USD412.00"};
        // The total is in USD and the fare in EUR, so the equivalent is the box that has to match
        // it, and the box that receives the value.
        QTest::newRow("local total is not the equivalent") << "EUR380.00"
                                                           << "USD402.00"
                                                           << "" << xf << QStringList{"Equiv=USD412.00"};
        // The right text is the complete tax box. Just the XF entry changes, and the other taxes
        // keep their amounts and their order.
        QTest::newRow("XF tax") << "USD412.00"
                                << ""
                                << "30.90US/9.50XF/5.60YC" << xf << QStringList{"Taxes=30.90US/9.00XF/5.60YC"};
        QTest::newRow("XF tax with its currency") << "USD412.00"
                                                  << ""
                                                  << "USD9.50XF" << xf << QStringList{"Taxes=USD9.00XF"};
        QTest::newRow("XF tax written whole") << "USD412.00"
                                              << ""
                                              << "10XF/5YC" << xf << QStringList{"Taxes=9XF/5YC"};
        // Three airport amounts of 4.5 make 13.50, which cannot be written whole. The decimals are
        // added although the box had none, because dropping them would give a wrong tax.
        QTest::newRow("XF tax written whole, sum with cents")
            << "USD412.00"
            << ""
            << "10XF" << QStringLiteral("CHI UA LAX 412.00USD412.00END XF ORD4.5LAX4.5SFO4.5")
            << QStringList{"Taxes=13.50XF"};
        QTest::newRow("components: no single right value")
            << "NOK4500"
            << ""
            << "" << QString(sample).replace("M253.16BA", "M263.16BA") << QStringList{"-"};
        QTest::newRow("currency: no single right value") << "NOK512"
                                                         << ""
                                                         << ""
                                                         << "OSL LH FRA 512.00EUR512.00END" << QStringList{"-"};
        // The components make 846.47 and the total says 856.47, so the sum has no single right
        // value. The fare is still computed from the total in the line and becomes 856, right
        // relative to that total and no more.
        QTest::newRow("total changed: sum and rate")
            << "USD846.00"
            << ""
            << "" << QString(usd).replace("NUC846.47", "NUC856.47") << QStringList{"-", "Fare=USD856.00"};
    }
    void rightValues() {
        QFETCH(QString, fare);
        QFETCH(QString, equiv);
        QFETCH(QString, taxes);
        QFETCH(QString, calc);
        QFETCH(QStringList, expected);
        const auto findings = FareCheck::check(fareLevel(fare, equiv, taxes, calc)).findings;
        QCOMPARE(rightValuesOf(findings), expected);
        // Put right, the fare adds up where every finding had a right value.
        FareCheck::Input input = fareLevel(fare, equiv, taxes, calc);
        // At the first finding without a right value the test ends, as the fare could not add up
        // afterwards. Otherwise all values go into one input before the second check, since a fare
        // may need more than one correction.
        for (const FareCheck::Finding &finding : findings) {
            if (!finding.canPutRight())
                return;
            // A reference, so the assignment below changes the input itself. Whatever is neither
            // fare nor equivalent is taken for the taxes, which holds because this input has no
            // segments and so no fare basis to correct in the fare calculation.
            QString &box = *finding.rightBox == FareBox::Fare    ? input.fare
                           : *finding.rightBox == FareBox::Equiv ? input.equivFare
                                                                 : input.taxes;
            box = finding.rightText;
        }
        QCOMPARE(texts(FareCheck::check(input).findings), QString());
    }

    // A fare basis the agent changed in a segment while the fare calculation still shows the priced one, where
    // the reader found the priced one glued after a component's amount and every segment priced with it has the
    // same new one. The sample: segments 1 and 2 priced MPRONO (one component to LON), segment 3 MV7NO.
    void fareBasisFindings_data() {
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("right");
        // Each fare basis is glued to its amount, 253.16MPRONO and 253.16MV7NO, which is what lets
        // the reader tie it to a component.
        const QString sample =
            QStringLiteral("OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7NO NUC506.32END ROE8.887530");
        QTest::newRow("as priced") << sample << QStringList{"MPRONO", "MPRONO", "MV7NO"} << QStringList{} << "";
        QTest::newRow("one segment, one component")
            << sample << QStringList{"MPRONO", "MPRONO", "MV7X"} << QStringList{"FareCalc+FareBasis@3"}
            << "OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7X NUC506.32END ROE8.887530";
        // Both segments priced MPRONO now have MPX1NO, so the component can be renamed. Each
        // segment gets its own finding, and both carry the same corrected line.
        QTest::newRow("both segments of a component")
            << sample << QStringList{"MPX1NO", "MPX1NO", "MV7NO"}
            << QStringList{"FareCalc+FareBasis@1", "FareCalc+FareBasis@2"}
            << "OSL SK X/CPH SK LON253.16MPX1NO BA OSL253.16MV7NO NUC506.32END ROE8.887530";
        // Every finding proposes the line with all changes made, not just its own, so putting one
        // right settles the others.
        QTest::newRow("every component") << sample << QStringList{"MPX1NO", "MPX1NO", "MV7X"}
                                         << QStringList{"FareCalc+FareBasis@1", "FareCalc+FareBasis@2",
                                                        "FareCalc+FareBasis@3"}
                                         << "OSL SK X/CPH SK LON253.16MPX1NO BA OSL253.16MV7X NUC506.32END ROE8.887530";
        // Segments 1 and 2 share one component but now disagree, so no single fare basis could
        // stand in the line.
        QTest::newRow("one of two segments priced alike: not certain")
            << sample << QStringList{"MPX1NO", "MPRONO", "MV7NO"} << QStringList{} << "";
        // The line shows MV7X already and MV7NO no longer occurs in it, so there is no priced fare
        // basis left to replace.
        QTest::newRow("new fare basis already in the line")
            << QString(sample).replace("MV7NO NUC", "MV7X NUC") << QStringList{"MPRONO", "MPRONO", "MV7X"}
            << QStringList{} << "";
        // An emptied box gives no new fare basis to write into the line, and removing the old one
        // is not proposed.
        QTest::newRow("fare basis emptied") << sample << QStringList{"MPRONO", "MPRONO", ""} << QStringList{} << "";
        // The fare basis ends at the slash. The discount mark /CH25 is not part of the comparison
        // and survives the replacement.
        QTest::newRow("discount mark after the fare basis")
            << "OSL SK CPH120.51MPRONO/CH25 SK OSL120.51MV7NO/CH25 NUC241.02END ROE9.003110"
            << QStringList{"MPRONO", "MPRONO", "MV7X"} << QStringList{"FareCalc+FareBasis@3"}
            << "OSL SK CPH120.51MPRONO/CH25 SK OSL120.51MV7X/CH25 NUC241.02END ROE9.003110";
        // MV7NOSK is not the priced MV7NO, and cutting it there would be a guess, so the segment's
        // change goes unreported.
        QTest::newRow("carrier glued after the fare basis: not certain")
            << "OSL SK LON253.16MPRONO BA OSL253.16MV7NOSK NUC506.32END ROE8.887530"
            << QStringList{"MPRONO", "MPRONO", "MV7X"} << QStringList{} << "";
        QTest::newRow("fare basis standing apart: not certain")
            << "OSL SK LON253.16 MPRONO BA OSL253.16 MV7NO NUC506.32END ROE8.887530"
            << QStringList{"MPRONO", "MPRONO", "MV7X"} << QStringList{} << "";
        // The H20.00 leaves the line read in part, which switches off the comparison of the sum.
        // The fare basis comparison depends on the placed component alone and still works.
        QTest::newRow("line not read in full: the placed fare basis counts")
            << "OSL SK LON253.16MPRONO BA OSL H20.00 253.16MV7NO NUC526.32END ROE8.887530"
            << QStringList{"MPRONO", "MPRONO", "MV7X"} << QStringList{"FareCalc+FareBasis@3"}
            << "OSL SK LON253.16MPRONO BA OSL H20.00 253.16MV7X NUC526.32END ROE8.887530";
    }
    void fareBasisFindings() {
        QFETCH(QString, calc);
        QFETCH(QStringList, now);
        QFETCH(QStringList, expected);
        QFETCH(QString, right);
        FareCheck::Input input;
        input.fareCalc = calc;
        input.today = QDate(2026, 3, 1);
        const QStringList priced = {"MPRONO", "MPRONO", "MV7NO"};
        const QStringList routes = {"OSL-CPH", "CPH-LON", "LON-OSL"};
        // The fields go in by position: number, route, flight date, NVB, NVA, the fare basis now
        // and the priced one. The dates stay empty, so no date findings mix in.
        for (int s = 0; s < 3; ++s)
            input.segments.append({s + 1, routes.at(s), QString(), QString(), QString(), now.at(s), priced.at(s)});
        const auto findings = FareCheck::check(input).findings;
        QStringList kinds;
        for (const FareCheck::Finding &finding : findings) {
            // The filter keeps to findings of this kind, so the expectations do not depend on what
            // else the check may say about the line.
            if (finding.kind == QLatin1String("fare-basis"))
                kinds.append(describe({finding}));
        }
        QCOMPARE(kinds, expected);
        for (const FareCheck::Finding &finding : findings) {
            if (finding.kind != QLatin1String("fare-basis"))
                continue;
            QVERIFY(finding.canPutRight());
            QCOMPARE(*finding.rightBox, FareBox::FareCalc);
            QCOMPARE(finding.rightText, right);
        }
        if (!expected.isEmpty()) {
            // Relies on the fare basis findings coming last and in segment order. The number
            // counts from 1 and the lists from 0: for segment 3 the sentence takes routes.at(2),
            // which is LON-OSL.
            const int segment = findings.last().segment;
            QCOMPARE(findings.last().text,
                     QStringLiteral("Segment %1 %2: the fare basis is %3, but the fare calculation still shows %4.")
                         .arg(QString::number(segment), routes.at(segment - 1), now.at(segment - 1),
                              priced.at(segment - 1)));
            // Put right, nothing is left to say about the fare bases.
            input.fareCalc = right;
            for (const FareCheck::Finding &finding : FareCheck::check(input).findings)
                QVERIFY2(finding.kind != QLatin1String("fare-basis"), qPrintable(finding.text));
        }
    }

    // NVB and NVA against the flight dates and each other, read against a fixed date of today: segment 1 is the
    // journey's first flight, segment 2 the one checked. A fare is valid up to one year after its first flight.
    void dateFindings_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("nvb");
        QTest::addColumn<QString>("nva");
        QTest::addColumn<QStringList>("expected");
        // The dates in the table have a day and a month but no year, so the expected results
        // depend on this date. It lies shortly before the first flight on 01MAR, which places that
        // flight in 2026.
        const QDate feb20(2026, 2, 20);
        QTest::newRow("all on the flight date") << feb20 << "01MAR"
                                                << "12MAR"
                                                << "12MAR"
                                                << "12MAR" << QStringList{};
        QTest::newRow("empty dates") << feb20 << "01MAR"
                                     << "12MAR"
                                     << ""
                                     << "" << QStringList{};
        QTest::newRow("a window round the flight") << feb20 << "01MAR"
                                                   << "12MAR"
                                                   << "10MAR"
                                                   << "14MAR" << QStringList{};
        // With no NVA given, the pair cannot be out of order, so the one finding comes from NVB
        // lying a day after the flight.
        QTest::newRow("NVB a day after the flight") << feb20 << "01MAR"
                                                    << "12MAR"
                                                    << "13MAR"
                                                    << "" << QStringList{"NVB@2"};
        QTest::newRow("NVB on the first flight") << feb20 << "01MAR"
                                                 << "12MAR"
                                                 << "01MAR"
                                                 << "" << QStringList{};
        // Read as next year's, 10MAR2027 would be later than 01MAR2027, a year after the first
        // flight. It is therefore taken as 10MAR2026, two days before the flight.
        QTest::newRow("NVA before the flight, next year past the validity") << feb20 << "01MAR"
                                                                            << "12MAR"
                                                                            << ""
                                                                            << "10MAR" << QStringList{"NVA@2"};
        // Read as 01MAR2027, this is exactly one year after the first flight, and that day still
        // counts as valid. One day more, in the next row, falls outside and turns into a date
        // before the flight.
        QTest::newRow("NVA one year after the first flight") << feb20 << "01MAR"
                                                             << "12MAR"
                                                             << ""
                                                             << "01MAR" << QStringList{};
        QTest::newRow("NVA a day past one year") << feb20 << "01MAR"
                                                 << "12MAR"
                                                 << ""
                                                 << "02MAR" << QStringList{"NVA@2"};
        // Today is in December 2019, so the flight on 29MAY and the NVA on 04JUN both belong to
        // 2020, the NVA six days after the flight.
        QTest::newRow("NVA six months after the flight") << QDate(2019, 12, 4) << "04DEC"
                                                         << "29MAY"
                                                         << ""
                                                         << "04JUN" << QStringList{};
        // The same text stands for two years: NVB is 07MAY2026, the day of the first flight, and
        // NVA is 07MAY2027, the last day of the validity.
        QTest::newRow("NVA twelve months after the flight") << QDate(2026, 5, 1) << "07MAY"
                                                            << "20JUN"
                                                            << "07MAY"
                                                            << "07MAY" << QStringList{};
        QTest::newRow("NVA into the next year") << QDate(2017, 12, 28) << "28DEC"
                                                << "16JAN"
                                                << ""
                                                << "28FEB" << QStringList{};
        // 02JAN is read as 02JAN2027, three days after the flight on 30DEC2026. Taking the current
        // year would make it a harmless date and hide the slip.
        QTest::newRow("NVB in the next year") << QDate(2026, 12, 1) << "10DEC"
                                              << "30DEC"
                                              << "02JAN"
                                              << "" << QStringList{"NVB@2"};
        // The mirror image: the flight is on 02JAN2027, and 30DEC is the one three days earlier,
        // in 2026.
        QTest::newRow("NVB in the previous year") << QDate(2026, 12, 1) << "10DEC"
                                                  << "02JAN"
                                                  << "30DEC"
                                                  << "" << QStringList{};
        // On 17DEC2026 a flight on 05JAN belongs to 2027. The NVA of 20DEC is then 20DEC2027, a
        // year after the first flight, while the NVB is 20DEC2026.
        QTest::newRow("flights before today are next year's") << QDate(2026, 12, 17) << "20DEC"
                                                              << "05JAN"
                                                              << "20DEC"
                                                              << "20DEC" << QStringList{};
        // Three separate findings: NVB 20MAR is after the flight on 12MAR, NVA 05MAR is before it,
        // and NVA is before NVB. Their order is part of the expectation.
        QTest::newRow("both wrong, NVA before NVB") << feb20 << "01MAR"
                                                    << "12MAR"
                                                    << "20MAR"
                                                    << "05MAR" << QStringList{"NVB@2", "NVA@2", "NVA+NVB@2"};
        // An open segment has no flight date to compare with, so what remains is the order of the
        // two dates. 15MAR2027 would be past the validity, which leaves 15MAR2026, before 20MAR.
        QTest::newRow("open segment: NVA before NVB") << feb20 << "01MAR"
                                                      << ""
                                                      << "20MAR"
                                                      << "15MAR" << QStringList{"NVA+NVB@2"};
        // 10JAN2027 is within a year of the first flight and follows 20DEC2026, so the pair is in
        // order although its month is the earlier one.
        QTest::newRow("open segment across the year") << feb20 << "01MAR"
                                                      << ""
                                                      << "20DEC"
                                                      << "10JAN" << QStringList{};
        // 2024 has a 29FEB, which is the day before the flight on 01MAR. In the next row the
        // flight is on 28FEB and the same NVB is a day late.
        QTest::newRow("leap day before the flight") << QDate(2024, 2, 1) << "28FEB"
                                                    << "01MAR"
                                                    << "29FEB"
                                                    << "" << QStringList{};
        QTest::newRow("leap day after the flight") << QDate(2024, 2, 1) << "28FEB"
                                                   << "28FEB"
                                                   << "29FEB"
                                                   << "" << QStringList{"NVB@2"};
        QTest::newRow("flight on a leap day") << QDate(2024, 2, 1) << "28FEB"
                                              << "29FEB"
                                              << "28FEB"
                                              << "01MAR" << QStringList{};
        // There is no 29FEB in 2025, 2026 or 2027, so the text cannot be placed near the flight
        // and is ignored.
        QTest::newRow("leap day far from a leap year says nothing") << feb20 << "01MAR"
                                                                    << "01MAR"
                                                                    << "29FEB"
                                                                    << "" << QStringList{};
        // A day that does not exist and a day written with one digit are both left alone. Read
        // loosely, 1MAR could pass for a date.
        QTest::newRow("unreadable dates say nothing") << feb20 << "01MAR"
                                                      << "12MAR"
                                                      << "32MAR"
                                                      << "1MAR" << QStringList{};
        // In capitals this NVB gives a finding in the row about a day after the flight, so the
        // empty result proves that the text was not read.
        QTest::newRow("lower case says nothing") << feb20 << "01MAR"
                                                 << "12MAR"
                                                 << "13mar"
                                                 << "" << QStringList{};
    }
    void dateFindings() {
        QFETCH(QDate, today);
        QFETCH(QString, first);
        QFETCH(QString, date);
        QFETCH(QString, nvb);
        QFETCH(QString, nva);
        QFETCH(QStringList, expected);
        FareCheck::Input input;
        input.today = today;
        // Segment 1 has a flight date but no NVB or NVA. It can cause no finding itself and just
        // fixes the start of the one-year validity.
        input.segments = {{1, QStringLiteral("OSL-CPH"), first, QString(), QString()}, {2, "CPH-LON", date, nvb, nva}};
        const auto findings = FareCheck::check(input).findings;
        QCOMPARE(describe(findings), expected);
        // With segment 1 out of the question, the first sentence must name segment 2 and its
        // route.
        if (!findings.isEmpty())
            QVERIFY(findings.first().text.startsWith(QLatin1String("Segment 2 CPH-LON: ")));
    }

    // Without a date of today the check reads the dates against the clock's: a slip is caught whatever the day.
    void todayFromTheClock() {
        // Ten days ahead keeps the flight in the future on whatever day the test runs, also across
        // a change of year.
        const QDate flight = QDate::currentDate().addDays(10);
        // The C locale gives English month names whatever the machine's language, and the check
        // reads capitals only, so Mar has to become MAR.
        const auto ddmmm = [](const QDate &date) {
            return QLocale::c().toString(date, QStringLiteral("ddMMM")).toUpper();
        };
        FareCheck::Input input;
        // The input's today is left unset, which makes the check use the clock. An NVB one day
        // after the flight must then be found, and moving it to the flight date below must clear
        // the finding.
        input.segments = {{1, QStringLiteral("OSL-CPH"), ddmmm(flight), ddmmm(flight.addDays(1)), QString()}};
        QCOMPARE(describe(FareCheck::check(input).findings), QStringList{"NVB@1"});
        input.segments.first().nvb = ddmmm(flight);
        QVERIFY(FareCheck::check(input).findings.isEmpty());
    }

    // The form's values: fare-level boxes, the edited segment's dates from its boxes, surface sectors left out.
    void inputOfTheForm() {
        // The record's lists have an unused entry at index 0, so that segment 1 is at index 1.
        // Segment 2, CPH to STO, is the surface sector.
        FareRecord record;
        record.strOrigin = QStringLiteral("OSL");
        record.astrAirline = {QString(), "SK", QString(), "SK"};
        record.astrDestination = {QString(), "CPH", "STO", "OSL"};
        record.astrDate = {QString(), "22MAY", QString(), "24MAY"};
        record.astrNVB = {QString(), "22MAY", QString(), "24MAY"};
        record.astrNVA = {QString(), "22MAY", QString(), "24MAY"};
        record.astrFareBasis = {QString(), "MPRONX", QString(), "MPRONO"};
        record.astrOrigFareBasis = {QString(), "MPRONO", QString(), "MPRONO"};
        record.ablnSurface = {false, false, true, false};
        // Holds the segment numbers shown in the form's list, without the surface sector.
        // intCurrentSeg is a position in this list counted from 1, so 2 means segment 3.
        record.colSegments = {1, 3};
        record.intCurrentSeg = 2;
        FakeFareView view;
        view.texts[FareBox::Fare] = QStringLiteral("NOK2150");
        view.texts[FareBox::FareCalc] = QStringLiteral("OSL SK CPH");
        // Differs from the 24MAY in the record, so the assertions can tell whether the value came
        // from the box or the record. The fare basis MPRONY below serves the same purpose.
        view.texts[FareBox::NVB] = QStringLiteral("25MAY");
        view.texts[FareBox::NVA] = QStringLiteral("24MAY");
        view.texts[FareBox::FareBasis] = QStringLiteral("MPRONY");

        QCOMPARE(FareCheck::editedSegment(record), 3);
        const FareCheck::Input input = FareCheck::inputOf(view, record);
        QCOMPARE(input.fare, QStringLiteral("NOK2150"));
        QCOMPARE(input.fareCalc, QStringLiteral("OSL SK CPH"));
        QCOMPARE(input.segments.size(), 2);
        QCOMPARE(input.segments.at(0).route, QStringLiteral("OSL-CPH"));
        QCOMPARE(input.segments.at(0).nvb, QStringLiteral("22MAY"));
        QCOMPARE(input.segments.at(1).number, 3);
        // The origin is the destination of the segment before, STO, although that one is a surface
        // sector and missing from the result. Leaving it out must not make the route start at CPH.
        QCOMPARE(input.segments.at(1).route, QStringLiteral("STO-OSL"));
        QCOMPARE(input.segments.at(1).nvb, QStringLiteral("25MAY"));
        // Fare bases: the edited segment's from its box, the others' from the record; the priced ones from the record.
        QCOMPARE(input.segments.at(0).fareBasis, QStringLiteral("MPRONX"));
        QCOMPARE(input.segments.at(1).fareBasis, QStringLiteral("MPRONY"));
        QCOMPARE(input.segments.at(0).pricedFareBasis, QStringLiteral("MPRONO"));
        QCOMPARE(input.segments.at(1).pricedFareBasis, QStringLiteral("MPRONO"));
        // A copy with a fixed date, so the year of the May dates does not depend on the clock.
        FareCheck::Input dated = input;
        dated.today = QDate(2026, 5, 1);
        // NVB 25MAY is after the flight on 24MAY, and NVA 24MAY is before that NVB. The brackets
        // round the list keep its comma from splitting the macro's arguments.
        QCOMPARE(describe(FareCheck::check(dated).findings), (QStringList{"NVB@3", "NVA+NVB@3"}));

        // With position 0 no segment is being edited, so NVB comes from the record again, 24MAY
        // instead of the box's 25MAY.
        record.intCurrentSeg = 0; // several rows selected: the boxes are not the segment's
        QCOMPARE(FareCheck::inputOf(view, record).segments.at(1).nvb, QStringLiteral("24MAY"));
        // A position beyond the two listed segments must give 0 and not index past the end of the
        // list.
        record.intCurrentSeg = 5; // a row the list does not hold
        QCOMPARE(FareCheck::editedSegment(record), 0);
        QVERIFY(FareCheck::inputOf(view, FareRecord()).segments.isEmpty());
    }

    // Hostile text: long runs of what looks like amounts, cities and breakdowns never crash and never report
    // anything they cannot read.
    void hostileText_data() {
        QTest::addColumn<QString>("calc");
        // Five thousand airport amounts of ten digits each stretch both the matching and the
        // adding up. The tax of 1XF passed in by the test gives the check a reason to look at the
        // breakdown.
        QTest::newRow("long breakdown") << QStringLiteral("XF ") + QStringLiteral("ORD9999999999.99").repeated(5000);
        QTest::newRow("many totals") << QStringLiteral("NUC1.00END ").repeated(5000);
        // One unbroken run of digits, and in the next row one of blanks, are the inputs on which a
        // pattern that backtracks would take very long or run out of stack.
        QTest::newRow("digits") << QString(100000, QLatin1Char('9'));
        QTest::newRow("blanks") << QString(100000, QLatin1Char(' '));
        // Twenty thousand amounts come to about 2 x 10^16 against a total of 1.00, so this row
        // strains the sum as well as the reader.
        QTest::newRow("many components") << QStringLiteral("999999999999.99 ").repeated(20000) +
                                                QStringLiteral("NUC1.00END ROE1");
    }
    void hostileText() {
        QFETCH(QString, calc);
        const auto findings = FareCheck::check(fareLevel(QStringLiteral("NOK1"), QString(), "1XF", calc)).findings;
        // Findings are allowed here, as some rows contain readable parts. What must hold is that
        // their sentences stay short and do not carry the long input along.
        for (const FareCheck::Finding &finding : findings)
            QVERIFY(finding.text.size() < 200);
    }
};

// Runs the tests under a core application, without a display. The moc file has to be included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFareCheck)
#include "tst_farecheck.moc"
