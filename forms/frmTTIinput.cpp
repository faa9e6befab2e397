#include "forms/frmTTIinput.h"

#include "driver/MainModule.h"
#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/FareCheck.h"
#include "fare/FieldValidators.h"
#include "fare/SegmentList.h"
#include "fare/TTIUpdate.h"
#include "forms/FareCheckMarks.h"
#include "forms/FormFonts.h"
#include "forms/HelpStatusBar.h"
#include "forms/KeystrokeFilter.h"
#include "forms/SharedAccessKeys.h"
#include "forms/Twips.h"
#include "forms/WindowFrame.h"
#include "hostlib/BookingReader.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/QuestionPresenter.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

const QString kListHelp = QStringLiteral("Select segment to edit. Mandatory");
const QString kFormName = QStringLiteral("frmTTIinput");
const QString kFareCheckTitle = QStringLiteral("Tarifix fare check");
const QString kTicketDesHelp = QStringLiteral("Ticket designator. Max 6 characters. Not mandatory.");
const QString kTicketDesGreyHelp = QStringLiteral("No ticket designator while the fare basis is longer than 8 "
                                                  "characters: shorten the fare basis to type one.");

// Left edge of the passenger relation's label and box in the frame, in twips.
constexpr int kPassRelLeft = 5760;

// Largest fare basis that leaves room for a ticket designator.
constexpr int kFareBasisWithTicketDes = 8;

bool isWindowSwitch(const QFocusEvent *event) {
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

// Entries from the keyboard, on which a text box of the toolkit selects its whole text by itself.
bool isKeyboardEntry(const QFocusEvent *event) {
    return event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
           event->reason() == Qt::ShortcutFocusReason;
}

QString withoutAccessKey(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// Blanks removed at both ends (blanks only, as the agent types them).
QString trimBlanks(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// List rows one row-height of the form high (225 twips), whatever the font's own line spacing.
class SegmentRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(Twips::toPixelsY(SegmentList::kRowHeightTwips));
        return size;
    }
};

} // namespace

// The entry rule of one edit box: its help text, whether its text is selected on entry, and its keystroke rule
// (capitals only when set is empty; otherwise only characters of set, under the key handler's procedure code).
struct frmTTIinput::BoxRule {
    QString help;
    bool selectOnEntry = false;
    QString set;
    qint32 keyCode = 0;
};

frmTTIinput::frmTTIinput(Common &common, MainModule &driver, FormHost &forms, QWidget *parent)
    : ScriptForm(common, driver, forms, parent) {
    setObjectName(kFormName);
    setClientSizeTwips(8535, 4575);
    createControls();
    createFareCheck();
    applyTabOrder();
    connectHandlers();
    // "Fa&re:" and "&Reset" share Alt+R.
    SharedAccessKeys::install(this);
    // The longest help texts (the taxes') take two lines: the bar and the form grow by what they need.
    QStringList helpTexts = m_helpTexts.values();
    helpTexts.append(kListHelp);
    fitStatusBar(staTTIinput, helpTexts);
    centreOnScreen();
}

frmTTIinput::~frmTTIinput() = default;

// --- layout ---------------------------------------------------------------------------------------------------

