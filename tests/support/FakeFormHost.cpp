/*
 * Keeps two forms as flags and counters. Each public call is logged before it acts, so calls made
 * from inside a hook appear after the one that triggered them.
 */
#include "tests/support/FakeFormHost.h"

void FakeFormHost::show(Form &form, const std::function<void()> &onLoad) {
    if (!form.loaded) {
        // Set before the hook runs, so that an unload from within it finds a loaded form and takes
        // effect.
        form.loaded = true;
        ++form.loads;
        if (onLoad)
            onLoad();
        if (!form.loaded) // the load handler ended the script
            return;
    }
    form.visible = true;
}

void FakeFormHost::unload(Form &form, const std::function<void()> &onUnload) {
    if (!form.loaded)
        return;
    // Cleared before the hook runs, so a handler that unloads the same form again returns at the
    // check above instead of recursing.
    form.loaded = false;
    form.visible = false;
    ++form.unloadHandlerRuns;
    if (onUnload)
        onUnload();
}

void FakeFormHost::showPriceLineDialog() {
    calls.append(QStringLiteral("showPriceLineDialog"));
    show(priceLineDialog, onPriceLineDialogLoad);
}

void FakeFormHost::showFareUpdateForm() {
    calls.append(QStringLiteral("showFareUpdateForm"));
    show(fareUpdateForm, onFareUpdateFormLoad);
}

void FakeFormHost::hidePriceLineDialog() {
    calls.append(QStringLiteral("hidePriceLineDialog"));
    // The form stays loaded, so the next show does not run its load hook again.
    priceLineDialog.visible = false;
}

void FakeFormHost::unloadPriceLineDialog() {
    calls.append(QStringLiteral("unloadPriceLineDialog"));
    unload(priceLineDialog, onPriceLineDialogUnload);
}

void FakeFormHost::unloadFareUpdateForm() {
    calls.append(QStringLiteral("unloadFareUpdateForm"));
    unload(fareUpdateForm, onFareUpdateFormUnload);
}

void FakeFormHost::processEvents() {
    calls.append(QStringLiteral("processEvents"));
    ++processEventsCalls;
    if (onProcessEvents)
        onProcessEvents();
}
