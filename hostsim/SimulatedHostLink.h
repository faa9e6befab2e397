#pragma once

#include "hostlib/HostLink.h"
#include "hostsim/SimulatedHost.h"

#include <memory>

// The in-process link to the simulated host. The host is shared, so a test can keep it and look at what it
// received. Multi-page displays are collected before they are handed on.
class SimulatedHostLink : public HostLink {
public:
    explicit SimulatedHostLink(std::shared_ptr<SimulatedHost> host) : m_host(std::move(host)) {}

    LinkReply lastCommand() override;
    LinkReply sendCommand(const QString &command) override;
    LinkReply refresh() override;
    LinkReply bookingDisplay() override;
    bool isOpen() const override { return m_host->isOnline(); }

    const std::shared_ptr<SimulatedHost> &host() const { return m_host; }

private:
    std::optional<LinkReply> offline() const;
    std::shared_ptr<SimulatedHost> m_host;
};
