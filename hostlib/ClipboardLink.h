#pragma once

#include "hostlib/Clipboard.h"
#include "hostlib/ClipboardPrompt.h"
#include "hostlib/HostLink.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The link through the agent's clipboard, for a terminal that speaks no link of its own: the agent copies the
// displays at the terminal, and pastes there each command the tool puts on the clipboard, then copies the answer.
//
// At its first call the link reads what the clipboard holds: the pricing display with its command line at the top
// (the agent's last command), the booking display, or both (ClipboardText::read). A display it needs and does not
// hold is asked for in the prompt window, and read as soon as the clipboard changes to it. A command goes on the
// clipboard with the prompt window naming it; the copy that answers it (ClipboardText::answerTo) is its reply, as
// any link's; a copy that is not the answer is not taken, and the window says so and waits on. Pages are collected
// as on every link: the more-pages command goes out the same way.
//
// The wait has no bound of its own: it lasts while the agent works at the terminal, and the agent ends it in the
// window. Stopping there fails the call as a link that broke at that point (the host may have received the command
// on the clipboard), and every later call fails at once the same way.
class ClipboardLink : public HostLink {
public:
    ClipboardLink(std::unique_ptr<Clipboard> clipboard, std::unique_ptr<ClipboardPrompt> prompt);
    ~ClipboardLink() override;

    LinkReply lastCommand() override;
    LinkReply sendCommand(const QString &command) override;
    LinkReply refresh() override;
    LinkReply bookingDisplay() override;
    bool isOpen() const override;

    // What the prompt window says about a command: "1 of 3: fare", "Fare quote of price line 2", ...
    static QString heading(const QString &command);

    // The texts of the prompt window.
    static const QString PasteInstruction;
    static const QString NotAnAnswer;

private:
    // Judges a copy: the text to take, or nothing (with *notice saying why, when the copy was not taken).
    using Judge = std::function<std::optional<QString>(const QString &copied, QString *notice)>;

    void readClipboardOnce();
    // Keeps the displays a copy holds.
    void keep(const QString &copied);
    // Shows the request and waits for a copy the judge takes; nothing when the agent stopped.
    std::optional<QString> await(const ClipboardRequest &request, const Judge &judge);
    // One command out through the clipboard, its answer in.
    LinkReply exchange(const QString &command);
    LinkReply stop(const QString &why);

    std::unique_ptr<Clipboard> m_clipboard;
    std::unique_ptr<ClipboardPrompt> m_prompt;
    bool m_read = false;
    QString m_lastSeen; // the clipboard's text when last read or set: a wake-up without another text is no change
    QString m_command;  // the command line of the copied display
    QString m_display;  // that display
    QString m_booking;  // the copied booking display
    std::optional<LinkReply> m_stopped;
};
