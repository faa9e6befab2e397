#pragma once

#include "fare/Common.h"
#include "tests/support/Recorders.h"
#include "tests/support/ScriptedLink.h"

#include <QTemporaryDir>
#include <memory>

// A fresh script for one test: recording presenters, a temporary program folder, a scripted link (or any link
// the test opens instead), and a new Common built on them.
struct ScriptFixture {
    RecordingPresenter messages;
    RecordingHelp help;
    RecordingProgramEnd programEnd;
    RecordingQuestions questions;
    std::shared_ptr<ScriptedLink::Script> script = std::make_shared<ScriptedLink::Script>();
    QTemporaryDir folder;
    // Replaces the scripted link when set (for example by a link to the simulated host).
    std::function<std::unique_ptr<HostLink>()> openLink;
    std::unique_ptr<Common> common;

    ScriptEnvironment environment();
    // Makes the Common; call after setting up the script or openLink.
    Common &start();
    // Creates objServices and objTerminal as Main does, for tests of procedures that run after Main.
    Common &startWithHostObjects();
};
