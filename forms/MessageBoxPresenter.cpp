#include "forms/MessageBoxPresenter.h"

#include "forms/HeldKeyGuard.h"

#include "hostlib/OutsideWords.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>

// Every message shown to the agent is also logged here (title, code, text), so that a run can be followed
// without reading the screen: QT_LOGGING_RULES="tarifix.messages.info=true".
Q_LOGGING_CATEGORY(lcMessages, "tarifix.messages", QtWarningMsg)

QString messageLogLine(const QString &text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    line.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return line;
}

namespace {
// The most lines a message box shows; the library bounds the words it puts into a message, this bounds the whole.
constexpr qsizetype kMaxShownLines = 40;
constexpr qsizetype kMaxShownChars = 2000;

// Messages break lines with a lone CR (or CR LF); a label wants LF. A text beyond the bounds is cut (a box's text
// layout grows with its text; megabytes of it would hold the tool for minutes), other control characters are shown
// as blanks. The log keeps the whole text.
QString forDisplay(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype lineCount = lines.size();
    if (lineCount > kMaxShownLines)
        lines.resize(kMaxShownLines);
    QString bounded;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            bounded += QLatin1Char('\n');
        bounded += OutsideWords::shown(lines.at(i), OutsideWords::MaxMessageChars);
    }
    if (bounded.size() > kMaxShownChars) {
        bounded.truncate(bounded.at(kMaxShownChars - 1).isHighSurrogate() ? kMaxShownChars - 1 : kMaxShownChars);
        bounded += OutsideWords::cutMark(text.size());
    } else if (lineCount > kMaxShownLines) {
        bounded += QStringLiteral("\n... [cut: %1 lines in all]").arg(lineCount);
    }
    return bounded;
}

void show(const QString &title, const QString &text, const QString &informative) {
    HeldKeyGuard guard;
    QMessageBox box(QMessageBox::NoIcon, title, forDisplay(text), QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    guard.guard(&box);
    box.exec();
}
} // namespace

void MessageBoxPresenter::showScriptMessage(qint32 code, const QString &title, const QString &text) {
    qCInfo(lcMessages).noquote() << "message" << title << "| code" << code << "|" << messageLogLine(text);
    show(title, text, QStringLiteral("Message code: %1").arg(code));
}

void MessageBoxPresenter::showMessageBox(const QString &title, const QString &text) {
    qCInfo(lcMessages).noquote() << "message" << title << "|" << messageLogLine(text);
    show(title, text, {});
}
