#include "forms/MessageBoxPresenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

class TestMessageBoxPresenter : public QObject {
    Q_OBJECT

    struct Seen {
        QString title;
        QString text;
        bool closedByRepeat = false;
        bool closedByEnter = false;
    };

    // Answers the box that the presenter shows: first with a repeat of a held Enter, then with a new Enter.
    static void answerWithAHeldEnter(Seen &seen) {
        QTimer::singleShot(0, [&seen] {
            QPointer<QWidget> box = QApplication::activeModalWidget();
            if (!box)
                return;
            seen.title = box->windowTitle();
            if (auto *message = qobject_cast<QMessageBox *>(box.data()))
                seen.text = message->text();
            QWidget *target = box->focusWidget() ? box->focusWidget() : box.data();
            QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(target, &repeated);
            seen.closedByRepeat = !box->isVisible();
            if (box->isVisible()) {
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key_Return);
                seen.closedByEnter = !box->isVisible();
            }
            if (box && box->isVisible())
                box->close();
        });
    }

private slots:
    // A message is not closed unread by a key the agent only kept down (the Enter that pressed OK and set off the
    // host's rejection, say); a new press of Enter closes it.
    void aHeldEnterDoesNotCloseTheMessage() {
        MessageBoxPresenter presenter;
        Seen seen;
        answerWithAHeldEnter(seen);
        presenter.showMessageBox(QStringLiteral("TTI response error"), QStringLiteral("first line\r\nsecond line"));
        QCOMPARE(seen.title, QStringLiteral("TTI response error"));
        QCOMPARE(seen.text, QStringLiteral("first line\nsecond line"));
        QVERIFY(!seen.closedByRepeat);
        QVERIFY(seen.closedByEnter);

        Seen script;
        answerWithAHeldEnter(script);
        presenter.showScriptMessage(225, QStringLiteral("Tarifix"),
                                    QStringLiteral("A general error has occurred.\rThe script will terminate."));
        QCOMPARE(script.text, QStringLiteral("A general error has occurred.\nThe script will terminate."));
        QVERIFY(!script.closedByRepeat);
        QVERIFY(script.closedByEnter);
    }

    // A huge text from outside is shown cut, so that the box lays out at once; control characters show as blanks.
    // The whole text still goes to the log.
    void hugeTextIsShownCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxShown");
        QTest::addColumn<QString>("start");
        QTest::newRow("one line of 4 MiB") << QString(4 * 1024 * 1024, QLatin1Char('x')) << 1100 << "xxxx";
        QString manyLines;
        for (int i = 0; i < 100000; ++i)
            manyLines += QStringLiteral("LINE %1\r").arg(i);
        QTest::newRow("100000 lines") << manyLines << 40 * 12 + 100 << "LINE 0\nLINE 1\n";
        const QString longLine = QString(1500, QLatin1Char('y')) + QLatin1Char('\r');
        QTest::newRow("40 long lines") << longLine.repeated(40) << 2100 << "yyyy";
        QTest::newRow("control characters") << QStringLiteral("A\x1b[2J\tB\u202eC") << 20 << "A [2J B C";
    }
    void hugeTextIsShownCut() {
        QFETCH(QString, text);
        QFETCH(int, maxShown);
        QFETCH(QString, start);
        MessageBoxPresenter presenter;
        QString seen;
        QTimer::singleShot(0, [&seen] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = box->text();
                box->accept();
            }
        });
        presenter.showMessageBox(QStringLiteral("Tarifix"), text);
        QVERIFY2(!seen.isEmpty() && seen.size() <= maxShown, qPrintable(QString::number(seen.size())));
        QVERIFY(seen.startsWith(start));
        for (const QChar c : std::as_const(seen))
            QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control, "a control character is shown");
        QVERIFY(!seen.contains(QChar(0x202e)));
        if (text.size() > maxShown)
            QVERIFY(seen.contains(QStringLiteral("[cut: ")));
    }
};

QTEST_MAIN(TestMessageBoxPresenter)
#include "tst_messageboxpresenter.moc"
