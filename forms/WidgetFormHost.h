#pragma once

#include "fare/FormHost.h"
#include "forms/frmFQQinput.h"
#include "forms/frmTTIinput.h"

#include <QPointer>

class Common;
class MainModule;

// Loads, shows, hides and unloads the two forms. A form is created and loaded on its first show and deleted
// (later, outside its own handlers) when it is unloaded.
class WidgetFormHost : public FormHost {
public:
    explicit WidgetFormHost(Common &common) : m_common(common) {}
    ~WidgetFormHost() override;
    void setMainModule(MainModule *driver) { m_driver = driver; }

    void showPriceLineDialog() override;
    void showFareUpdateForm() override;
    void hidePriceLineDialog() override;
    void unloadPriceLineDialog() override;
    void unloadFareUpdateForm() override;
    void processEvents() override;

    // The loaded forms, or nullptr.
    frmFQQinput *priceLineDialog() const { return m_fqq; }
    frmTTIinput *fareUpdateForm() const { return m_tti; }
    bool anyFormLoaded() const { return m_fqq || m_tti; }

private:
    Common &m_common;
    MainModule *m_driver = nullptr;
    QPointer<frmFQQinput> m_fqq;
    QPointer<frmTTIinput> m_tti;
};
