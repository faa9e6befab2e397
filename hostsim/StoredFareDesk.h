#pragma once

#include "hostsim/HostDesk.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class Scenario;

// The stored fares (TSTs) of the simulated host: the three TTI update commands and the stored-fare display TQTn,
// as docs/stored-fare-commands.md describes them. The scenario's "tti" section can force rejections, shape the
// flight list of the fare calculation reply and garble the stored fare's number in accepted answers.
class StoredFareDesk : public HostDesk {
public:
    // Elements of a command or of a display line in TTI syntax, in the order they were written.
    struct Elements {
        QList<std::pair<QString, QStringList>> items;
        // The values of element `name`; nullptr when it is not there.
        const QStringList *find(const QString &name) const;
    };

    // A TTI command read back: its verb (TTIF, TTIC, TTIS) and elements.
    struct Command {
        QString verb;
        Elements elements;
    };

    // Reads a TTI command exactly as the host does; nothing, with the reason in *error, when it breaks the syntax
    // (unknown verb, an element twice, a bad quote or escape, bytes that are not UTF-8).
    static std::optional<Command> ReadCommand(const QString &command, QString *error = nullptr);
    // Reads `name value,value/name value...` from text; nothing, with the reason, on a syntax error.
    static std::optional<Elements> ReadElements(const QString &text, QString *error = nullptr);

    struct FlightLine {
        int bookingLine = 0; // the booking segment the line stands for
        QString airline, flight, bookingClass, date, board, off;
        QString fareBasis, baggage, nvb, nva; // as the segment-data command gave them
        bool transfer = false;                // the line item carried the transfer mark X
        bool segmentData = false;             // segment data was stored for the line
        // Airline and flight number as the host lists them: "SK1462", "SK 501", "SKOPEN".
        QString flightText() const;
    };

    struct StoredFare {
        int number = 0;
        QString equivalent, passengers, segments, fareIdentifier, fare, fareCalc;
        QStringList taxes; // the tax values as given (no placeholder)
        QList<FlightLine> lines;
    };

    // Reads a stored-fare display (the answer to TQTn) back into what it shows; nothing, with the reason, when
    // the display is not one.
    static std::optional<StoredFare> ReadStoredFareDisplay(const QString &display, QString *error = nullptr);

    // Checks the scenario's "tti" section (absent is fine); false, with the fault in *error, when it is malformed.
    static bool CheckScenarioSection(const QJsonObject &scenario, QString *error);

    explicit StoredFareDesk(const Scenario &scenario);

    bool handles(const QString &command) const override;
    QString answer(const QString &command) override;

    const QList<StoredFare> &storedFares() const { return m_fares; }

    // Removes stored fare `number`, as an agent who deletes it at a terminal does: a later command addressed to it
    // gets "STORED FARE NOT FOUND", and its number is not given to another stored fare. False when there is none.
    bool remove(int number);

    // The next command of the given kind (1 TTIF, 2 TTIC, 3 TTIS) that the host receives is rejected once, with the
    // scenario's rejection text, as a forced rejection of the scenario would be: a trainer's way to show the agent a
    // host that refuses an update. False, and nothing changes, for any other number.
    bool rejectNextOnce(int command);

private:
    QString fareLevel(const QString &echo, const Elements &elements);
    QString fareCalculation(const QString &echo, const Elements &elements);
    QString segmentData(const QString &echo, const Elements &elements);
    QString display(const QString &echo, const QString &number);
    StoredFare *fare(const QString &number);
    bool forcedRejection(int command);

    const Scenario &m_scenario;
    QList<StoredFare> m_fares;
    int m_lastNumber = 0;                                // the highest number given to a stored fare so far
    int m_received[4] = {0, 0, 0, 0};                    // TTI commands received, by command 1 to 3
    bool m_rejectNext[4] = {false, false, false, false}; // rejections asked for at run time, by command 1 to 3
};
