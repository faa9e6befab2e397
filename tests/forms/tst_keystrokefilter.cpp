/*
 * Tests the keystroke rules in two ways: called directly on an integer code, and installed as a
 * hook on a real line edit in a shown dialog. In the hooked tests a simulated key goes to the box,
 * the hook puts its code in the dialog's list of offered codes, and then the rule may change that
 * code in place. A code of 0 discards the key, 8 acts as backspace, and another value is what the
 * box receives. The tests then compare the box's text with what was offered, which tells a
 * discarded key from one the hook never saw. The fixture must exist before a filtering dialog is
 * opened and must outlive it.
 */
#include "fare/CommonConstants.h"
#include "forms/KeystrokeFilter.h"
#include "tests/support/ScriptFixture.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kDigits = QStringLiteral("0123456789");
}

// A dialog with one hooked box and a default button, as the forms build them.
class KeyDialog : public QDialog {
public:
    // The widgets are children of the dialog and are deleted with it, so the pointers below are
    // valid only as long as the dialog is.
    explicit KeyDialog(KeystrokeFilter::Handler handler) {
        auto *layout = new QVBoxLayout(this);
        box = new QLineEdit(this);
        layout->addWidget(box);
        ok = new QPushButton(QStringLiteral("OK"), this);
        // Return or Enter pressed in a line edit clicks the default button. The button has no slot
        // connected, so a click leaves the dialog open.
        ok->setDefault(true);
        layout->addWidget(ok);
        other = new QLineEdit(this);
        layout->addWidget(other);
        // The code is recorded before the handler runs, because the handler overwrites it: a typed
        // 'a' is listed as 97 even when the box receives 'A'.
        KeystrokeFilter::install(box, [this, handler](int &keyAscii) {
            offered.append(keyAscii);
            handler(keyAscii);
        });
    }
    QLineEdit *box = nullptr;
    QLineEdit *other = nullptr;
    QPushButton *ok = nullptr;
    QList<int> offered; // every code the hook offered to the handler, before the handler changed it
};

