/*
 * Sends the script's calls on to the link and puts every reply through one check, which turns a
 * failed one into a library error; the booking display alone is cached, until the next refresh.
 */
#include "hostlib/HostTerminal.h"

#include "hostlib/HostLink.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/ScriptServices.h"

HostTerminal::HostTerminal(ScriptServices &services, std::unique_ptr<HostLink> link)
    : m_services(services), m_link(std::move(link)) {}

// Defined here because unique_ptr needs the complete HostLink to delete it, and the header only
// declares that class.
HostTerminal::~HostTerminal() = default;

QString HostTerminal::checked(const LinkReply &reply) {
    // Set before RaiseError, so the refusal is already current if that call does not return.
    m_lastRefusal = reply.ok ? QString() : OutsideWords::shown(reply.refusal, OutsideWords::MaxMessageChars);
    if (!reply.ok)
        // Whatever the link is, its words are shown bounded: a link may pass on its peer's words.
        m_services.RaiseError(reply.errorCode, LibraryErrors::Title,
                              OutsideWords::shown(reply.error, OutsideWords::MaxMessageChars));
    return reply.text;
}

QString HostTerminal::LastCommand() {
    return checked(m_link->lastCommand());
}

QString HostTerminal::SendCommand(const QString &command) {
    return checked(m_link->sendCommand(command));
}

void HostTerminal::Refresh() {
    // Dropped before the link is asked, so even a failed refresh leaves no old display to be
    // served.
    m_booking.reset();
    checked(m_link->refresh());
}

QString HostTerminal::BookingDisplay() {
    // Tests presence, not content: an empty display is cached too. A cached answer skips checked()
    // and leaves m_lastRefusal as it was.
    if (!m_booking)
        m_booking = checked(m_link->bookingDisplay());
    return *m_booking;
}

bool HostTerminal::IsOpen() const {
    return m_link && m_link->isOpen();
}
