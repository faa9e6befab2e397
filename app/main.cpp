#include "forms/Application.h"
#include "hostlib/HostLink.h"
#include "hostsim/DefaultLink.h"

int main(int argc, char *argv[]) {
    return runTarifix(argc, argv, &openDefaultHostLink);
}
