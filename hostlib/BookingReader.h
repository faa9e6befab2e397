#pragma once

#include "hostlib/ResultBag.h"

#include <QList>

class HostTerminal;

// Reads the segments of the agent's booking through the terminal link (the booking display; no host command).
class BookingReader {
public:
    explicit BookingReader(HostTerminal &terminal) : m_terminal(terminal) {}

    qint16 SegmentCount();
    // Fills bag with booking segment "intKeyIndex" (from 0) and returns it: "strKeyLineNumber", "strKeyAirline",
    // "strKeyBookingClass", "strKeyBoardPoint", "strKeyOffPoint", "strKeyFlightNumber" (a number or "OPEN").
    ResultBag ReadSegment(ResultBag bag);
    // The booking's record locator, the word after "BOOKING" in the header line (capitals and digits, at most ten);
    // empty when the header holds none. The booking is read as for the segments, and refused alike.
    QString RecordLocator();

private:
    struct Segment {
        QString lineNumber, airline, bookingClass, boardPoint, offPoint, flightNumber;
    };
    const QList<Segment> &segments();

    HostTerminal &m_terminal;
    bool m_read = false;
    QList<Segment> m_segments;
    QString m_recordLocator;
};
