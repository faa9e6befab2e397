#include "forms/frmFQQinput.h"

#include "driver/MainModule.h"
#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/FieldValidators.h"
#include "forms/FormFonts.h"
#include "forms/HelpStatusBar.h"
#include "forms/KeystrokeFilter.h"
#include "forms/SharedAccessKeys.h"
#include "forms/Twips.h"
#include "hostlib/PriceLineList.h"
#include "hostlib/ScriptFunctions.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace {
const QString kHelpText = QStringLiteral("Should contain only numeric values (1-99). Mandatory.");
// The dialog stays compact: at most this many price lines shown, the list scrolls beyond.
constexpr int kMaxShownPriceLines = 10;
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

    createPriceLineList();

    staFQQinput = new HelpStatusBar(this);
    staFQQinput->setObjectName(QStringLiteral("staFQQinput"));
    staFQQinput->setSizeGripEnabled(false);
    staFQQinput->setGeometry(Twips::rect(0, 2175, 3315, 375));
    if (lstPriceLines)
        staFQQinput->move(0, height() - staFQQinput->height());
    // The help text is longer than the designed bar is wide: the bar shows it on two lines, and the dialog grows
    // by the second line.
    fitStatusBar(staFQQinput, {kHelpText});

    setTabOrder(txtFareItem, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtFareItem->setFocus(); // the frame and the label take no focus

    connect(cmdOK, &QPushButton::clicked, this, &frmFQQinput::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(txtFareItem, &QLineEdit::textChanged, this, &frmFQQinput::txtFareItem_Change);
    if (lstPriceLines)
        connect(lstPriceLines, &QListWidget::currentRowChanged, this, &frmFQQinput::lstPriceLines_RowChanged);
    KeystrokeFilter::install(txtFareItem, [this](int &keyAscii) { txtFareItem_KeyPress(keyAscii); });

    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    SharedAccessKeys::install(this);

    centreOnScreen();
}

void frmFQQinput::createPriceLineList() {
    const QList<PriceLineList::Row> &rows = m_common.colPriceLines;
    if (rows.isEmpty())
        return;
    lblPriceLines = new QLabel(PriceLineList::headingText(), this);
    lblPriceLines->setObjectName(QStringLiteral("lblPriceLines"));
    lblPriceLines->setFont(FormFonts::fixedFont());
    lblPriceLines->setTextFormat(Qt::PlainText);

    lstPriceLines = new QListWidget(this);
    lstPriceLines->setObjectName(QStringLiteral("lstPriceLines"));
    lstPriceLines->setFont(FormFonts::fixedFont());
    // The number box keeps the keyboard: Up and Down there move through the list, and a click in the list puts the
    // line's number into the box without taking the focus from it.
    lstPriceLines->setFocusPolicy(Qt::NoFocus);
    lstPriceLines->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPriceLines->setUniformItemSizes(true);
    lstPriceLines->setTextElideMode(Qt::ElideNone);
    lstPriceLines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstPriceLines->setAccessibleName(QStringLiteral("Price lines"));
    for (const PriceLineList::Row &row : rows) {
        auto *item = new QListWidgetItem(PriceLineList::rowText(row), lstPriceLines);
        item->setData(Qt::UserRole, row.number);
    }

    // Compact: at most ten lines shown, the list scrolls beyond. The dialog widens to the rows and grows by the
    // list; the number box, the buttons and the status bar keep their places below it.
    const int margin = Twips::toPixelsX(120);
    const int frame = 2 * lstPriceLines->frameWidth();
    const int shown = std::min(int(rows.size()), kMaxShownPriceLines);
    const int scrollBar = rows.size() > kMaxShownPriceLines ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int listWidth = std::max(lstPriceLines->sizeHintForColumn(0), lblPriceLines->sizeHint().width()) + frame +
                          scrollBar + 2 * lstPriceLines->spacing() + 4;
    const int listHeight = shown * lstPriceLines->sizeHintForRow(0) + frame;
    const int labelHeight = lblPriceLines->sizeHint().height();
    lblPriceLines->setGeometry(margin + lstPriceLines->frameWidth() + 2, margin, listWidth, labelHeight);
    lstPriceLines->setGeometry(margin, margin + labelHeight, listWidth, listHeight);

    const int down = labelHeight + listHeight + margin;
    const int wider = std::max(0, listWidth + 2 * margin - width());
    frmFareItem->setGeometry(frmFareItem->geometry().adjusted(0, down, wider, down));
    cmdOK->move(cmdOK->pos() + QPoint(0, down));
    cmdCancel->move(cmdCancel->pos() + QPoint(wider, down));
    setFixedSize(width() + wider, height() + down);
}

void frmFQQinput::lstPriceLines_RowChanged(int row) {
    m_driver.RunEventHandler([&] {
        if (row < 0)
            return;
        const QString number = QString::number(lstPriceLines->item(row)->data(Qt::UserRole).toInt());
        if (txtFareItem->text() != number)
            txtFareItem->setText(number); // the box's own change handler checks it as if typed
        txtFareItem->selectAll();         // a digit typed next replaces it
    });
}

void frmFQQinput::moveInPriceLines(int step) {
    const int count = lstPriceLines->count();
    const int current = lstPriceLines->currentRow();
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(current + step, 0, count - 1);
    lstPriceLines->setCurrentRow(next);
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
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == txtFareItem && lstPriceLines && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            moveInPriceLines(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
        break;
    }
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
            // The list shows the line of the number typed, or none.
            if (lstPriceLines) {
                int row = -1;
                for (int i = 0; i < lstPriceLines->count() && valid; ++i) {
                    if (lstPriceLines->item(i)->data(Qt::UserRole).toInt() == txtFareItem->text().toInt())
                        row = i;
                }
                const QSignalBlocker quiet(lstPriceLines);
                lstPriceLines->setCurrentRow(row);
                if (row >= 0)
                    lstPriceLines->scrollToItem(lstPriceLines->item(row));
                else
                    lstPriceLines->clearSelection();
            }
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
