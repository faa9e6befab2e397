/*
 * Keeps stored fares in memory and answers the commands that build and show them. TTIF creates or
 * updates a fare and takes its flight lines from the booking; TTIC and TTIS then add the fare
 * calculation and the segment data to a fare named by its number. A command is split into named,
 * quoted elements, may be rejected on the scenario's orders, and is checked completely before
 * anything is stored. TQT writes a fare in the same element syntax, wrapped to the screen width,
 * and ReadStoredFareDisplay reads that screen back, so the writer and the reader must change
 * together.
 */
#include "hostsim/StoredFareDesk.h"

#include "hostlib/DisplayText.h"
#include "hostlib/TTICommand.h"
#include "hostsim/HostScreens.h"
#include "hostsim/Scenario.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Written by display() and compared whole by ReadStoredFareDisplay. It starts with the same three
// blanks as kDataIndent, so the reader has to test for it first.
const QString kNoSegmentData = QStringLiteral("   NO SEGMENT DATA");
const QString kDataIndent = QStringLiteral("   ");

// Returns false so that a check can report and leave in one statement. The error pointer may be
// null, as it is when answer() reads a command without wanting the reason.
bool fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

// The value of a capital hexadecimal digit, or -1 for anything else, lower-case a to f included.
int hexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// One quoted value from text at pos (on the opening quote); pos ends after the closing quote.
bool readQuoted(const QString &text, qsizetype &pos, QString &value, QString *error) {
    // Positions in the messages count from 1, while pos counts from 0.
    if (pos >= text.size() || text.at(pos) != QLatin1Char('"'))
        return fail(error, QStringLiteral("a value must start with '\"' at position %1").arg(pos + 1));
    ++pos;
    // Bytes are gathered first and decoded together, because one character may take several
    // escapes: "%C3%85" is the two bytes of a single letter, U+00C5.
    QByteArray bytes;
    while (true) {
        if (pos >= text.size())
            return fail(error, QStringLiteral("a value is not closed"));
        const QChar c = text.at(pos);
        if (c == QLatin1Char('"')) {
            // Steps past the closing quote, so the caller looks next at a comma, a slash or the
            // end. A quote inside a value has to be written as %22, since a bare one ends the
            // value here.
            ++pos;
            break;
        }
        if (c == QLatin1Char('%')) {
            // Both digits must lie inside the text; a '%' too close to the end gives -1 instead of
            // a read past it. "%41" gives 4 * 16 + 1 = 65, the letter A.
            const int high = pos + 2 < text.size() ? hexDigit(text.at(pos + 1)) : -1;
            const int low = pos + 2 < text.size() ? hexDigit(text.at(pos + 2)) : -1;
            if (high < 0 || low < 0)
                return fail(error, QStringLiteral("a '%' must be followed by two capital hexadecimal digits"));
            bytes.append(char(high * 16 + low));
            pos += 3;
            continue;
        }
        const char16_t u = c.unicode();
        // Only printable ASCII without lower-case letters may stand as it is. The host upper-cases
        // a command before a desk sees it, so a small "a" keeps its case only when written as %61.
        if (u < 0x20 || u > 0x7E || (u >= 'a' && u <= 'z'))
            return fail(error,
                        QStringLiteral("the character U+%1 must be escaped").arg(uint(u), 4, 16, QLatin1Char('0')));
        bytes.append(char(u));
        ++pos;
    }
    // Stateless makes a character that is cut off at the end an error in this call instead of
    // something kept for a next one. ConvertInitialBom keeps a leading byte order mark as part of
    // the value.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    // The conversion runs in this assignment, so hasError() has to be asked after it.
    value = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(error, QStringLiteral("an escaped value is not UTF-8"));
    return true;
}

// A logical line of a display cut into lines of at most 64 characters; continuation lines start with ">".
QStringList wrapped(const QString &line) {
    QStringList out{line.left(DisplayText::LineWidth)};
    // The first piece takes 64 characters and each later one 63, as ">" fills a column. A line of
    // 130 characters becomes 64, then ">" with 63, then ">" with the last 3. ReadStoredFareDisplay
    // relies on these widths when it joins the pieces.
    for (qsizetype pos = DisplayText::LineWidth; pos < line.size(); pos += DisplayText::LineWidth - 1)
        out.append(QLatin1Char('>') + line.mid(pos, DisplayText::LineWidth - 1));
    return out;
}

// Three capitals, then one to nine digits with up to three decimals: "NOK4500" and "USD12.50"
// pass, "4500" and "NOK.50" do not.
bool isAmount(const QString &text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]{3}[0-9]{1,9}(\\.[0-9]{1,3})?")));
    return form.match(text).hasMatch();
}

