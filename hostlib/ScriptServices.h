#pragma once

#include "hostlib/ScriptError.h"

#include <QString>

class MessagePresenter;

// Pending-error state and messages of the scripting library.
class ScriptServices {
public:
    explicit ScriptServices(MessagePresenter &presenter);

    // Records code, title and text as the pending error, then fails (throws ScriptError).
    [[noreturn]] void RaiseError(qint32 code, const QString &title, const QString &text);
    // Fails again with the pending error unchanged (code 0 in the exception when nothing is pending).
    [[noreturn]] void RaiseError();

    qint32 ErrorNumber() const { return m_code; }
    QString ErrorTitle() const { return m_title; }
    QString ErrorText() const { return m_text; }

    // Shows a message with its code to the agent; returns when the agent has closed it.
    void ShowMessage(qint32 code, const QString &title, const QString &text);

    MessagePresenter &presenter() const { return m_presenter; }

private:
    MessagePresenter &m_presenter;
    qint32 m_code = 0;
    QString m_title;
    QString m_text;
};
