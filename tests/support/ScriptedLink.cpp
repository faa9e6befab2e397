/*
 * Answers link requests from the shared Script and counts or lists them there; once `open` is
 * false, each request fails before anything is recorded or taken from the queue.
 */
#include "tests/support/ScriptedLink.h"

#include "hostlib/LibraryErrors.h"

namespace {
LinkReply closed() {
    return LinkReply::failure(LibraryErrors::LinkFailed, QStringLiteral("The terminal link is closed."));
}
} // namespace

LinkReply ScriptedLink::lastCommand() {
    if (!m_script->open)
        return closed();
    return LinkReply::success(m_script->lastCommand);
}

LinkReply ScriptedLink::sendCommand(const QString &command) {
    if (!m_script->open)
        return closed();
    // Recorded before an answer is sought, so a command that fails for want of one is listed too.
    m_script->commands.append(command);
    if (m_script->responder)
        return m_script->responder(command);
    // With A queued and B in `answers` for RT, sending RT twice gives A, then B.
    if (!m_script->queued.isEmpty())
        return LinkReply::success(m_script->queued.takeFirst());
    const auto answer = m_script->answers.constFind(command);
    if (answer != m_script->answers.constEnd())
        return LinkReply::success(*answer);
    return LinkReply::failure(LibraryErrors::LinkFailed, QStringLiteral("No scripted answer for ") + command);
}

LinkReply ScriptedLink::refresh() {
    if (!m_script->open)
        return closed();
    ++m_script->refreshes;
    return LinkReply::success({});
}

LinkReply ScriptedLink::bookingDisplay() {
    if (!m_script->open)
        return closed();
    ++m_script->bookingReads;
    return LinkReply::success(m_script->booking);
}
