#pragma once

#include "hostlib/QuestionPresenter.h"

// Asks the agent in a real modal message box: askToProceed with two buttons, the go-back button the default for
// Enter and the answer of Esc and of the close box; choose with a button for each answer.
class QuestionBoxPresenter : public QuestionPresenter {
public:
    bool askToProceed(const QString &title, const QString &text, const QString &proceed,
                      const QString &goBack) override;
    int choose(const QString &title, const QString &text, const QStringList &answers, int defaultAnswer,
               int escapeAnswer) override;
};
