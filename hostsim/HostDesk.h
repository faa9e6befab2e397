#pragma once

#include <QString>

// One department of the simulated host: it answers the commands it recognises. SimulatedHost asks its desks in
// the order they were added and gives the command to the first that handles it.
class HostDesk {
public:
    virtual ~HostDesk() = default;
    // True when this desk answers the command (upper case, as the host received it).
    virtual bool handles(const QString &command) const = 0;
    // The display the host shows for the command.
    virtual QString answer(const QString &command) = 0;
};
