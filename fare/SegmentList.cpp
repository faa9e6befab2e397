#include "fare/SegmentList.h"

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/PlainNumber.h"
#include "hostlib/BookingSegmentList.h"
#include "hostlib/DisplayText.h"

#include <stdexcept>

namespace {

const QString kOpen = QStringLiteral("OPEN");

// A flight number counts as a number when it is one after blanks are trimmed: an optional sign, digits, at most
// one decimal point. "OPEN", an empty text and anything with letters are not numbers.
std::optional<PlainNumber> flightNumber(const QString &text) {
    return PlainNumber::parse(text.trimmed());
}

// Text left-aligned in a field of `width` characters: padded with blanks, cut when longer.
QString field(const QString &text, int width) {
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// A line number with at least two digits ("7" gives "07"); a text that is not a whole number stays as it is.
QString lineNumberText(const QString &lineNumber) {
    const QString trimmed = lineNumber.trimmed();
    if (trimmed.isEmpty())
        return lineNumber;
    for (const QChar c : trimmed) {
        if (!DisplayText::isDigit(c))
            return lineNumber;
    }
    QString digits = trimmed;
    while (digits.size() > 1 && digits.at(0) == QLatin1Char('0'))
        digits.remove(0, 1);
    return digits.rightJustified(2, QLatin1Char('0'));
}

// The from city of fare segment i: the origin for the first segment, else the destination of the one before,
// a surface sector included.
const QString &fromCity(const FareRecord &fare, int segment) {
    return segment == 1 ? fare.strOrigin : segmentEntry(fare.astrDestination, segment - 1);
}

} // namespace

namespace SegmentList {

QStringList matchSegments(Common &common, const BookingSegmentList &booking) {
    FareRecord &fare = common.fare;
    const int fareSegments = fare.segmentUpperBound();
    const int bookingSegments = booking.Count();
    int j = 1;
    fare.colSegments.clear();
    QStringList rows;

    for (int i = 1; i <= fareSegments; ++i) {
        if (segmentEntry(fare.ablnSurface, i))
            continue;
        const QString &fareFlight = segmentEntry(fare.astrFlight, i);
        const QString &fareAirline = segmentEntry(fare.astrAirline, i);
        const std::optional<PlainNumber> fareNumber = flightNumber(fareFlight);
        bool matched = false;
        while (!matched && j <= bookingSegments) {
            const QString flight = booking.FlightNumber(j);
            const std::optional<PlainNumber> bookingNumber = flightNumber(flight);
            if (fareNumber && bookingNumber) {
                const bool sameNumber = fareNumber->toInt16() == bookingNumber->toInt16();
                matched = sameNumber && fareAirline == booking.Airline(j);
            } else {
                // The plain comparisons first: the city codes may need a host query, which only a segment that
                // is open on both sides with the same airline and class can still need.
                matched = fareFlight == kOpen && flight == kOpen && fareAirline == booking.Airline(j) &&
                          segmentEntry(fare.astrClass, i) == booking.BookingClass(j) &&
                          segmentEntry(fare.astrDestination, i) == common.GetCityCode(booking.OffPoint(j)) &&
                          fromCity(fare, i) == common.GetCityCode(booking.BoardPoint(j));
            }
            ++j;
        }
        if (matched) {
            QString &lineNumber = segmentEntry(fare.astrLineNr, i);
            fare.colSegments.append(qint16(i));
            lineNumber = booking.LineNumber(j - 1);
            rows.append(formatSegmentRow(fare, int(fare.colSegments.size())));
        }
    }
    return rows;
}

QString formatSegmentRow(const FareRecord &fare, int row) {
    const int s = fare.segmentOfRow(row);
    const QString cityPair = fromCity(fare, s) + QLatin1Char('-') + segmentEntry(fare.astrDestination, s);
    return field(lineNumberText(segmentEntry(fare.astrLineNr, s)), 3) + field(cityPair, 10) +
           field(segmentEntry(fare.astrAirline, s), 3) + field(segmentEntry(fare.astrFlight, s), 5) +
           field(segmentEntry(fare.astrClass, s), 2) + field(segmentEntry(fare.astrDate, s), 6) +
           field(segmentEntry(fare.astrFareBasis, s), 17) + field(segmentEntry(fare.astrTktDes, s), 9) +
           field(segmentEntry(fare.astrNVB, s), 8) + field(segmentEntry(fare.astrNVA, s), 8) +
           field(segmentEntry(fare.astrBG, s), 3);
}

QString segmentBoxText(const QString &rowText) {
    return rowText.mid(kSegmentBoxStart, kSegmentBoxLength);
}

int listGrowth(int rows, int formHeightTwips, int screenHeightTwips) {
    int growth = rows <= 10 ? (rows - 1) * kRowHeightTwips : kMaxGrowthTwips;
    if (screenHeightTwips < formHeightTwips + growth)
        growth = ((screenHeightTwips - formHeightTwips) / kRowHeightTwips) * kRowHeightTwips; // toward zero
    return growth;
}

QStringList commandOptions(const QString &command, const QString &marker) {
    QStringList options;
    qsizetype p = command.indexOf(marker, 0, Qt::CaseSensitive);
    while (p >= 0) {
        p += marker.size();
        const qsizetype q = command.indexOf(QLatin1Char('/'), p, Qt::CaseSensitive);
        options.append(q < 0 ? command.mid(p) : command.mid(p, q - p));
        p = command.indexOf(marker, p, Qt::CaseSensitive);
    }
    return options;
}

namespace {
// The pieces of a relation text between commas, with only digits, commas and hyphens kept; empty pieces dropped.
QStringList relationPieces(Common &common, const QString &text) {
    return common.StripInvalidChars(text, CommonConstants::strRelation).split(QLatin1Char(','), Qt::SkipEmptyParts);
}
} // namespace

QString relationOf(Common &common, const QString &marker) {
    QStringList pieces;
    for (const QString &option : commandOptions(common.strLastCommand, marker))
        pieces += relationPieces(common, option);
    return pieces.join(QLatin1Char(','));
}

QString segmentRelation(Common &common) {
    if (!common.blnFareByPriceLine)
        return relationOf(common, QStringLiteral("/S"));
    const FareRecord &fare = common.fare;
    QList<int> lines;
    for (int s = 1; s <= fare.segmentUpperBound(); ++s) {
        if (segmentEntry(fare.ablnSurface, s))
            continue;
        if (!fare.colSegments.contains(qint16(s))) {
            if (!common.objServices)
                throw std::logic_error("no script services");
            common.objServices->RaiseError(ErrorConstants::errTTIFormLoad, CommonConstants::strTitle,
                                           CommonConstants::strPriceLineSegmentsNotBooked);
        }
        bool ok = false;
        const int line = segmentEntry(fare.astrLineNr, s).trimmed().toInt(&ok);
        if (!ok)
            throw std::invalid_argument("a matched segment without a line number");
        lines.append(line);
    }
    // The booking is matched forward only, so the lines ascend; a run of consecutive lines is written as a range.
    QStringList pieces;
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype j = i;
        while (j + 1 < lines.size() && lines.at(j + 1) == lines.at(j) + 1)
            ++j;
        pieces.append(j > i ? QStringLiteral("%1-%2").arg(lines.at(i)).arg(lines.at(j)) : QString::number(lines.at(i)));
        i = j + 1;
    }
    return pieces.join(QLatin1Char(','));
}

QString passengerRelation(Common &common) {
    if (!common.blnFareByPriceLine)
        return relationOf(common, QStringLiteral("/P"));
    const QString passengers = relationPieces(common, common.fare.strPassengers).join(QLatin1Char(','));
    if (passengers.isEmpty())
        throw std::invalid_argument("the price line's passengers are unknown");
    return passengers;
}

} // namespace SegmentList
