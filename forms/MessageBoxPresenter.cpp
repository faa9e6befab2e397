#include "forms/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Messages break lines with a lone CR (or CR LF); a label wants LF.
QString forDisplay(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void show(const QString &title, const QString &text, const QString &informative) {
    QMessageBox box(QMessageBox::NoIcon, title, forDisplay(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    box.exec();
}
} // namespace

void MessageBoxPresenter::showScriptMessage(qint32 code, const QString &title, const QString &text) {
    show(title, text, QStringLiteral("Message code: %1").arg(code));
}

void MessageBoxPresenter::showMessageBox(const QString &title, const QString &text) {
    show(title, text, {});
}
