#pragma once

#include "hostlib/ClipboardPrompt.h"

#include <QDialog>
#include <memory>

class HostLink;
class QEventLoop;
class QLabel;
class QPlainTextEdit;

// The small window of the clipboard link: which display to copy, or which command is on the clipboard to paste at
// the terminal, and why the last copy was not taken. It stays on top of the terminal and keeps the tool's own windows
// from being used while it waits (application modal); it waits for the clipboard to change, which the system tells
// (QClipboard::dataChanged) and which it also looks for twice a second, for clipboards that do not tell. Esc and
// the close box stop the run.
class ClipboardWindow : public QDialog, public ClipboardPrompt {
    Q_OBJECT

public:
    static constexpr int PollMs = 500;

    ClipboardWindow();
    ~ClipboardWindow() override;

    bool waitForChange(const ClipboardRequest &request, const QString &notice) override;
    void dismiss() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void endWait(bool changed);

    QLabel *m_heading;
    QPlainTextEdit *m_command;
    QLabel *m_instruction;
    QLabel *m_notice;
    QEventLoop *m_wait = nullptr; // the wait under way, if any
};

// The link of `tarifix --clipboard`: the system's clipboard and this window.
std::unique_ptr<HostLink> openClipboardLink();
