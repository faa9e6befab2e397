#include "driver/MainModule.h"
#include "forms/FormFonts.h"
#include "forms/WidgetFormHost.h"
#include "forms/frmFQQinput.h"
#include "forms/frmTTIinput.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

// The fonts the tool's windows are drawn in, as this program resolves them. On Windows the test runs on the
// Windows platform, as the tool does, so the fonts come from the system's font table (a bitmap face included), not
// from the one folder the offscreen platform reads for the other tests.
class TestFormFonts : public QObject {
    Q_OBJECT

    // A font as the widgets that use it name it, with what it resolved to.
    struct Use {
        QFont font;
        QStringList widgets;
    };

    static QString described(const QFont &font) {
        const QFontInfo info(font);
        return QStringLiteral("%1 %2pt (asked: %3)")
            .arg(info.family())
            .arg(info.pointSizeF())
            .arg(font.families().join(QLatin1Char('/')));
    }

    // Every box, label, button, list, frame and status bar in `window`, grouped by the font it is drawn in.
    static void collect(QWidget *window, const QString &windowName, QList<Use> &uses) {
        QList<QWidget *> widgets = {window};
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QPushButton *>(w) ||
                qobject_cast<QListWidget *>(w) || qobject_cast<QGroupBox *>(w) || qobject_cast<QStatusBar *>(w) ||
                qobject_cast<QPlainTextEdit *>(w))
                widgets.append(w);
        }
        for (QWidget *w : widgets) {
            const QString name =
                windowName + QLatin1Char('.') +
                (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
            auto use = std::find_if(uses.begin(), uses.end(), [w](const Use &u) { return u.font == w->font(); });
            if (use == uses.end())
                uses.append({w->font(), {name}});
            else
                use->widgets.append(name);
        }
    }

