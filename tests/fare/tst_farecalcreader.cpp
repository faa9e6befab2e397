/*
 * Checks a reader of printed fare calculation lines by feeding it sample lines and comparing what
 * it returns. Most checks are tables: a data slot fills rows, and the slot of the same name
 * without the suffix runs once for each row. The line tables boil a whole calculation down to one
 * text, so a row compares reading, pieces, total, rate and XF sum at once. Further checks cover
 * the positions of the pieces, the conversion of a single amount and very long input.
 */
#include "fare/FareCalcReader.h"

#include <QTest>

namespace {

// Amounts are held as whole millionths. The remainder is padded to six digits before it is cut, so
// 412050000 with 2 decimals gives "412" and "050000", hence "412.05"; without the padding it would
// give "412.50". Digits beyond the asked decimals are cut, not rounded, and with 0 decimals the
// point goes too. Meant for amounts of zero or more, since a negative remainder would bring its
// own sign into the text.
QString amountText(qint64 micros, int decimals) {
    QString text = QString::number(micros / 1000000);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(micros % 1000000, 6, 10, QLatin1Char('0')).left(decimals);
    return text;
}

// What the reader made of a line, in one text: "full | C424.00 C209.00 | NUC633.00 | ROE1.000000 | XF4.50". The
// reading, with its reason when it is not full; the amounts before the total (C component, Q surcharge, S stopover
// charge, A addition with its city pair); the total; the rate; the sum of the XF breakdown. "-" for what was not
// read.
QString summary(const FareCalcReader::Calculation &calc) {
    using FareCalcReader::PieceKind;
    using FareCalcReader::Reading;
    // Anything that is neither full nor partial is shown as "none".
    QString reading = calc.reading == Reading::Full      ? QStringLiteral("full")
                      : calc.reading == Reading::Partial ? QStringLiteral("partial")
                                                         : QStringLiteral("none");
    // The reason is added whatever the reading is, so a full reading that carried a reason would
    // fail the rows that expect a bare "full".
    if (!calc.why.isEmpty())
        reading += QStringLiteral(" (%1)").arg(calc.why);
    QStringList pieces;
    // The pieces stay in the order the reader gives them, so a row fixes their order as well as
    // their amounts.
    for (const FareCalcReader::Piece &piece : calc.pieces) {
        const QChar kind = piece.kind == PieceKind::Component   ? QLatin1Char('C')
                           : piece.kind == PieceKind::Surcharge ? QLatin1Char('Q')
                           : piece.kind == PieceKind::Stopover  ? QLatin1Char('S')
                                                                : QLatin1Char('A');
        // The number of decimals comes with the piece: 4820 stays "4820" and 253.1 stays "253.1".
        // A row therefore also fails when the value is right but the decimals are not.
        pieces.append(kind + amountText(piece.amount.micros, piece.amount.decimals));
    }
    const QString dash = QStringLiteral("-");
    // A missing value becomes a dash instead of being left out, so the text has five columns for
    // every line. The rate is compared by its own text, which keeps ROE1.0 and ROE1.000000 apart.
    // The XF sum is printed with two decimals however the line wrote them, so 4.5 appears as
    // XF4.50.
    return QStringList{reading, pieces.isEmpty() ? dash : pieces.join(QLatin1Char(' ')),
                       calc.hasTotal ? calc.currency + amountText(calc.total.micros, calc.total.decimals) : dash,
                       calc.rate ? QStringLiteral("ROE") + calc.rateText : dash,
                       calc.xfAmounts ? QStringLiteral("XF") + amountText(*calc.xfAmounts, 2) : dash}
        .join(QStringLiteral(" | "));
}

} // namespace

