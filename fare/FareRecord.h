#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

// The one fare record of a run. Every segment column holds index 0 (never used, empty) up to n, the number of
// fare segments; a column without elements (program start) has the upper bound -1.
struct FareRecord {
    // Form state: list row k (from 1) shows segment colSegments[k - 1].
    QList<qint16> colSegments;
    QStringList astrLineNr;

    QString strFare;
    QString strEquivFare;
    QString strFareCalc;
    QString strFareIndicator;
    QString strOrigin;
    // The passengers of the price line, as the fare quote names them ("2", "1-2", "1,3").
    QString strPassengers;

    QStringList astrFareBasis;
    QStringList astrBG;
    QStringList astrNVA;
    QStringList astrNVB;
    QStringList astrTktDes;
    QStringList astrOrigFareBasis;
    QStringList astrOrigBG;
    QStringList astrOrigNVA;
    QStringList astrOrigNVB;
    QStringList astrOrigTktDes;
    QStringList astrAirline;
    QStringList astrFlight;
    QStringList astrClass;
    QStringList astrDate;
    QStringList astrDestination;

    // Element 0 empty, taxes from 1; no elements at all when the display had no taxes.
    QStringList astrTaxes;

    QList<bool> ablnSurface;
    QList<bool> ablnTransfer;

    // The list row (from 1) of the one selected row; 0 when none or several are selected.
    qint16 intCurrentSeg = 0;

    // Upper bound of the segment table: the number of fare segments (-1 before the extraction).
    int segmentUpperBound() const { return int(astrAirline.size()) - 1; }
    // colSegments item row (row from 1); throws std::out_of_range for a row outside the list.
    qint16 segmentOfRow(int row) const;
};

// Entry `segment` of a segment column (or of any column indexed like one); fails (std::out_of_range) instead of
// reading or writing past the column.
template <class T> const T &segmentEntry(const QList<T> &column, int segment) {
    if (segment < 0 || segment >= column.size())
        throw std::out_of_range("segment outside the fare record");
    return column.at(segment);
}
template <class T> T &segmentEntry(QList<T> &column, int segment) {
    if (segment < 0 || segment >= column.size())
        throw std::out_of_range("segment outside the fare record");
    return column[segment];
}
