/*
 * Plays a scripted agent: the desk queues steps, and each wait of the prompt takes one, which may
 * change the text the clipboard reads from that same desk.
 */
#include "tests/support/FakeClipboard.h"

void FakeClipboardDesk::copy(const QString &copied) {
    steps.append(Step{Step::Copy, [copied](const QString &) { return copied; }});
}

void FakeClipboardDesk::copy(std::function<QString(const QString &command)> copied) {
    steps.append(Step{Step::Copy, std::move(copied)});
}

void FakeClipboardDesk::wake() {
    steps.append(Step{Step::Wake, nullptr});
}

void FakeClipboardDesk::escape() {
    steps.append(Step{Step::Escape, nullptr});
}

void FakeClipboard::setText(const QString &text) {
    m_desk->text = text;
    m_desk->placed.append(text);
}

bool FakeClipboardPrompt::waitForChange(const ClipboardRequest &request, const QString &notice) {
    m_desk->requests.append(request);
    m_desk->notices.append(notice);
    // Ends the wait as Escape does, but ranOut lets a test tell the two apart.
    if (m_desk->steps.isEmpty()) {
        m_desk->ranOut = true;
        return false;
    }
    const FakeClipboardDesk::Step step = m_desk->steps.takeFirst();
    if (step.kind == FakeClipboardDesk::Step::Escape)
        return false;
    // The text is made now, not when queued, so it can use the latest placed command, or an empty
    // string if none.
    if (step.kind == FakeClipboardDesk::Step::Copy)
        m_desk->text = step.copy(m_desk->placed.isEmpty() ? QString() : m_desk->placed.last());
    return true;
}
