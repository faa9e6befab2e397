#pragma once

#include "fare/FormHost.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/QuestionPresenter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Records every message the script would show; never blocks. `onShow` runs while the "box is open", so a test
// can look at the state the agent would see behind it.
class RecordingPresenter : public MessagePresenter {
public:
    struct Shown {
        bool scriptMessage = false; // ShowMessage (with a code) rather than a plain message box
        qint32 code = 0;
        QString title;
        QString text;
    };

    void showScriptMessage(qint32 code, const QString &title, const QString &text) override;
    void showMessageBox(const QString &title, const QString &text) override;

    QList<Shown> shown;
    std::function<void(const Shown &)> onShow;
};

class RecordingHelp : public HelpPresenter {
public:
    void showHelp(const QString &topic) override { topics.append(topic); }
    QStringList topics;
};

class RecordingProgramEnd : public ProgramEnd {
public:
    void endProgram() override { ++count; }
    int count = 0;
};

// Records every question and answers with `answer`, set ahead of time. It proceeds unless told otherwise, so that
// a test that does not look at the questions runs as it would without them. `onAsk` runs while the question is
// "open". A question with several answers gets the next of `choices`, else `choice` when it is set, else (see
// choose()) what its default implies.
class RecordingQuestions : public QuestionPresenter {
public:
    struct Asked {
        QString title;
        QString text;
        QString proceed;     // choose: the first answer
        QString goBack;      // choose: the answer of Esc
        QStringList answers; // every answer, in the order offered
        int defaultAnswer = 1;
    };

    bool askToProceed(const QString &title, const QString &text, const QString &proceed,
                      const QString &goBack) override {
        asked.append({title, text, proceed, goBack, {proceed, goBack}, 1});
        if (onAsk)
            onAsk(asked.last());
        return answer;
    }
    int choose(const QString &title, const QString &text, const QStringList &answers, int defaultAnswer,
               int escapeAnswer) override {
        asked.append({title, text, answers.value(0), answers.value(escapeAnswer), answers, defaultAnswer});
        if (onAsk)
            onAsk(asked.last());
        if (!choices.isEmpty())
            return choices.takeFirst();
        if (choice >= 0)
            return choice;
        // Nothing set for this question: one whose default goes back is answered as askToProceed is (`answer`: the
        // first answer, else going back); any other takes its default.
        if (defaultAnswer == escapeAnswer)
            return answer ? 0 : escapeAnswer;
        return defaultAnswer;
    }

    QList<Asked> asked;
    bool answer = true;
    int choice = -1; // the answer to every choose() once `choices` is used up; -1: see choose()
    // The answers to choose(), in turn.
    QList<int> choices;
    std::function<void(const Asked &)> onAsk;
};
