// ExtractFareRecord: copies a parsed fare-quote display into the fare record and sorts the taxes into the tax
// list and the fare calculation line.

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "hostlib/DisplayText.h"
#include "hostlib/ScriptFunctions.h"

#include <limits>
#include <stdexcept>

namespace {

const QString kOKDisplay = QStringLiteral("blnKeyOKDisplay");
const QString kFare = QStringLiteral("strKeyFare");
const QString kEquivFare = QStringLiteral("strKeyEquivFare");
const QString kFareCalc = QStringLiteral("strKeyFareCalc");
const QString kFareIndicator = QStringLiteral("strKeyFareIndicator");
const QString kOrigin = QStringLiteral("strKeyOrigin");
const QString kPassengers = QStringLiteral("strKeyPassengers");
const QString kFareBasis = QStringLiteral("strKeyFareBasis");
const QString kNVB = QStringLiteral("strKeyNVB");
const QString kNVA = QStringLiteral("strKeyNVA");
const QString kBaggage = QStringLiteral("strKeyBaggageAllowance");
const QString kTktDes = QStringLiteral("strKeyTKTDes");
const QString kAirline = QStringLiteral("strKeyAL");
const QString kFlight = QStringLiteral("strKeyFLGT");
const QString kClass = QStringLiteral("strKeyBK");
const QString kDate = QStringLiteral("strKeyDATE");
const QString kDestination = QStringLiteral("strKeyDestination");
const QString kSurface = QStringLiteral("blnKeySurface");
const QString kTransfer = QStringLiteral("blnKeyTransfer");
const QString kTaxArray = QStringLiteral("strKeyTaxArray");

const ResultItem &listItem(const ResultBag &bag, const QString &key) {
    const ResultItem *item = bag.Item(key);
    if (!item || !item->IsList())
        throw std::invalid_argument("the display has no list under this key");
    return *item;
}

// The upper bound of a list as a 16-bit number; a bound beyond that range is an overflow.
qint16 upperBound16(const ResultBag &bag, const QString &key) {
    const int bound = listItem(bag, key).UpperBound();
    if (bound > std::numeric_limits<qint16>::max())
        throw std::overflow_error("list bound beyond the 16-bit range");
    return qint16(bound);
}

// Entry i of a list as text; the bag is asked again on every read.
QString entryText(const ResultBag &bag, const QString &key, int i) {
    return listItem(bag, key).Element(i);
}

// Entry i of a list with its ordinary truth value ("TRUE"/"FALSE" as the parsers store Booleans in lists).
bool entryBoolean(const ResultBag &bag, const QString &key, int i) {
    const ResultItem value(entryText(bag, key, i));
    return ScriptFunctions::ToBoolean(&value);
}

// An amount written in its short form, exactly in decimal: leading zeros of the whole part, trailing zeros of
// the fraction and a trailing point are dropped (4.50 -> 4.5, 3.00 -> 3, 012 -> 12, .5 -> 0.5). Digits are
// never changed. Fails (std::invalid_argument) for a text without a digit or with more than one point.
QString normaliseAmount(const QString &amount) {
    const qsizetype point = amount.indexOf(QLatin1Char('.'));
    if (point >= 0 && amount.indexOf(QLatin1Char('.'), point + 1) >= 0)
        throw std::invalid_argument("an amount with two decimal points");
    QString whole = point >= 0 ? amount.left(point) : amount;
    QString fraction = point >= 0 ? amount.mid(point + 1) : QString();
    if (whole.isEmpty() && fraction.isEmpty())
        throw std::invalid_argument("an amount without a digit");

    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    whole = whole.mid(lead);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
}

// An XF breakdown piece with the amount after every three capitals in short form (ORD4.50LAX4.50 gives
// ORD4.5LAX4.5); the text between amounts is left as it is. Fails like normaliseAmount.
QString withShortAmounts(Common &common, QString e) {
    qsizetype p = 0;
    while (p < e.size()) {
        if (p + 3 <= e.size() && DisplayText::isCapital(e.at(p)) && DisplayText::isCapital(e.at(p + 1)) &&
            DisplayText::isCapital(e.at(p + 2))) {
            const qsizetype s = p + 3;
            qsizetype q = s;
            while (q < e.size() && common.ContainsOnly(e.mid(q, 1), CommonConstants::strAmount))
                ++q;
            const QString amount = normaliseAmount(e.mid(s, q - s));
            e = e.left(s) + amount + e.mid(q);
            p = s + amount.size();
        } else {
            ++p;
        }
    }
    return e;
}

} // namespace

QString Common::PriceLinePassengers(const ResultBag &bag) {
    const ResultItem *item = bag.Item(kPassengers);
    return item && !item->IsList() ? ScriptFunctions::ToString(item).trimmed() : QString();
}

