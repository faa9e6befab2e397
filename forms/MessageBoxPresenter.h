#pragma once

#include "hostlib/MessagePresenter.h"

#include <QLoggingCategory>
#include <QString>

class QWidget;

// Every message and question shown to the agent is also logged under "tarifix.messages", one log line each.
Q_DECLARE_LOGGING_CATEGORY(lcMessages)

// A message's text as one log line: its line breaks (CR LF, CR, LF) written as \n.
QString messageLogLine(const QString &text);

// Shows the script's messages as real modal message boxes: OK only, no icon. The text is the tool's own (words from
// outside were bounded where they entered) and is shown whole: in a plain box when it is short, otherwise in a box
// whose text area scrolls, so that it still fits the screen.
class MessageBoxPresenter : public MessagePresenter {
public:
    void showScriptMessage(qint32 code, const QString &title, const QString &text) override;
    void showMessageBox(const QString &title, const QString &text) override;
};
