#pragma once

#include "hostlib/DisplayParser.h"

class ScriptServices;

// Classifies the host's answer to a pricing command (FXP, FXX): "blnKeyErrorDisplay", "blnKeyMultipleFareDisplay",
// "blnKeyDisplay". An error display is also recorded as the pending error (LibraryErrors::HostErrorDisplay, the
// host's own words as text), so the agent sees why pricing failed.
class PricingDisplayParser : public DisplayParser {
public:
    explicit PricingDisplayParser(ScriptServices &services) : m_services(services) {}
    ResultBag Parse(const QString &display, ResultBag bag) override;
    QString BuildCommand(const ResultBag &bag) override;

private:
    ScriptServices &m_services;
};
