#pragma once

#include <QString>

class ResultItem;
class HostTerminal;

// Conversions and small text functions of the scripting library.
namespace ScriptFunctions {

// The item's value as true or false: a Boolean as it is; a number, true when not 0; a text, true for "TRUE",
// "T", "YES", "Y" or a non-zero number (any case). Fails (std::invalid_argument) for a missing item or a list.
bool ToBoolean(const ResultItem *item);
// The item's value as text: a number in decimal, a Boolean as "True"/"False". Fails for a missing item or a list.
QString ToString(const ResultItem *item);
// Piece n (from 1) of text cut at delimiter; empty text when there is no piece n (also for n < 1).
QString GetField(const QString &text, qint16 n, QChar delimiter);
// True when the form must not be shown and the script must end at once. See the implementation for what is
// checked.
bool CheckFormLoad(const QString &formName, const HostTerminal *terminal);

} // namespace ScriptFunctions
