/*
 * Holds each form through a QPointer, which turns null by itself if the form is deleted elsewhere.
 * setMainModule() must run before the first show, since creating a form dereferences m_driver.
 */
#include "forms/WidgetFormHost.h"

#include "fare/Common.h"

#include "forms/frmFQQinput.h"
#include "forms/frmTTIinput.h"

#include <QCoreApplication>

WidgetFormHost::~WidgetFormHost() {
    delete m_fqq.data();
    delete m_tti.data();
}

void WidgetFormHost::showPriceLineDialog() {
    if (!m_fqq) {
        m_fqq = new frmFQQinput(m_common, *m_driver, *this);
        m_fqq->Form_Load();
        // Form_Load() can end the script, which may unload the form and leave m_fqq null, so
        // nothing below may run then.
        if (m_common.scriptEnded)
            return;
    }
    m_fqq->show();
    // Started from a terminal, the tool's window takes the keyboard focus: the agent types at once.
    m_fqq->raise();
    m_fqq->activateWindow();
}

void WidgetFormHost::showFareUpdateForm() {
    if (!m_tti) {
        m_tti = new frmTTIinput(m_common, *m_driver, *this);
        m_tti->Form_Load();
        if (m_common.scriptEnded)
            return;
    }
    m_tti->show();
    m_tti->raise();
    m_tti->activateWindow();
}

void WidgetFormHost::hidePriceLineDialog() {
    if (m_fqq)
        m_fqq->hide();
}

void WidgetFormHost::unloadPriceLineDialog() {
    if (frmFQQinput *form = m_fqq.data()) {
        // Emptied before unload(), so a call back into this method finds nothing to unload twice.
        m_fqq.clear();
        form->unload();
        form->deleteLater();
    }
}

void WidgetFormHost::unloadFareUpdateForm() {
    if (frmTTIinput *form = m_tti.data()) {
        m_tti.clear();
        form->unload();
        form->deleteLater();
    }
}

void WidgetFormHost::processEvents() {
    QCoreApplication::processEvents();
}
