// Text and date checks of module Common: pure functions of their arguments, run under the standard error
// handler so that a fault is reported with the check's own code.

#include "fare/Common.h"
#include "fare/ErrorConstants.h"
#include "fare/PlainNumber.h"

#include <array>
#include <stdexcept>

namespace {

// The month abbreviations a DDMMM date may carry, with the most days each can have: the twelve English ones and the
// local forms of May, October, December and May. No month number is derived. A DDMMM date has no year, so 29FEB is
// a date (of a leap year); a day past its month's length (31APR, 30FEB) is on no calendar.
struct Month {
    QString name;
    qint16 days;
};
const std::array<Month, 16> kMonths = {{
    {QStringLiteral("JAN"), 31},
    {QStringLiteral("FEB"), 29},
    {QStringLiteral("MAR"), 31},
    {QStringLiteral("APR"), 30},
    {QStringLiteral("MAY"), 31},
    {QStringLiteral("JUN"), 30},
    {QStringLiteral("JUL"), 31},
    {QStringLiteral("AUG"), 31},
    {QStringLiteral("SEP"), 30},
    {QStringLiteral("OCT"), 31},
    {QStringLiteral("NOV"), 30},
    {QStringLiteral("DEC"), 31},
    {QStringLiteral("MAJ"), 31},
    {QStringLiteral("OKT"), 31},
    {QStringLiteral("DES"), 31},
    {QStringLiteral("MAI"), 31},
}};

// The day part without the blanks around it (only blanks: a tab or line break makes it no number).
QStringView withoutBlanks(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return QStringView(text).mid(begin, end - begin);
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

        const std::optional<PlainNumber> number = PlainNumber::parse(withoutBlanks(dayPart));
        if (!number)
            return false;
        const qint16 day = number->toInt16();
        if (day < 1 || day > 31)
            return false;

        for (const Month &entry : kMonths) {
            if (month == entry.name)
                return day <= entry.days;
        }
        return false;
    });
}
