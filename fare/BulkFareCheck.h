#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// The fare check for many fares at once, for integrators and for testing the check on their own lines: JSON lines
// in, one fare each, and one JSON line out per fare (docs/fare-check.md, "Checking fares in bulk").
namespace BulkFareCheck {

// The answer to one input line, without the line end: the reading and the findings, or {"error": text} for a line
// that is not a JSON object of the expected fields.
QByteArray checkLine(QByteArrayView line);

// Every line of `in` to its answer on `out`, until the end of `in`. False when `in` cannot be read.
bool run(QIODevice &in, QIODevice &out);

} // namespace BulkFareCheck
