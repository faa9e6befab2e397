#pragma once

#include <QString>
#include <memory>
#include <optional>

class HostLink;
struct LinkReply;
class ScriptServices;

// The script's link to the agent's terminal. Every call blocks until the terminal has answered; a failed or
// timed-out link records the library's own error as the pending error (with the link's words) and fails.
class HostTerminal {
public:
    HostTerminal(ScriptServices &services, std::unique_ptr<HostLink> link);
    ~HostTerminal();

    QString LastCommand();
    QString SendCommand(const QString &command);
    void Refresh();

    // The booking display, for BookingReader. It is read through the link once and kept until the next Refresh,
    // so that several readers of the same booking cost one round trip.
    QString BookingDisplay();
    bool IsOpen() const;
    // The terminal's words when the last call failed because the terminal refused it (it never reached the host);
    // empty after a call that went through or failed otherwise.
    QString LastRefusal() const { return m_lastRefusal; }

    ScriptServices &services() const { return m_services; }

private:
    QString checked(const LinkReply &reply);

    ScriptServices &m_services;
    std::unique_ptr<HostLink> m_link;
    std::optional<QString> m_booking;
    QString m_lastRefusal;
};
