#include "forms/ScriptForm.h"

#include "driver/MainModule.h"
#include "fare/CommonConstants.h"
#include "forms/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

ScriptForm::ScriptForm(Common &common, MainModule &driver, FormHost &forms, QWidget *parent)
    : QDialog(parent), m_common(common), m_driver(driver), m_forms(forms) {
    setWindowTitle(CommonConstants::strTitle);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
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

void ScriptForm::reject() {
    cmdCancel_Click();
}

void ScriptForm::closeEvent(QCloseEvent *event) {
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    event->accept();
}

void ScriptForm::setClientSizeTwips(int width, int height) {
    setFixedSize(Twips::toPixelsX(width), Twips::toPixelsY(height));
}

void ScriptForm::centreOnScreen() {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