// The last two characters are the tax code and may be digits; the currency in front is optional,
// so "284YQ" and "NOK284YQ" both pass. Empty text passes too, which lets a command carry an empty
// TX value.
bool isTax(const QString &text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([A-Z]{3})?[0-9]{1,9}(\\.[0-9]{1,3})?[A-Z0-9]{2}")));
    return text.isEmpty() || form.match(text).hasMatch();
}

// A date DDMMM (one or two digits for the day) with a day that its month has (29FEB allowed). The host knows the
// local month names that agents type (MAJ and MAI for May, OKT, DES) beside the English ones.
bool isDate(const QString &text) {
    static const QStringList months{
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC"),
        QStringLiteral("MAJ"), QStringLiteral("OKT"), QStringLiteral("DES"), QStringLiteral("MAI")};
    // Runs parallel to months: a name added there needs its length at the same position here. The
    // last four entries belong to MAJ, OKT, DES and MAI.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 31, 31, 31};
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,2}[A-Z]{3}")));
    if (!form.match(text).hasMatch())
        return false;
    const qsizetype month = months.indexOf(text.right(3));
    const int day = text.chopped(3).toInt();
    // An unknown month gives -1, which must be ruled out before it is used as an index. "31APR"
    // gives index 3 and a limit of 30, so it is refused.
    return month >= 0 && day >= 1 && day <= days[month];
}

// Checks that elements holds exactly the names of `required` (each once, one value) and, optionally, those of
// `optional` (single-valued unless listed in `multi`).
bool hasShape(const StoredFareDesk::Elements &elements, const QStringList &required, const QStringList &optional,
              const QStringList &multi) {
    // A name given twice needs no check here, since ReadElements has refused it already. A name in
    // multi must also be in required or optional, or it is refused as unknown.
    for (const auto &[name, values] : elements.items) {
        if (!required.contains(name) && !optional.contains(name))
            return false;
        if (!multi.contains(name) && values.size() != 1)
            return false;
    }
    return std::all_of(required.cbegin(), required.cend(),
                       [&](const QString &name) { return elements.find(name) != nullptr; });
}

// Gives empty text both for a missing element and for one with an empty value; a caller that must
// tell them apart asks find(), as fareLevel does for TS.
QString single(const StoredFareDesk::Elements &elements, const QString &name) {
    const QStringList *values = elements.find(name);
    return values && !values->isEmpty() ? values->first() : QString();
}

// Writes the form that ReadElements takes apart again. That reader looks for a comma only after a
// closing quote, so a comma within a value does not split it.
QString quotedList(const QStringList &values) {
    QStringList quoted;
    for (const QString &value : values)
        quoted.append(TTICommand::Quote(value));
    return quoted.join(QLatin1Char(','));
}

