#include "forms/QuestionBoxPresenter.h"

#include "forms/HeldKeyGuard.h"
#include "forms/MessageBoxPresenter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

bool QuestionBoxPresenter::askToProceed(const QString &title, const QString &text, const QString &proceed,
                                        const QString &goBack) {
    qCInfo(lcMessages).noquote() << "question" << title << "|" << messageLogLine(text);
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.addButton(proceed, QMessageBox::AcceptRole);
    QPushButton *back = box.addButton(goBack, QMessageBox::RejectRole);
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    HeldKeyGuard guard;
    guard.guard(&box);
    box.exec();
    const bool proceeded = box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::AcceptRole;
    qCInfo(lcMessages).noquote() << "answer" << title << "|" << (proceeded ? proceed : goBack);
    return proceeded;
}

int QuestionBoxPresenter::choose(const QString &title, const QString &text, const QStringList &answers,
                                 int defaultAnswer, int escapeAnswer) {
    qCInfo(lcMessages).noquote() << "question" << title << "|" << messageLogLine(text);
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QList<QPushButton *> buttons;
    for (const QString &answer : answers)
        buttons.append(box.addButton(answer, QMessageBox::ActionRole));
    if (QPushButton *enter = buttons.value(defaultAnswer))
        box.setDefaultButton(enter);
    if (QPushButton *escape = buttons.value(escapeAnswer))
        box.setEscapeButton(escape);
    HeldKeyGuard guard;
    guard.guard(&box);
    box.exec();
    qsizetype chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        chosen = escapeAnswer;
    qCInfo(lcMessages).noquote() << "answer" << title << "|" << answers.value(chosen);
    return int(chosen);
}
