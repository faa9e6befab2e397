#pragma once

#include "hostlib/QuestionPresenter.h"

// Asks the agent in a real modal message box, one button per answer. With two answers the go-back button is the
// default for Enter and the answer of Esc and of the close box.
class QuestionBoxPresenter : public QuestionPresenter {
public:
    bool askToProceed(const QString &title, const QString &text, const QString &proceed,
                      const QString &goBack) override;
    int choose(const QString &title, const QString &text, const QStringList &answers, int defaultAnswer,
               int escapeAnswer) override;
};