// Qt Test finds the test functions through the meta-object, so they have to be private slots of a
// class with Q_OBJECT. A slot without a data slot of its own runs once.
class TestFareCalcReader : public QObject {
    Q_OBJECT

private slots:
    // One row per shape a host prints: what is read, and what is not read without doubt.
    void shapes_data() {
        // Columns have to exist before the first row, and the values streamed into a row must
        // follow them in order and type. A plain literal is converted for a QString column.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");

        // The journey: cities, carriers, marks and the amounts glued to them.
        QTest::newRow("pricing date, amounts glued to cities with fare basis")
            << "20NOV17WAS ET ADD424.00HLOWUS ET NBO209.00UOWET NUC633.00END ROE1.000000"
            << "full | C424.00 C209.00 | NUC633.00 | ROE1.000000 | -";
        // The digits around ZZZ are passed over as a date would be, and so are the 0 and 1 inside
        // the fare basis KLE0ZEM1; only 225.00 is an amount.
        QTest::newRow("pricing date that is not a month") << "06ZZZ14EWR UA HKG225.00KLE0ZEM1UA NUC225.00END ROE1.00"
                                                          << "full | C225.00 | NUC225.00 | ROE1.00 | -";
        // The digit of a carrier must not join an amount on either side: 10.00B6 gives 10.00, and
        // the 4 of 4O gives nothing. The five pieces add up to the 320.00 of the total.
        QTest::newRow("carriers with digits") << "18JAN18HMO 4O MEX111.00VUO 4O BOG196.00VO 9W DEL10.00B6 NYC1.00Z8 "
                                                 "ASU2.00NUC320.00END ROE1.0"
                                              << "full | C111.00 C196.00 C10.00 C1.00 C2.00 | NUC320.00 | ROE1.0 | -";
        // The total keeps the one decimal it was printed with, 752.1, although the components have
        // two.
        QTest::newRow("carrier glued to the amount") << "MAN LH MUC492.33LH MAN259.77NUC752.1END ROE0.606290"
                                                     << "full | C492.33 C259.77 | NUC752.1 | ROE0.606290 | -";
        QTest::newRow("transfer and extra-point marks")
            << "12DEC16BJS AA X/E/CHI AA E/DFW AA X/PHX AA LAX M301.26NUC301.26END ROE6.671940"
            << "full | C301.26 | NUC301.26 | ROE6.671940 | -";
        // The surface mark comes glued to the amount before it, after a blank, and glued to a
        // city; in none of these forms does it disturb the amounts.
        QTest::newRow("surface sectors") << "THR EK X/DXB EK CAN924.00/-SHA EK X/DXB EK THR803.00 /-YAO AF PAR "
                                            "CPH/-STO SK OSL1.00NUC1728.00END ROE1.000000"
                                         << "full | C924.00 C803.00 C1.00 | NUC1728.00 | ROE1.000000 | -";
        // The figure before M is not money: 5M1930.95 gives 1930.95 and LON15M100.00 gives 100.00,
        // with or without a blank after the M. A full reading does not need the pieces to add up
        // to the total either: here they make 4708.95 beside 4709.95.
        QTest::newRow("mileage marks") << "NYC DL MNL M2675.00BNE0WRMD DL SYD 5M1930.95YUSAF/CH QF LON15M100.00 QF "
                                          "PAR M 1.00 10M 2.00NUC4709.95END ROE1.0"
                                       << "full | C2675.00 C1930.95 C100.00 C1.00 C2.00 | NUC4709.95 | ROE1.0 | -";
        // The 25 and 90 after the slash marks are not amounts, even when the amount follows one
        // blank later. The parentheses of (PA) hold letters only and must not count as a side trip
        // left open.
        QTest::newRow("discount and fare-type marks")
            << "KIV SU RIX372.93MVO/CH25 LO WAW M/CH25 100.00Y1FEP4/IN90 SK OSL V/CH25 75.00 /IN90 LO LON(PA)1.00"
               "NUC548.93END ROE0.844659"
            << "full | C372.93 C100.00 C75.00 C1.00 | NUC548.93 | ROE0.844659 | -";
        QTest::newRow("validity and baggage marks")
            << "01AUG13PUS A-01AUG14 F-1PC KE X/SEL 65.74YKE B-01FEB14 KE PUS 65.74YKE NUC131.48END ROE1120.972000"
            << "full | C65.74 C65.74 | NUC131.48 | ROE1120.972000 | -";
        // Two surcharges may share one word: Q4.25Q29.52 gives two pieces, not one. The carrier
        // glued to Q47.13SU ends the amount.
        QTest::newRow("Q surcharges bare and glued")
            << "22MAY14HKG KE SEL Q4.25Q29.52 487.40KE OSA Q25.00 253.87KE MOW Q47.13SU LED Q50.00 "
               "1.00NUC898.17END ROE7.755300"
            << "full | Q4.25 Q29.52 C487.40 Q25.00 C253.87 Q47.13 Q50.00 C1.00 | NUC898.17 | ROE7.755300 | -";
        // A pair of cities after the Q turns the amount into an addition, so Q LOSLOS55.37 is
        // A55.37 where a bare Q25.00 would be Q25.00.
        QTest::newRow("Q with a city pair") << "LOS ET NYC395.55LLESNG  Q LOSLOS55.37 ET CUN Q CUNAXM105.00 "
                                               "200.00EK FRA Q SHAFRA85.00 642.12NUC1483.04END ROE1.000000"
                                            << "full | C395.55 A55.37 A105.00 C200.00 A85.00 C642.12 | NUC1483.04 | "
                                               "ROE1.000000 | -";
        // The 1 in front of the S does not belong to the amount: 1S50.00 is a charge of 50.00, the
        // same kind of piece as S25.00.
        QTest::newRow("stopover charges") << "OSL SK LON 1S50.00 253.16BA OSL S25.00 253.16NUC581.32END ROE8.887530"
                                          << "full | S50.00 C253.16 S25.00 C253.16 | NUC581.32 | ROE8.887530 | -";
        // In this line the amount glued to its pair, OSLMAN20.00, is an addition, while 2059.32
        // and 99.69, which stand after a blank, are components.
        QTest::newRow("plus-ups with their city pair")
            << "TPE CI X/FRA LH LON BA PAR M TPELON 2059.32 COW PTPELON TPEPAR 99.69 P OSLMAN20.00 NUC 2179.01END "
               "ROE 34.45700"
            << "full | C2059.32 C99.69 A20.00 | NUC2179.01 | ROE34.45700 | -";
        // Amounts inside the parentheses are listed as ordinary components, in line order with
        // those outside.
        QTest::newRow("side trip") << "OSL SK LON 253.16(LON BA MAN 50.00BA LON 50.00)BA OSL 253.16NUC606.32END "
                                      "ROE8.887530"
                                   << "full | C253.16 C50.00 C50.00 C253.16 | NUC606.32 | ROE8.887530 | -";
        // A line without a rate can still be read in full.
        QTest::newRow("stored-fare command example") << "OSL SK X/CPH SK LON450.00NUC450.00END"
                                                     << "full | C450.00 | NUC450.00 | - | -";

        // The total and what follows END.
        QTest::newRow("local-currency total") << "SYD QF MEL497.00QF SYD497.00AUD994.00END"
                                              << "full | C497.00 C497.00 | AUD994.00 | - | -";
        // DEL4820INR4820END is a single word that has to be split into city, amount, currency,
        // total and END, with no decimal point to show where an amount ends.
        QTest::newRow("local total without decimals") << "04JAN14GAY AI DEL4820INR4820END"
                                                      << "full | C4820 | INR4820 | - | -";
        QTest::newRow("blanks in the total and the rate") << "HKG CX X/BKK TG SIN 29.73NUC 29.73END  ROE 7.753250"
                                                          << "full | C29.73 | NUC29.73 | ROE7.753250 | -";
        // The rate ends where the letters of XT begin. The tax amounts after XT are neither pieces
        // nor an XF sum.
        QTest::newRow("XT glued to the rate") << "MAN LH MUC492.33NUC492.33END ROE0.606290XT 10.36UB15RA4.7DE"
                                              << "full | C492.33 | NUC492.33 | ROE0.606290 | -";
        QTest::newRow("XF glued to the rate") << "WAS ET CPT 127.50TOWUSCH NUC127.50END ROE1.0XF IAD4.5"
                                              << "full | C127.50 | NUC127.50 | ROE1.0 | XF4.50";
        QTest::newRow("XF glued to its airports") << "LAX UA SFO100.00NUC100.00END ROE1.0 XFLAX4.5"
                                                  << "full | C100.00 | NUC100.00 | ROE1.0 | XF4.50";
        // The 9.00 before the airports is already their sum, 4.5 + 4.5. Adding all three figures
        // would give 18.00.
        QTest::newRow("XF total before its airports")
            << "EWR UA HKG225.00NUC225.00END ROE1.00 XT10.00AY15.50HK XF9.00EWR4.5LAX4.5"
            << "full | C225.00 | NUC225.00 | ROE1.00 | XF9.00";
        // Without a printed sum the airports are added up: four times 4.5 makes 18.00.
        QTest::newRow("XF of several tax entries") << "CHI UA LAX 412.00NUC412.00END ROE1.0 XF ORD4.5LAX4.5SFO4.5 "
                                                      "MSP4.5"
                                                   << "full | C412.00 | NUC412.00 | ROE1.0 | XF18.00";
        // The same breakdown given twice counts once, so the result is 4.50 and not 9.00.
        QTest::newRow("XF in the line and appended") << "WAS TK IST108.50NUC108.50END ROE1.000000XF IAD4.5 XF IAD4.5"
                                                     << "full | C108.50 | NUC108.50 | ROE1.000000 | XF4.50";
        // Here XF follows its amount as the label of a tax entry, so it does not open a breakdown
        // and no sum is reported.
        QTest::newRow("XF inside the XT breakdown") << "LAX UA SFO100.00NUC100.00END ROE1.0 XT 5.60AY4.50XF"
                                                    << "full | C100.00 | NUC100.00 | ROE1.0 | -";

        // Read in part, or not at all: never a guessed amount.
        QTest::newRow("amounts not shown") << "LAX QR X/DOH QR MAA M/IT RJR5N5NX QR X/DOH QR LAX M/IT RJR5N5NX END "
                                              "XF LAX4.5"
                                           << "none (amounts not shown (IT fare)) | - | - | - | XF4.50";
        // Without END no total is found, and the pieces are not reported either, although both
        // amounts are legible.
        QTest::newRow("no END") << "OSL SK LON M253.16BA OSL M253.16"
                                << "none (no total) | - | - | - | -";
        QTest::newRow("END without a total") << "OSL SK LON M253.16BA OSL M253.16 END"
                                             << "none (no total) | - | - | - | -";
        // END is there but no currency stands before the figure. The pieces are withheld, while
        // the rate, which follows END, is still reported.
        QTest::newRow("no currency before the total") << "OSL SK LON 253.16 253.16END ROE8.88"
                                                      << "none (a total it cannot read) | - | - | ROE8.88 | -";
        // With two totals neither is chosen, and the pieces and the rate are withheld as well.
        QTest::newRow("two totals") << "OSL SK LON M253.16NUC253.16END ROE8.8 NUC1.00END"
                                    << "none (two totals) | - | - | - | -";
        // The break leaves 253.1 and a stray 6. The cut figure stays among the pieces, so the
        // amounts of a partial reading cannot be relied on; the stray digit is what keeps this one
        // from being full.
        QTest::newRow("wrapped inside an amount") << "OSL SK LON M253.1    6BA OSL M253.16NUC506.32END ROE8.887530"
                                                  << "partial (an amount it cannot place) | C253.1 C253.16 | "
                                                     "NUC506.32 | ROE8.887530 | -";
        // The amount after the A- mark is left out, not listed as an addition, and the amounts
        // that can be placed are kept.
        QTest::newRow("amount after a validity mark") << "OSL SK LON A-20.00 253.16NUC273.16END ROE8.887530"
                                                      << "partial (an amount it cannot place) | C253.16 | "
                                                         "NUC273.16 | ROE8.887530 | -";
        QTest::newRow("letter mark it does not know") << "OSL SK LON H20.00 253.16NUC273.16END ROE8.887530"
                                                      << "partial (an amount it cannot place) | C253.16 | "
                                                         "NUC273.16 | ROE8.887530 | -";
        // When the total is a whole number, amounts have no decimal point to tell them from other
        // digits, so the 2 of the fare basis Y2 leaves a doubt. In the NUC rows with decimals such
        // digits do no harm.
        QTest::newRow("fare basis digits beside a whole-number total") << "GAY AI DEL4820Y2 INR4820END"
                                                                       << "partial (an amount it cannot place) | "
                                                                          "C4820 | INR4820 | - | -";
        // A piece with two decimals beside a total without any is left out, even though the values
        // agree.
        QTest::newRow("amount with the wrong decimals") << "GAY AI DEL4820.00INR4820END"
                                                        << "partial (an amount it cannot place) | - | INR4820 | - | -";
        // City codes count in capitals only: lon253.16 gives no piece, while the total in capitals
        // is still read.
        QTest::newRow("lower case") << "osl SK lon253.16NUC253.16END ROE8.887530"
                                    << "partial (an amount it cannot place) | - | NUC253.16 | ROE8.887530 | -";
        // In millionths this figure would overflow 64 bits, so it is left out and the rest of the
        // line is still read.
        QTest::newRow("overlong amount") << "OSL SK LON 99999999999999999.00BA OSL 1.00NUC506.32END"
                                         << "partial (an amount it cannot place) | C1.00 | NUC506.32 | - | -";
        // An open parenthesis lowers the reading to partial but drops no amount; the 50.00 inside
        // is listed with the others.
        QTest::newRow("side trip not closed") << "OSL SK LON 253.16(LON BA MAN 50.00BA OSL 253.16NUC556.32END"
                                              << "partial (a side trip it cannot close) | C253.16 C50.00 C253.16 | "
                                                 "NUC556.32 | - | -";
        // A legible total without any piece makes the reading partial, not none.
        QTest::newRow("no amounts before the total") << "OSL SK LON NUC253.16END"
                                                     << "partial (no fare component amounts) | - | NUC253.16 | - | -";
        // The digits after the gap show that 8.8 is only a fragment, so no rate is reported at
        // all. The reading stays full, because it does not depend on the rate.
        QTest::newRow("rate wrapped") << "OSL SK LON M253.16NUC253.16END ROE8.8    87530"
                                      << "full | C253.16 | NUC253.16 | - | -";
        QTest::newRow("rate across a line break") << "OSL SK LON M253.16NUC253.16END ROE8.8\n87530"
                                                  << "full | C253.16 | NUC253.16 | - | -";
        // Two different rates leave no ground for a choice, so neither is reported.
        QTest::newRow("two rates") << "OSL SK LON M253.16NUC253.16END ROE8.887530 ROE9.00"
                                   << "full | C253.16 | NUC253.16 | - | -";
        // One broken entry discards the whole breakdown. A sum of the readable entries would look
        // valid and be too low.
        QTest::newRow("XF breakdown wrapped") << "LAX UA SFO100.00NUC100.00END ROE1.0 XF ORD4.5LAX4 .5"
                                              << "full | C100.00 | NUC100.00 | ROE1.0 | -";
        QTest::newRow("XF breakdown followed by more") << "LAX UA SFO100.00NUC100.00END ROE1.0 XF ORD4.5 MS P4.5"
                                                       << "full | C100.00 | NUC100.00 | ROE1.0 | -";
        // Unlike a breakdown that is merely repeated, two different ones cancel each other:
        // neither 4.50 nor 9.00 is reported.
        QTest::newRow("XF breakdowns that differ") << "WAS TK IST108.50NUC108.50END ROE1.0 XF IAD4.5 XF IAD4.5ORD4.5"
                                                   << "full | C108.50 | NUC108.50 | ROE1.0 | -";
        // The XF breakdown is found without END, so it can be present when everything else is
        // missing.
        QTest::newRow("XF appended without END") << "OSL SK LON M253.16 XF ORD4.5LAX4.5"
                                                 << "none (no total) | - | - | - | XF9.00";
        QTest::newRow("empty") << ""
                               << "none (no total) | - | - | - | -";
    }
    void shapes() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(summary(FareCalcReader::read(line)), expected);
    }

    // Printers space out what others glue: blanks around END, after ROE, between the total's currency and its
    // amount, before the XT and XF breakdowns and inside the XF breakdown. Each spaced form is read as its glued twin.
    void spacedFormsReadAsGlued_data() {
        // The expected text stands once for both forms, so a row cannot allow them different
        // results.
        QTest::addColumn<QString>("glued");
        QTest::addColumn<QString>("spaced");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank before END") << "OSL SK LON253.16MPRONO NUC253.16END ROE8.887530"
                                          << "OSL SK LON253.16MPRONO NUC253.16 END ROE8.887530"
                                          << "full | C253.16 | NUC253.16 | ROE8.887530 | -";
        QTest::newRow("blanks before END") << "OSL SK LON253.16MPRONO NUC253.16END ROE8.887530"
                                           << "OSL SK LON253.16MPRONO NUC253.16   END ROE8.887530"
                                           << "full | C253.16 | NUC253.16 | ROE8.887530 | -";
        QTest::newRow("blank after END and after ROE") << "LON BA X/ZRH LX SIN388.80NUC388.80END ROE1.368282"
                                                       << "LON BA X/ZRH LX SIN388.80 NUC 388.80 END ROE 1.368282"
                                                       << "full | C388.80 | NUC388.80 | ROE1.368282 | -";
        QTest::newRow("blank after ROE") << "OSL DY TRD101.35NUC101.35END ROE8.870250"
                                         << "OSL DY TRD101.35NUC101.35END ROE 8.870250"
                                         << "full | C101.35 | NUC101.35 | ROE8.870250 | -";
        QTest::newRow("blank between NUC and the total") << "HKG CX SIN29.73NUC29.73END ROE7.753250"
                                                         << "HKG CX SIN29.73 NUC 29.73END ROE7.753250"
                                                         << "full | C29.73 | NUC29.73 | ROE7.753250 | -";
        // In the spaced form the second 4820 stands alone as a word and must be taken as the
        // total, not as another piece.
        QTest::newRow("blank between a local currency and the total") << "04JAN14GAY AI DEL4820INR4820END"
                                                                      << "04JAN14GAY AI DEL4820 INR 4820 END"
                                                                      << "full | C4820 | INR4820 | - | -";
        QTest::newRow("currency glued to the last amount, spaced total")
            << "NYC BR X/TPE BR MNL M7539.00NUC7539.00END ROE1.000000"
            << "NYC BR X/TPE BR MNL M7539.00NUC 7539.00 END ROE1.000000"
            << "full | C7539.00 | NUC7539.00 | ROE1.000000 | -";
        QTest::newRow("blank before XT") << "MAN LH MUC492.33NUC492.33END ROE0.606290XT 10.36UB15RA4.7DE"
                                         << "MAN LH MUC492.33NUC492.33 END ROE0.606290 XT 10.36UB15RA4.7DE"
                                         << "full | C492.33 | NUC492.33 | ROE0.606290 | -";
        QTest::newRow("blank before XF") << "WAS ET CPT127.50TOWUSCH NUC127.50END ROE1.0XF IAD4.5"
                                         << "WAS ET CPT127.50TOWUSCH NUC 127.50 END ROE 1.0 XF IAD4.5"
                                         << "full | C127.50 | NUC127.50 | ROE1.0 | XF4.50";
        // With no rate between them, the breakdown follows END directly and is still found.
        QTest::newRow("XF right after END") << "WAS TK IST108.50NUC108.50END XF IAD4.5"
                                            << "WAS TK IST108.50NUC108.50 END  XF IAD4.5"
                                            << "full | C108.50 | NUC108.50 | - | XF4.50";
        QTest::newRow("blanks inside the XF breakdown") << "EWR UA HKG225.00NUC225.00END ROE1.00 XF9.00EWR4.5LAX4.5"
                                                        << "EWR UA HKG225.00NUC225.00 END ROE1.00 XF 9.00 EWR4.5 LAX4.5"
                                                        << "full | C225.00 | NUC225.00 | ROE1.00 | XF9.00";
        // The first XF labels the tax entry 4.50 and the second opens the breakdown, so the two in
        // a row must not be taken as one. The sum comes from ORD4.5.
        QTest::newRow("XF breakdown appended by the extraction")
            << "CHI UA LAX412.00NUC412.00END ROE1.0 XT 5.60AY4.50XF XF ORD4.5"
            << "CHI UA LAX412.00 NUC 412.00 END ROE 1.0 XT 5.60AY4.50XF XF ORD4.5"
            << "full | C412.00 | NUC412.00 | ROE1.0 | XF4.50";
        // Readings that fail have to agree too, down to the reason.
        QTest::newRow("amounts not shown, spaced END") << "LAX QR MAA M/IT RJR5N5NX END XF LAX4.5"
                                                       << "LAX QR MAA M/IT RJR5N5NX  END  XF LAX4.5"
                                                       << "none (amounts not shown (IT fare)) | - | - | - | XF4.50";
        QTest::newRow("END without a total, spaced") << "OSL SK LON M253.16BA OSL M253.16 END"
                                                     << "OSL SK LON M253.16BA OSL M253.16   END"
                                                     << "none (no total) | - | - | - | -";
    }
    void spacedFormsReadAsGlued() {
        QFETCH(QString, glued);
        QFETCH(QString, spaced);
        QFETCH(QString, expected);
        // Each form is compared with the expected text and not with the other form, so two equally
        // wrong readings do not pass.
        QCOMPARE(summary(FareCalcReader::read(glued)), expected);
        QCOMPARE(summary(FareCalcReader::read(spaced)), expected);
    }

    // The amounts' places in the line, for the marks and for altering a line in tests.
    void piecePositions() {
        // The line mixes a Q surcharge, a mileage mark and a stopover charge with a digit before
        // its S, so that a piece reaching one character too far would show.
        const QString line = QStringLiteral("OSL SK LON Q10.00 M253.16BA OSL 1S5.00 253.16NUC521.32END");
        const FareCalcReader::Calculation calc = FareCalcReader::read(line);
        QStringList texts;
        // Position and length refer to the line as it was passed in, blanks included, and cover
        // the figure alone: 10.00 without its Q, 5.00 without 1S. The total is not among the
        // pieces.
        for (const FareCalcReader::Piece &piece : calc.pieces)
            texts.append(line.mid(piece.position, piece.length));
        // The inner parentheses are needed because the macro would otherwise split the list at its
        // commas.
        QCOMPARE(texts, (QStringList{"10.00", "253.16", "5.00", "253.16"}));
    }

    void readAmount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("micros"); // -1: not an amount
        // 4500 is 4500000000 millionths, more than 32 bits hold. The cast also gives the value the
        // exact type of its column.
        QTest::newRow("whole") << "4500" << qint64(4500000000);
        QTest::newRow("decimals") << "412.05" << qint64(412050000);
        QTest::newRow("six decimals") << "0.000001" << qint64(1);
        // A seventh decimal is smaller than one millionth, so the text is refused instead of being
        // rounded to zero.
        QTest::newRow("seven decimals") << "0.0000001" << qint64(-1);
        // Twelve digits before the point are the most accepted. In millionths this is just under
        // 10^18 and fits into 64 bits, whose limit is about 9.2 * 10^18; thirteen nines would come
        // to nearly 10^19 and overflow.
        QTest::newRow("twelve digits") << "999999999999" << qint64(999999999999000000);
        QTest::newRow("thirteen digits") << "9999999999999" << qint64(-1);
        QTest::newRow("point without decimals") << "12." << qint64(-1);
        // As a sign is refused, no valid amount is negative, which leaves -1 free to mean "not an
        // amount" in this table.
        QTest::newRow("sign") << "-12" << qint64(-1);
        // Blanks are not trimmed; the text has to be the amount and nothing else.
        QTest::newRow("blank") << " 12" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void readAmount() {
        QFETCH(QString, text);
        QFETCH(qint64, micros);
        const std::optional<FareCalcReader::Amount> amount = FareCalcReader::readAmount(text);
        QCOMPARE(amount ? amount->micros : -1, micros);
    }

    // Hostile text of a megabyte in each shape is read without a crash and with a short reason; its time is
    // measured in the benchmarks (a quadratic reading would run into the test's time limit).
    void hostileText_data() {
        QTest::addColumn<QString>("line");
        // Twelve characters repeated 80000 times make 960000; the other rows are of about the same
        // length, each repeating one construct that could make a reader start its search over and
        // over.
        QTest::newRow("amounts") << QStringLiteral("LON253.16BA ").repeated(80000) + QStringLiteral("NUC1.00END");
        QTest::newRow("ends") << QStringLiteral("1END ").repeated(200000);
        QTest::newRow("rates") << QStringLiteral("NUC1.00END") + QStringLiteral("ROE1.0 ").repeated(150000);
        QTest::newRow("breakdowns") << QStringLiteral("NUC1.00END XF") + QStringLiteral(" ORD4.5").repeated(150000);
        QTest::newRow("XF words") << QStringLiteral("NUC1.00END") + QStringLiteral(" XF").repeated(300000);
        // Without a single blank this is one word of a million characters, so splitting at blanks
        // does not make the work smaller.
        QTest::newRow("one word") << QStringLiteral("LON") + QStringLiteral("1.1Q").repeated(250000) +
                                         QStringLiteral("NUC1.00END");
        QTest::newRow("digits") << QString(1000000, QLatin1Char('9')) + QStringLiteral("END");
        // Half a million open parentheses would exhaust the stack of a reader that called itself
        // for each level.
        QTest::newRow("parentheses") << QString(500000, QLatin1Char('(')) + QString(500000, QLatin1Char(')'));
    }
    void hostileText() {
        QFETCH(QString, line);
        const FareCalcReader::Calculation calc = FareCalcReader::read(line);
        // The longest reason in the tables above has 27 characters, so 40 leaves some room while
        // catching a reason that quotes the input. What was read from the text is not checked
        // here.
        QVERIFY(calc.why.size() < 40);
    }
};

// Provides main with a core application only, so the tests run without a display. The include
// after it brings in the generated meta-object code, which needs the class definition above it
// because the class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestFareCalcReader)
#include "tst_farecalcreader.moc"
