#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// A plain number as agents type it and host displays show it: an optional sign, digits with at most one decimal
// point (at least one digit). No blanks, exponent, group separators or locale: callers strip the blanks they allow.
struct PlainNumber {
    bool negative = false;
    QString whole;    // the digits before the point
    QString fraction; // the digits after it

    static std::optional<PlainNumber> parse(QStringView text);

    // The number rounded to the nearest whole number, a half to the even neighbour, computed on the digits so that
    // no binary rounding can tip a half. Fails (std::overflow_error) outside the 16-bit range.
    qint16 toInt16() const;
};