void Common::ExtractFareRecord(const ResultBag &bag) {
    Guard(ErrorConstants::errExtractFareRecord, [&] {
        if (!ScriptFunctions::ToBoolean(bag.Item(kOKDisplay))) {
            if (!objServices)
                throw ScriptError(ErrorConstants::errNoFQQDisplay, CommonConstants::strTitle,
                                  CommonConstants::strNoFQQDisplay);
            objServices->RaiseError(ErrorConstants::errNoFQQDisplay, CommonConstants::strTitle,
                                    CommonConstants::strNoFQQDisplay);
        }

        fare.strFare = ScriptFunctions::ToString(bag.Item(kFare));
        fare.strEquivFare = ScriptFunctions::ToString(bag.Item(kEquivFare));
        fare.strFareCalc = ScriptFunctions::ToString(bag.Item(kFareCalc));
        fare.strFareIndicator = ScriptFunctions::ToString(bag.Item(kFareIndicator));
        fare.strOrigin = ScriptFunctions::ToString(bag.Item(kOrigin));
        fare.strPassengers = ScriptFunctions::ToString(bag.Item(kPassengers));

        const qint16 n = upperBound16(bag, kFareBasis);
        // Bounds 0 to n: a list without any element (upper bound -1) gives no valid bounds.
        if (n < 0)
            throw std::out_of_range("a fare without a fare basis list");

        // Fresh columns: nothing of an earlier content survives.
        const auto texts = [n] { return QStringList(qsizetype(n) + 1); };
        const auto flags = [n] { return QList<bool>(qsizetype(n) + 1, false); };
        fare.astrLineNr = texts();
        fare.astrFareBasis = texts();
        fare.astrBG = texts();
        fare.astrNVA = texts();
        fare.astrNVB = texts();
        fare.astrTktDes = texts();
        fare.astrAirline = texts();
        fare.astrFlight = texts();
        fare.astrClass = texts();
        fare.astrDate = texts();
        fare.astrDestination = texts();
        fare.ablnSurface = flags();
        fare.ablnTransfer = flags();
        fare.astrOrigFareBasis = texts();
        fare.astrOrigBG = texts();
        fare.astrOrigNVA = texts();
        fare.astrOrigNVB = texts();
        fare.astrOrigTktDes = texts();

        for (int i = 1; i <= n; ++i) {
            fare.astrFareBasis[i] = entryText(bag, kFareBasis, i);
            fare.astrNVB[i] = entryText(bag, kNVB, i);
            fare.astrNVA[i] = entryText(bag, kNVA, i);
            fare.astrBG[i] = entryText(bag, kBaggage, i);
            fare.astrTktDes[i] = entryText(bag, kTktDes, i);
            fare.astrAirline[i] = entryText(bag, kAirline, i);
            const QString flight = entryText(bag, kFlight, i);
            fare.astrFlight[i] = flight.isEmpty() ? QStringLiteral("OPEN") : flight;
            fare.astrClass[i] = entryText(bag, kClass, i);
            fare.astrDate[i] = entryText(bag, kDate, i);
            fare.astrDestination[i] = entryText(bag, kDestination, i);
            fare.ablnSurface[i] = entryBoolean(bag, kSurface, i);
            fare.ablnTransfer[i] = entryBoolean(bag, kTransfer, i);

            fare.astrOrigFareBasis[i] = fare.astrFareBasis[i];
            fare.astrOrigBG[i] = fare.astrBG[i];
            fare.astrOrigNVA[i] = fare.astrNVA[i];
            fare.astrOrigNVB[i] = fare.astrNVB[i];
            fare.astrOrigTktDes[i] = fare.astrTktDes[i];
        }

        // The taxes go into the tax list unchanged, in display order. After the first XF tax, the entries that do
        // not read as a tax are the airport pieces of its breakdown: they go to the fare calculation line instead,
        // after " XF ", with their amounts in short form, in display order, one blank between pieces. A tax after
        // the breakdown stays a tax, so that the tax list still adds up to the total the host checked.
        const qint16 m = upperBound16(bag, kTaxArray);
        fare.astrTaxes.clear();
        QStringList breakdown;
        bool found = false;
        for (int t = 1; t <= m; ++t) {
            const QString entry = entryText(bag, kTaxArray, t);
            const QString upper = entry.toUpper();
            if (found && !DisplayText::taxEntryAmount(upper)) {
                breakdown.append(withShortAmounts(*this, entry));
                continue;
            }
            if (fare.astrTaxes.isEmpty())
                fare.astrTaxes.append(QString());
            fare.astrTaxes.append(entry);
            found = found || upper.right(2) == QLatin1String("XF");
        }
        if (!breakdown.isEmpty())
            fare.strFareCalc += QStringLiteral(" XF ") + breakdown.join(QLatin1Char(' '));
    });
}
