#pragma once

#include <QString>

// A modal question with two answers, behind a seam like every other modal: the GUI shows a real message box, a
// test records the question and answers ahead of time. The second answer is the safe one and the default: Enter and
// Esc choose it.
class QuestionPresenter {
public:
    virtual ~QuestionPresenter() = default;

    // True when the agent chose `proceed`; false for `goBack`.
    virtual bool askToProceed(const QString &title, const QString &text, const QString &proceed,
                              const QString &goBack) = 0;
};
