/*
 * Reaches the host by way of the agent's clipboard: a command is put there, and the text the agent
 * copies next is taken once it is recognised as the answer. Pricing and booking displays that were
 * already copied are read first and used without asking. All waiting goes through await(), which
 * relies on m_lastSeen to tell a new copy from one already handled. When a wait is broken off, the
 * failure is kept and each later request returns it.
 */
#include "hostlib/ClipboardLink.h"

#include "hostlib/ClipboardText.h"
#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"

#include <algorithm>

const QString ClipboardLink::PasteInstruction =
    QStringLiteral("Paste it at the terminal, then copy the terminal's answer");
const QString ClipboardLink::NotAnAnswer =
    QStringLiteral("The text copied is not the terminal's answer to this command, so it was not taken. Copy the "
                   "answer with the command line at its top.");

namespace {

const QString kPricingHeading = QStringLiteral("Copy the pricing display");
const QString kPricingInstruction =
    QStringLiteral("Copy the pricing display at the terminal (FXP, FXX or FQQ), with its command line at the top, "
                   "and the booking display (RT) if you like, in the same copy or after it.");
const QString kNotADisplay = QStringLiteral("The text copied is not a display with its command line at the top.");
const QString kBookingHeading = QStringLiteral("Copy the booking display");
const QString kBookingInstruction =
    QStringLiteral("Copy the booking display at the terminal (RT), from its line BOOKING to its end.");
const QString kNotTheBooking = QStringLiteral("The text copied is not the booking display.");
const QString kNotAPage = QStringLiteral("The text copied is not the next page.");

// Tests only how the command begins, in capitals or small letters. Where the word must end there,
// the caller includes the blank, as with "CTY ".
bool startsWithWord(const QString &command, const QString &verb) {
    return command.startsWith(verb, Qt::CaseInsensitive);
}

} // namespace

ClipboardLink::ClipboardLink(std::unique_ptr<Clipboard> clipboard, std::unique_ptr<ClipboardPrompt> prompt)
    : m_clipboard(std::move(clipboard)), m_prompt(std::move(prompt)) {}

ClipboardLink::~ClipboardLink() = default;

