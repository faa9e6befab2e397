#pragma once

// Shows, hides and unloads the script's two forms, and lets the window system catch up. The GUI library
// implements it; the driver and module Common only call it, so they stay free of widgets.
class FormHost {
public:
    virtual ~FormHost() = default;

    // Loads (if needed) and shows the form modeless; returns at once.
    virtual void showPriceLineDialog() = 0;
    virtual void showFareUpdateForm() = 0;
    // Hides the price line dialog; it stays loaded.
    virtual void hidePriceLineDialog() = 0;
    // Unloads a form; nothing happens when it is not loaded. The form's unload handler runs.
    virtual void unloadPriceLineDialog() = 0;
    virtual void unloadFareUpdateForm() = 0;
    // Processes the pending window events once.
    virtual void processEvents() = 0;
};

// The end of the program. The application's version leaves the event loop; a test's records the call.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void endProgram() = 0;
};
