/*
 * Checks the modal question boxes of QuestionBoxPresenter by answering them from inside. A
 * presenter call comes back only after its box is closed, so each test first queues its action
 * with answer() and then asks. The queued timer fires in the box's own event loop, copies what the
 * box shows into Seen, sends a repeated Enter and then runs the test's action. Once the call
 * returns, the test compares Seen and the result with the data row.
 */
#include "forms/QuestionBoxPresenter.h"
#include "forms/TitleWidth.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestQuestionBoxPresenter : public QObject {
    Q_OBJECT

    struct Seen {
        // Filled while the box is open and read after it is gone. When no message box is the
        // active modal widget these stay empty, and the comparison with the expected title or
        // buttons fails.
        QString title;
        QString text;
        QStringList buttons;
        bool closedByRepeat = false;
    };

    // Answers the question the presenter shows once it is open: first a repeat of a held Enter, then `answer`.
    static void answer(Seen &seen, const std::function<void(QMessageBox &)> &answer) {
        // Nothing runs here yet: a zero timer waits for the next event loop, which is the box's,
        // so answer() has to be called before the presenter. `seen` is held by reference and must
        // outlive the box; the callback is copied, since the caller's temporary is gone by then.
        QTimer::singleShot(0, [&seen, answer] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.title = box->windowTitle();
            seen.text = box->text();
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(button->text());
            // Sorted, so that the order in which the box keeps its buttons does not matter; the
            // expected lists are sorted too, "&Go back" before "&Store anyway".
            seen.buttons.sort();
            QWidget *target = box->focusWidget() ? box->focusWidget() : box.data();
            // The last argument marks the press as an auto-repeat, unlike the fresh presses of
            // keyClick. sendEvent delivers it before returning, so the box's visibility can be
            // read at once.
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(target, &repeated);
            seen.closedByRepeat = !box->isVisible();
            if (box && box->isVisible())
                answer(*box);
            // An action that fails or hits no button leaves the box open; closing it lets the
            // presenter's call end, so the test goes on to its comparisons instead of waiting.
            if (box && box->isVisible())
                box->close();
        });
    }

