#pragma once

#include <QString>
#include <QStringList>

// A modal question, behind a seam like every other modal: the GUI shows a real message box, a test records the
// question and answers ahead of time.
class QuestionPresenter {
public:
    virtual ~QuestionPresenter() = default;

    // Two answers; the second is the safe one and the default: Enter and Esc choose it. True when the agent chose
    // `proceed`; false for `goBack`.
    virtual bool askToProceed(const QString &title, const QString &text, const QString &proceed,
                              const QString &goBack) = 0;

    // Any number of answers, one button each with its access key ("&Put right"). Enter chooses
    // answers[defaultAnswer]; Esc and the close box answers[escapeAnswer]. Returns the index of the answer chosen.
    virtual int choose(const QString &title, const QString &text, const QStringList &answers, int defaultAnswer,
                       int escapeAnswer) = 0;
};
