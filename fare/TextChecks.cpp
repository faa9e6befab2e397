// Text and date checks of module Common: pure functions of their arguments, run under the standard error
// handler so that a fault is reported with the check's own code.

#include "fare/Common.h"
#include "fare/ErrorConstants.h"

#include <array>
#include <stdexcept>

namespace {

// The month abbreviations a DDMMM date may carry: the twelve English ones and the local forms of May, October,
// December and May. All count the same; no month number is derived.
const std::array<QString, 16> kMonths = {
    QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
    QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
    QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC"),
    QStringLiteral("MAJ"), QStringLiteral("OKT"), QStringLiteral("DES"), QStringLiteral("MAI"),
};

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A plain number: optional blanks, an optional sign, digits with at most one decimal point (at least one digit),
// optional blanks. No exponent, no group separators, no locale. On success sets the parts of the number.
bool parsePlainNumber(const QString &text, bool &negative, QString &whole, QString &fraction) {
    int begin = 0;
    int end = int(text.size());
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    negative = false;
    if (begin < end && (text.at(begin) == QLatin1Char('+') || text.at(begin) == QLatin1Char('-'))) {
        negative = text.at(begin) == QLatin1Char('-');
        ++begin;
    }
    whole.clear();
    fraction.clear();
    bool point = false;
    for (int i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (isDigit(c))
            (point ? fraction : whole).append(c);
        else
            return false;
    }
    return !whole.isEmpty() || !fraction.isEmpty();
}

// The number rounded to the nearest whole number, a half to the even neighbour, computed on the digits so that
// no binary rounding can tip a half. Fails (std::overflow_error) outside the 16-bit range.
qint16 roundToInt16(bool negative, const QString &whole, const QString &fraction) {
    qsizetype first = 0;
    while (first < whole.size() && whole.at(first) == QLatin1Char('0'))
        ++first;
    const QString digits = whole.mid(first);
    if (digits.size() > 5)
        throw std::overflow_error("whole number beyond the 16-bit range");
    qint32 value = digits.isEmpty() ? 0 : digits.toInt();

    if (!fraction.isEmpty()) {
        const QChar lead = fraction.at(0);
        bool restNonZero = false;
        for (qsizetype i = 1; i < fraction.size(); ++i)
            restNonZero = restNonZero || fraction.at(i) != QLatin1Char('0');
        const bool up = lead > QLatin1Char('5') || (lead == QLatin1Char('5') && (restNonZero || value % 2 == 1));
        if (up)
            ++value;
    }
    if (negative)
        value = -value;
    if (value < -32768 || value > 32767)
        throw std::overflow_error("whole number beyond the 16-bit range");
    return qint16(value);
}

} // namespace

bool Common::ContainsOnly(const QString &text, const QString &allowed) {
    return Guard(ErrorConstants::errContainsOnly, [&] {
        if (text.isEmpty())
            return false;
        for (const QChar c : text) {
            if (!allowed.contains(c, Qt::CaseSensitive))
                return false;
        }
        return true;
    });
}

QString Common::StripInvalidChars(const QString &text, const QString &allowed) {
    return Guard(ErrorConstants::errStripInvalidChars, [&] {
        QString work = text;
        qsizetype position = 0;
        while (position < work.size()) {
            if (ContainsOnly(work.mid(position, 1), allowed))
                ++position;
            else
                work.remove(position, 1); // the next character moves into this position and is tested next
        }
        return work;
    });
}

bool Common::IsValidDate(const QString &text, const QString &format) {
    return Guard(ErrorConstants::errIsValidDate, [&] {
        if (format != QLatin1String("DDMMM"))
            return false;
        if (text.size() < 3)
            throw std::invalid_argument("a date needs a month part of three characters");
        const QString month = text.right(3);
        const QString dayPart = text.left(text.size() - 3);

        bool negative = false;
        QString whole;
        QString fraction;
        if (!parsePlainNumber(dayPart, negative, whole, fraction))
            return false;
        const qint16 day = roundToInt16(negative, whole, fraction);
        if (day < 1 || day > 31)
            return false;

        for (const QString &entry : kMonths) {
            if (month == entry)
                return true;
        }
        return false;
    });
}
