/*
 * Turns the booking display into a list of segments that scripts read by position. The first call
 * to any public method fetches the display through the terminal, checks it line by line and keeps
 * the segments and the record locator; later calls answer from these. A display that fails a check
 * raises BadDisplay before anything is kept, so a booking is held whole or not at all. An index
 * that names no segment raises BadRequest instead.
 */
#include "hostlib/BookingReader.h"

#include "hostlib/DisplayText.h"
#include "hostlib/HostTerminal.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include <optional>

using DisplayText::allOf;
using DisplayText::blankColumns;
using DisplayText::column;
using DisplayText::isCapital;
using DisplayText::isCodeChar;
using DisplayText::isDigit;

namespace {

// The record locator of the header line "BOOKING 7XK4QP   OSLSK2100 ...": the word after the header's name, when it
// is capitals and digits only; empty otherwise.
QString recordLocatorOf(const QString &header) {
    // The blank after the name is required, so a header that begins "BOOKINGS" gives no locator. A
    // word longer than ten characters gives none either, rather than a shortened one.
    constexpr qsizetype kMaxLocator = 10;
    const QString rest = header.mid(QStringLiteral("BOOKING").size());
    if (!rest.startsWith(QLatin1Char(' ')))
        return {};
    const QString word = rest.trimmed().section(QLatin1Char(' '), 0, 0);
    return word.size() <= kMaxLocator && allOf(word, isCodeChar) ? word : QString();
}

// A number right-aligned in a fixed field ("  3", " 12", "123"); empty when it is none.
QString rightAlignedNumber(const QString &field) {
    // The field must end with the digits: " 12" gives "12", while "12 " is refused as not
    // right-aligned and "1 2" as not all digits.
    const QString value = field.trimmed();
    if (!allOf(value, isDigit) || !field.endsWith(value))
        return {};
    return value;
}

// Positions 1-3 a right-aligned line number, 4-5 blank, 6-7 two letters or digits, 8 blank.
bool beginsLikeSegment(const QString &line) {
    // The length is tested first because at(5) to at(7) need eight characters.
    return line.size() >= 8 && !rightAlignedNumber(column(line, 0, 3)).isEmpty() && blankColumns(line, 3, 2) &&
           isCodeChar(line.at(5)) && isCodeChar(line.at(6)) && line.at(7) == QLatin1Char(' ');
}

// The leading line number of a numbered line ("  3  SK...", "  1.HANSEN", "  8 AP ..."); nothing for other lines.
// A line numbered 0 is a numbered line: it must not pass as an unnumbered one, which would skip the order check.
std::optional<int> lineNumberOf(const QString &line) {
    // After the three number columns a blank or a point must follow, so "  1.HANSEN" gives 1. The
    // length test also guards at(3).
    const QString number = rightAlignedNumber(column(line, 0, 3));
    if (number.isEmpty() || line.size() < 5 || (line.at(3) != QLatin1Char(' ') && line.at(3) != QLatin1Char('.')))
        return std::nullopt;
    return number.toInt();
}

// RaiseError must not return: the callers go on to use values that are valid only when no failure
// was raised.
[[noreturn]] void fail(ScriptServices &services, const QString &why) {
    services.RaiseError(LibraryErrors::BadDisplay, LibraryErrors::Title,
                        QStringLiteral("The booking display could not be read: %1.").arg(why));
}

} // namespace