class TestKeystrokeFilter : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fixture;
    // Declared after the fixture, so it is also destroyed first if cleanup has not run.
    std::unique_ptr<KeyDialog> dialog;

    // Opens a dialog whose box runs handler, shown and with the focus in the box.
    QLineEdit *open(KeystrokeFilter::Handler handler) {
        // The new dialog is built before the old one is deleted. A second call within one test
        // therefore leaves the box pointer from the first call dangling.
        dialog = std::make_unique<KeyDialog>(std::move(handler));
        dialog->show();
        dialog->activateWindow();
        dialog->box->setFocus();
        // Only a warning, since QVERIFY returns without a value and cannot be used in a function
        // that returns a pointer.
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qWarning("dialog not active");
        return dialog->box;
    }
    QLineEdit *openUpperCase() { return open(&KeystrokeFilter::upperCaseOnly); }
    // The set is copied into the handler, but Common is held as a raw pointer owned by the
    // fixture, so the handler must not run once the fixture is gone.
    QLineEdit *openFiltered(const QString &set) {
        Common *common = fixture->common.get();
        return open([common, set](int &keyAscii) { KeystrokeFilter::filterToSet(*common, keyAscii, set); });
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no state carries
    // over between rows.
    void init() {
        fixture = std::make_unique<ScriptFixture>();
        fixture->startWithHostObjects();
    }
    // The dialog goes first because its handler may still point into the fixture.
    void cleanup() {
        dialog.reset();
        fixture.reset();
    }

    // --- the two rules, as plain functions -----------------------------------------------------------------

    void upperCaseOnly_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("a") << int('a') << int('A');
        QTest::newRow("A") << int('A') << int('A');
        QTest::newRow("digit") << int('7') << int('7');
        QTest::newRow("blank") << int(' ') << int(' ');
        QTest::newRow("backspace") << 8 << 8;
        // Ctrl with a letter gives the letter's place in the alphabet: C is 3, V is 22, X is 24
        // and Z is 26.
        QTest::newRow("Ctrl+V") << 22 << 22;
        QTest::newRow("o slash") << 0xF8 << 0xD8;
        QTest::newRow("e acute") << 0xE9 << 0xC9;
        // The full upper-case form is the two letters SS, which one code cannot hold, so the code
        // stays unchanged.
        QTest::newRow("sharp s has no single capital") << 0xDF << 0xDF;
        // The last Unicode code point is 0x10FFFF, so this is the first value beyond it. It must
        // come back untouched, like the negative one.
        QTest::newRow("outside the code space") << 0x110000 << 0x110000;
        QTest::newRow("negative") << -5 << -5;
    }
    void upperCaseOnly() {
        QFETCH(int, code);
        QFETCH(int, expected);
        KeystrokeFilter::upperCaseOnly(code);
        QCOMPARE(code, expected);
    }

    void filterToSet_data() {
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        // Backspace is not in the set and still passes; otherwise a filtered box could not be
        // corrected from the keyboard.
        QTest::newRow("backspace passes") << kDigits << 8 << 8;
        QTest::newRow("digit") << kDigits << int('5') << int('5');
        QTest::newRow("letter in digits") << kDigits << int('a') << 0;
        QTest::newRow("point in digits") << kDigits << int('.') << 0;
        // The capital is what counts: 'f' (102) comes back as 'F' (70), while 'x' in the next row
        // ends as 0.
        QTest::newRow("f gives F") << CommonConstants::strFareIdentifier << int('f') << int('F');
        QTest::newRow("x discarded") << CommonConstants::strFareIdentifier << int('x') << 0;
        QTest::newRow("comma in relation") << CommonConstants::strRelation << int(',') << int(',');
        QTest::newRow("blank in fare") << CommonConstants::strLettersDigitsPoint << int(' ') << 0;
        QTest::newRow("Ctrl+C") << CommonConstants::strLettersDigitsPoint << 3 << 0;
        QTest::newRow("Ctrl+V") << CommonConstants::strLettersDigitsPoint << 22 << 0;
        QTest::newRow("Ctrl+X") << CommonConstants::strLettersDigitsPoint << 24 << 0;
        QTest::newRow("tab character") << CommonConstants::strTaxChars << 9 << 0;
        // 0xF8 becomes 0xD8, a letter, but membership of the set decides, not whether the
        // character is a letter.
        QTest::newRow("o slash upper-cased, still not in set") << CommonConstants::strLetters << 0xF8 << 0;
        QTest::newRow("outside the code space") << CommonConstants::strLetters << 0x110000 << 0;
    }
    void filterToSet() {
        QFETCH(QString, set);
        QFETCH(int, code);
        QFETCH(int, expected);
        KeystrokeFilter::filterToSet(*fixture->common, code, set);
        QCOMPARE(code, expected);
    }

    // --- the hook on a real box ----------------------------------------------------------------------------

    void replacedCharactersReachTheBox() {
        QLineEdit *box = openUpperCase();
        QTest::keyClicks(box, QStringLiteral("abc 1/ø"));
        QCOMPARE(box->text(), QStringLiteral("ABC 1/Ø"));
        QCOMPARE(dialog->offered.first(), int('a'));
    }

    void discardedCharactersNeverReachTheBox() {
        QLineEdit *box = openFiltered(kDigits);
        QSignalSpy edited(box, &QLineEdit::textEdited);
        QTest::keyClicks(box, QStringLiteral("a1.b2 x"));
        QCOMPARE(box->text(), QStringLiteral("12"));
        QCOMPARE(edited.count(), 2);
        // All seven characters were offered, though only two edits took place: a discarded key
        // must not even emit textEdited.
        QCOMPARE(dialog->offered.size(), 7);
    }

    void backspaceArrivesAs8AndDeletes() {
        QLineEdit *box = openFiltered(CommonConstants::strFareIdentifier);
        QTest::keyClicks(box, QStringLiteral("f"));
        QCOMPARE(box->text(), QStringLiteral("F"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(dialog->offered.last(), 8);
        QCOMPARE(box->text(), QString());
    }

    void handlerMayTurnACharacterIntoBackspace() {
        QLineEdit *box = open([](int &keyAscii) {
            if (keyAscii == '#')
                keyAscii = 8;
        });
        QTest::keyClicks(box, QStringLiteral("ab#"));
        // The '#' is offered, becomes 8 and deletes the 'b' before it, so neither character
        // remains.
        QCOMPARE(box->text(), QStringLiteral("a"));
    }

    void maximumLengthIsKept() {
        QLineEdit *box = openUpperCase();
        box->setMaxLength(2);
        QTest::keyClicks(box, QStringLiteral("abc"));
        // The third letter is replaced by 'C' and then refused by the box's own limit of two.
        QCOMPARE(box->text(), QStringLiteral("AB"));
    }

    void readOnlyIsKept() {
        QLineEdit *box = openUpperCase();
        box->setText(QStringLiteral("2,4"));
        box->setReadOnly(true);
        QTest::keyClicks(box, QStringLiteral("x5"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("2,4"));
    }

    void selectionIsReplacedByTheTypedCharacter() {
        QLineEdit *box = openUpperCase();
        box->setText(QStringLiteral("NOK450"));
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("e"));
        QCOMPARE(box->text(), QStringLiteral("E"));
    }

    void undoTakesBackAReplacedCharacter() {
        QLineEdit *box = openUpperCase();
        // setText clears the undo history, so the typed letter is the only step that Ctrl+Z can
        // take back.
        box->setText(QStringLiteral("NO"));
        QTest::keyClicks(box, QStringLiteral("k"));
        QCOMPARE(box->text(), QStringLiteral("NOK"));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Z is offered as 26. The upper-case rule leaves it alone, so the box still carries
        // out the undo.
        QCOMPARE(dialog->offered.last(), 26);
        QCOMPARE(box->text(), QStringLiteral("NO"));
    }

    void editingKeysWorkAndAreNotOffered() {
        QLineEdit *box = openFiltered(kDigits);
        box->setText(QStringLiteral("1234"));
        QTest::keyClick(box, Qt::Key_Home);
        QCOMPARE(box->cursorPosition(), 0);
        QTest::keyClick(box, Qt::Key_Right);
        QCOMPARE(box->cursorPosition(), 1);
        // The cursor is at 1, so Delete removes the '2' and leaves "134".
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QStringLiteral("134"));
        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(box->cursorPosition(), 3);
        QTest::keyClick(box, Qt::Key_Left);
        // End put the cursor at 3 and Left moved it to 2, so this selects the '3' at index 1,
        // which the typed '9' then replaces.
        QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(box->selectedText(), QStringLiteral("3"));
        QTest::keyClicks(box, QStringLiteral("9"));
        QCOMPARE(box->text(), QStringLiteral("194"));
        for (Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down, Qt::Key_Shift, Qt::Key_Control,
                            Qt::Key_F2, Qt::Key_Insert})
            QTest::keyClick(box, key);
        QCOMPARE(box->text(), QStringLiteral("194"));
        // Of all the keys pressed, only the '9' was offered. The digits rule would have turned any
        // other code except backspace into 0 and so blocked the key.
        QCOMPARE(dialog->offered, (QList<int>{int('9')}));
    }

    void clipboardKeysAreDiscardedInAFilteredBox() {
        QLineEdit *box = openFiltered(CommonConstants::strLettersDigitsPoint);
        QGuiApplication::clipboard()->setText(QStringLiteral("eur 99"));
        box->setText(QStringLiteral("NOK450"));
        // With everything selected, a paste would replace the text and a cut would empty it, so
        // unchanged text shows that both were discarded.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("NOK450"));
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        // A copy that got through would have put "NOK450" on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("eur 99"));
        QCOMPARE(dialog->offered, (QList<int>{22, 24, 3}));
    }

    void clipboardKeysWorkInAnUpperCaseBox() {
        QLineEdit *box = openUpperCase();
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        box->setText(QStringLiteral("NOK450"));
        box->setSelection(0, 3);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("NOK"));
        // Copying keeps the selection, so the cut takes the same three letters and leaves the
        // cursor at the start, where the paste goes in.
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("450"));
        QGuiApplication::clipboard()->setText(QStringLiteral("eur "));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // Pasted text is not typed: it arrives as it is, not upper-cased.
        QCOMPARE(box->text(), QStringLiteral("eur 450"));
        QCOMPARE(dialog->offered, (QList<int>{3, 24, 22}));
    }

    void enterAndEscReachTheDialogsButtons() {
        QLineEdit *box = open([](int &keyAscii) { keyAscii = 0; }); // a hook that discards everything it sees
        QSignalSpy clicked(dialog->ok, &QPushButton::clicked);
        QSignalSpy rejected(dialog.get(), &QDialog::rejected);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        // The keypad's Enter is a different key code from Return and needs its own check.
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
        // The handler sets every code to 0, so these keys work only because they are never offered
        // to it.
        QVERIFY(dialog->offered.isEmpty());
    }

    void tabMovesTheFocus() {
        QLineEdit *box = open([](int &keyAscii) { keyAscii = 0; });
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!box->hasFocus());
        QVERIFY(dialog->offered.isEmpty());
    }

    void inputMethodCommitFollowsTheSameRule() {
        QLineEdit *box = openFiltered(kDigits);
        QInputMethodEvent commit;
        // An input method delivers several characters in one event. Each is judged separately: the
        // letters drop out and the digits stay in order.
        commit.setCommitString(QStringLiteral("a1b2"));
        QCoreApplication::sendEvent(box, &commit);
        QCOMPARE(box->text(), QStringLiteral("12"));

        // This replaces the first dialog, so the earlier box must not be used from here on.
        QLineEdit *upper = openUpperCase();
        QInputMethodEvent word;
        word.setCommitString(QStringLiteral("nok"));
        QCoreApplication::sendEvent(upper, &word);
        QCOMPARE(upper->text(), QStringLiteral("NOK"));
    }

    void otherBoxesAreNotHooked() {
        openUpperCase();
        // The keys are sent straight to the second box of the same dialog, so lower-case text and
        // an empty list show that the hook covers one widget and not the whole dialog.
        QTest::keyClicks(dialog->other, QStringLiteral("abc"));
        QCOMPARE(dialog->other->text(), QStringLiteral("abc"));
        QVERIFY(dialog->offered.isEmpty());
    }
};

QTEST_MAIN(TestKeystrokeFilter)
#include "tst_keystrokefilter.moc"