void frmTTIinput::createControls() {
    const auto label = [](QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                          int height) {
        auto *l = new QLabel(caption, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(Twips::rect(left, top, width, height));
        l->setAccessibleName(withoutAccessKey(caption));
        return l;
    };
    const auto textBox = [this](QWidget *parent, const char *name, int left, int top, int width, int height,
                                int maxLength, bool fixedPitch, const QString &accessibleName) {
        auto *box = new QLineEdit(parent);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(Twips::rect(left, top, width, height));
        if (fixedPitch)
            box->setFont(FormFonts::fixedFont());
        if (maxLength > 0) {
            box->setMaxLength(maxLength);
            m_maxLengths.insert(box, maxLength);
        }
        box->setAccessibleName(accessibleName);
        return box;
    };
    const auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(Twips::rect(left, 3720, 1215, 375));
        b->setAccessibleName(withoutAccessKey(caption));
        return b;
    };

    fraFareInfo = new QGroupBox(QStringLiteral("Fare Information"), this);
    fraFareInfo->setObjectName(QStringLiteral("fraFareInfo"));
    fraFareInfo->setGeometry(Twips::rect(120, 720, 8295, 2895));
    fraFareInfo->setAccessibleName(fraFareInfo->title());

    lblSegmentList = label(this, "lblSegmentList", QStringLiteral("&Segments:"), 120, 120, 750, 195);
    lstSegList = new QListWidget(this);
    lstSegList->setObjectName(QStringLiteral("lstSegList"));
    lstSegList->setGeometry(Twips::rect(120, 360, 8295, 285));
    lstSegList->setFont(FormFonts::fixedFont());
    lstSegList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSegList->setUniformItemSizes(true);
    lstSegList->setItemDelegate(new SegmentRowDelegate(lstSegList));
    lstSegList->setTextElideMode(Qt::ElideNone);
    lstSegList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstSegList->setAccessibleName(withoutAccessKey(lblSegmentList->text()));

    lblFareBasis = label(this, "lblFareBasis", QStringLiteral("&Fare Basis:"), 3225, 120, 780, 195);
    lblTicketDes = label(this, "lblTicketDes", QStringLiteral("&Ticket Des.:"), 5010, 120, 870, 195);
    lblNVB = label(this, "lblNVB", QStringLiteral("&NVB:"), 5970, 120, 375, 195);
    lblNVA = label(this, "lblNVA", QStringLiteral("N&VA:"), 6810, 120, 375, 195);
    lblBG = label(this, "lblBG", QStringLiteral("&BG:"), 7635, 120, 270, 195);

    cmdOK = button("cmdOK", QStringLiteral("&OK"), 1500);
    cmdApply = button("cmdApply", QStringLiteral("&Apply"), 2940);
    cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"), 4380);
    cmdReset = button("cmdReset", QStringLiteral("&Reset"), 5820);
    cmdOK->setDefault(true);
    cmdOK->setEnabled(false);
    cmdApply->setEnabled(false);

    staTTIinput = new HelpStatusBar(this);
    staTTIinput->setObjectName(QStringLiteral("staTTIinput"));
    staTTIinput->setSizeGripEnabled(false);
    staTTIinput->setGeometry(Twips::rect(0, 4200, 8535, 375));
    staTTIinput->setAccessibleName(QStringLiteral("Help text"));

    QWidget *frame = fraFareInfo;
    txtSegment = textBox(frame, "txtSegment", 120, 240, 2925, 330, 25, true, QStringLiteral("Segment"));
    txtSegment->setReadOnly(true);
    txtFareBasis =
        textBox(frame, "txtFareBasis", 3090, 240, 1695, 315, 15, true, withoutAccessKey(lblFareBasis->text()));
    txtTicketDes = textBox(frame, "txtTicketDes", 4890, 240, 735, 315, 6, true, withoutAccessKey(lblTicketDes->text()));
    txtNVB = textBox(frame, "txtNVB", 5820, 240, 735, 315, 5, true, withoutAccessKey(lblNVB->text()));
    txtNVA = textBox(frame, "txtNVA", 6660, 240, 735, 315, 5, true, withoutAccessKey(lblNVA->text()));
    txtBG = textBox(frame, "txtBG", 7500, 240, 615, 315, 3, true, withoutAccessKey(lblBG->text()));

    lblFare = label(frame, "lblFare", QStringLiteral("Fa&re:"), 120, 720, 360, 195);
    txtFare = textBox(frame, "txtFare", 120, 960, 1215, 315, 11, false, withoutAccessKey(lblFare->text()));
    lblFareIdentifier =
        label(frame, "lblFareIdentifier", QStringLiteral("Fare Field &Identifier:"), 1560, 720, 1380, 195);
    txtFareIdentifier =
        textBox(frame, "txtFareIdentifier", 1560, 960, 255, 315, 1, false, withoutAccessKey(lblFareIdentifier->text()));
    lblEquiv = label(frame, "lblEquiv", QStringLiteral("&Equiv. Fare:"), 3120, 720, 855, 195);
    txtEquiv = textBox(frame, "txtEquiv", 3120, 960, 1000, 315, 0, false, withoutAccessKey(lblEquiv->text()));
    lblSegRel = label(frame, "lblSegRel", QStringLiteral("Se&gm. Relation:"), 4320, 720, 1215, 255);
    txtSegRel = textBox(frame, "txtSegRel", 4320, 975, 1095, 315, 0, false, withoutAccessKey(lblSegRel->text()));
    txtSegRel->setReadOnly(true);
    // The passenger relation stands a little further right than designed (5520), so that its label keeps clear of
    // "Segm. Relation:", whose designed width reached 15 twips into it.
    lblPassRel = label(frame, "lblPassRel", QStringLiteral("&Pass. Relation:"), kPassRelLeft, 720, 1215, 255);
    txtPassRel =
        textBox(frame, "txtPassRel", kPassRelLeft, 960, 1095, 315, 0, false, withoutAccessKey(lblPassRel->text()));
    txtPassRel->setReadOnly(true);
    lblTaxes = label(frame, "lblTaxes", QStringLiteral("Ta&xes:"), 120, 1440, 480, 195);
    txtTaxes = textBox(frame, "txtTaxes", 120, 1680, 8010, 315, 0, false, withoutAccessKey(lblTaxes->text()));
    lblFareCalc = label(frame, "lblFareCalc", QStringLiteral("Fare Ca&lculation:"), 120, 2160, 1185, 195);
    txtFareCalc = textBox(frame, "txtFareCalc", 120, 2400, 8010, 315, 0, false, withoutAccessKey(lblFareCalc->text()));

    // A label's access key moves the focus to the control that follows it in the Tab order.
    lblSegmentList->setBuddy(lstSegList);
    lblFareBasis->setBuddy(txtFareBasis);
    lblTicketDes->setBuddy(txtTicketDes);
    lblNVB->setBuddy(txtNVB);
    lblNVA->setBuddy(txtNVA);
    lblBG->setBuddy(txtBG);
    lblFare->setBuddy(txtFare);
    lblFareIdentifier->setBuddy(txtFareIdentifier);
    lblEquiv->setBuddy(txtEquiv);
    lblSegRel->setBuddy(txtSegRel);
    lblPassRel->setBuddy(txtPassRel);
    lblTaxes->setBuddy(txtTaxes);
    lblFareCalc->setBuddy(txtFareCalc);
    // With its buddy a label shows its access key underlined instead of the "&": size it to that text.
    for (QLabel *sized : {lblSegmentList, lblFareBasis, lblTicketDes, lblNVB, lblNVA, lblBG, lblFare, lblFareIdentifier,
                          lblEquiv, lblTaxes, lblFareCalc})
        sized->resize(sized->sizeHint());

    lstSegList->setFocus(); // the first control of the Tab order that takes the focus
}

