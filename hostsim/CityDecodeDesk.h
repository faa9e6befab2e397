#pragma once

#include "hostsim/HostDesk.h"

#include <QJsonObject>

class Scenario;

// The city decode of the simulated host: "CTY LHR" answers "AIRPORT LHR  CITY LON" from the scenario's "cities"
// table ({"LHR": "LON", ...}); an airport the table does not know gets an error display. See
// docs/stored-fare-commands.md.
class CityDecodeDesk : public HostDesk {
public:
    // Checks the scenario's "cities" section (absent is fine): an object of airport codes (three capitals) to texts.
    // False, with the fault in *error, when it is malformed. A city that is not three capitals is allowed, so that a
    // scenario can give the tool a damaged answer.
    static bool CheckScenarioSection(const QJsonObject &scenario, QString *error);

    explicit CityDecodeDesk(const Scenario &scenario) : m_scenario(scenario) {}

    bool handles(const QString &command) const override;
    QString answer(const QString &command) override;

private:
    const Scenario &m_scenario;
};
