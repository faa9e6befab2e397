/*
 * Looks up one field of a stored booking segment by its position, counted from 1, and gives it as
 * text. The public getters differ only in the key they pass to value(), which does the range check
 * for all of them.
 */
#include "hostlib/BookingSegmentList.h"

#include "hostlib/ScriptFunctions.h"

#include <stdexcept>

// Index 1 is the first segment, at position 0 of the list. Index 0 or one past the count throws.
QString BookingSegmentList::value(int index, const QString &key) const {
    if (index < 1 || index > m_segments.size())
        throw std::out_of_range("booking segment index outside the list");
    return ScriptFunctions::ToString(m_segments.at(index - 1).Item(key));
}

QString BookingSegmentList::LineNumber(int index) const {
    return value(index, QStringLiteral("strKeyLineNumber"));
}
QString BookingSegmentList::Airline(int index) const {
    return value(index, QStringLiteral("strKeyAirline"));
}
QString BookingSegmentList::BookingClass(int index) const {
    return value(index, QStringLiteral("strKeyBookingClass"));
}
QString BookingSegmentList::BoardPoint(int index) const {
    return value(index, QStringLiteral("strKeyBoardPoint"));
}
QString BookingSegmentList::OffPoint(int index) const {
    return value(index, QStringLiteral("strKeyOffPoint"));
}
QString BookingSegmentList::FlightNumber(int index) const {
    return value(index, QStringLiteral("strKeyFlightNumber"));
}
