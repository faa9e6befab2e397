#pragma once

#include "hostsim/Scenario.h"

#include <QList>
#include <QString>

// Every price line of every bundled scenario, in the scenarios' order, each with the name of its data row
// ("sample line 1") and its number within its scenario (from 1).
struct BundledPriceLine {
    QString row;
    int number = 0;
    PriceLine line;
};

// Empty, and *error says which and why, when a bundled scenario does not load.
QList<BundledPriceLine> bundledPriceLines(QString *error);
