#pragma once

#include "fare/FareUpdateView.h"
#include "forms/ScriptForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class HelpStatusBar;

// The price line dialog: asks which of several priced fares to take. Above, the price lines of the pricing display
// the tool already holds (number, passengers, passenger type, fare basis, currency and total); below, one two-digit
// box for the price line number. Up and Down in the box move through the list and put the line's number into the
// box. OK fetches that price line's fare quote, Cancel, Esc or closing end the script.
class frmFQQinput : public ScriptForm, public PriceLineView {
    Q_OBJECT
public:
    frmFQQinput(Common &common, MainModule &driver, FormHost &forms, QWidget *parent = nullptr);

    // The load handler; the form host calls it once, before the first show. Ends the script at once when the
    // form may not be shown (no terminal, or its link closed).
    void Form_Load();

    // PriceLineView
    QString fareItemText() const override;
    void focusFareItem() override;

    // The box's background as a Windows colour value (0x00BBGGRR).
    quint32 fareItemColour() const;
    QString statusText() const;

protected:
    // Key preview: the form sees key releases before its controls, so F1 works wherever the focus is.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_KeyUp(int keyCode);
    void cmdOK_Click();
    void txtFareItem_Change();
    void txtFareItem_KeyPress(int &keyAscii);
    void txtFareItem_GotFocus();
    void txtFareItem_LostFocus();
    void createPriceLineList();
    void lstPriceLines_RowChanged(int row);
    void moveInPriceLines(int step);

    QGroupBox *frmFareItem = nullptr;
    QLineEdit *txtFareItem = nullptr;
    QLabel *lblFareItem = nullptr;
    QLabel *lblPriceLines = nullptr;
    QListWidget *lstPriceLines = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    HelpStatusBar *staFQQinput = nullptr;
};
