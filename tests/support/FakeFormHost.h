#pragma once

#include "fare/FormHost.h"

#include <QStringList>
#include <functional>

// The two forms as loaded/visible flags, for driver and logic tests without a window. Every call is recorded in
// order ("showPriceLineDialog", "unloadFareUpdateForm", ...). Unloading a loaded form runs its unload handler
// (the test's hook, typically the driver's EndScript, as a real form's unload handler does); unloading a form
// that is not loaded does nothing but record the call.
class FakeFormHost : public FormHost {
public:
    struct Form {
        bool loaded = false;
        bool visible = false;
        int loads = 0;
        int unloadHandlerRuns = 0;
    };

    void showPriceLineDialog() override;
    void showFareUpdateForm() override;
    void hidePriceLineDialog() override;
    void unloadPriceLineDialog() override;
    void unloadFareUpdateForm() override;
    void processEvents() override;

    Form priceLineDialog;
    Form fareUpdateForm;
    QStringList calls;
    int processEventsCalls = 0;

    // Run on the first show of a form (its load) and in its unload handler.
    std::function<void()> onPriceLineDialogLoad;
    std::function<void()> onFareUpdateFormLoad;
    std::function<void()> onPriceLineDialogUnload;
    std::function<void()> onFareUpdateFormUnload;
    // Run by processEvents: an event that was pending when the window system caught up.
    std::function<void()> onProcessEvents;

private:
    static void show(Form &form, const std::function<void()> &onLoad);
    static void unload(Form &form, const std::function<void()> &onUnload);
};
