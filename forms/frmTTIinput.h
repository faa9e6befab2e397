#pragma once

#include "fare/FareCheck.h"
#include "fare/FareUpdateView.h"
#include "forms/ScriptForm.h"
#include "hostlib/BookingSegmentList.h"

#include <QHash>
#include <exception>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class FareCheckMarks;
class HelpStatusBar;

// The fare update form: the priced fare, its segments, and OK to store the corrected fare on the host.
//
// Every handler runs its body through runHandler(): a handler started by the window system is the top of its
// failure chain (the driver reports the failure and ends the script); a handler that the form's own code sets off
// (a box filled by the program, a row selected by the program) runs inside the code that set it off, and its
// failure is passed on to that code once the toolkit call has returned, never through the toolkit.
class frmTTIinput : public ScriptForm, public FareUpdateView {
    Q_OBJECT
public:
    frmTTIinput(Common &common, MainModule &driver, FormHost &forms, QWidget *parent = nullptr);
    ~frmTTIinput() override;

    // The load handler; the form host calls it once, before the first show. Fails (ScriptError) with the
    // pending error; the caller's top reports it.
    void Form_Load();

    // The text of the status bar's one text area.
    QString statusText() const;

    // FareUpdateView
    QString boxText(FareBox box) const override;
    void setBoxColour(FareBox box, quint32 colour) override;
    quint32 boxColour(FareBox box) const override;
    int segmentRowCount() const override;
    void setOKEnabled(bool enabled) override;

protected:
    void cmdCancel_Click() override;
    bool mayClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct BoxRule;

    void createControls();
    void applyTabOrder();
    void connectHandlers();
    void installBoxHandlers(QLineEdit *box, const BoxRule &rule);

    // Procedures of the form.
    void FillSegmentList();
    QString FormatSegmentRow(int row);
    void LoadFareFields();
    void LoadSegmentFields(int row);
    // False when a wrong NVA or NVB date stopped it (the message has been shown, nothing stored).
    bool ApplySegmentFields();
    void SelectAllText(QLineEdit *box);

    // Event handlers.
    void lstSegList_Click();
    void lstSegList_KeyDown(QKeyEvent *event);
    void cmdOK_Click();
    void cmdApply_Click();
    void cmdReset_Click();
    void txtFareBasis_Change();
    void Form_KeyUp(QKeyEvent *event);

    // The fare check: marks while the agent edits, the list on request, the question on OK.
    void createFareCheck();
    void RunFareCheck();
    FareCheck::Input FareCheckInput() const;
    void cmdFareCheck_Click();
    // False when the fare does not add up and the agent chose to go back.
    bool ConfirmFareCheck();
    // Writes the right values of the findings that have one into their boxes; nothing is sent.
    void PutFareCheckRight(const QList<FareCheck::Finding> &findings);

    // Helpers.
    template <class Body> void runHandler(Body &&body);
    void rethrowNestedFailure();
    void setBoxText(QLineEdit *box, const QString &text);
    void holdSelection();
    int selectedRowCount() const;
    void rewriteRow(int row);
    void restoreExtractedValues(int segment);
    QLineEdit *box(FareBox which) const;
    void showStatus(const QString &text);

    // Controls, named as the form names them.
    QLabel *lblSegmentList = nullptr;
    QListWidget *lstSegList = nullptr;
    QLabel *lblFareBasis = nullptr;
    QLabel *lblTicketDes = nullptr;
    QLabel *lblNVB = nullptr;
    QLabel *lblNVA = nullptr;
    QLabel *lblBG = nullptr;
    QGroupBox *fraFareInfo = nullptr;
    QLineEdit *txtSegment = nullptr;
    QLineEdit *txtFareBasis = nullptr;
    QLineEdit *txtTicketDes = nullptr;
    QLineEdit *txtNVB = nullptr;
    QLineEdit *txtNVA = nullptr;
    QLineEdit *txtBG = nullptr;
    QLabel *lblFare = nullptr;
    QLineEdit *txtFare = nullptr;
    QLabel *lblFareIdentifier = nullptr;
    QLineEdit *txtFareIdentifier = nullptr;
    QLabel *lblEquiv = nullptr;
    QLineEdit *txtEquiv = nullptr;
    QLabel *lblSegRel = nullptr;
    QLineEdit *txtSegRel = nullptr;
    QLabel *lblPassRel = nullptr;
    QLineEdit *txtPassRel = nullptr;
    QLabel *lblTaxes = nullptr;
    QLineEdit *txtTaxes = nullptr;
    QLabel *lblFareCalc = nullptr;
    QLineEdit *txtFareCalc = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdReset = nullptr;
    FareCheckMarks *m_fareCheck = nullptr;
    HelpStatusBar *staTTIinput = nullptr;

    // Members of the form.
    bool blnLoading = false;
    bool blnMultiSelect = false;
    qint16 intFormHeight = 0;
    qint16 intListHeight = 0;
    qint16 intFrameTop = 0;
    qint16 intButtonTop = 0;
    BookingSegmentList objBookingSegments;

    // The maximum length of each limited box, for boxes the program fills with a longer text.
    QHash<QLineEdit *, int> m_maxLengths;
    // The edit boxes' help texts, and whether they select their text on entry; a box entered by a click keeps the
    // selection against the click.
    QHash<QLineEdit *, QString> m_helpTexts;
    QHash<QLineEdit *, bool> m_selectOnEntry;
    QLineEdit *m_enteredByClick = nullptr;
    // The box whose entering click selected its text, until the button is released: the mouse's moves meanwhile
    // select nothing else.
    QLineEdit *m_selectingClick = nullptr;

    int m_handlerDepth = 0;
    std::exception_ptr m_nestedFailure;
    // Set while the form moves the selection back to the row being edited; the selection handling then rests.
    bool m_restoringSelection = false;
    // Set when the selection handling moved the selection back; stops a program selection of several rows.
    bool m_selectionRestored = false;
    // The list row (from 1) the selection was moved back to; it stays there until the agent's next key or click.
    int m_heldRow = 0;
    // Runs of the selection handling, to tell a click on the only selected row (no selection change) from one that
    // changed the selection.
    int m_selectionHandlings = 0;
    int m_selectionHandlingsAtPress = 0;
    // The ticket designator emptied while the fare basis is longer than 8 characters, until the segment's values are
    // stored or another segment is loaded.
    QString m_heldTicketDes;
};
