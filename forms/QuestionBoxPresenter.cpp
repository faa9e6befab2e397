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
    TitleWidth::keepWhole(box);
    SharedAccessKeys::install(&box); // a key that two buttons' captions share moves the focus, never answers
    HeldKeyGuard guard;
    guard.guard(&box);
    box.exec();
    const bool proceeded = box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::AcceptRole;
    qCInfo(lcMessages).noquote() << "answer" << title << "|" << (proceeded ? proceed : goBack);
    return proceeded;
}
