#pragma once

#include <QDialog>

class Common;
class MainModule;
class FormHost;
class HelpStatusBar;

// What both forms share: a modeless dialog with caption "Tarifix", no maximise or minimise button, centred on
// the screen, in the default dialog font; Esc runs the form's Cancel, and every close (close box, unload) runs its
// unload handler.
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
    // Asked when the agent closes the window (the close box) before the script has ended: false keeps the form
    // open. The form's own Cancel asks the same in cmdCancel_Click.
    virtual bool mayClose() { return true; }

    void reject() override;
    void closeEvent(QCloseEvent *event) override;
    // The forms watch their own and their controls' events. Enter and Esc act on a new press only: their repeats
    // are dropped, so a key that is merely kept down (the Enter that chose the price line, the Esc that closed the
    // help window or a message) never presses OK or cancels the form.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Sets the client size in twips and centres the form on the screen.
    void setClientSizeTwips(int width, int height);
    void centreOnScreen();
    // Makes the status bar high enough to show each help text whole and grows the form by what the bar grew; the
    // bar stays docked at the bottom over the full width.
    void fitStatusBar(HelpStatusBar *bar, const QStringList &helpTexts);

    // A colour constant (decimal text of a Windows colour value) as its number; fails (std::invalid_argument) on
    // a text that is not one.
    static quint32 colourConstant(const QString &decimal);
    // The background of a text box, as a Windows colour value (0x00BBGGRR).
    static void setBackground(QWidget *box, quint32 colour);
    static quint32 background(const QWidget *box);

    Common &m_common;
    MainModule &m_driver;
    FormHost &m_forms;

private:
    bool m_unloaded = false;
};
