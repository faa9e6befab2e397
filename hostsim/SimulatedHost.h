#pragma once

#include "hostsim/HostDesk.h"
#include "hostsim/Scenario.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class StoredFareDesk;

// The simulated reservation host: answers pricing (FXP, FXX with /S and /P), fare quotes (FQQ, FQQn), the booking
// display (RT) and the commands of its further desks from a scenario, shows the booking through the link, and
// records every command it receives.
// Displays are laid out as in docs/host-displays.md.
class SimulatedHost {
public:
    explicit SimulatedHost(Scenario scenario);
    ~SimulatedHost();
    SimulatedHost(const SimulatedHost &) = delete;
    SimulatedHost &operator=(const SimulatedHost &) = delete;

    const Scenario &scenario() const { return m_scenario; }

    // The agent's last command on the terminal.
    QString lastCommand() const { return m_scenario.lastCommand; }
    // Answers one host command (recorded first).
    QString send(const QString &command);
    // The booking display (counted, not recorded as a command).
    QString bookingDisplay();
    void refresh() { ++m_refreshes; }

    // The desk that holds the stored fares (TSTs), for a terminal or test that looks at what was stored.
    StoredFareDesk &storedFareDesk() { return *m_storedFares; }
    const StoredFareDesk &storedFareDesk() const { return *m_storedFares; }

    // A further desk; asked after the desks added before it.
    void addDesk(std::unique_ptr<HostDesk> desk);

    // Every command received, in order: the host round trips.
    const QStringList &receivedCommands() const { return m_received; }
    int bookingReads() const { return m_bookingReads; }
    int refreshes() const { return m_refreshes; }

    // A terminal that has gone away: the link to it fails.
    bool isOnline() const { return m_online; }
    void setOnline(bool online) { m_online = online; }

    // The fares of the last pricing, numbered from 1 as the host listed them.
    struct PricedLine {
        int index = 0;         // into scenario().priceLines
        QList<int> passengers; // the selected passengers this line prices
    };
    const std::optional<QList<PricedLine>> &lastPricing() const { return m_lastPricing; }

private:
    // The one place that routes a command: scenario errors first, then MD, then the desks by what they handle.
    QString route(const QString &command);
    QString pricing(const QString &command);
    QString fareQuote(const QString &command);
    // Cuts a display into pages when the scenario asks for it; the rest waits for MD.
    QString paged(const QString &display);
    QString nextPage(const QString &command);

    Scenario m_scenario;
    std::vector<std::unique_ptr<HostDesk>> m_desks;
    StoredFareDesk *m_storedFares = nullptr; // owned by m_desks
    QStringList m_received;
    int m_bookingReads = 0;
    int m_refreshes = 0;
    bool m_online = true;
    std::optional<QList<PricedLine>> m_lastPricing;
    QStringList m_pendingLines; // lines of the last display not shown yet
};
