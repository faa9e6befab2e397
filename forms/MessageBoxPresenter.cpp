#include "forms/MessageBoxPresenter.h"

#include "forms/HeldKeyGuard.h"
#include "forms/TitleWidth.h"

#include "hostlib/OutsideWords.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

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
// A text that fits a plain message box: a few lines, none longer than a box wraps well (a label wraps at blanks
// only, so a long command would widen the box past the screen).
constexpr qsizetype kMaxBoxLines = 25;
constexpr qsizetype kMaxBoxLineChars = 160;
constexpr qsizetype kMaxBoxChars = 1500;
// A safety bound far above the tool's longest message (a report with three commands of at most a terminal line
// each): the tool's own words are never cut, but a fault that let megabytes through must not hold the tool.
constexpr qsizetype kMaxShownChars = 65536;
// The long message's text area: the columns it is made wide for, and the share of the screen it may take.
constexpr int kDetailColumns = 80;
constexpr double kScreenShare = 0.8;

// Messages break lines with a lone CR (or CR LF); a label wants LF. Other control characters show as blanks: the
// words from outside were made safe where they entered (OutsideWords), this only keeps the layout the tool's own.
QString forDisplay(QString text) {
    const qsizetype total = text.size();
    if (total > kMaxShownChars)
        text.truncate(text.at(kMaxShownChars - 1).isHighSurrogate() ? kMaxShownChars - 1 : kMaxShownChars);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QChar &c : text) {
        if (c != QLatin1Char('\n') && OutsideWords::isShownAsBlank(c))
            c = QLatin1Char(' ');
    }
    if (total > kMaxShownChars)
        text += OutsideWords::cutMark(total);
    return text;
}

bool fitsAPlainBox(const QString &shown) {
    if (shown.size() > kMaxBoxChars)
        return false;
    const QStringList lines = shown.split(QLatin1Char('\n'));
    if (lines.size() > kMaxBoxLines)
        return false;
    return std::all_of(lines.cbegin(), lines.cend(),
                       [](const QString &line) { return line.size() <= kMaxBoxLineChars; });
}

// A message too long for a plain box: the whole text in a read-only area that scrolls (the agent can select and
// copy a command from it), the code below it, OK. The box fits the screen whatever the text.
void showLong(const QString &title, const QString &shown, const QString &informative) {
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("longMessage"));
    box.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&box);
    auto *area = new QPlainTextEdit(&box);
    area->setObjectName(QStringLiteral("messageText"));
    area->setReadOnly(true);
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setPlainText(shown);
    layout->addWidget(area);
    if (!informative.isEmpty()) {
        auto *code = new QLabel(informative, &box);
        code->setObjectName(QStringLiteral("messageCode"));
        code->setTextFormat(Qt::PlainText);
        layout->addWidget(code);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);

    // As wide as kDetailColumns wide letters, and high enough for every line as it wraps at that width, when the
    // screen has room for it.
    const QFontMetrics metrics(area->font());
    QSize available(kDetailColumns * 100, kDetailColumns * 100);
    if (const QScreen *screen = box.screen())
        available = screen->availableGeometry().size() * kScreenShare;
    const int textWidth = std::min(metrics.horizontalAdvance(QLatin1Char('M')) * kDetailColumns, available.width());
    qint64 rows = 0;
    for (const QString &line : shown.split(QLatin1Char('\n')))
        rows += std::max<qint64>(1, (qint64(metrics.horizontalAdvance(line)) + textWidth - 1) / textWidth);
    const int chrome = 8; // the code, the button, the margins and breaks at blanks, in lines
    const QSize size(textWidth + 4 * metrics.averageCharWidth(),
                     int(std::min<qint64>(rows + chrome, available.height() / metrics.lineSpacing() + 1)) *
                         metrics.lineSpacing());
    box.resize(size.expandedTo(QSize(TitleWidth::needed(title), 0)).boundedTo(available));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();

    HeldKeyGuard guard;
    guard.guard(&box);
    box.exec();
}

void show(const QString &title, const QString &text, const QString &informative) {
    const QString shown = forDisplay(text);
    if (!fitsAPlainBox(shown)) {
        showLong(title, shown, informative);
        return;
    }
    HeldKeyGuard guard;
    QMessageBox box(QMessageBox::NoIcon, title, shown, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    TitleWidth::keepWhole(box);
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
