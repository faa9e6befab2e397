#pragma once

#include <QString>

// Everything the script shows in a modal box goes through a presenter, so that a test can record what the agent
// would see and answer at once, and the GUI can show a real message box.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;

    // ScriptServices::ShowMessage: a message with the script's code, so the agent can quote it.
    virtual void showScriptMessage(qint32 code, const QString &title, const QString &text) = 0;
    // A plain modal message box with an OK button only and no icon.
    virtual void showMessageBox(const QString &title, const QString &text) = 0;
};

// The tool's help window (F1).
class HelpPresenter {
public:
    virtual ~HelpPresenter() = default;
    // topic names the form that asked for help ("frmFQQinput", "frmTTIinput").
    virtual void showHelp(const QString &topic) = 0;
};