private slots:
    // Go back is the default: Enter and Esc choose it, and a key only kept down answers nothing; the other button
    // has to be chosen on purpose.
    void goBackIsTheDefault_data() {
        // A key of 0 means that the row clicks the button whose text is in `click`, ampersand
        // included.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("proceeds");
        QTest::newRow("Enter") << int(Qt::Key_Return) << QString() << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << QString() << false;
        QTest::newRow("Go back") << 0 << QStringLiteral("&Go back") << false;
        QTest::newRow("Store anyway") << 0 << QStringLiteral("&Store anyway") << true;
    }
    void goBackIsTheDefault() {
        QFETCH(int, key);
        QFETCH(QString, click);
        QFETCH(bool, proceeds);
        QuestionBoxPresenter presenter;
        Seen seen;
        answer(seen, [&](QMessageBox &box) {
            if (key != 0) {
                QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key(key));
                return;
            }
            for (QAbstractButton *button : box.buttons()) {
                if (button->text() == click)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        const bool result =
            presenter.askToProceed(QStringLiteral("Tarifix fare check"), QStringLiteral("The fare does not add up."),
                                   QStringLiteral("&Store anyway"), QStringLiteral("&Go back"));
        QCOMPARE(seen.title, QStringLiteral("Tarifix fare check"));
        QCOMPARE(seen.text, QStringLiteral("The fare does not add up."));
        QCOMPARE(seen.buttons, (QStringList{"&Go back", "&Store anyway"}));
        // Checked apart from the result: a repeat that chose the default would also give false,
        // just what the Enter row expects.
        QVERIFY(!seen.closedByRepeat);
        QCOMPARE(result, proceeds);
    }

    // The question is wide enough for its title, and its buttons' access keys are each their own: Alt+S stores,
    // Alt+G goes back.
    void titleWholeAndKeysOfTheirOwn_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("proceeds");
        QTest::newRow("Alt+S") << int(Qt::Key_S) << true;
        QTest::newRow("Alt+G") << int(Qt::Key_G) << false;
    }
    void titleWholeAndKeysOfTheirOwn() {
        QFETCH(int, key);
        QFETCH(bool, proceeds);
        QuestionBoxPresenter presenter;
        Seen seen;
        int width = 0;
        QStringList keys;
        answer(seen, [&](QMessageBox &box) {
            width = box.width();
            for (QAbstractButton *button : box.buttons())
                keys.append(QKeySequence::mnemonic(button->text()).toString());
            QApplication::setActiveWindow(&box);
            // A failed QVERIFY in this lambda leaves only the lambda: answer() then closes the box
            // and the test function carries on.
            QVERIFY(QTest::qWaitForWindowActive(&box));
            QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key(key), Qt::AltModifier);
            // Returning before the click lands would let answer() close the box first, and the
            // Alt+S row could then get false instead of true.
            QVERIFY(QTest::qWaitFor([&box] { return !box.isVisible(); }, 2000)); // clicked a moment later
        });
        const bool result = presenter.askToProceed(QStringLiteral("Tarifix fare check"), QStringLiteral("OK?"),
                                                   QStringLiteral("&Store anyway"), QStringLiteral("&Go back"));
        QVERIFY2(width >= TitleWidth::needed(QStringLiteral("Tarifix fare check")), qPrintable(QString::number(width)));
        // Also guards the two at() calls below: the list is empty if the action never ran.
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys.at(0) != keys.at(1));
        QCOMPARE(result, proceeds);
    }

    // Three answers: Enter and Esc choose the ones named for them, the access key of another chooses it, and a key
    // only kept down answers nothing.
    void threeAnswers_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("click");
        // Index into the answers given to choose(): 0 for Store anyway, 1 for Put right, 2 for Go
        // back.
        QTest::addColumn<int>("chosen");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << QString() << 2;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString() << 2;
        QTest::newRow("Alt+P") << int(Qt::Key_P) << int(Qt::AltModifier) << QString() << 1;
        QTest::newRow("Alt+S") << int(Qt::Key_S) << int(Qt::AltModifier) << QString() << 0;
        QTest::newRow("Put right") << 0 << 0 << QStringLiteral("&Put right") << 1;
        QTest::newRow("Store anyway") << 0 << 0 << QStringLiteral("&Store anyway") << 0;
        QTest::newRow("Go back") << 0 << 0 << QStringLiteral("&Go back") << 2;
    }
    void threeAnswers() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, click);
        QFETCH(int, chosen);
        QuestionBoxPresenter presenter;
        Seen seen;
        answer(seen, [&](QMessageBox &box) {
            if (key != 0) {
                // An access key acts in the active window only.
                box.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&box));
                QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key(key),
                                Qt::KeyboardModifiers(modifiers));
                // An access key presses its button as a click that shows for a moment.
                QTRY_VERIFY(!box.isVisible());
                return;
            }
            for (QAbstractButton *button : box.buttons()) {
                if (button->text() == click)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        // The last two arguments are the indexes of the default answer and of the escape answer.
        // Both are 2 here, so Enter and Esc give the same answer.
        const int result = presenter.choose(QStringLiteral("Tarifix fare check"), QStringLiteral("Put it right?"),
                                            {"&Store anyway", "&Put right", "&Go back"}, 2, 2);
        QCOMPARE(seen.buttons, (QStringList{"&Go back", "&Put right", "&Store anyway"}));
        QVERIFY(!seen.closedByRepeat);
        QCOMPARE(result, chosen);
    }

    // A question of three answers: Enter gives the default, Esc and the close box the escape answer, a click the
    // answer named; a key only kept down answers nothing.
    void chooseGivesTheAnswerChosen_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("chosen");
        QTest::newRow("Enter") << "Enter" << 0;
        QTest::newRow("Esc") << "Esc" << 2;
        QTest::newRow("close box") << "close" << 2;
        QTest::newRow("click New") << "&New stored fare" << 1;
        QTest::newRow("click Go back") << "&Go back" << 2;
    }
    void chooseGivesTheAnswerChosen() {
        QFETCH(QString, how);
        QFETCH(int, chosen);
        QuestionBoxPresenter presenter;
        Seen seen;
        answer(seen, [&](QMessageBox &box) {
            QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
            if (how == QLatin1String("Enter"))
                QTest::keyClick(target, Qt::Key_Return);
            else if (how == QLatin1String("Esc"))
                QTest::keyClick(target, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                box.close();
            // Enter, Esc and close equal no button's text, since each text starts with an
            // ampersand, so this loop clicks only in the rows that name a button.
            for (QAbstractButton *button : box.buttons()) {
                if (button->text() == how)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        const QStringList answers{QStringLiteral("&Update stored fare 2"), QStringLiteral("&New stored fare"),
                                  QStringLiteral("&Go back")};
        // Default 0 and escape answer 2 differ here, so mixing them up would show: Enter has to
        // give 0, Esc and the close box 2.
        const int result = presenter.choose(QStringLiteral("Tarifix"), QStringLiteral("Update?"), answers, 0, 2);
        QCOMPARE(seen.title, QStringLiteral("Tarifix"));
        QCOMPARE(seen.text, QStringLiteral("Update?"));
        QCOMPARE(seen.buttons, (QStringList{"&Go back", "&New stored fare", "&Update stored fare 2"}));
        QVERIFY(!seen.closedByRepeat);
        QCOMPARE(result, chosen);
    }
};

// Brings a QApplication, which widgets need; the moc output is included because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestQuestionBoxPresenter)
#include "tst_questionboxpresenter.moc"
