#pragma once

#include <QString>

// The answer of a link to one request: the text, or why there is none.
struct LinkReply {
    bool ok = false;
    QString text;         // the answer when ok
    qint32 errorCode = 0; // LibraryErrors code when not ok
    QString error;        // what happened, in words for the agent, when not ok
    // When not ok because the terminal refused the request: its words, bounded (the request never reached the host,
    // and the link stays open). Empty for every other failure, where the host may or may not have seen it.
    QString refusal;

    static LinkReply success(const QString &text) { return {true, text, 0, {}, {}}; }
    static LinkReply failure(qint32 code, const QString &why) { return {false, {}, code, why, {}}; }
    static LinkReply refused(qint32 code, const QString &why, const QString &words) {
        return {false, {}, code, why, words};
    }
};

// A link to the reservation terminal. HostTerminal talks through one; which one is the library's business
// (the embedded simulated host, or the socket of the terminal that started the tool). A link never throws and
// never blocks without bound: a dead or silent peer gives a failed reply.
class HostLink {
public:
    // The longest command line a terminal takes (the training terminal refuses a longer one, and the agent cannot
    // type one there): no command the tool sends or saves for the agent is longer.
    static constexpr qsizetype MaxCommandChars = 4096;

    virtual ~HostLink() = default;

    // The last command the agent entered on the terminal.
    virtual LinkReply lastCommand() = 0;
    // Sends one host command; the reply is the host's response display.
    virtual LinkReply sendCommand(const QString &command) = 0;
    // Brings the terminal's view of the booking up to date.
    virtual LinkReply refresh() = 0;
    // The booking display of the agent's current booking (read through the link, not as a host command).
    virtual LinkReply bookingDisplay() = 0;
    // False once the link is known to be closed.
    virtual bool isOpen() const = 0;
};
