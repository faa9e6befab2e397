/*
 * Builds the environment from the fixture's own recorders and a Common on it; the environment
 * points into the fixture, so the fixture must outlive its users.
 */
#include "tests/support/ScriptFixture.h"

ScriptEnvironment ScriptFixture::environment() {
    ScriptEnvironment env;
    env.messages = &messages;
    env.help = &help;
    env.programEnd = &programEnd;
    env.questions = &questions;
    env.programFolder = folder.path();
    if (openLink) {
        env.openLink = openLink;
    } else {
        // The lambda shares the Script, so the test can still read its records after the link is
        // released.
        auto shared = script;
        env.openLink = [shared]() -> std::unique_ptr<HostLink> { return std::make_unique<ScriptedLink>(shared); };
    }
    return env;
}

Common &ScriptFixture::start() {
    common = std::make_unique<Common>(environment());
    return *common;
}

Common &ScriptFixture::startWithHostObjects() {
    Common &c = start();
    c.objServices = std::make_unique<ScriptServices>(messages);
    // HostTerminal is built on *objServices, so that must exist first.
    c.objTerminal = std::make_unique<HostTerminal>(*c.objServices, c.environment().openLink());
    return c;
}
