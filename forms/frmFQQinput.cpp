#include "forms/frmFQQinput.h"

#include "driver/MainModule.h"
#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/FieldValidators.h"
#include "forms/HelpStatusBar.h"
#include "forms/KeystrokeFilter.h"
#include "forms/SharedAccessKeys.h"
#include "forms/Twips.h"
#include "hostlib/ScriptFunctions.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {
const QString kHelpText = QStringLiteral("Should contain only numeric values (1-99). Mandatory.");
} // namespace

frmFQQinput::frmFQQinput(Common &common, MainModule &driver, FormHost &forms, QWidget *parent)
    : ScriptForm(common, driver, forms, parent) {
    setObjectName(QStringLiteral("frmFQQinput"));
    setClientSizeTwips(3315, 2550);

    frmFareItem = new QGroupBox(QStringLiteral("Select Fare Item"), this);
    frmFareItem->setObjectName(QStringLiteral("frmFareItem"));
    frmFareItem->setGeometry(Twips::rect(120, 120, 3015, 1455));

    txtFareItem = new QLineEdit(frmFareItem);
    txtFareItem->setObjectName(QStringLiteral("txtFareItem"));
    txtFareItem->setGeometry(Twips::rect(1920, 600, 375, 375));
    txtFareItem->setMaxLength(2);
    setBackground(txtFareItem, colourConstant(CommonConstants::strColourWhite));

    lblFareItem = new QLabel(QStringLiteral("&Price line number:"), frmFareItem);
    lblFareItem->setObjectName(QStringLiteral("lblFareItem"));
    lblFareItem->setGeometry(Twips::rect(555, 660, 1260, 195));
    lblFareItem->setBuddy(txtFareItem);
    lblFareItem->adjustSize(); // the label sizes itself to its text
    txtFareItem->raise();      // a face wider than the designed one still never covers the typed number

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(240, 1680, 1215, 375));
    cmdOK->setDefault(true);
    cmdOK->setEnabled(false);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(1800, 1680, 1215, 375));

    staFQQinput = new HelpStatusBar(this);
    staFQQinput->setObjectName(QStringLiteral("staFQQinput"));
    staFQQinput->setSizeGripEnabled(false);
    staFQQinput->setGeometry(Twips::rect(0, 2175, 3315, 375));
    // The help text is longer than the designed bar is wide: the bar shows it on two lines, and the dialog grows
    // by the second line.
    fitStatusBar(staFQQinput, {kHelpText});

    setTabOrder(txtFareItem, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtFareItem->setFocus(); // the frame and the label take no focus

    connect(cmdOK, &QPushButton::clicked, this, &frmFQQinput::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(txtFareItem, &QLineEdit::textChanged, this, &frmFQQinput::txtFareItem_Change);
    KeystrokeFilter::install(txtFareItem, [this](int &keyAscii) { txtFareItem_KeyPress(keyAscii); });

    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    SharedAccessKeys::install(this);

    centreOnScreen();
}

void frmFQQinput::Form_Load() {
    m_driver.RunEventHandler([this] {
        // See ScriptFunctions::CheckFormLoad: without an open terminal nothing typed here could reach the host.
        if (ScriptFunctions::CheckFormLoad(objectName(), m_common.objTerminal.get())) {
            m_driver.EndScript();
            return;
        }
        setBackground(txtFareItem, colourConstant(CommonConstants::strColourLightYellow));
    });
}

QString frmFQQinput::fareItemText() const {
    return txtFareItem->text();
}

void frmFQQinput::focusFareItem() {
    activateWindow();
    txtFareItem->setFocus(Qt::OtherFocusReason);
}

quint32 frmFQQinput::fareItemColour() const {
    return background(txtFareItem);
}

QString frmFQQinput::statusText() const {
    return staFQQinput->currentMessage();
}

bool frmFQQinput::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyRelease: {
        // Once per release: a held key's repeated releases do not count. The release stops here, so a key
        // released in a control is not seen a second time as it travels up to the form.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat() || key->key() != Qt::Key_F1)
            break;
        Form_KeyUp(112);
        return true;
    }
    case QEvent::FocusIn:
        if (watched == txtFareItem)
            txtFareItem_GotFocus();
        break;
    case QEvent::FocusOut:
        // Only a move of the focus inside the form counts; a message box or another window taking the
        // keyboard for a while leaves the help text where it is.
        if (watched == txtFareItem) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                txtFareItem_LostFocus();
        }
        break;
    default:
        break;
    }
    return ScriptForm::eventFilter(watched, event);
}

void frmFQQinput::Form_KeyUp(int keyCode) {
    m_driver.RunEventHandler([&] {
        if (keyCode == 112)
            m_common.keyHandler.ShowHelp(objectName());
    });
}

void frmFQQinput::cmdOK_Click() {
    m_driver.RunEventHandler([this] { m_common.SelectPriceLine(*this, m_forms); });
}

void frmFQQinput::txtFareItem_Change() {
    m_driver.RunEventHandler([this] {
        m_common.Guard(ErrorConstants::errFQQFareItemChange, [this] {
            const bool valid = FieldValidators::IsValidPriceLineNumber(m_common, txtFareItem->text());
            cmdOK->setEnabled(valid);
            setBackground(txtFareItem, colourConstant(valid ? CommonConstants::strColourWhite
                                                            : CommonConstants::strColourLightYellow));
        });
    });
}

void frmFQQinput::txtFareItem_KeyPress(int &keyAscii) {
    m_driver.RunEventHandler([&] {
        m_common.Guard(ErrorConstants::errFQQFareItemKeyPress,
                       [&] { KeystrokeFilter::filterToSet(m_common, keyAscii, CommonConstants::strDigits); });
    });
    // A keystroke whose handler failed (or that came after the end) never reaches the box.
    if (m_driver.scriptEnded())
        keyAscii = 0;
}

void frmFQQinput::txtFareItem_GotFocus() {
    staFQQinput->showMessage(kHelpText);
}

void frmFQQinput::txtFareItem_LostFocus() {
    staFQQinput->clearMessage();
}
