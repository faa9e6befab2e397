#pragma once

#include "hostlib/MessagePresenter.h"

#include <QString>

// The tool's help: what each field takes and which keys work, for the form that asked.
namespace HelpWindow {
// The help page (HTML) for a form name; the fare update form's page for an unknown name.
QString pageFor(const QString &formName);
} // namespace HelpWindow

// Shows the help page in a modal window that Esc or Close dismisses.
class HelpWindowPresenter : public HelpPresenter {
public:
    void showHelp(const QString &topic) override;
};