const QList<BookingReader::Segment> &BookingReader::segments() {
    if (m_read)
        return m_segments;

    ScriptServices &services = m_terminal.services();

    const QString display = m_terminal.BookingDisplay();
    const auto lines = DisplayText::lines(display);
    if (!lines)
        fail(services,
             QStringLiteral("it is too large or has a line longer than %1 characters").arg(DisplayText::LineWidth));
    qsizetype first = 0;
    // Blank lines above the header are passed over; the first line with text must be the header.
    while (first < lines->size() && lines->at(first).trimmed().isEmpty())
        ++first;
    if (first == lines->size())
        fail(services, QStringLiteral("it is empty"));
    if (!lines->at(first).startsWith(QLatin1String("BOOKING")))
        fail(services, QStringLiteral("it does not start with the booking header"));
    // A display with more pages to come would give too few segments without any sign of it, so it
    // is refused.
    if (lines->last().trimmed() == DisplayText::MorePagesMark)
        fail(services, QStringLiteral("it goes on on a further page"));

    QList<Segment> segments;
    int lastNumber = 0;
    for (qsizetype i = first + 1; i < lines->size(); ++i) {
        const QString &line = lines->at(i);
        const std::optional<int> numbered = lineNumberOf(line);
        if (numbered) {
            // Line numbers start at 1 and ascend.
            if (*numbered < 1)
                fail(services, QStringLiteral("a line is numbered %1").arg(column(line, 0, 3).trimmed()));
            // Numbered lines of all kinds share one ascending count. Gaps are allowed: 1, 2, 4
            // passes, while 2, 2 or 3, 1 is refused.
            if (*numbered <= lastNumber)
                fail(services, QStringLiteral("line %1 follows line %2").arg(*numbered).arg(lastNumber));
            lastNumber = *numbered;
        }
        // Names and other lines are left out only here, after their numbers have gone through the
        // order check.
        if (!beginsLikeSegment(line))
            continue;
        // A line that begins like a segment line always has a line number (beginsLikeSegment checked it).
        const int number = *numbered;

        Segment segment;
        segment.lineNumber = QString::number(number);
        segment.airline = line.mid(5, 2);
        // The four columns hold "OPEN" or a right-aligned number: "  12" gives "12", while "12  "
        // gives an empty text, which fails the check below.
        const QString flight = column(line, 8, 4);
        segment.flightNumber = flight == QLatin1String("OPEN") ? flight : rightAlignedNumber(flight);
        // The at() calls below rely on column() giving the full width even where the line is
        // shorter.
        const QString bookingClass = column(line, 13, 2);
        const QString date = column(line, 16, 5);
        // The date may be blank; otherwise it is two digits and three capitals, as in "12MAR". It
        // is checked but not kept.
        const bool dateOk = date.trimmed().isEmpty() || (isDigit(date.at(0)) && isDigit(date.at(1)) &&
                                                         allOf(QStringView(date).sliced(2), isCapital));
        // The columns between the fields must be blank, so a line shifted by one column is refused
        // instead of being cut in the wrong places.
        const bool fits =
            !segment.flightNumber.isEmpty() && blankColumns(line, 12, 1) && isCapital(bookingClass.at(0)) &&
            (isCapital(bookingClass.at(1)) || bookingClass.at(1) == QLatin1Char(' ')) && blankColumns(line, 15, 1) &&
            dateOk && blankColumns(line, 21, 1) && allOf(column(line, 22, 6), isCapital) && blankColumns(line, 28, 1);
        if (!fits)
            fail(services, QStringLiteral("segment line %1 does not fit the columns").arg(number));
        segment.bookingClass = bookingClass.trimmed();
        // The six capitals are two codes without a gap: "OSLLHR" gives OSL and LHR.
        segment.boardPoint = line.mid(22, 3);
        segment.offPoint = line.mid(25, 3);
        segments.append(segment);
        if (segments.size() > 999)
            fail(services, QStringLiteral("it holds too many segments"));
    }
    m_segments = segments;
    m_recordLocator = recordLocatorOf(lines->at(first));
    // Set last, after all checks: a failed read leaves it false, and the next call fetches the
    // display again.
    m_read = true;
    return m_segments;
}

qint16 BookingReader::SegmentCount() {
    // The limit of 999 segments keeps this narrowing to qint16 exact.
    return qint16(segments().size());
}

QString BookingReader::RecordLocator() {
    // Called only so that the booking is read, which fills m_recordLocator.
    segments();
    return m_recordLocator;
}

ResultBag BookingReader::ReadSegment(ResultBag bag) {
    const QList<Segment> &all = segments();
    const ResultItem *item = bag.Item(QStringLiteral("intKeyIndex"));
    std::optional<int> index;
    if (item) {
        // The index may be a qint16 or a text, with blanks around it allowed: " 2 " gives 2. A
        // list, another type or a text that is no number leaves the index unset.
        if (const auto *number = std::get_if<qint16>(&item->Value()))
            index = *number;
        else if (const auto *text = std::get_if<QString>(&item->Value())) {
            bool ok = false;
            const int value = text->trimmed().toInt(&ok);
            if (ok)
                index = value;
        }
    }
    // Valid indexes run from 0 to one less than the segment count, so an empty booking refuses
    // each index. The message names the number if one could be read.
    if (!index || *index < 0 || *index >= all.size())
        m_terminal.services().RaiseError(
            LibraryErrors::BadRequest, LibraryErrors::Title,
            QStringLiteral("The booking has no segment %1.")
                .arg(item && !item->IsList() && index ? QString::number(*index) : QStringLiteral("without a number")));

    const Segment &segment = all.at(*index);
    bag.Add(QStringLiteral("strKeyLineNumber"), segment.lineNumber);
    bag.Add(QStringLiteral("strKeyAirline"), segment.airline);
    bag.Add(QStringLiteral("strKeyBookingClass"), segment.bookingClass);
    bag.Add(QStringLiteral("strKeyBoardPoint"), segment.boardPoint);
    bag.Add(QStringLiteral("strKeyOffPoint"), segment.offPoint);
    bag.Add(QStringLiteral("strKeyFlightNumber"), segment.flightNumber);
    return bag;
}