private slots:
    void initTestCase() {
        qInfo().noquote() << "platform" << QGuiApplication::platformName() << "| dialog font"
                          << described(FormFonts::dialogFont()) << "| fixed-pitch font"
                          << described(FormFonts::fixedFont()) << "| application font"
                          << described(QApplication::font());
    }

    // The two fonts the forms ask for: the face they resolve to is TrueType or OpenType, each shown character is in
    // it and draws something, the blank has a width, and the size is the designed one (the twips layout).
    void formFontsDrawEveryShownCharacter_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("dialog font") << FormFonts::dialogFont() << 8;
        QTest::newRow("fixed-pitch font") << FormFonts::fixedFont() << 9;
    }
    void formFontsDrawEveryShownCharacter() {
        QFETCH(QFont, font);
        QFETCH(int, pointSize);
        QCOMPARE(font.pointSize(), pointSize);
        const QStringList faults = FormFonts::faults(font);
        QVERIFY2(faults.isEmpty(),
                 qPrintable(described(font) + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    }

    // What the agent sees: every control of both forms and of a message, in the font it is actually given
    // (the class fonts of the platform, the form's own font and the fixed-pitch boxes all play a part).
    void everyControlOfTheFormsAndMessagesDrawsEveryShownCharacter() {
        ScriptFixture fixture;
        Common &common = fixture.start();
        WidgetFormHost forms(common);
        MainModule driver(common, forms);
        forms.setMainModule(&driver);
        frmTTIinput fareUpdate(common, driver, forms);
        frmFQQinput priceLine(common, driver, forms);
        // The message boxes as the presenters make them: a plain one and the long one's text area and code.
        QMessageBox message(QMessageBox::NoIcon, QStringLiteral("Tarifix"), QStringLiteral("Fare Information"),
                            QMessageBox::Ok);
        message.setInformativeText(QStringLiteral("Message code: 1"));
        QMessageBox question(QMessageBox::Question, QStringLiteral("Tarifix"), QStringLiteral("Store the fare?"),
                             QMessageBox::Yes | QMessageBox::No);
        QDialog longMessage;
        new QPlainTextEdit(QStringLiteral("TTIF"), &longMessage);
        new QLabel(QStringLiteral("Message code: 1"), &longMessage);
        new QPushButton(QStringLiteral("OK"), &longMessage);

        QList<Use> uses;
        collect(&fareUpdate, QStringLiteral("frmTTIinput"), uses);
        collect(&priceLine, QStringLiteral("frmFQQinput"), uses);
        collect(&message, QStringLiteral("message"), uses);
        collect(&question, QStringLiteral("question"), uses);
        collect(&longMessage, QStringLiteral("longMessage"), uses);
        QVERIFY(!uses.isEmpty());
        QStringList failed;
        for (const Use &use : std::as_const(uses)) {
            qInfo().noquote() << described(use.font) << "|" << use.widgets.size() << "controls, e.g."
                              << use.widgets.first();
            const QStringList faults = FormFonts::faults(use.font);
            if (!faults.isEmpty())
                failed.append(described(use.font) + QStringLiteral(" in ") + use.widgets.join(QLatin1Char(',')) +
                              QStringLiteral(": ") + faults.join(QStringLiteral("; ")));
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        // The forms' own controls are in the dialog font or the fixed-pitch font, at the designed sizes (the forms
        // are collected first, so a font one of their controls uses names a form control first).
        const auto isFont = [](const QFont &font, const QFont &asked) {
            return font.families() == asked.families() && font.pointSize() == asked.pointSize();
        };
        for (const Use &use : std::as_const(uses)) {
            if (use.widgets.first().startsWith(QLatin1String("frm")))
                QVERIFY2(isFont(use.font, FormFonts::dialogFont()) || isFont(use.font, FormFonts::fixedFont()),
                         qPrintable(described(use.font) + QStringLiteral(" in ") + use.widgets.join(QLatin1Char(','))));
        }
    }

    // The check itself, on fonts made to fail it: a letter not in the font, a character that draws nothing and a
    // blank without a width; a bitmap face that draws everything. Every other shown character is a plain box there.
    void theCheckFindsAFontsFaults_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("letter, ink and blank")
            << QStringLiteral(":/fonts/faulty.ttf") << QStringLiteral("Tarifix Faulty Test")
            << QStringList({QStringLiteral("'I' is not in the font"), QStringLiteral("the blank has no width"),
                            QStringLiteral("'&' draws nothing")});
        QTest::newRow("bitmap face") << QStringLiteral(":/fonts/faulty.bdf") << QStringLiteral("Tarifix Faulty Bitmap")
                                     << QStringList(
                                            QStringLiteral("Tarifix Faulty Bitmap is not a TrueType or OpenType face"));
    }
    void theCheckFindsAFontsFaults() {
        QFETCH(QString, file);
        QFETCH(QString, family);
        QFETCH(QStringList, expected);
        const int id = QFontDatabase::addApplicationFont(file);
#ifdef Q_OS_WIN
        if (id < 0 && file.endsWith(QLatin1String(".bdf")))
            QSKIP("Windows loads no BDF bitmap font; the system's bitmap \"MS Sans Serif\" is checked below");
#endif
        QVERIFY(id >= 0);
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPointSize(8);
        QCOMPARE(QFontInfo(font).family(), family);
        QCOMPARE(FormFonts::faults(font), expected);
        QVERIFY(QFontDatabase::removeApplicationFont(id));
    }

    // The face that dropped letters and blanks from the forms on Windows: the bitmap "MS Sans Serif" of the system
    // (and of Wine). The check must find its faults wherever that face is present.
    void theOldBitmapDialogFaceIsFound() {
        const QString face = QStringLiteral("MS Sans Serif");
        if (!QFontDatabase::families().contains(face))
            QSKIP("no face \"MS Sans Serif\" on this system");
        QFont old(face);
        old.setPointSize(8);
        QCOMPARE(QFontInfo(old).family(), face);
        const QStringList faults = FormFonts::faults(old);
        qInfo().noquote() << described(old) << "faults:" << faults.join(QStringLiteral("; "));
        QVERIFY(!faults.isEmpty());
    }
};

int main(int argc, char *argv[]) {
#ifdef Q_OS_WIN
    qputenv("QT_QPA_PLATFORM", "windows");
#endif
    QApplication app(argc, argv);
    FormFonts::applyToApplication(); // as the tool starts
    TestFormFonts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formfonts.moc"
