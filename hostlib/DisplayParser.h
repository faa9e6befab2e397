#pragma once

#include "hostlib/ResultBag.h"

#include <QString>

// Turns a host display into named values, and names into the command that shows a display.
class DisplayParser {
public:
    virtual ~DisplayParser() = default;
    // Reads display into bag (keeping what it holds) and returns the filled bag. Never throws for a malformed
    // display: its flags then say that the display was not recognised.
    virtual ResultBag Parse(const QString &display, ResultBag bag) = 0;
    // The command that shows the fare quote of the price line held under "strKeyItem".
    virtual QString BuildCommand(const ResultBag &bag) = 0;
};
