#pragma once

#include <QString>

class HelpPresenter;

// The F1 help of the scripting library.
class KeyHandler {
public:
    explicit KeyHandler(HelpPresenter &presenter) : m_presenter(presenter) {}
    // Shows the tool's help for the named form.
    void ShowHelp(const QString &formName);

private:
    HelpPresenter &m_presenter;
};