void frmTTIinput::applyTabOrder() {
    // The read-only boxes (the segment, the segment and passenger relations) can never be typed into: Tab passes
    // them by. A click or their label's access key still enters them, so their text can be selected and copied.
    for (QLineEdit *readOnly : {txtSegment, txtSegRel, txtPassRel})
        readOnly->setFocusPolicy(Qt::ClickFocus);
    // They keep their place in the focus chain, where they stand on the form, so that what follows them (an access
    // key's next control) is what follows them on the screen.
    const std::array<QWidget *, 18> order = {lstSegList, txtFareBasis, txtTicketDes,      txtNVB,   txtNVA,
                                             txtBG,      txtFare,      txtFareIdentifier, txtEquiv, txtSegRel,
                                             txtPassRel, txtTaxes,     txtFareCalc,       cmdOK,    cmdApply,
                                             cmdCancel,  cmdReset,     txtSegment};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmTTIinput::resizeEvent(QResizeEvent *event) {
    ScriptForm::resizeEvent(event);
    // The status bar stays docked at the bottom, full width, when the form grows with its list.
    const int barHeight = staTTIinput->height();
    staTTIinput->setGeometry(0, height() - barHeight, width(), barHeight);
}

// --- wiring ---------------------------------------------------------------------------------------------------

void frmTTIinput::connectHandlers() {
    using namespace CommonConstants;
    using namespace ErrorConstants;
    installBoxHandlers(txtFareBasis, {QStringLiteral("Fare Basis. Max 15 characters. Mandatory."), true, {}, 0});
    installBoxHandlers(txtTicketDes, {kTicketDesHelp, true, {}, 0});
    installBoxHandlers(txtNVB, {QStringLiteral("Not valid before. Date DDMMM (eg. 12SEP). Not mandatory."), true,
                                strLettersDigits, errNVBKeyPress});
    installBoxHandlers(txtNVA, {QStringLiteral("Not valid after. Date DDMMM (eg. 12SEP). Not mandatory."), true,
                                strLettersDigits, errNVAKeyPress});
    installBoxHandlers(txtBG, {QStringLiteral("Baggage allowance. Max 3 characters. Mandatory."), true, {}, 0});
    installBoxHandlers(txtFare, {QStringLiteral("Should contain currency code and amount. Max 11 characters "
                                                "(AAANNNNNNNN). Mandatory."),
                                 true, strLettersDigitsPoint, errFareKeyPress});
    installBoxHandlers(txtFareIdentifier, {QStringLiteral("Should contain F, U or I. Mandatory."), true,
                                           strFareIdentifier, errFareIdentifierKeyPress});
    installBoxHandlers(txtEquiv, {QStringLiteral("Should contain currency code and amount. Max 11 characters "
                                                 "(AAANNNNNNNN). Not mandatory."),
                                  true, strLettersDigitsPoint, errEquivKeyPress});
    installBoxHandlers(txtSegRel, {QStringLiteral("Segment relation numbers separated by , or - (eg. 2,4,7,11 or "
                                                  "2-6). Not mandatory."),
                                   false, strRelation, errSegRelKeyPress});
    installBoxHandlers(txtPassRel, {QStringLiteral("Passenger relation numbers separated by , or - (eg. 2,4,7,11 or "
                                                   "2-6). Not mandatory."),
                                    false, strRelation, errPassRelKeyPress});
    installBoxHandlers(txtTaxes, {QStringLiteral("Up to 15 taxes separated by / with or without currency codes. "
                                                 "Should contain currency code and amount. Max 7 characters "
                                                 "(NNNNAA). Not mandatory."),
                                  false, strTaxChars, errTaxesKeyPress});
    installBoxHandlers(txtFareCalc, {QStringLiteral("From 1 to 248 characters. Mandatory."), false, {}, 0});

    // Change reactions. A box that the program filled beyond its maximum length gets its limit back once the
    // text fits it again.
    for (auto it = m_maxLengths.cbegin(); it != m_maxLengths.cend(); ++it) {
        QLineEdit *limited = it.key();
        const int limit = it.value();
        connect(limited, &QLineEdit::textChanged, this, [this, limited, limit](const QString &text) {
            runHandler([&] {
                if (limited->maxLength() > limit && text.size() <= limit)
                    limited->setMaxLength(limit);
            });
        });
    }
    connect(txtFareBasis, &QLineEdit::textChanged, this, &frmTTIinput::txtFareBasis_Change);
    const auto mark = [this](QLineEdit *box, FareBox which, qint32 code, bool optionalWhileSeveral) {
        connect(box, &QLineEdit::textChanged, this, [this, which, code, optionalWhileSeveral] {
            runHandler([&] {
                m_common.Guard(
                    code, [&] { m_common.MarkMandatory(*this, which, optionalWhileSeveral ? blnMultiSelect : false); });
            });
        });
    };
    mark(txtBG, FareBox::BG, ErrorConstants::errBGChange, true);
    mark(txtFare, FareBox::Fare, ErrorConstants::errFareChange, false);
    mark(txtFareIdentifier, FareBox::FareIdentifier, ErrorConstants::errFareIdentifierChange, false);
    mark(txtFareCalc, FareBox::FareCalc, ErrorConstants::errFareCalcChange, false);

    connect(lstSegList, &QListWidget::itemSelectionChanged, this, &frmTTIinput::lstSegList_Click);
    // A click on the row that already is the only selected one changes no selection, but is handled as a click.
    connect(lstSegList, &QAbstractItemView::clicked, this, [this] {
        if (m_selectionHandlings == m_selectionHandlingsAtPress)
            lstSegList_Click();
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmTTIinput::cmdOK_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmTTIinput::cmdApply_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTTIinput::cmdCancel_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmTTIinput::cmdReset_Click);

    // Key preview: the form sees F1 wherever the focus is; the list's keys, focus and clicks; the boxes' focus.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

void frmTTIinput::installBoxHandlers(QLineEdit *box, const BoxRule &rule) {
    m_selectOnEntry.insert(box, rule.selectOnEntry);
    m_helpTexts.insert(box, rule.help);
    KeystrokeFilter::install(box, [this, rule](int &keyAscii) {
        runHandler([&] {
            if (rule.set.isEmpty()) {
                KeystrokeFilter::upperCaseOnly(keyAscii);
                return;
            }
            m_common.Guard(rule.keyCode, [&] { KeystrokeFilter::filterToSet(m_common, keyAscii, rule.set); });
        });
    });
}

bool frmTTIinput::eventFilter(QObject *watched, QEvent *event) {
    // New input from the agent ends the hold on the row being edited.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress ||
        event->type() == QEvent::MouseButtonDblClick)
        m_heldRow = 0;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        m_selectingClick = nullptr;
    switch (event->type()) {
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1 && !key->isAutoRepeat()) {
            Form_KeyUp(key);
            return true; // seen once, by the form
        }
        break;
    }
    case QEvent::KeyPress:
        if (watched == lstSegList) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
                lstSegList_KeyDown(key);
                return true;
            }
        }
        break;
    case QEvent::FocusIn:
        // The focus coming back with the window (or from a popup) is no entry into the box.
        if (isWindowSwitch(static_cast<QFocusEvent *>(event)))
            break;
        if (watched == lstSegList) {
            runHandler([&] { showStatus(kListHelp); });
        } else if (auto *box = qobject_cast<QLineEdit *>(watched); box && m_selectOnEntry.contains(box)) {
            if (!m_selectOnEntry.value(box) && isKeyboardEntry(static_cast<QFocusEvent *>(event))) {
                // Entered by Tab or an access key, the toolkit's box would select its whole text: a box that does
                // not select on entry keeps its caret, so a typed character never replaces a whole tax list or
                // fare calculation. The box gets the entry as one that selects nothing.
                QFocusEvent entry(QEvent::FocusIn, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(box, &entry);
                // The caret goes to the end of the text, ready to add to it (the box shows its beginning, where
                // the program leaves the caret, until it is entered).
                box->end(false);
                return true;
            }
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            runHandler([&] {
                showStatus(m_helpTexts.value(box));
                if (m_selectOnEntry.value(box)) {
                    SelectAllText(box);
                    m_enteredByClick = reason == Qt::MouseFocusReason ? box : nullptr;
                }
            });
        }
        break;
    case QEvent::FocusOut:
        if (isWindowSwitch(static_cast<QFocusEvent *>(event)))
            break;
        if (watched == lstSegList || m_selectOnEntry.contains(qobject_cast<QLineEdit *>(watched))) {
            if (watched == m_enteredByClick)
                m_enteredByClick = nullptr;
            runHandler([&] { showStatus(QString()); });
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == lstSegList->viewport()) {
            // A press beside the rows selects nothing (and clears nothing); a press on a row is a click.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!lstSegList->indexAt(mouse->position().toPoint()).isValid())
                return true;
            m_selectionHandlingsAtPress = m_selectionHandlings;
        } else if (watched == m_enteredByClick) {
            // The click that entered the box would put the caret where it fell: the whole text stays selected,
            // also while the mouse moves a little before the button is released.
            m_enteredByClick = nullptr;
            m_selectingClick = static_cast<QLineEdit *>(watched);
            runHandler([&] { SelectAllText(static_cast<QLineEdit *>(watched)); });
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (watched == m_selectingClick && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_selectingClick)
            m_selectingClick = nullptr;
        break;
    default:
        break;
    }
    return ScriptForm::eventFilter(watched, event);
}

