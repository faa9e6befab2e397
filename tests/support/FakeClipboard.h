#pragma once

#include "hostlib/Clipboard.h"
#include "hostlib/ClipboardPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The clipboard and the agent beside the clipboard link's window, for tests. The shared state lives in a Desk the
// test keeps, because the link owns its clipboard and prompt. Each wait of the window takes the agent's next step:
// a copy (the clipboard changes to its text, which may be made from the last command the tool put there, as the
// agent pastes it at the terminal), a wake-up
// without a copy, or Esc. When the steps run out the agent presses Esc, so a test never waits for ever.
struct FakeClipboardDesk {
    struct Step {
        enum Kind { Copy, Wake, Escape } kind = Copy;
        std::function<QString(const QString &command)> copy; // the text copied, from the last command put there
    };
    QString text;                     // what the clipboard holds
    QList<Step> steps;                // the agent's next steps
    QStringList placed;               // every text the tool put on the clipboard, in order
    QList<ClipboardRequest> requests; // every wait, with its request
    QStringList notices;              // the notice shown at every wait
    int hides = 0;
    bool ranOut = false;

    void copy(const QString &copied);
    void copy(std::function<QString(const QString &command)> copied);
    void wake();
    void escape();
};

class FakeClipboard : public Clipboard {
public:
    explicit FakeClipboard(std::shared_ptr<FakeClipboardDesk> desk) : m_desk(std::move(desk)) {}
    QString text() override { return m_desk->text; }
    void setText(const QString &text) override;

private:
    std::shared_ptr<FakeClipboardDesk> m_desk;
};

class FakeClipboardPrompt : public ClipboardPrompt {
public:
    explicit FakeClipboardPrompt(std::shared_ptr<FakeClipboardDesk> desk) : m_desk(std::move(desk)) {}
    bool waitForChange(const ClipboardRequest &request, const QString &notice) override;
    void dismiss() override { ++m_desk->hides; }

private:
    std::shared_ptr<FakeClipboardDesk> m_desk;
};
