#pragma once

#include <QDialog>

class Common;
class MainModule;
class FormHost;

// What both forms share: a modeless dialog with caption "Tarifix", no maximise or minimise button, centred on
// the screen; Esc runs the form's Cancel, and every close (close box, unload) runs its unload handler.
class ScriptForm : public QDialog {
    Q_OBJECT
public:
    ScriptForm(Common &common, MainModule &driver, FormHost &forms, QWidget *parent = nullptr);

    // Closes the form as the script's unload does; its unload handler runs once.
    void unload();

protected:
    // The form's Cancel button (also Esc).
    virtual void cmdCancel_Click();
    // The unload handler: ends the script.
    virtual void Form_Unload();

    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    // Sets the client size in twips and centres the form on the screen.
    void setClientSizeTwips(int width, int height);
    void centreOnScreen();

    Common &m_common;
    MainModule &m_driver;
    FormHost &m_forms;

private:
    bool m_unloaded = false;
};
