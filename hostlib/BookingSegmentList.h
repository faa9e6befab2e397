/*
 * Holds booking segments as bags, in the order they were added, and gives their fields by index.
 */
#pragma once

#include "hostlib/ResultBag.h"

#include <QList>

// The booking's segments as BookingReader filled them; read by index from 1.
class BookingSegmentList {
public:
    // The first bag added gets index 1; its keys are not checked here.
    void Add(const ResultBag &segment) { m_segments.append(segment); }
    qint16 Count() const { return qint16(m_segments.size()); }

    QString LineNumber(int index) const;
    QString Airline(int index) const;
    QString BookingClass(int index) const;
    QString BoardPoint(int index) const;
    QString OffPoint(int index) const;
    QString FlightNumber(int index) const;

private:
    // Shared by the getters above; throws for an index outside 1 to Count().
    QString value(int index, const QString &key) const;
    QList<ResultBag> m_segments;
};