// --- handler plumbing -------------------------------------------------------------------------------------------

template <class Body> void frmTTIinput::runHandler(Body &&body) {
    if (m_handlerDepth > 0) {
        // Set off by the form's own code: the failure goes to that code, after the toolkit call has returned.
        // Nothing runs once the script has ended (events that the end lets through, say).
        if (m_nestedFailure || m_driver.scriptEnded())
            return;
        try {
            body();
        } catch (...) {
            m_nestedFailure = std::current_exception();
        }
        return;
    }
    QPointer<frmTTIinput> self(this);
    ++m_handlerDepth;
    m_driver.RunEventHandler([&] {
        body();
        rethrowNestedFailure();
    });
    if (self) { // the handler may have ended the script, which unloads the form
        --m_handlerDepth;
        m_nestedFailure = nullptr;
    }
}

void frmTTIinput::rethrowNestedFailure() {
    if (m_nestedFailure) {
        const std::exception_ptr failure = m_nestedFailure;
        m_nestedFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

void frmTTIinput::setBoxText(QLineEdit *box, const QString &text) {
    // The program may fill a box with more than the agent may type: the text is shown whole, never cut.
    const int limit = m_maxLengths.value(box, 0);
    if (limit > 0)
        box->setMaxLength(std::max(limit, int(text.size())));
    box->setText(text);
    // A box filled by the program shows the beginning of its text (a fare calculation's origin city, say).
    box->setCursorPosition(0);
    rethrowNestedFailure();
}

int frmTTIinput::selectedRowCount() const {
    int count = 0;
    for (int i = 0; i < lstSegList->count(); ++i) {
        if (lstSegList->item(i)->isSelected())
            ++count;
    }
    return count;
}

void frmTTIinput::showStatus(const QString &text) {
    if (text.isEmpty())
        staTTIinput->clearMessage();
    else
        staTTIinput->showMessage(text);
}

QString frmTTIinput::statusText() const {
    return staTTIinput->currentMessage();
}

void frmTTIinput::SelectAllText(QLineEdit *box) {
    box->setSelection(0, int(box->text().size()));
}

// --- load -----------------------------------------------------------------------------------------------------

void frmTTIinput::Form_Load() {
    // The handlers that the load sets off run inside it.
    ++m_handlerDepth;
    struct DepthGuard {
        frmTTIinput &form;
        ~DepthGuard() {
            --form.m_handlerDepth;
            form.m_nestedFailure = nullptr;
        }
    } depthGuard{*this};

    m_common.Guard(ErrorConstants::errTTIFormLoad, [&] {
        blnLoading = true;
        objBookingSegments = BookingSegmentList();
        HostTerminal &terminal = m_common.terminal();
        BookingReader countReader(terminal);
        BookingReader segmentReader(terminal);
        blnMultiSelect = false;

        intFormHeight = qint16(Twips::fromPixelsY(height()));
        intListHeight = qint16(Twips::fromPixelsY(lstSegList->height()));
        intFrameTop = qint16(Twips::fromPixelsY(fraFareInfo->y()));
        intButtonTop = qint16(Twips::fromPixelsY(cmdOK->y()));

        terminal.Refresh();

        const int count = countReader.SegmentCount();
        m_common.strRecordLocator = countReader.RecordLocator(); // names the booking in the journal of stored fares
        for (int i = 0; i < count; ++i) {
            ResultBag bag;
            bag.Add(QStringLiteral("intKeyIndex"), qint16(i));
            bag = segmentReader.ReadSegment(bag);
            objBookingSegments.Add(bag);
        }

        FillSegmentList();
        LoadFareFields();
        m_common.EnableOK(*this);
        setBoxText(txtSegRel, SegmentList::segmentRelation(m_common));
        setBoxText(txtPassRel, SegmentList::passengerRelation(m_common));
        const quint32 grey = colourConstant(CommonConstants::strColourLightGrey);
        setBoxColour(FareBox::Segment, grey);
        setBoxColour(FareBox::SegRel, grey);
        setBoxColour(FareBox::PassRel, grey);
        blnLoading = false;
        RunFareCheck();
    });
}

void frmTTIinput::FillSegmentList() {
    m_common.Guard(ErrorConstants::errFillSegmentList, [&] {
        lstSegList->clear();
        rethrowNestedFailure();
        const QStringList rows = SegmentList::matchSegments(m_common, objBookingSegments);
        lstSegList->addItems(rows);

        const int screenHeight = m_common.environment().screenHeightTwips > 0 ? m_common.environment().screenHeightTwips
                                                                              : Twips::screenHeight();
        // The limit counts the window's frame and title bar: the whole window stays on the screen.
        const QMargins frame = WindowFrame::margins(this);
        const int frameHeight = Twips::fromPixelsY(frame.top() + frame.bottom());
        const int growth = SegmentList::listGrowth(int(rows.size()), intFormHeight + frameHeight, screenHeight);
        setFixedHeight(Twips::toPixelsY(intFormHeight + growth));
        for (QPushButton *button : {cmdOK, cmdApply, cmdCancel, cmdReset})
            button->move(button->x(), Twips::toPixelsY(intButtonTop + growth));
        fraFareInfo->move(fraFareInfo->x(), Twips::toPixelsY(intFrameTop + growth));
        lstSegList->resize(lstSegList->width(), std::max(0, Twips::toPixelsY(intListHeight + growth)));
        centreOnScreen();

        // Selecting the first row is handled as a click: it loads the first segment into the boxes.
        QListWidgetItem *first = lstSegList->item(0);
        if (!first)
            throw std::out_of_range("no segment of the fare matches the booking");
        lstSegList->setCurrentItem(first, QItemSelectionModel::Select);
        rethrowNestedFailure();
    });
}

QString frmTTIinput::FormatSegmentRow(int row) {
    return m_common.Guard(ErrorConstants::errFormatSegmentRow,
                          [&] { return SegmentList::formatSegmentRow(m_common.fare, row); });
}

void frmTTIinput::rewriteRow(int row) {
    QListWidgetItem *item = lstSegList->item(row - 1);
    if (!item)
        throw std::out_of_range("list row outside the segment list");
    item->setText(FormatSegmentRow(row));
    RunFareCheck();
}

void frmTTIinput::LoadFareFields() {
    m_common.Guard(ErrorConstants::errLoadFareFields, [&] {
        const FareRecord &fare = m_common.fare;
        setBoxText(txtFareIdentifier, fare.strFareIndicator.isEmpty() ? QStringLiteral("F") : fare.strFareIndicator);
        m_common.MarkMandatory(*this, FareBox::FareIdentifier, false);
        setBoxText(txtFare, fare.strFare);
        m_common.MarkMandatory(*this, FareBox::Fare, false);
        setBoxText(txtEquiv, fare.strEquivFare);
        QString taxes = fare.astrTaxes.join(QLatin1Char('/'));
        if (!taxes.isEmpty())
            taxes.remove(0, 1); // element 0 is empty: the joined text began with the separator
        setBoxText(txtTaxes, taxes);
        m_common.MarkMandatory(*this, FareBox::Taxes, false);
        setBoxText(txtFareCalc, fare.strFareCalc);
        m_common.MarkMandatory(*this, FareBox::FareCalc, false);
    });
}

void frmTTIinput::Form_KeyUp(QKeyEvent *) {
    runHandler([&] { m_common.keyHandler.ShowHelp(kFormName); });
}

void frmTTIinput::cmdCancel_Click() {
    runHandler([&] {
        if (TTIUpdate::MayLeave(m_common))
            m_driver.EndScript();
    });
}

bool frmTTIinput::mayClose() {
    bool leave = true;
    runHandler([&] { leave = TTIUpdate::MayLeave(m_common); });
    return leave;
}

// --- segment editing --------------------------------------------------------------------------------------------

void frmTTIinput::LoadSegmentFields(int row) {
    m_common.Guard(ErrorConstants::errLoadSegmentFields, [&] {
        if (row > 0) {
            const FareRecord &fare = m_common.fare;
            const int s = fare.segmentOfRow(row);
            setBoxText(txtSegment, SegmentList::segmentBoxText(FormatSegmentRow(row)));
            setBoxText(txtFareBasis, segmentEntry(fare.astrFareBasis, s));
            setBoxText(txtTicketDes, segmentEntry(fare.astrTktDes, s));
            setBoxText(txtNVB, segmentEntry(fare.astrNVB, s));
            setBoxText(txtNVA, segmentEntry(fare.astrNVA, s));
            setBoxText(txtBG, segmentEntry(fare.astrBG, s));
        } else {
            for (QLineEdit *box : {txtSegment, txtFareBasis, txtTicketDes, txtNVB, txtNVA, txtBG})
                setBoxText(box, QString());
        }
        m_heldTicketDes.clear(); // the boxes hold the loaded segment's values now
        const bool several = selectedRowCount() > 1;
        m_common.MarkMandatory(*this, FareBox::FareBasis, several);
        m_common.MarkMandatory(*this, FareBox::BG, several);
        RunFareCheck();
    });
}

bool frmTTIinput::ApplySegmentFields() {
    if (blnLoading)
        return true;
    const QString message = FieldValidators::ValidateDate(m_common, txtNVA->text(), QStringLiteral("NVA")) +
                            FieldValidators::ValidateDate(m_common, txtNVB->text(), QStringLiteral("NVB"));
    if (!message.isEmpty()) {
        m_common.environment().messages->showMessageBox(CommonConstants::strFormErrorTitle, message);
        return false;
    }
    m_heldTicketDes.clear(); // what the boxes show is stored: a designator emptied by the fare basis stays empty

    FareRecord &fare = m_common.fare;
    const auto store = [&](int s, bool skipBlank) {
        const std::array<std::pair<QStringList *, QLineEdit *>, 5> columns = {{{&fare.astrFareBasis, txtFareBasis},
                                                                               {&fare.astrBG, txtBG},
                                                                               {&fare.astrNVA, txtNVA},
                                                                               {&fare.astrNVB, txtNVB},
                                                                               {&fare.astrTktDes, txtTicketDes}}};
        for (const auto &[column, box] : columns) {
            if (!skipBlank || !trimBlanks(box->text()).isEmpty())
                segmentEntry(*column, s) = box->text();
        }
    };

    if (!blnMultiSelect) {
        if (fare.intCurrentSeg < 1)
            return true;
        store(fare.segmentOfRow(fare.intCurrentSeg), false);
        rewriteRow(fare.intCurrentSeg);
        return true;
    }
    for (int row = 1; row <= lstSegList->count(); ++row) {
        if (!lstSegList->item(row - 1)->isSelected())
            continue;
        store(fare.segmentOfRow(row), true);
        rewriteRow(row);
    }
    return true;
}

void frmTTIinput::lstSegList_Click() {
    if (m_restoringSelection)
        return;
    ++m_selectionHandlings;
    runHandler([&] {
        if (m_heldRow > 0) {
            // The rest of the input that was turned back (the drag of a click, the selection step that follows
            // a key's move) keeps the selection on the row being edited.
            holdSelection();
            return;
        }
        m_common.Guard(ErrorConstants::errSegListClick, [&] {
            FareRecord &fare = m_common.fare;
            const int selected = selectedRowCount();
            const int editedRow = fare.intCurrentSeg;
            cmdApply->setEnabled(selected >= 2);

            if (!blnMultiSelect && !ApplySegmentFields()) {
                // A wrong date in the row being edited: the selection goes back to that row and the boxes keep
                // what was typed, so the agent corrects the date instead of typing everything again.
                const bool sameRow =
                    selected == 1 && lstSegList->item(editedRow - 1) && lstSegList->item(editedRow - 1)->isSelected();
                if (editedRow >= 1 && !sameRow) {
                    m_heldRow = editedRow;
                    holdSelection();
                    m_selectionRestored = true;
                    return;
                }
            }

            if (selected == 1) {
                int row = 1;
                while (!lstSegList->item(row - 1)->isSelected())
                    ++row;
                fare.intCurrentSeg = qint16(row);
                LoadSegmentFields(row);
                m_common.EnableOK(*this);
            } else if (!blnMultiSelect) {
                fare.intCurrentSeg = 0;
                LoadSegmentFields(0);
            }
            blnMultiSelect = selected >= 2;
        });
    });
}

void frmTTIinput::holdSelection() {
    m_restoringSelection = true;
    lstSegList->setCurrentRow(m_heldRow - 1, QItemSelectionModel::ClearAndSelect);
    m_restoringSelection = false;
    cmdApply->setEnabled(false);
}

void frmTTIinput::lstSegList_KeyDown(QKeyEvent *) {
    // Ctrl+A selects every row, one after the other; each selection is handled like a click.
    runHandler([&] {
        m_selectionRestored = false;
        for (int i = 0; i < lstSegList->count() && !m_selectionRestored; ++i) {
            lstSegList->item(i)->setSelected(true);
            rethrowNestedFailure();
        }
    });
}

void frmTTIinput::cmdApply_Click() {
    runHandler([&] {
        m_common.Guard(ErrorConstants::errApplyClick, [&] {
            // The stored values may complete (or empty) the mandatory segment data: OK follows at once.
            if (ApplySegmentFields())
                m_common.EnableOK(*this);
        });
    });
}

void frmTTIinput::restoreExtractedValues(int s) {
    FareRecord &fare = m_common.fare;
    segmentEntry(fare.astrFareBasis, s) = segmentEntry(fare.astrOrigFareBasis, s);
    segmentEntry(fare.astrBG, s) = segmentEntry(fare.astrOrigBG, s);
    segmentEntry(fare.astrNVA, s) = segmentEntry(fare.astrOrigNVA, s);
    segmentEntry(fare.astrNVB, s) = segmentEntry(fare.astrOrigNVB, s);
    segmentEntry(fare.astrTktDes, s) = segmentEntry(fare.astrOrigTktDes, s);
}

void frmTTIinput::cmdReset_Click() {
    runHandler([&] {
        m_common.Guard(ErrorConstants::errResetClick, [&] {
            FareRecord &fare = m_common.fare;
            if (blnMultiSelect) {
                for (int row = 1; row <= lstSegList->count(); ++row) {
                    if (!lstSegList->item(row - 1)->isSelected())
                        continue;
                    restoreExtractedValues(fare.segmentOfRow(row));
                    rewriteRow(row);
                }
            } else if (fare.intCurrentSeg > 0) {
                restoreExtractedValues(fare.segmentOfRow(fare.intCurrentSeg));
                rewriteRow(fare.intCurrentSeg);
                LoadSegmentFields(fare.intCurrentSeg);
            } else {
                LoadFareFields();
            }
            m_common.EnableOK(*this);
        });
    });
}

void frmTTIinput::txtFareBasis_Change() {
    runHandler([&] {
        m_common.Guard(ErrorConstants::errFareBasisChange, [&] {
            m_common.MarkMandatory(*this, FareBox::FareBasis, blnMultiSelect);
            const bool roomForDesignator = txtFareBasis->text().size() <= kFareBasisWithTicketDes;
            txtTicketDes->setEnabled(roomForDesignator);
            // The designator that the agent typed is kept while the box is grey, and comes back when the fare basis
            // is shortened again before the segment's values are stored.
            if (!roomForDesignator && !txtTicketDes->text().isEmpty()) {
                m_heldTicketDes = txtTicketDes->text();
                setBoxText(txtTicketDes, QString());
            } else if (roomForDesignator && !m_heldTicketDes.isEmpty()) {
                if (txtTicketDes->text().isEmpty())
                    setBoxText(txtTicketDes, m_heldTicketDes);
                m_heldTicketDes.clear();
            }
            // A disabled box takes no focus, so its help text is its tool tip: it says why the box is grey.
            txtTicketDes->setToolTip(roomForDesignator ? QString() : kTicketDesGreyHelp);
            setBoxColour(FareBox::TicketDes, colourConstant(roomForDesignator ? CommonConstants::strColourWhite
                                                                              : CommonConstants::strColourLightGrey));
        });
    });
}

// --- OK -----------------------------------------------------------------------------------------------------------

void frmTTIinput::cmdOK_Click() {
    runHandler([&] {
        m_common.Guard(ErrorConstants::errOKClick, [&] {
            const QString message = FieldValidators::ValidateFareUpdateForm(m_common, *this);
            if (!message.isEmpty()) {
                m_common.environment().messages->showMessageBox(CommonConstants::strFormErrorTitle, message);
                return;
            }
            if (!ConfirmFareCheck())
                return; // back to the form, everything as typed
            ApplySegmentFields();

            const std::array<QPushButton *, 4> buttons = {cmdOK, cmdApply, cmdCancel, cmdReset};
            std::array<bool, 4> enabled{};
            for (std::size_t i = 0; i < buttons.size(); ++i)
                enabled[i] = buttons[i]->isEnabled();
            for (QPushButton *button : buttons)
                button->setEnabled(false);

            if (m_common.SendTTICommand(*this)) {
                m_driver.EndScript(); // unloads the form: nothing of it is touched afterwards
                return;
            }
            for (std::size_t i = 0; i < buttons.size(); ++i)
                buttons[i]->setEnabled(enabled[i]);
        });
    });
}

// --- fare check -------------------------------------------------------------------------------------------------

void frmTTIinput::createFareCheck() {
    m_fareCheck = new FareCheckMarks(
        staTTIinput, lstSegList, [this](FareBox which) { return box(which); },
        [this](int segment) { return int(m_common.fare.colSegments.indexOf(qint16(segment))) + 1; }, this);
    connect(m_fareCheck, &FareCheckMarks::listRequested, this, &frmTTIinput::cmdFareCheck_Click);
    for (QLineEdit *checked : {txtFare, txtEquiv, txtTaxes, txtFareCalc, txtFareBasis, txtNVB, txtNVA})
        connect(checked, &QLineEdit::textChanged, this, [this] { runHandler([&] { RunFareCheck(); }); });
}

void frmTTIinput::RunFareCheck() {
    if (blnLoading)
        return;
    const FareRecord &fare = m_common.fare;
    m_fareCheck->show(FareCheck::check(FareCheckInput()), FareCheck::editedSegment(fare));
}

FareCheck::Input frmTTIinput::FareCheckInput() const {
    FareCheck::Input input = FareCheck::inputOf(*this, m_common.fare);
    input.today = m_common.environment().today;
    return input;
}

void frmTTIinput::cmdFareCheck_Click() {
    runHandler([&] { m_common.environment().messages->showMessageBox(kFareCheckTitle, m_fareCheck->listText()); });
}

bool frmTTIinput::ConfirmFareCheck() {
    QuestionPresenter *questions = m_common.environment().questions;
    const QList<FareCheck::Finding> findings = FareCheck::check(FareCheckInput()).findings;
    if (findings.isEmpty() || !questions)
        return true;
    QStringList lines;
    for (const FareCheck::Finding &finding : findings)
        lines.append(QStringLiteral("- ") + finding.text);
    const QString text =
        QStringLiteral("The fare does not add up:\n\n%1\n\nStore it anyway?").arg(lines.join(QLatin1Char('\n')));
    const QString storeAnyway = QStringLiteral("&Store anyway");
    const QString goBack = QStringLiteral("&Go back");
    if (std::none_of(findings.begin(), findings.end(), [](const FareCheck::Finding &f) { return f.canPutRight(); }))
        return questions->askToProceed(kFareCheckTitle, text, storeAnyway, goBack);

    // Go back stays the answer of Enter and Esc: putting right changes what the agent typed, so it is chosen on
    // purpose.
    enum Answer { StoreAnyway, PutRight, GoBack };
    const int answer =
        questions->choose(kFareCheckTitle, text, {storeAnyway, QStringLiteral("&Put right"), goBack}, GoBack, GoBack);
    if (answer == PutRight)
        PutFareCheckRight(findings);
    return answer == StoreAnyway;
}

void frmTTIinput::PutFareCheckRight(const QList<FareCheck::Finding> &findings) {
    // One right text per box: findings on the same box (the fare bases of several segments) carry the same one.
    QList<FareBox> written;
    for (const FareCheck::Finding &finding : findings) {
        if (!finding.canPutRight() || written.contains(*finding.rightBox))
            continue;
        written.append(*finding.rightBox);
        setBoxText(box(*finding.rightBox), finding.rightText);
    }
    RunFareCheck();
}

// --- FareUpdateView -----------------------------------------------------------------------------------------------

QLineEdit *frmTTIinput::box(FareBox which) const {
    switch (which) {
    case FareBox::Segment:
        return txtSegment;
    case FareBox::FareBasis:
        return txtFareBasis;
    case FareBox::TicketDes:
        return txtTicketDes;
    case FareBox::NVB:
        return txtNVB;
    case FareBox::NVA:
        return txtNVA;
    case FareBox::BG:
        return txtBG;
    case FareBox::Fare:
        return txtFare;
    case FareBox::FareIdentifier:
        return txtFareIdentifier;
    case FareBox::Equiv:
        return txtEquiv;
    case FareBox::SegRel:
        return txtSegRel;
    case FareBox::PassRel:
        return txtPassRel;
    case FareBox::Taxes:
        return txtTaxes;
    case FareBox::FareCalc:
        return txtFareCalc;
    }
    throw std::out_of_range("no such box on the fare update form");
}

QString frmTTIinput::boxText(FareBox which) const {
    return box(which)->text();
}

void frmTTIinput::setBoxColour(FareBox which, quint32 colour) {
    setBackground(box(which), colour);
}

quint32 frmTTIinput::boxColour(FareBox which) const {
    return background(box(which));
}

int frmTTIinput::segmentRowCount() const {
    return lstSegList->count();
}

void frmTTIinput::setOKEnabled(bool enabled) {
    cmdOK->setEnabled(enabled);
}
