#pragma once

#include <QString>
#include <QStringList>

// A modal question with two answers, behind a seam like every other modal: the GUI shows a real message box, a
// test records the question and answers ahead of time. The second answer is the safe one and the default: Enter and
// Esc choose it.
class QuestionPresenter {
public:
    virtual ~QuestionPresenter() = default;

    // True when the agent chose `proceed`; false for `goBack`.
    virtual bool askToProceed(const QString &title, const QString &text, const QString &proceed,
                              const QString &goBack) = 0;

    // A question with several answers (two or three buttons): the index in `answers` of the one chosen. Enter
    // chooses `defaultAnswer`; Esc and the close box choose `escapeAnswer`.
    virtual int choose(const QString &title, const QString &text, const QStringList &answers, int defaultAnswer,
                       int escapeAnswer) = 0;
};
