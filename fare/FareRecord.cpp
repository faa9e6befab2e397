/*
 * Translates one-based list rows to segments, throwing before at() could overrun.
 */
#include "fare/FareRecord.h"

#include <stdexcept>

qint16 FareRecord::segmentOfRow(int row) const {
    if (row < 1 || row > colSegments.size())
        throw std::out_of_range("list row outside the segment list");
    return colSegments.at(row - 1);
}
