/*
 * Splits number text into a sign and two digit strings, then rounds those digits to 16 bits on
 * demand. parse sets no size limit and keeps leading zeros; toInt16 works on the magnitude and
 * applies the sign last.
 */
#include "fare/PlainNumber.h"

#include <stdexcept>

std::optional<PlainNumber> PlainNumber::parse(QStringView text) {
    PlainNumber number;
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        number.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            (point ? number.fraction : number.whole).append(c);
        else
            return std::nullopt;
    }
    if (number.whole.isEmpty() && number.fraction.isEmpty())
        return std::nullopt;
    return number;
}

qint16 PlainNumber::toInt16() const {
    qsizetype first = 0;
    while (first < whole.size() && whole.at(first) == QLatin1Char('0'))
        ++first;
    const QString digits = whole.mid(first);
    // Five digits keep toInt and the later increment within qint32; leading zeros no longer count.
    if (digits.size() > 5)
        throw std::overflow_error("whole number beyond the 16-bit range");
    qint32 value = digits.isEmpty() ? 0 : digits.toInt();

    if (!fraction.isEmpty()) {
        const QChar lead = fraction.at(0);
        bool restNonZero = false;
        for (qsizetype i = 1; i < fraction.size(); ++i)
            restNonZero = restNonZero || fraction.at(i) != QLatin1Char('0');
        // 3.5 gives 4, 2.5 stays 2 and 2.51 gives 3.
        if (lead > QLatin1Char('5') || (lead == QLatin1Char('5') && (restNonZero || value % 2 == 1)))
            ++value;
    }
    if (negative)
        value = -value;
    // Checked after rounding: 32767.5 becomes 32768 and throws, while -32768.5 stays -32768.
    if (value < -32768 || value > 32767)
        throw std::overflow_error("whole number beyond the 16-bit range");
    return qint16(value);
}
