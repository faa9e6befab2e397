#pragma once

#include "hostlib/ResultBag.h"

#include <QString>

class ScriptServices;

// Reads the replies of the stored-fare update commands (docs/stored-fare-commands.md): the number of the stored
// fare (TST) from an accepted reply, and the flight lines that an accepted fare calculation lists.
class TSTDisplayParser {
public:
    explicit TSTDisplayParser(ScriptServices &services) : m_services(services) {}

    // Adds "strKeyTSTNum" (the number as the reply writes it) and returns the bag. Fails (RaiseError with
    // LibraryErrors::BadDisplay) when the reply is not an accepted TTI reply.
    ResultBag ReadTSTNumber(ResultBag bag, const QString &reply);

    // Adds "strKeyFlightArray()" when the reply lists flight lines: a list whose element m (from 1) is flight
    // line m as airline (two characters) and flight number (four characters, right-aligned with blanks, or
    // OPEN), e.g. "SK1462", "SK 501", "SKOPEN"; a list without elements when the reply lists none. A reply
    // without a flight list leaves the bag without the item. Fails (RaiseError with LibraryErrors::BadDisplay)
    // for a flight list that cannot be read: a line out of number order or not in the line layout.
    ResultBag ReadFlights(ResultBag bag, const QString &reply);

private:
    [[noreturn]] void bad(const QString &text);

    ScriptServices &m_services;
};
