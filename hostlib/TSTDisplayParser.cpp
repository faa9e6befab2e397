#include "hostlib/TSTDisplayParser.h"

#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostlib/TTICommand.h"

#include <QRegularExpression>

namespace {
// The body of an accepted reply, without trailing blank lines; empty when the reply is not accepted.
QStringList acceptedBody(ScriptServices &services, const QString &reply) {
    TTICommand judge(services);
    if (!ScriptFunctions::ToBoolean(judge.ParseResponse(reply).Item(QStringLiteral("blnKeyTST"))))
        return {};
    return TTICommand::ReplyBody(reply);
}
} // namespace

void TSTDisplayParser::bad(const QString &text) {
    m_services.RaiseError(LibraryErrors::BadDisplay, LibraryErrors::Title, text);
}

ResultBag TSTDisplayParser::ReadTSTNumber(ResultBag bag, const QString &reply) {
    static const QRegularExpression status(QStringLiteral("^TST ([1-9][0-9]{0,2}) "));
    const QStringList body = acceptedBody(m_services, reply);
    const QRegularExpressionMatch match = body.isEmpty() ? QRegularExpressionMatch() : status.match(body.first());
    if (body.isEmpty())
        bad(QStringLiteral("The host's reply to the stored fare update holds no stored fare number."));
    if (!match.hasMatch()) // accepted, with something else where the number belongs ("TST ? CREATED")
        bad(QStringLiteral("The host accepted the stored fare update, but its answer gives no stored fare number "
                           "that can be read: \"%1\".")
                .arg(OutsideWords::shown(body.first())));
    bag.Add(QStringLiteral("strKeyTSTNum"), match.captured(1));
    return bag;
}

ResultBag TSTDisplayParser::ReadFlights(ResultBag bag, const QString &reply) {
    // " 1 SK1462 Y 10MAR OSLCPH": the line number right-aligned in two characters, the airline, the flight number
    // in four characters (right-aligned with blanks) or OPEN, then class, date and city pair.
    static const QRegularExpression flightLine(
        QStringLiteral("^ ?([1-9][0-9]{0,2}) ([A-Z0-9]{2}(?:[0-9]{4}| [0-9]{3}|  [0-9]{2}|   [0-9]|OPEN))(?: .*)?$"));
    const QStringList body = acceptedBody(m_services, reply);
    if (body.isEmpty())
        bad(QStringLiteral("The host's reply to the fare calculation is not an accepted stored fare reply."));
    if (body.size() == 1)
        return bag;
    if (body.at(1) != QLatin1String("FLIGHT LINES"))
        bad(QStringLiteral("The host's reply to the fare calculation cannot be read: \"%1\".")
                .arg(OutsideWords::shown(body.at(1))));

    QStringList flights;
    for (qsizetype i = 2; i < body.size(); ++i) {
        const QString &line = body.at(i);
        if (line.trimmed().isEmpty())
            break;
        const QRegularExpressionMatch match = flightLine.match(line);
        if (!match.hasMatch() || match.captured(1).toInt() != flights.size() + 1)
            bad(QStringLiteral("A flight line of the stored fare cannot be read: \"%1\".")
                    .arg(OutsideWords::shown(line)));
        flights.append(match.captured(2));
    }
    bag.Add(QStringLiteral("strKeyFlightArray()"), ResultItem::ListFrom(flights));
    return bag;
}
