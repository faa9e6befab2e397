#pragma once

#include "hostlib/HostLink.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

// A link with canned answers that records every command it receives. Shared state lives in a Script object the
// test keeps, because the terminal owns (and releases) the link itself.
class ScriptedLink : public HostLink {
public:
    struct Script {
        QString lastCommand;
        QString booking;
        // Answers by exact command; a command without an answer gets `fallback` (a failing link when unset).
        QHash<QString, QString> answers;
        // Answers taken in order, before `answers` is consulted, for exchanges where the same command repeats.
        QList<QString> queued;
        std::function<LinkReply(const QString &)> responder; // overrides all of the above when set
        bool open = true;
        QStringList commands; // every command received, in order
        int refreshes = 0;
        int bookingReads = 0;
    };

    explicit ScriptedLink(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    LinkReply lastCommand() override;
    LinkReply sendCommand(const QString &command) override;
    LinkReply refresh() override;
    LinkReply bookingDisplay() override;
    bool isOpen() const override { return m_script->open; }

private:
    std::shared_ptr<Script> m_script;
};
