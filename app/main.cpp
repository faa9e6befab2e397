#include "forms/Application.h"
#include "forms/ClipboardWindow.h"
#include "hostlib/HostLink.h"
#include "hostsim/DefaultLink.h"

#include <algorithm>
#include <cstring>

int main(int argc, char *argv[]) {
    // --clipboard: the agent's clipboard is the terminal, for a terminal that does not start the tool itself.
    const bool clipboard = std::any_of(argv + 1, argv + argc,
                                       [](const char *argument) { return std::strcmp(argument, "--clipboard") == 0; });
    return runTarifix(argc, argv, clipboard ? &openClipboardLink : &openDefaultHostLink);
}
