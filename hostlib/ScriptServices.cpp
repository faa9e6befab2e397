/*
 * Holds one pending error, which RaiseError with arguments overwrites and nothing here clears, so
 * it remains readable after the exception has been caught.
 */
#include "hostlib/ScriptServices.h"

#include "hostlib/MessagePresenter.h"

ScriptServices::ScriptServices(MessagePresenter &presenter) : m_presenter(presenter) {}

void ScriptServices::RaiseError(qint32 code, const QString &title, const QString &text) {
    // Stored before the throw, so the exception and the Error getters agree.
    m_code = code;
    m_title = title;
    m_text = text;
    throw ScriptError(m_code, m_title, m_text);
}

void ScriptServices::RaiseError() {
    throw ScriptError(m_code, m_title, m_text);
}

void ScriptServices::ShowMessage(qint32 code, const QString &title, const QString &text) {
    m_presenter.showScriptMessage(code, title, text);
}
