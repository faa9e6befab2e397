/*
 * Shows what to copy or paste and blocks the caller in a local event loop until the clipboard
 * changes or the user stops the run. The change signal, the poll timer, Esc and the close box all
 * finish through endWait, which reaches the running loop through m_wait. The window stays up when
 * a wait returns, so the next request can reuse it until dismiss hides it.
 */
#include "forms/ClipboardWindow.h"

#include "forms/SystemClipboard.h"
#include "hostlib/ClipboardLink.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcClipboard, "tarifix.clipboard", QtWarningMsg)

namespace {
const QString kTitle = QStringLiteral("Tarifix (clipboard)");
const QString kStopHint = QStringLiteral("Esc stops the run.");
} // namespace

ClipboardWindow::ClipboardWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_heading(new QLabel(this)), m_command(new QPlainTextEdit(this)), m_instruction(new QLabel(this)),
      m_notice(new QLabel(this)) {
    setWindowTitle(kTitle);
    setWindowModality(Qt::ApplicationModal);

    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    m_command->setReadOnly(true);
    m_command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_command->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_command->setWordWrapMode(QTextOption::WrapAnywhere);
    // Room for four wrapped lines and 12 pixels for the frame and margins: a line spacing of 15
    // gives 4 * 15 + 12 = 72 pixels.
    m_command->setFixedHeight(m_command->fontMetrics().lineSpacing() * 4 + 12);

    m_instruction->setWordWrap(true);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto *hint = new QLabel(kStopHint, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_command);
    layout->addWidget(m_instruction);
    layout->addWidget(m_notice);
    layout->addWidget(hint);
    setMinimumWidth(m_command->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 84);
}

ClipboardWindow::~ClipboardWindow() = default;

// Returns true when the clipboard changed and false when the user stopped. An empty command or
// notice hides its widget, so no blank box is left from an earlier request.
bool ClipboardWindow::waitForChange(const ClipboardRequest &request, const QString &notice) {
    m_heading->setText(request.heading);
    m_command->setPlainText(request.command);
    m_command->setVisible(!request.command.isEmpty());
    m_instruction->setText(request.instruction);
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
    qCInfo(lcClipboard).noquote() << "wait |" << request.heading << "|" << request.command << "|" << notice;

    QClipboard *clipboard = QGuiApplication::clipboard();
    // The poll compares against this text, so it is taken before the wait starts. Copying the same
    // text again looks unchanged to the poll and is noticed only through the signal.
    const QString before = clipboard->text();
    QEventLoop wait;
    m_wait = &wait;
    const QMetaObject::Connection changed =
        connect(clipboard, &QClipboard::dataChanged, this, [this] { endWait(true); });
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [this, clipboard, before] {
        if (clipboard->text() != before)
            endWait(true);
    });
    poll.start(PollMs);

    adjustSize();
    show();
    raise();
    activateWindow();
    // The loop returns the code endWait gave to exit: 1 for a change, 0 for a stop.
    const bool result = wait.exec() != 0;
    // The connection's context is this window, which outlives the wait, so it would stay and add
    // up with every call. The timer is local and its connection goes with it.
    disconnect(changed);
    // The loop is a local variable: without this reset a later key press or close would reach a
    // destroyed object through endWait.
    m_wait = nullptr;
    qCInfo(lcClipboard).noquote() << (result ? "changed" : "stopped");
    return result;
}

void ClipboardWindow::dismiss() {
    QDialog::hide();
}

void ClipboardWindow::endWait(bool changed) {
    if (m_wait)
        m_wait->exit(changed ? 1 : 0);
}

// Esc is taken here because QDialog's own handling would reject and hide the dialog; other keys
// keep that handling.
void ClipboardWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        endWait(false);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ClipboardWindow::closeEvent(QCloseEvent *event) {
    // The close box stops the run like Esc; the link hides the window.
    endWait(false);
    // Ignoring the event keeps the window open, so hiding it is left to dismiss.
    event->ignore();
}

std::unique_ptr<HostLink> openClipboardLink() {
    return std::make_unique<ClipboardLink>(std::make_unique<SystemClipboard>(), std::make_unique<ClipboardWindow>());
}
