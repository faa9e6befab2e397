/*
 * Passes each request to the shared host, but only after checking that it is online, so a closed
 * link neither records a command nor counts a read or refresh.
 */
#include "hostsim/SimulatedHostLink.h"

#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"

std::optional<LinkReply> SimulatedHostLink::offline() const {
    if (m_host->isOnline())
        return std::nullopt;
    return LinkReply::failure(LibraryErrors::LinkFailed, QStringLiteral("The link to the terminal is closed."));
}

LinkReply SimulatedHostLink::lastCommand() {
    if (const auto failed = offline())
        return *failed;
    return LinkReply::success(m_host->lastCommand());
}

LinkReply SimulatedHostLink::sendCommand(const QString &command) {
    // Used for the command itself and for the further pages, so the online check is repeated for
    // each page and the host records each scroll command as a round trip.
    const auto send = [this](const QString &text) {
        if (const auto failed = offline())
            return *failed;
        return LinkReply::success(m_host->send(text));
    };
    return DisplayText::collectPages(send(command), send);
}

LinkReply SimulatedHostLink::refresh() {
    if (const auto failed = offline())
        return *failed;
    m_host->refresh();
    return LinkReply::success({});
}

LinkReply SimulatedHostLink::bookingDisplay() {
    if (const auto failed = offline())
        return *failed;
    return LinkReply::success(m_host->bookingDisplay());
}
