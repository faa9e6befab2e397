#pragma once

#include "hostlib/ResultBag.h"

#include <QString>

class ScriptServices;

// The host's city decode: the command that asks for the city of an airport code, and the reading of the answer.
// See docs/stored-fare-commands.md for the command and its displays.
class CityCodeRequest {
public:
    explicit CityCodeRequest(ScriptServices &services) : m_services(services) {}

    // The decode command for the airport code held under "strKeyCode". Refuses (RaiseError with
    // LibraryErrors::BadRequest) anything but three capital letters A to Z, so no code can change the command.
    QString BuildCommand(const ResultBag &bag);

    // Reads the host's answer into bag (keeping what it holds) and returns it with "blnKeyDisplayOK" (True only for
    // a decode answer to the asked code) and "strKeyCityCode" (three capital letters; empty when not OK). Blank
    // lines, lines of blanks, trailing blanks and the kind of line end change nothing. Never fails for a malformed
    // answer.
    ResultBag ParseResponse(const QString &response, ResultBag bag);

    // True for a text of three capital letters A to Z.
    static bool IsLocationCode(const QString &code);

private:
    ScriptServices &m_services;
};
