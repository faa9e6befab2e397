#pragma once

#include <memory>

class HostLink;

// The link the tool runs on: the socket of the terminal that started it when the terminal names one in the
// environment (TARIFIX_TERMINAL_SOCKET), otherwise the embedded simulated host with a scenario
// (TARIFIX_SCENARIO: a scenario file, or the name of a bundled one; the bundled sample booking when unset).
std::unique_ptr<HostLink> openDefaultHostLink();
