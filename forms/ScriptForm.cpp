/*
 * Gives the script's dialogs their common life cycle, placement and colour handling. Cancel and
 * Esc ask the driver to end the script, while a close first consults mayClose and then runs the
 * unload handler, with m_unloaded keeping that to a single run. The sizing helpers work on the
 * current geometry, so the size must be final before the form is centred.
 */
#include "forms/ScriptForm.h"

#include "driver/MainModule.h"
#include "fare/CommonConstants.h"
#include "fare/FareUpdateView.h"
#include "forms/FormFonts.h"
#include "forms/HelpStatusBar.h"
#include "forms/Twips.h"
#include "forms/WindowFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <stdexcept>

ScriptForm::ScriptForm(Common &common, MainModule &driver, FormHost &forms, QWidget *parent)
    : QDialog(parent), m_common(common), m_driver(driver), m_forms(forms) {
    setFont(FormFonts::dialogFont());
    setWindowTitle(CommonConstants::strTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Closing only hides the form; the object lives on until its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void ScriptForm::unload() {
    if (m_unloaded)
        return;
    close();
}

void ScriptForm::cmdCancel_Click() {
    m_driver.RunEventHandler([this] { m_driver.EndScript(); });
}

void ScriptForm::Form_Unload() {
    // The unload handler has no error handler of its own; a failure of the end still must not cross the loop.
    try {
        m_driver.EndScript();
    } catch (...) {
    }
}

// QDialog calls this for Esc. The base version is not called, so the key does not hide the dialog
// by itself and skip the unload handler.
void ScriptForm::reject() {
    cmdCancel_Click();
}

bool ScriptForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool enterOrEsc =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
        if (enterOrEsc && key->isAutoRepeat())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ScriptForm::closeEvent(QCloseEvent *event) {
    // The script's state is read again after mayClose because it may end while the agent is being
    // asked; a refusal then no longer keeps the form open.
    if (!m_unloaded && !m_driver.scriptEnded() && !mayClose() && !m_driver.scriptEnded()) {
        event->ignore();
        return;
    }
    if (!m_unloaded) {
        // Set before the handler runs, so that an unload() or a further close event arising from
        // it does not run it twice.
        m_unloaded = true;
        Form_Unload();
    }
    event->accept();
}

void ScriptForm::setClientSizeTwips(int width, int height) {
    setFixedSize(Twips::toPixelsX(width), Twips::toPixelsY(height));
}

void ScriptForm::centreOnScreen() {
    // The window with its frame and title bar is centred, and never put above or left of the available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        QRect frame = geometry().marginsAdded(WindowFrame::margins(this));
        frame.moveCenter(available.center());
        // Clamping follows centring: a frame 760 high on an available height of 700 from 0 would
        // start at -30, so it moves to 0 and overflows at the bottom instead.
        frame.moveTop(std::max(frame.top(), available.top()));
        frame.moveLeft(std::max(frame.left(), available.left()));
        move(frame.topLeft());
    }
}

void ScriptForm::fitStatusBar(HelpStatusBar *bar, const QStringList &helpTexts) {
    const int designed = bar->height();
    const int needed = bar->heightToShow(helpTexts, width(), designed);
    // The form must grow before the bar is placed, since the next line reads the new height. With
    // a form of 300 and a bar going from 20 to 34, the form becomes 314 and the bar's top stays at
    // 280.
    setFixedHeight(height() + needed - designed);
    bar->setGeometry(0, height() - needed, width(), needed);
}

quint32 ScriptForm::colourConstant(const QString &decimal) {
    bool ok = false;
    const quint32 value = decimal.toUInt(&ok);
    if (!ok)
        throw std::invalid_argument("colour constant is not a number");
    return value;
}

void ScriptForm::setBackground(QWidget *box, quint32 colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::All, QPalette::Base, QColor(colourRed(colour), colourGreen(colour), colourBlue(colour)));
    box->setPalette(palette);
}

// Inverse of setBackground, with red in the lowest byte: yellow (255, 255, 0) gives 255 + 255 *
// 256 = 65535.
quint32 ScriptForm::background(const QWidget *box) {
    const QColor colour = box->palette().color(QPalette::Active, QPalette::Base);
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}