QString ClipboardLink::heading(const QString &command) {
    if (startsWithWord(command, QStringLiteral("TTIF")))
        return QStringLiteral("1 of 3: fare");
    // The three TTI commands are shown as numbered steps, in the order fare, fare calculation,
    // segment data.
    if (startsWithWord(command, QStringLiteral("TTIC")))
        return QStringLiteral("2 of 3: fare calculation");
    if (startsWithWord(command, QStringLiteral("TTIS")))
        return QStringLiteral("3 of 3: segment data");
    if (startsWithWord(command, QStringLiteral("CTY ")))
        return QStringLiteral("City code of airport %1").arg(command.mid(4).trimmed());
    const QString line = command.mid(3);
    if (startsWithWord(command, QStringLiteral("FQQ")) && (line.size() == 1 || line.size() == 2) &&
        std::all_of(line.cbegin(), line.cend(), DisplayText::isDigit))
        return QStringLiteral("Fare quote of price line %1").arg(line);
    if (command.compare(DisplayText::MoreCommand, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Next page");
    return QStringLiteral("Host command");
}

bool ClipboardLink::isOpen() const {
    return !m_stopped;
}

// Takes in what was copied before the run. It must happen only once: a later call would mark a new
// copy as seen without its having been judged.
void ClipboardLink::readClipboardOnce() {
    if (m_read)
        return;
    m_read = true;
    m_lastSeen = m_clipboard->text();
    keep(m_lastSeen);
}

// A part that this copy lacks keeps its earlier value, so pricing and booking may come in separate
// copies, in either order. Command and display are replaced together, so they stay a pair.
void ClipboardLink::keep(const QString &copied) {
    const ClipboardText::Copied displays = ClipboardText::read(copied);
    if (!displays.command.isEmpty()) {
        m_command = displays.command;
        m_display = displays.display;
    }
    if (!displays.booking.isEmpty())
        m_booking = displays.booking;
}

// Waits until the judge takes a copy, or gives nothing when the prompt ends the wait. The prompt
// stays up between refused copies, with the judge's notice, and is dismissed on both ways out.
std::optional<QString> ClipboardLink::await(const ClipboardRequest &request, const Judge &judge) {
    QString notice;
    for (;;) {
        if (!m_prompt->waitForChange(request, notice)) {
            m_prompt->dismiss();
            return std::nullopt;
        }
        const QString copied = m_clipboard->text();
        if (copied == m_lastSeen)
            continue; // the tool's own text, or the same copy again
        // Noted before judging, so a refused copy is not judged again when the prompt next reports
        // a change.
        m_lastSeen = copied;
        if (std::optional<QString> taken = judge(copied, &notice)) {
            m_prompt->dismiss();
            return taken;
        }
    }
}

// The stored failure also makes isOpen() false. The public requests test it first, so no further
// window opens after a stop.
LinkReply ClipboardLink::stop(const QString &why) {
    m_stopped = LinkReply::failure(LibraryErrors::LinkFailed, why);
    return *m_stopped;
}

LinkReply ClipboardLink::lastCommand() {
    if (m_stopped)
        return *m_stopped;
    readClipboardOnce();
    if (m_command.isEmpty()) {
        const ClipboardRequest request{kPricingHeading, QString(), kPricingInstruction};
        const auto taken = await(request, [this](const QString &copied, QString *notice) -> std::optional<QString> {
            // Whatever is usable is kept even when the wait goes on: a copy with only the booking
            // fills m_booking, and the notice then asks for the pricing display alone.
            keep(copied);
            if (!m_command.isEmpty())
                return m_command;
            *notice = m_booking.isEmpty() ? kNotADisplay
                                          : QStringLiteral("The booking display is read; the pricing display is "
                                                           "still missing.");
            return std::nullopt;
        });
        if (!taken)
            return stop(QStringLiteral("The run was stopped before the pricing display was copied. Nothing was sent "
                                       "to the host."));
    }
    return LinkReply::success(m_command);
}

LinkReply ClipboardLink::sendCommand(const QString &command) {
    // Tested before the clipboard is touched, so nothing more is put there once the run has
    // stopped.
    if (m_stopped)
        return *m_stopped;
    readClipboardOnce();
    // The display the agent copied answers its own command (the tool sends the agent's pricing again first).
    const LinkReply first = !m_command.isEmpty() && command.compare(m_command, Qt::CaseInsensitive) == 0
                                ? LinkReply::success(m_display)
                                : exchange(command);
    if (!first.ok)
        return first;
    // Further pages are asked for through exchange(), even when the first page came from the
    // agent's earlier copy.
    const LinkReply whole = DisplayText::collectPages(first, [this](const QString &more) { return exchange(more); });
    // Stopped while a further page was asked for: the run stops there, not at a display that lacks its end.
    return m_stopped ? *m_stopped : whole;
}

// Does one round with the agent: puts the command on the clipboard, waits for the answer, and
// stops the whole run if the wait is broken off.
LinkReply ClipboardLink::exchange(const QString &command) {
    m_clipboard->setText(command);
    // The clipboard now holds the command itself. Without this line await() would take it for a
    // new copy and judge it as an answer.
    m_lastSeen = command;
    const bool isPage = command.compare(DisplayText::MoreCommand, Qt::CaseInsensitive) == 0;
    const ClipboardRequest request{heading(command), command, PasteInstruction};
    const auto answer = await(request, [&](const QString &copied, QString *notice) -> std::optional<QString> {
        // A further page is recognised by its text alone; any other answer is also matched against
        // the command that was sent.
        std::optional<QString> taken = isPage ? ClipboardText::page(copied) : ClipboardText::answerTo(command, copied);
        if (!taken)
            *notice = isPage ? kNotAPage : NotAnAnswer;
        return taken;
    });
    if (!answer)
        return stop(QStringLiteral("The clipboard window was closed before the terminal's answer was copied (%1).")
                        .arg(heading(command)));
    return LinkReply::success(*answer);
}

LinkReply ClipboardLink::refresh() {
    if (m_stopped)
        return *m_stopped;
    // The agent's copy is the view of the booking; there is nothing to bring up to date.
    return LinkReply::success(QString());
}

// Gives the booking from an earlier copy if there is one, and otherwise asks the agent for it.
LinkReply ClipboardLink::bookingDisplay() {
    if (m_stopped)
        return *m_stopped;
    readClipboardOnce();
    if (m_booking.isEmpty()) {
        const ClipboardRequest request{kBookingHeading, QString(), kBookingInstruction};
        const auto taken = await(request, [this](const QString &copied, QString *notice) -> std::optional<QString> {
            // Only the booking is taken from this copy. A pricing display in it is passed over, so
            // the command and display held so far do not change in the middle of a run.
            const ClipboardText::Copied displays = ClipboardText::read(copied);
            if (!displays.booking.isEmpty())
                return displays.booking;
            *notice = kNotTheBooking;
            return std::nullopt;
        });
        if (!taken)
            return stop(QStringLiteral("The run was stopped before the booking display was copied. No stored fare "
                                       "was sent to the host."));
        // Kept, so a later request for the booking is answered without a window.
        m_booking = *taken;
    }
    return LinkReply::success(m_booking);
}
