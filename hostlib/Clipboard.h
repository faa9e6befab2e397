#pragma once

#include <QString>

// The agent's clipboard, as the clipboard link uses it: the text it holds, and a text put there. The tool's
// windows hand in the system's clipboard; tests a plain text.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The text the clipboard holds (empty when it holds none).
    virtual QString text() = 0;
    // Puts the text on the clipboard, in place of what it held.
    virtual void setText(const QString &text) = 0;
};
