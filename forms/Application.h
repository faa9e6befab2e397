#pragma once

#include <functional>
#include <memory>

class HostLink;

// Runs the script in a Qt application: the real message boxes, help window and forms, on the given link.
// Returns the program's exit code.
int runTarifix(int argc, char *argv[], std::function<std::unique_ptr<HostLink>()> openLink);
