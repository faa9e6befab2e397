/*
 * Answers city decode commands from the scenario's "cities" table. handles() claims a command by
 * its prefix alone, and answer() then checks the whole form, so "CTYOSL" is claimed but gets
 * INVALID FORMAT.
 */
#include "hostsim/CityDecodeDesk.h"

#include "hostlib/DisplayText.h"
#include "hostsim/HostScreens.h"
#include "hostsim/Scenario.h"

#include <QJsonObject>
#include <QRegularExpression>

bool CityDecodeDesk::CheckScenarioSection(const QJsonObject &scenario, QString *error) {
    const QJsonValue section = scenario.value(QStringLiteral("cities"));
    // The section is optional; without it, each well-formed code is answered as unknown.
    if (section.isUndefined())
        return true;
    static const QRegularExpression airport(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]{3}")));
    const QJsonObject cities = section.toObject();
    // toObject() turns a value of another type into an empty object, which the loop would accept,
    // so the type check has to seed the result.
    bool ok = section.isObject();
    for (auto it = cities.begin(); ok && it != cities.end(); ++it)
        ok = airport.match(it.key()).hasMatch() && it.value().isString();
    if (!ok && error)
        *error = QStringLiteral("\"cities\" must map airport codes of three capitals to texts");
    return ok;
}

bool CityDecodeDesk::handles(const QString &command) const {
    return command.startsWith(QLatin1String("CTY"));
}

QString CityDecodeDesk::answer(const QString &command) {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("CTY ([A-Z]{3})")));
    const QString echo = command.left(DisplayText::LineWidth);
    const QRegularExpressionMatch match = form.match(command);
    if (!match.hasMatch())
        return HostScreens::errorDisplay(echo, QStringLiteral("INVALID FORMAT"));
    const QString airport = match.captured(1);
    const QJsonValue city = m_scenario.raw().value(QStringLiteral("cities")).toObject().value(airport);
    // A missing section, a missing code and a value that is not text all arrive here, since the
    // JSON lookups yield an undefined or empty value instead of failing.
    if (!city.isString())
        return HostScreens::errorDisplay(echo, QStringLiteral("UNKNOWN AIRPORT CODE"));
    // The table's text is shown as it stands, so a scenario can also hand the tool a damaged answer.
    return echo + QStringLiteral("\nAIRPORT ") + airport + QStringLiteral("  CITY ") + city.toString() +
           QLatin1Char('\n');
}
