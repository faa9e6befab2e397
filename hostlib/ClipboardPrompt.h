#pragma once

#include <QString>

// What the clipboard link asks of the agent while it waits: a display to copy at the terminal, or a command it has
// put on the clipboard to paste there, whose answer the agent then copies.
struct ClipboardRequest {
    QString heading;     // which display or command: "1 of 3: fare", "Copy the booking display"
    QString command;     // the command on the clipboard; empty when the agent copies a display
    QString instruction; // what to do, in the tool's words
};

// The small window that shows a request and waits for the clipboard to change. It stays open while the link waits,
// so the agent can work at the terminal beside it; the agent stops the run there (Esc, or its close box).
class ClipboardPrompt {
public:
    virtual ~ClipboardPrompt() = default;

    // Shows the request, with `notice` under it when not empty (why the last copy was not taken), and waits until
    // the clipboard may have changed: true then, false when the agent stopped. A wait may end without a change;
    // the link reads the clipboard and judges.
    virtual bool waitForChange(const ClipboardRequest &request, const QString &notice) = 0;
    // Hides the window: the link has what it asked for, or stops.
    virtual void dismiss() = 0;
};
