/*
 * Puts a question to the agent in a modal box and returns the index of the chosen answer. The
 * two-answer form delegates to the general one and turns the index into a yes or no. Question and
 * answer are each logged, so a run can be followed from the log.
 */
#include "forms/QuestionBoxPresenter.h"

#include "forms/HeldKeyGuard.h"
#include "forms/MessageBoxPresenter.h"
#include "forms/SharedAccessKeys.h"
#include "forms/TitleWidth.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

bool QuestionBoxPresenter::askToProceed(const QString &title, const QString &text, const QString &proceed,
                                        const QString &goBack) {
    // Index 0 is proceed; anything else, Esc included, comes back as false.
    return choose(title, text, {proceed, goBack}, 1, 1) == 0;
}

int QuestionBoxPresenter::choose(const QString &title, const QString &text, const QStringList &answers,
                                 int defaultAnswer, int escapeAnswer) {
    qCInfo(lcMessages).noquote() << "question" << title << "|" << messageLogLine(text);
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The box lays its buttons out by role: the first answer goes ahead, the escape answer goes back, the others act.
    QList<QPushButton *> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // The escape test comes first, so it wins even for index 0. Three answers with
        // escapeAnswer 2 get the accept, action and reject roles.
        const QMessageBox::ButtonRole role = i == escapeAnswer ? QMessageBox::RejectRole
                                             : i == 0          ? QMessageBox::AcceptRole
                                                               : QMessageBox::ActionRole;
        buttons.append(box.addButton(answers.at(i), role));
    }
    if (defaultAnswer >= 0 && defaultAnswer < buttons.size())
        box.setDefaultButton(buttons.at(defaultAnswer));
    if (escapeAnswer >= 0 && escapeAnswer < buttons.size())
        box.setEscapeButton(buttons.at(escapeAnswer));
    TitleWidth::keepWhole(box);
    SharedAccessKeys::install(&box); // a key that two buttons' captions share moves the focus, never answers
    HeldKeyGuard guard;
    guard.guard(&box);
    box.exec();
    // A null or foreign clicked button is not in the list, so indexOf gives -1 and the escape
    // answer is returned.
    const qsizetype clicked = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    const int chosen = clicked >= 0 ? int(clicked) : escapeAnswer;
    // value() yields an empty string instead of failing when chosen is out of range, as with an
    // escapeAnswer of -1.
    qCInfo(lcMessages).noquote() << "answer" << title << "|" << answers.value(chosen);
    return chosen;
}
