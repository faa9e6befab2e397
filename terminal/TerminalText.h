#pragma once

#include <QString>

// Text from outside the terminal (the tool's requests, the agent's lines) as the terminal shows it: one line, bounded
// in length, with control characters made visible.
namespace TerminalText {

inline constexpr int ShownLength = 120;

// The text on one line: control characters and line breaks become '.', and a text longer than maxLength is cut
// with "... (N characters)" after it.
QString bounded(const QString &text, int maxLength = ShownLength);

// The first line of a display (without CR), bounded.
QString firstLine(const QString &display, int maxLength = ShownLength);

} // namespace TerminalText
