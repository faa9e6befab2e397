#include "forms/MessageBoxPresenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>

// Every message shown to the agent is also logged here (title, code, text), so that a run can be followed
// without reading the screen: QT_LOGGING_RULES="tarifix.messages.info=true".
Q_LOGGING_CATEGORY(lcMessages, "tarifix.messages", QtWarningMsg)

namespace {
// Messages break lines with a lone CR (or CR LF); a label wants LF.
QString forDisplay(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Drops the repeats of a held key: a message is answered by a new key press, never by the key the agent still
// holds down from the action that set it off (the Enter that pressed OK, say).
class HeldKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    }
};

void show(const QString &title, const QString &text, const QString &informative) {
    HeldKeyGuard guard;
    QMessageBox box(QMessageBox::NoIcon, title, forDisplay(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    box.installEventFilter(&guard);
    for (QWidget *child : box.findChildren<QWidget *>())
        child->installEventFilter(&guard);
    box.exec();
}
} // namespace

void MessageBoxPresenter::showScriptMessage(qint32 code, const QString &title, const QString &text) {
    qCInfo(lcMessages).noquote() << "message" << title << "| code" << code << "|" << text;
    show(title, text, QStringLiteral("Message code: %1").arg(code));
}

void MessageBoxPresenter::showMessageBox(const QString &title, const QString &text) {
    qCInfo(lcMessages).noquote() << "message" << title << "|" << text;
    show(title, text, {});
}
