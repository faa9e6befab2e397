// libFuzzer target: the fare check and its reader on arbitrary form values. The input is cut at its first four line
// feeds into the fare, the equivalent fare, the taxes, the fare calculation and the rest; the rest gives segments
// of three DDMMM-sized fields each. The dates are read against a fixed day, so that a run does not depend on the
// clock. Neither may crash, and both must finish in time linear in the input (the fuzzer's -timeout and -max_len
// catch a run that does not). Seed it with the fare-quote corpus (a display's own lines are read as they come) and
// with real fare calculation lines.
//
// Properties of the reader: every amount it read is the text at its place in the line, in the order of the line;
// the sum is theirs; a full reading has a total and no reason, any other reading a short reason; no total means
// nothing read; a fare basis glued after a component starts where its amount ends. Properties of the check: the
// reading is the reader's; the components are compared only on a full reading; every sentence stays bounded whatever
// the input; a value put right is a box's whole new text.

#include "fare/FareCalcReader.h"
#include "fare/FareCheck.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

void require(bool property) {
    if (!property)
        __builtin_trap();
}

void checkReader(const QString &line) {
    using FareCalcReader::Reading;
    const FareCalcReader::Calculation calc = FareCalcReader::read(line);
    qint64 sum = 0;
    qsizetype after = 0;
    for (const FareCalcReader::Piece &piece : calc.pieces) {
        require(piece.position >= after && piece.length > 0 && piece.position + piece.length <= line.size());
        const std::optional<FareCalcReader::Amount> amount =
            FareCalcReader::readAmount(QStringView(line).mid(piece.position, piece.length));
        require(amount && amount->micros == piece.amount.micros && amount->decimals == piece.amount.decimals);
        sum += piece.amount.micros;
        after = piece.position + piece.length;
        if (piece.basisLength > 0)
            require(piece.kind == FareCalcReader::PieceKind::Component &&
                    piece.basisPosition == piece.position + piece.length &&
                    piece.basisPosition + piece.basisLength <= line.size());
    }
    require(sum == calc.sum);
    require((calc.reading == Reading::Full) == calc.why.isEmpty());
    require(calc.reading != Reading::Full || (calc.hasTotal && !calc.pieces.isEmpty()));
    require((calc.reading == Reading::None) == !calc.hasTotal);
    require(calc.why.size() < 40);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList parts = text.split(QLatin1Char('\n'));
    FareCheck::Input input;
    input.today = QDate(2026, 3, 1);
    input.fare = parts.value(0);
    input.equivFare = parts.value(1);
    input.taxes = parts.value(2);
    input.fareCalc = parts.value(3);
    // A whole display as one value too: the corpus holds fare-quote displays.
    if (parts.size() > 4)
        input.fareCalc += QLatin1Char(' ') + parts.mid(4).join(QLatin1Char(' '));
    const QString rest = parts.mid(4).join(QString());
    // Each segment was priced with the fare basis glued after the fare calculation's component of its number, and
    // the agent now has the first characters of its NVB box there: changed fare bases meet fare bases placed in
    // the line.
    const QList<FareCalcReader::Piece> pieces = FareCalcReader::read(input.fareCalc).pieces;
    for (qsizetype i = 0; i + 15 <= rest.size() && i < 24 * 15; i += 15) {
        FareCheck::Segment segment{int(i / 15) + 1, rest.mid(i, 7), rest.mid(i, 5), rest.mid(i + 5, 5),
                                   rest.mid(i + 10, 5)};
        const qsizetype k = i / 15;
        if (k < pieces.size())
            segment.pricedFareBasis = input.fareCalc.mid(pieces.at(k).basisPosition, pieces.at(k).basisLength);
        segment.fareBasis = rest.mid(i + 5, 3);
        input.segments.append(segment);
    }

    checkReader(input.fareCalc);
    const FareCheck::Result result = FareCheck::check(input);
    require(result.reading == FareCalcReader::read(input.fareCalc).reading);
    for (const FareCheck::Finding &finding : result.findings) {
        require(finding.text.size() <= 400); // sentences stay bounded whatever the input
        require(finding.kind != QLatin1String("components") || result.reading == FareCheck::Reading::Full);
        // A right value is a whole box's text, and never the text the box holds already.
        if (finding.canPutRight())
            require(!finding.rightText.isEmpty() &&
                    finding.rightText != (*finding.rightBox == FareBox::Fare    ? input.fare
                                          : *finding.rightBox == FareBox::Equiv ? input.equivFare
                                          : *finding.rightBox == FareBox::Taxes ? input.taxes
                                                                                : input.fareCalc));
    }
    return 0;
}
