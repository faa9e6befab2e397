/*
 * Hands the form's name to the presenter as the help topic.
 */
#include "hostlib/KeyHandler.h"

#include "hostlib/MessagePresenter.h"

void KeyHandler::ShowHelp(const QString &formName) {
    m_presenter.showHelp(formName);
}
