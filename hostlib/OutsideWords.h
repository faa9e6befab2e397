#pragma once

#include <QString>

// Words that come from outside the tool (the terminal's error texts, the host's lines, codes read from a display)
// are shown to the agent only in this form: at most a few hundred characters, with a mark where they were cut, and
// control characters shown as blanks. A hostile or broken peer can then neither flood a message box (whose text
// layout grows with the text) nor lay out a message with its own line breaks or direction marks. The whole text of
// a cut word goes to the log under "tarifix.outside" (debug level).
namespace OutsideWords {

// The most characters of one outside word shown in a message.
inline constexpr qsizetype MaxShownChars = 300;
// The most characters of a whole message made of the library's words and cut outside words.
inline constexpr qsizetype MaxMessageChars = 1000;

// The text as it may be shown: control, format and separator characters as blanks; longer than maxChars, the
// first maxChars characters (never half a surrogate pair) followed by CutMark(total length).
QString shown(const QString &text, qsizetype maxChars = MaxShownChars);

// The characters that would let a text lay itself out (control, format and separator characters: line breaks,
// tabs, escapes, direction overrides, zero-width characters): shown as blanks, or otherwise made visible.
bool isShownAsBlank(QChar c);

// The mark that ends a cut text.
QString cutMark(qsizetype totalChars);

// The line that ends a text of several lines of which only the first are shown: "... [cut: N lines in all]", or,
// when the number is not known (totalLines < 0), "... [cut: more lines follow]".
QString cutLinesMark(qsizetype totalLines);

} // namespace OutsideWords