QString flightLineText(int number, const StoredFareDesk::FlightLine &line) {
    QString text = QStringLiteral("%1 ").arg(number, 2) + line.flightText() + QLatin1Char(' ') +
                   line.bookingClass.leftJustified(2, QLatin1Char(' '), true) + QLatin1Char(' ') +
                   line.date.leftJustified(5, QLatin1Char(' '), true) + QLatin1Char(' ') + line.board + line.off;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

// --- reading the syntax -----------------------------------------------------------------------------------------

const QStringList *StoredFareDesk::Elements::find(const QString &name) const {
    // The pointer leads into items, so it holds only as long as this object lives and its list is
    // unchanged.
    for (const auto &item : items) {
        if (item.first == name)
            return &item.second;
    }
    return nullptr;
}

// Reads names of two capitals, each followed by one or more quoted values: TX"284YQ","35NO"/FI""
// gives TX two values and FI one empty value. Slashes and commas count only between values. Empty
// text is refused, because at least one element is expected.
std::optional<StoredFareDesk::Elements> StoredFareDesk::ReadElements(const QString &text, QString *error) {
    Elements elements;
    qsizetype pos = 0;
    while (true) {
        if (pos + 2 > text.size() || !DisplayText::isCapital(text.at(pos)) ||
            !DisplayText::isCapital(text.at(pos + 1))) {
            fail(error,
                 QStringLiteral("an element name of two capital letters is expected at position %1").arg(pos + 1));
            return std::nullopt;
        }
        const QString name = text.mid(pos, 2);
        // Refusing a repeated name keeps find(), which stops at the first match, unambiguous.
        if (elements.find(name)) {
            fail(error, QStringLiteral("the element %1 is given twice").arg(name));
            return std::nullopt;
        }
        pos += 2;
        QStringList values;
        while (true) {
            QString value;
            if (!readQuoted(text, pos, value, error))
                return std::nullopt;
            values.append(value);
            if (pos < text.size() && text.at(pos) == QLatin1Char(',')) {
                // After a comma another quoted value must follow, so a comma at the end of the
                // text is an error.
                ++pos;
                continue;
            }
            break;
        }
        elements.items.append({name, values});
        // The text may end only straight after a value. A slash at the very end sends the loop
        // round again, where the missing name is refused.
        if (pos == text.size())
            return elements;
        if (text.at(pos) != QLatin1Char('/')) {
            fail(error, QStringLiteral("'/' or the end is expected at position %1").arg(pos + 1));
            return std::nullopt;
        }
        ++pos;
    }
}

// Splits a command into its verb and elements without judging whether the elements suit the verb;
// the method for each verb does that with hasShape().
std::optional<StoredFareDesk::Command> StoredFareDesk::ReadCommand(const QString &command, QString *error) {
    static const QStringList verbs{QStringLiteral("TTIF"), QStringLiteral("TTIC"), QStringLiteral("TTIS")};
    Command result;
    result.verb = command.left(4);
    if (!verbs.contains(result.verb)) {
        fail(error, QStringLiteral("the command is not TTIF, TTIC or TTIS"));
        return std::nullopt;
    }
    // A bare verb is readable and has no elements. It is refused later, because each verb has
    // required ones.
    if (command.size() == 4)
        return result;
    if (command.at(4) != QLatin1Char('/')) {
        fail(error, QStringLiteral("'/' is expected after the command name"));
        return std::nullopt;
    }
    const auto elements = ReadElements(command.mid(5), error);
    if (!elements)
        return std::nullopt;
    result.elements = *elements;
    return result;
}

// Six columns, with the flight number to the right: SK and 462 give "SK 462". Longer values are
// cut so that the columns after them do not shift.
QString StoredFareDesk::FlightLine::flightText() const {
    return airline.leftJustified(2, QLatin1Char(' '), true) + flight.rightJustified(4, QLatin1Char(' '), true);
}

// Takes a TQT screen apart in the reverse of how display() builds it: join the wrapped lines,
// check the echo and the header, read the fare elements, then the flight lines in pairs. The
// booking line of a flight line is not on the screen, so it keeps its default in the result.
std::optional<StoredFareDesk::StoredFare> StoredFareDesk::ReadStoredFareDisplay(const QString &display,
                                                                                QString *error) {
    const auto screen = DisplayText::lines(display);
    if (!screen || screen->size() < 2) {
        fail(error, QStringLiteral("not a host screen"));
        return std::nullopt;
    }
    // Join continuation lines. Every line of a cut logical line but its last had its full width (64 characters,
    // then ">" and 63), so the blanks the screen dropped at its end are restored before the next piece is added.
    QStringList lines;
    qsizetype width = 0; // the length the current logical line had before its last piece was cut
    for (const QString &line : *screen) {
        if (line.startsWith(QLatin1Char('>')) && !lines.isEmpty()) {
            // For a logical line of 130 characters the first continuation pads what came before to
            // 64 and the second pads it to 64 + 63 = 127, so each piece lands at its original
            // position.
            width += width == 0 ? DisplayText::LineWidth : DisplayText::LineWidth - 1;
            lines.last() = lines.last().leftJustified(width, QLatin1Char(' ')) + line.mid(1);
        } else {
            lines.append(line);
            width = 0;
        }
    }

    static const QRegularExpression header(QStringLiteral("^TST ([1-9][0-9]{0,2})   ([0-9]{1,2}) FLIGHT LINES$"));
    // Joining can leave fewer than two logical lines, so the second is read only when it exists;
    // an empty match counts as no header.
    const QRegularExpressionMatch head = lines.size() < 2 ? QRegularExpressionMatch() : header.match(lines.at(1));
    if (!head.hasMatch() || !lines.at(0).startsWith(QLatin1String("TQT"))) {
        fail(error, QStringLiteral("not a stored-fare display"));
        return std::nullopt;
    }
    StoredFare fare;
    fare.number = head.captured(1).toInt();
    // Compared at the end with the lines actually read, so a screen that lost whole flight lines
    // is refused.
    const int lineCount = head.captured(2).toInt();

    static const QStringList fareNames{QStringLiteral("EQ"), QStringLiteral("PA"), QStringLiteral("SA"),
                                       QStringLiteral("FI"), QStringLiteral("FA"), QStringLiteral("TX"),
                                       QStringLiteral("FC")};
    qsizetype i = 2;
    // Fare lines start with a capital and flight lines with a blank or a digit, which is how this
    // loop finds the end of the first part.
    for (; i < lines.size() && !lines.at(i).isEmpty() && DisplayText::isCapital(lines.at(i).at(0)); ++i) {
        const auto elements = ReadElements(lines.at(i), error);
        // Each fare line carries exactly one element. The order of the tests matters: the first
        // item may be looked at only once the line is known to hold one.
        if (!elements || elements->items.size() != 1 || !fareNames.contains(elements->items.first().first)) {
            fail(error, QStringLiteral("a fare line cannot be read: %1").arg(lines.at(i)));
            return std::nullopt;
        }
        const auto &[name, values] = elements->items.first();
        if (name == QLatin1String("TX")) {
            fare.taxes = values;
            continue;
        }
        if (values.size() != 1) {
            fail(error, QStringLiteral("%1 holds more than one value").arg(name));
            return std::nullopt;
        }
        // FC is the only name left for the last branch, because fareNames was checked above. A
        // name added to that list needs a branch of its own here, or its value would end up in the
        // fare calculation.
        QString &field = name == QLatin1String("EQ")   ? fare.equivalent
                         : name == QLatin1String("PA") ? fare.passengers
                         : name == QLatin1String("SA") ? fare.segments
                         : name == QLatin1String("FI") ? fare.fareIdentifier
                         : name == QLatin1String("FA") ? fare.fare
                                                       : fare.fareCalc;
        field = values.first();
    }

    // Flight lines: " 1 SK1462 M  12MAR OSLCPH", then the segment data of the line.
    static const QRegularExpression flight(
        QStringLiteral("^([ 1-9][0-9]) (..)(....) (..) (.....) ([A-Z]{3})([A-Z]{3})$"));
    // Lines are taken in pairs. An odd line at the end leaves i short of the size, and the check
    // after the loop refuses the screen.
    for (; i + 1 < lines.size(); i += 2) {
        const QRegularExpressionMatch match = flight.match(lines.at(i));
        // The printed number must follow on from the lines read so far, so a missing or swapped
        // line is noticed at once.
        if (!match.hasMatch() || match.captured(1).trimmed().toInt() != fare.lines.size() + 1) {
            fail(error, QStringLiteral("a flight line cannot be read: %1").arg(lines.at(i)));
            return std::nullopt;
        }
        FlightLine line;
        line.airline = match.captured(2);
        line.flight = match.captured(3).trimmed();
        line.bookingClass = match.captured(4).trimmed();
        line.date = match.captured(5).trimmed();
        line.board = match.captured(6);
        line.off = match.captured(7);
        const QString &data = lines.at(i + 1);
        // Without segment data the line's fields stay empty and segmentData stays unset, which
        // differs from data whose values are empty.
        if (data != kNoSegmentData) {
            const auto elements =
                data.startsWith(kDataIndent) ? ReadElements(data.mid(kDataIndent.size()), error) : std::nullopt;
            if (!elements || !hasShape(*elements,
                                       {QStringLiteral("FB"), QStringLiteral("BG"), QStringLiteral("NB"),
                                        QStringLiteral("NA"), QStringLiteral("TR")},
                                       {}, {})) {
                fail(error,
                     QStringLiteral("the segment data of flight line %1 cannot be read").arg(fare.lines.size() + 1));
                return std::nullopt;
            }
            line.segmentData = true;
            line.fareBasis = single(*elements, QStringLiteral("FB"));
            line.baggage = single(*elements, QStringLiteral("BG"));
            line.nvb = single(*elements, QStringLiteral("NB"));
            line.nva = single(*elements, QStringLiteral("NA"));
            line.transfer = single(*elements, QStringLiteral("TR")) == QLatin1String("X");
        }
        fare.lines.append(line);
    }
    // Two separate conditions: no line may be left over, and the count must be the one the header
    // announced.
    if (i != lines.size() || fare.lines.size() != lineCount) {
        fail(error, QStringLiteral("the flight lines are incomplete"));
        return std::nullopt;
    }
    return fare;
}

// --- the desk ---------------------------------------------------------------------------------------------------

bool StoredFareDesk::CheckScenarioSection(const QJsonObject &scenario, QString *error) {
    const QJsonValue section = scenario.value(QStringLiteral("tti"));
    if (section.isUndefined())
        return true;
    if (!section.isObject())
        return fail(error, QStringLiteral("\"tti\" is not an object"));
    const QJsonObject tti = section.toObject();
    static const QStringList known{QStringLiteral("reject"), QStringLiteral("rejectOnce"), QStringLiteral("rejectText"),
                                   QStringLiteral("flightList"), QStringLiteral("unreadableNumber")};
    for (auto it = tti.begin(); it != tti.end(); ++it) {
        if (!known.contains(it.key()))
            return fail(error, QStringLiteral("\"tti\" has the unknown entry \"%1\"").arg(it.key()));
    }
    for (const QString &key :
         {QStringLiteral("reject"), QStringLiteral("rejectOnce"), QStringLiteral("unreadableNumber")}) {
        const QJsonValue value = tti.value(key);
        if (value.isUndefined())
            continue;
        const QJsonArray numbers = value.toArray();
        // toArray() gives an empty array for a value of another type, so the type is tested
        // separately. Numbers are compared as doubles so that 1.5 is refused. They stand for TTIF,
        // TTIC and TTIS, as numbered in answer().
        if (!value.isArray() || std::any_of(numbers.cbegin(), numbers.cend(), [](const QJsonValue &n) {
                return !n.isDouble() || (n.toDouble() != 1 && n.toDouble() != 2 && n.toDouble() != 3);
            }))
            return fail(error, QStringLiteral("\"tti.%1\" must list command numbers 1 to 3").arg(key));
    }
    const QJsonValue text = tti.value(QStringLiteral("rejectText"));
    // The text is shown as a single screen line. A blank one is refused here; answer() takes an
    // empty text to mean that none was given and uses its own.
    if (!text.isUndefined() &&
        (!text.isString() || text.toString().trimmed().isEmpty() || text.toString().size() > DisplayText::LineWidth ||
         text.toString() != text.toString().toUpper() || text.toString().contains(QLatin1Char('\n'))))
        return fail(error, QStringLiteral("\"tti.rejectText\" must be one upper-case line of at most 64 characters"));
    const QJsonValue list = tti.value(QStringLiteral("flightList"));
    // A value that is not a string reads as empty text and is refused as well. Leaving the entry
    // out gives the normal list.
    if (!list.isUndefined() && list.toString() != QLatin1String("omit") && list.toString() != QLatin1String("empty"))
        return fail(error, QStringLiteral("\"tti.flightList\" must be \"omit\" or \"empty\""));
    return true;
}

StoredFareDesk::StoredFareDesk(const Scenario &scenario) : m_scenario(scenario) {}

// Claims everything that starts with TTI, not just the three known verbs, so a command such as
// TTIX is answered by this desk, with its format error.
bool StoredFareDesk::handles(const QString &command) const {
    return command.startsWith(QLatin1String("TTI")) || command.startsWith(QLatin1String("TQT"));
}

// Compares as text, so "01" or an empty number finds nothing. The pointer leads into m_fares and
// must not be kept once fares are added or removed.
StoredFareDesk::StoredFare *StoredFareDesk::fare(const QString &number) {
    for (StoredFare &stored : m_fares) {
        if (QString::number(stored.number) == number)
            return &stored;
    }
    return nullptr;
}

// Leaves m_lastNumber alone, so a removed number is not given out again: after fare 2 of 2 is
// removed, the next one created is 3.
bool StoredFareDesk::remove(int number) {
    return m_fares.removeIf([&](const StoredFare &stored) { return stored.number == number; }) > 0;
}

bool StoredFareDesk::rejectNextOnce(int command) {
    // The number is used as an index, so anything outside 1 to 3 is turned away.
    if (command < 1 || command > 3)
        return false;
    // A flag and not a count: asking twice before the command arrives still rejects it only once.
    m_rejectNext[command] = true;
    return true;
}

bool StoredFareDesk::forcedRejection(int command) {
    // Counted before anything else, because "rejectOnce" applies to the first command of its kind.
    // With "rejectOnce" listing 1, the first TTIF makes the count 1 and is rejected, and the
    // second makes it 2 and passes. A first command rejected through m_rejectNext is counted too,
    // so "rejectOnce" then no longer applies.
    ++m_received[command];
    if (m_rejectNext[command]) {
        m_rejectNext[command] = false;
        return true;
    }
    const QJsonObject tti = m_scenario.raw().value(QStringLiteral("tti")).toObject();
    const auto listed = [&](const QString &key) {
        const QJsonArray numbers = tti.value(key).toArray();
        return std::any_of(numbers.cbegin(), numbers.cend(), [&](const QJsonValue &n) { return n.toInt() == command; });
    };
    return listed(QStringLiteral("reject")) || (listed(QStringLiteral("rejectOnce")) && m_received[command] == 1);
}

QString StoredFareDesk::answer(const QString &command) {
    const QString echo = HostScreens::echo(command);
    const auto error = [&](const QString &text) { return HostScreens::errorDisplay(echo, text); };

    if (command.startsWith(QLatin1String("TQT")))
        return display(echo, command.mid(3));

    const auto read = ReadCommand(command);
    if (!read)
        return error(QStringLiteral("INVALID FORMAT"));
    // The same numbers as in the scenario's "tti" lists and in rejectNextOnce(); forcedRejection()
    // uses them as indexes.
    const int kind = read->verb == QLatin1String("TTIF") ? 1 : read->verb == QLatin1String("TTIC") ? 2 : 3;
    // Comes after reading, so a malformed command is not counted, and before the handlers, so a
    // rejected command stores nothing.
    if (forcedRejection(kind)) {
        const QString text =
            m_scenario.raw().value(QStringLiteral("tti")).toObject().value(QStringLiteral("rejectText")).toString();
        return error(text.isEmpty() ? QStringLiteral("UNABLE TO PROCESS - RETRY") : text);
    }
    const QString reply = kind == 1   ? fareLevel(echo, read->elements)
                          : kind == 2 ? fareCalculation(echo, read->elements)
                                      : segmentData(echo, read->elements);
    // A host whose accepted answer garbles the stored fare's number: it stored what the command carried all the same.
    const QJsonArray garbled =
        m_scenario.raw().value(QStringLiteral("tti")).toObject().value(QStringLiteral("unreadableNumber")).toArray();
    if (!std::any_of(garbled.cbegin(), garbled.cend(), [&](const QJsonValue &n) { return n.toInt() == kind; }))
        return reply;
    // The pattern needs a line break in front, so the echo at the start is not touched: "TST 2
    // CREATED" becomes "TST ? CREATED".
    static const QRegularExpression status(QStringLiteral("\nTST [0-9]+ "));
    return QString(reply).replace(status, QStringLiteral("\nTST ? "));
}

QString StoredFareDesk::fareLevel(const QString &echo, const Elements &elements) {
    const auto error = [&](const QString &text) { return HostScreens::errorDisplay(echo, text); };
    // Five elements must be present even when they have nothing to say, as in EQ"" for no
    // equivalent fare. TS turns the command into an update, and TX may be left out or hold several
    // values.
    if (!hasShape(elements,
                  {QStringLiteral("EQ"), QStringLiteral("PA"), QStringLiteral("SA"), QStringLiteral("FI"),
                   QStringLiteral("FA")},
                  {QStringLiteral("TS"), QStringLiteral("TX")}, {QStringLiteral("TX")}))
        return error(QStringLiteral("INVALID FORMAT"));

    StoredFare *existing = nullptr;
    // Asks whether TS is there, not whether it has a value: TS"" is an update of a fare that
    // cannot be found, not a new fare.
    if (elements.find(QStringLiteral("TS"))) {
        existing = fare(single(elements, QStringLiteral("TS")));
        if (!existing)
            return error(QStringLiteral("STORED FARE NOT FOUND"));
    }
    // Built apart from the stored fare, so a refusal further down leaves that one as it was. An
    // update replaces these fields as a whole: without TX the earlier taxes are gone.
    StoredFare updated;
    updated.fare = single(elements, QStringLiteral("FA"));
    updated.equivalent = single(elements, QStringLiteral("EQ"));
    updated.fareIdentifier = single(elements, QStringLiteral("FI"));
    updated.passengers = single(elements, QStringLiteral("PA"));
    updated.segments = single(elements, QStringLiteral("SA"));
    if (const QStringList *taxes = elements.find(QStringLiteral("TX")))
        updated.taxes = *taxes;

    if (!isAmount(updated.fare))
        return error(QStringLiteral("FARE NEEDS CURRENCY AND AMOUNT"));
    if (!updated.equivalent.isEmpty() && !isAmount(updated.equivalent))
        return error(QStringLiteral("CHECK EQUIVALENT FARE"));
    if (!QStringList({QString(), QStringLiteral("F"), QStringLiteral("I"), QStringLiteral("U")})
             .contains(updated.fareIdentifier))
        return error(QStringLiteral("CHECK FARE IDENTIFIER"));
    if (!std::all_of(updated.taxes.cbegin(), updated.taxes.cend(), isTax))
        return error(QStringLiteral("CHECK TAX"));
    const auto passengers = HostScreens::relationNumbers(updated.passengers);
    if (!passengers ||
        std::any_of(passengers->cbegin(), passengers->cend(), [&](int n) { return n > m_scenario.passengers.size(); }))
        return error(QStringLiteral("CHECK PASSENGER NUMBER"));
    const auto segments = HostScreens::relationNumbers(updated.segments);
    // The relation refers to line numbers of the booking, which may have gaps, so each number is
    // looked up instead of being compared with a count.
    const QList<int> bookingLines = m_scenario.segmentLines();
    if (!segments ||
        std::any_of(segments->cbegin(), segments->cend(), [&](int n) { return !bookingLines.contains(n); }))
        return error(QStringLiteral("CHECK SEGMENT NUMBER"));

    // The flight lines: the booking's flight and open segments the relation selects (all without one), in
    // booking order. An update keeps the data of the lines that stay.
    for (const BookingSegment &segment : m_scenario.segments) {
        if (segment.arnk || (!segments->isEmpty() && !segments->contains(segment.line)))
            continue;
        FlightLine line;
        line.bookingLine = segment.line;
        line.airline = segment.airline;
        line.flight = segment.flight;
        line.bookingClass = segment.bookingClass;
        line.date = segment.date;
        line.board = segment.board;
        line.off = segment.off;
        if (existing) {
            for (const FlightLine &old : std::as_const(existing->lines)) {
                if (old.bookingLine == line.bookingLine)
                    line = old;
            }
        }
        updated.lines.append(line);
    }

    if (existing) {
        // This command carries neither the number nor the fare calculation, so both are copied
        // over before the stored fare is overwritten.
        updated.number = existing->number;
        updated.fareCalc = existing->fareCalc;
        *existing = updated;
        return echo + QStringLiteral("\nTST %1 UPDATED\n").arg(updated.number);
    }
    updated.number = ++m_lastNumber;
    m_fares.append(updated);
    return echo + QStringLiteral("\nTST %1 CREATED\n").arg(updated.number);
}

QString StoredFareDesk::fareCalculation(const QString &echo, const Elements &elements) {
    const auto error = [&](const QString &text) { return HostScreens::errorDisplay(echo, text); };
    if (!hasShape(elements, {QStringLiteral("TS"), QStringLiteral("FC")}, {}, {}))
        return error(QStringLiteral("INVALID FORMAT"));
    StoredFare *stored = fare(single(elements, QStringLiteral("TS")));
    if (!stored)
        return error(QStringLiteral("STORED FARE NOT FOUND"));
    const QString calc = single(elements, QStringLiteral("FC"));
    // Blanks alone count as missing, but an accepted text is stored as sent, with its outer
    // blanks.
    if (calc.trimmed().isEmpty())
        return error(QStringLiteral("FARE CALCULATION MISSING"));
    stored->fareCalc = calc;

    QStringList out{echo, QStringLiteral("TST %1 FARE CALCULATION STORED").arg(stored->number)};
    // With "omit" the answer ends after the status line, with "empty" the heading comes without
    // lines, and otherwise the heading and the lines appear if the fare has any. The numbers
    // printed are the positions that TTIS takes in LN.
    const QString shape =
        m_scenario.raw().value(QStringLiteral("tti")).toObject().value(QStringLiteral("flightList")).toString();
    if (shape != QLatin1String("omit") && (!stored->lines.isEmpty() || shape == QLatin1String("empty"))) {
        out << QStringLiteral("FLIGHT LINES");
        if (shape != QLatin1String("empty")) {
            for (qsizetype i = 0; i < stored->lines.size(); ++i)
                out << flightLineText(int(i + 1), stored->lines.at(i));
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString StoredFareDesk::segmentData(const QString &echo, const Elements &elements) {
    const auto error = [&](const QString &text) { return HostScreens::errorDisplay(echo, text); };
    // Five parallel lists, each sent as one value that is split into items; item k of each list
    // describes the same flight line. The order here fixes the indexes 0 to 4 used below.
    const QStringList names{QStringLiteral("LN"), QStringLiteral("FB"), QStringLiteral("BG"), QStringLiteral("NB"),
                            QStringLiteral("NA")};
    if (!hasShape(elements, QStringList{QStringLiteral("TS")} + names, {}, {}))
        return error(QStringLiteral("INVALID FORMAT"));
    StoredFare *stored = fare(single(elements, QStringLiteral("TS")));
    if (!stored)
        return error(QStringLiteral("STORED FARE NOT FOUND"));

    QList<QStringList> lists;
    for (const QString &name : names) {
        QStringList items;
        // The first list sets the length and the others must match it, since the loops below read
        // all five at the same index.
        if (!TTICommand::ListItems(single(elements, name), items) ||
            (!lists.isEmpty() && items.size() != lists.first().size()))
            return error(QStringLiteral("INVALID FORMAT"));
        lists.append(items);
    }

    // Check everything first: a rejected command stores nothing.
    static const QRegularExpression lineItem(
        QRegularExpression::anchoredPattern(QStringLiteral("([1-9][0-9]{0,2})(X?)")));
    // Up to 15 characters, optionally followed by exactly two blanks and up to 10 more: "MOW/CH25"
    // and "MOW  CH25" pass, a single blank does not.
    static const QRegularExpression fareBasis(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9/]{1,15}(  [A-Z0-9/]{1,10})?")));
    // The whole pattern is optional, so an empty allowance passes beside forms such as "23K" and
    // "1PC".
    static const QRegularExpression baggage(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,3}K|[0-9]{1,2}PC|[A-Z0-9]{1,3})?")));
    QSet<int> seen;
    for (qsizetype k = 0; k < lists.first().size(); ++k) {
        const QRegularExpressionMatch line = lineItem.match(lists.at(0).at(k));
        const int number = line.hasMatch() ? line.captured(1).toInt() : 0;
        if (number < 1 || number > stored->lines.size() || seen.contains(number))
            return error(QStringLiteral("FLIGHT LINE NOT FOUND"));
        seen.insert(number);
        if (!fareBasis.match(lists.at(1).at(k)).hasMatch())
            return error(QStringLiteral("CHECK FARE BASIS"));
        if (!baggage.match(lists.at(2).at(k)).hasMatch())
            return error(QStringLiteral("CHECK BAGGAGE ALLOWANCE"));
        for (const QString &date : {lists.at(3).at(k), lists.at(4).at(k)}) {
            // An empty date is allowed and means that the line has no such limit.
            if (!date.isEmpty() && !isDate(date))
                return error(QStringLiteral("CHECK DATE"));
        }
    }
    for (qsizetype k = 0; k < lists.first().size(); ++k) {
        // Cannot fail here, as the first loop has matched the same items. Flight lines that the
        // command does not name keep the data they had.
        const QRegularExpressionMatch item = lineItem.match(lists.at(0).at(k));
        FlightLine &line = stored->lines[item.captured(1).toInt() - 1];
        line.segmentData = true;
        line.transfer = !item.captured(2).isEmpty();
        line.fareBasis = lists.at(1).at(k);
        line.baggage = lists.at(2).at(k);
        line.nvb = lists.at(3).at(k);
        line.nva = lists.at(4).at(k);
    }
    return echo + QStringLiteral("\nTST %1 SEGMENT DATA STORED\n").arg(stored->number);
}

QString StoredFareDesk::display(const QString &echo, const QString &number) {
    if (m_fares.isEmpty())
        return HostScreens::errorDisplay(echo, QStringLiteral("NO STORED FARE"));
    // The number may be left out only while there is a single stored fare.
    if (number.isEmpty() && m_fares.size() > 1)
        return HostScreens::errorDisplay(echo, QStringLiteral("STORED FARE NUMBER REQUIRED"));
    const StoredFare *stored = number.isEmpty() ? &m_fares.first() : fare(number);
    if (!stored)
        return HostScreens::errorDisplay(echo, QStringLiteral("STORED FARE NOT FOUND"));

    // The blanks in the first line have to match the header pattern in ReadStoredFareDisplay.
    // Elements without a value are still written, as in EQ"", apart from TX, which is left out
    // when there are no taxes.
    QStringList logical{QStringLiteral("TST %1   %2 FLIGHT LINES").arg(stored->number).arg(stored->lines.size()),
                        QStringLiteral("EQ") + TTICommand::Quote(stored->equivalent),
                        QStringLiteral("PA") + TTICommand::Quote(stored->passengers),
                        QStringLiteral("SA") + TTICommand::Quote(stored->segments),
                        QStringLiteral("FI") + TTICommand::Quote(stored->fareIdentifier),
                        QStringLiteral("FA") + TTICommand::Quote(stored->fare)};
    if (!stored->taxes.isEmpty())
        logical << QStringLiteral("TX") + quotedList(stored->taxes);
    logical << QStringLiteral("FC") + TTICommand::Quote(stored->fareCalc);
    for (qsizetype i = 0; i < stored->lines.size(); ++i) {
        const FlightLine &line = stored->lines.at(i);
        logical << flightLineText(int(i + 1), line);
        if (!line.segmentData) {
            logical << kNoSegmentData;
            continue;
        }
        // Joined with slashes so that the line, once its indent is removed, is one text for
        // ReadElements, such as FB"MOW"/BG"1PC"/NB""/NA"12MAR"/TR"X". The reader insists on all
        // five elements.
        logical << kDataIndent + QStringLiteral("FB") + TTICommand::Quote(line.fareBasis) + QStringLiteral("/BG") +
                       TTICommand::Quote(line.baggage) + QStringLiteral("/NB") + TTICommand::Quote(line.nvb) +
                       QStringLiteral("/NA") + TTICommand::Quote(line.nva) + QStringLiteral("/TR") +
                       TTICommand::Quote(line.transfer ? QStringLiteral("X") : QString());
    }
    // The echo goes in front as it is; only the lines below it are wrapped here.
    QStringList out{echo};
    for (const QString &line : std::as_const(logical))
        out << wrapped(line);
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
