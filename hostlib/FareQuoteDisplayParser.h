#pragma once

#include "hostlib/DisplayParser.h"

class ScriptServices;

// Reads a fare-quote display (also the single-fare pricing display) into "blnKeyOKDisplay" and the fare keys,
// and builds the command that shows one price line's fare quote. "strKeyPassengers" holds the price line's
// passengers as the line above the table names them, or the empty text when no such line reads.
class FareQuoteDisplayParser : public DisplayParser {
public:
    explicit FareQuoteDisplayParser(ScriptServices &services) : m_services(services) {}
    ResultBag Parse(const QString &display, ResultBag bag) override;
    // Refuses (RaiseError with LibraryErrors::BadRequest) a "strKeyItem" that is not one or two digits.
    QString BuildCommand(const ResultBag &bag) override;

private:
    ScriptServices &m_services;
};
