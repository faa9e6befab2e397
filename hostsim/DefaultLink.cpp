/*
 * Picks the host link from the environment: a terminal socket wins over a scenario, and a scenario
 * that fails to load still yields a link, one whose calls all return the load error.
 */
#include "hostsim/DefaultLink.h"

#include "hostlib/LibraryErrors.h"
#include "hostlib/LocalSocketLink.h"
#include "hostsim/SimulatedHostLink.h"

namespace {

// A link that could not be opened: every call fails with the reason, so the agent is told why.
class FailedLink : public HostLink {
public:
    explicit FailedLink(const QString &why) : m_reply(LinkReply::failure(LibraryErrors::LinkFailed, why)) {}
    LinkReply lastCommand() override { return m_reply; }
    LinkReply sendCommand(const QString &) override { return m_reply; }
    LinkReply refresh() override { return m_reply; }
    LinkReply bookingDisplay() override { return m_reply; }
    bool isOpen() const override { return false; }

private:
    // Built once in the constructor and handed out by each call, so the agent sees the same reason
    // however often a command is tried.
    LinkReply m_reply;
};

} // namespace

std::unique_ptr<HostLink> openDefaultHostLink() {
    const QString socket = qEnvironmentVariable("TARIFIX_TERMINAL_SOCKET");
    if (!socket.isEmpty())
        return std::make_unique<LocalSocketLink>(socket);

    QString name = qEnvironmentVariable("TARIFIX_SCENARIO");
    if (name.isEmpty())
        name = QStringLiteral("sample");
    QString error;
    auto scenario = Scenario::load(name, &error);
    if (!scenario)
        return std::make_unique<FailedLink>(error);
    // Reached only with a loaded scenario, whose contents move into the host that the link shares.
    return std::make_unique<SimulatedHostLink>(std::make_shared<SimulatedHost>(std::move(*scenario)));
}
