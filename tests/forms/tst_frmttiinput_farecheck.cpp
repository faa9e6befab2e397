#include "forms/FareCheckMarks.h"
#include "forms/HelpStatusBar.h"
#include "hostlib/OutsideWords.h"
#include "tests/forms/FareUpdateFormHarness.h"

#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {
const QString kFareCheckTitle = QStringLiteral("Tarifix fare check");
const QString kAddsUp = QStringLiteral("Fare chec&k: adds up");
const QString kRateFinding =
    QStringLiteral("NUC 506.32 at the rate of exchange 8.887530 gives NOK 4499.93, not the fare NOK 4600.");

bool marked(const QWidget *box) {
    return box->palette().color(QPalette::Active, QPalette::Text) == FareCheckMarks::markColour();
}
} // namespace

class TestFrmTTIinputFareCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<FareUpdateHarness> run;

    QLineEdit *box(const char *name) const { return run->box(name); }
    QToolButton *area() const { return run->control<QToolButton>("staFareCheck"); }
    RecordingQuestions &questions() const { return run->fixture->questions; }
    QList<RecordingPresenter::Shown> &shown() const { return run->fixture->messages.shown; }
    void clickOK() { QTest::mouseClick(run->button("cmdOK"), Qt::LeftButton); }

    // Every control's place and every box's background, to show that marking moves and recolours nothing.
    QStringList layout() const {
        QStringList result;
        for (const QWidget *widget : run->form()->findChildren<QWidget *>()) {
            if (widget->objectName().isEmpty() || widget == area())
                continue;
            QString line = widget->objectName() + QLatin1Char(' ');
            const QRect r = widget->geometry();
            line += QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            if (qobject_cast<const QLineEdit *>(widget))
                line += QLatin1Char(' ') + widget->palette().color(QPalette::Active, QPalette::Base).name();
            result.append(line);
        }
        result.sort();
        return result;
    }

private slots:
    void init() {
        run = std::make_unique<FareUpdateHarness>();
        run->startOnHost(FareUpdateHarness::scenario(QStringLiteral("sample")));
        QVERIFY(run->form());
    }
    void cleanup() {
        run->finish();
        run.reset();
    }

    // The priced fare adds up: nothing is marked, the status area says so, and OK stores at once, without a
    // question, as it always did.
    void noFindingsNoQuestion() {
        QVERIFY(area()->isVisible());
        QCOMPARE(area()->text(), kAddsUp);
        for (const char *name : {"txtFare", "txtEquiv", "txtTaxes", "txtFareCalc", "txtNVB", "txtNVA"})
            QVERIFY2(!marked(box(name)) && box(name)->toolTip().isEmpty(), name);
        clickOK();
        QVERIFY(questions().asked.isEmpty());
        QVERIFY(shown().isEmpty());
        QCOMPARE(run->ttiCommands().size(), 3);
        QVERIFY(run->ended());
    }

    // A changed fare is marked while the agent types, without moving or recolouring any control; putting the
    // amount back takes the mark away.
    void marksFollowTheEdits() {
        const QStringList before = layout();
        const QColor ownText = box("txtFare")->palette().color(QPalette::Active, QPalette::Text);
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));

        QVERIFY(marked(box("txtFare")));
        QVERIFY(marked(box("txtFareCalc")));
        QVERIFY(!marked(box("txtTaxes")));
        QCOMPARE(box("txtFare")->toolTip(), kRateFinding);
        QVERIFY(area()->isVisible());
        QCOMPARE(area()->text(), QStringLiteral("Fare chec&k: 1 finding"));
        QCOMPARE(area()->toolTip(), kRateFinding);
        QCOMPARE(layout(), before);
        // The field help text stays in the status bar beside the findings.
        QCOMPARE(run->form()->statusText().left(30), QStringLiteral("Should contain currency code a"));

        run->typeOver(box("txtFare"), QStringLiteral("nok4500"));
        QVERIFY(!marked(box("txtFare")));
        QCOMPARE(box("txtFare")->palette().color(QPalette::Active, QPalette::Text), ownText);
        QVERIFY(box("txtFare")->toolTip().isEmpty());
        QCOMPARE(area()->text(), kAddsUp);
        QCOMPARE(layout(), before);
    }

    // The status area always says where the check stands: the whole line read and agreeing, findings, or a line
    // not read in full with the reason the check gives; only findings are red. However long its text, the area
    // keeps its width, so the help texts beside it keep the room they were fitted to. A line the check cannot read
    // in full is never shown as one that adds up, and OK stores it without a question, as before.
    void statusAreaStates_data() {
        QTest::addColumn<QString>("fare");
        QTest::addColumn<QString>("fareCalc");
        QTest::addColumn<QString>("state");
        const QString sample = QStringLiteral("osl sk x/cph sk lon253.16mprono ba osl253.16mv7no nuc506.32end "
                                              "roe8.887530");
        QTest::newRow("adds up") << "nok4500" << sample << "adds up";
        QTest::newRow("fare changed") << "nok4600" << sample << "1 finding";
        QTest::newRow("fare and a component changed")
            << "nok4600" << QStringLiteral("osl sk x/cph sk lon263.16mprono ba osl253.16mv7no nuc506.32end roe8.887530")
            << "2 findings";
        QTest::newRow("closed side trip")
            << "nok5390"
            << QStringLiteral("osl sk lon253.16mprono (lon ba man50.00yowgb ba lon50.00yowgb) "
                              "ba osl253.16mv7no nuc606.32end roe8.887530")
            << "adds up";
        QTest::newRow("side trip left open")
            << "nok5390"
            << QStringLiteral("osl sk lon253.16mprono (lon ba man50.00yowgb ba lon50.00yowgb ba osl253.16mv7no "
                              "nuc606.32end roe8.887530")
            << "not read";
        QTest::newRow("an amount it cannot place")
            << "nok4500"
            << QStringLiteral("osl sk x/cph sk lon253.16mprono ba osl253.16mv7no 12.5.7 nuc506.32end roe8.887530")
            << "not read";
        QTest::newRow("no amounts") << "nok4500" << QStringLiteral("osl sk x/cph sk lon ba osl end") << "not read";
    }
    void statusAreaStates() {
        QFETCH(QString, fare);
        QFETCH(QString, fareCalc);
        QFETCH(QString, state);
        auto *bar = run->control<HelpStatusBar>("staTTIinput");
        const int width = area()->width();
        const QRect helpRoom = bar->messageRect();
        run->typeOver(box("txtFare"), fare);
        run->typeOver(box("txtFareCalc"), fareCalc);

        const FareCheck::Result result = FareCheck::check(FareCheck::inputOf(*run->form(), run->fare()));
        QString expected = QStringLiteral("Fare chec&k: ") + state;
        if (state == QLatin1String("not read")) {
            QVERIFY2(result.reading != FareCheck::Reading::Full, "the check read the whole line");
            QVERIFY(result.findings.isEmpty());
            if (!result.why.isEmpty())
                expected += QStringLiteral(" (%1)").arg(result.why);
        } else if (state == QLatin1String("adds up")) {
            QCOMPARE(result.reading, FareCheck::Reading::Full);
        }
        const QString text = area()->text();
        if (text.endsWith(QChar(0x2026))) { // cut at the area's width: the whole text leads the tool tip
            QVERIFY2(expected.startsWith(text.chopped(1)), qPrintable(text));
            QVERIFY(area()->toolTip().startsWith(QString(expected).remove(QLatin1Char('&')) + QLatin1Char('\n')));
        } else {
            QCOMPARE(text, expected);
        }
        QVERIFY(area()->isVisible());
        QCOMPARE(area()->palette().color(QPalette::ButtonText) == FareCheckMarks::markColour(),
                 !result.findings.isEmpty());
        QCOMPARE(marked(box("txtFareCalc")), !result.findings.isEmpty());
        QCOMPARE(area()->width(), width);
        QCOMPARE(bar->messageRect(), helpRoom);

        // The list: the findings, or the same standing in a sentence when there is nothing to list.
        QTest::mouseClick(area(), Qt::LeftButton);
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().title, kFareCheckTitle);
        if (result.findings.isEmpty()) {
            const QString sentence = state == QLatin1String("adds up")
                                         ? QStringLiteral("Every amount of the fare calculation was read")
                                         : QStringLiteral("The fare calculation was ");
            QVERIFY2(shown().first().text.startsWith(sentence), qPrintable(shown().first().text));
        } else {
            QStringList texts;
            for (const FareCheck::Finding &finding : result.findings)
                texts.append(finding.text);
            QCOMPARE(shown().first().text, texts.join(QLatin1Char('\n')));
        }
        shown().clear();

        // Only findings ask on OK; going back keeps the form open.
        questions().answer = false;
        clickOK();
        QCOMPARE(questions().asked.size(), result.findings.isEmpty() ? 0 : 1);
        QCOMPARE(run->ended(), result.findings.isEmpty());
    }

    // A reason longer than the area (it may quote the line) is cut with an ellipsis at the area's width and shown
    // whole, bounded and on one line, in the tool tip; an ampersand in it is shown, not taken as an access key.
    void longReasonCutToTheArea() {
        QStatusBar bar;
        QListWidget list;
        FareCheckMarks marks(
            &bar, &list, [](FareBox) { return nullptr; }, [](int) { return 0; });
        const int width = marks.statusArea()->width();
        FareCheck::Result result;
        result.reading = FareCheck::Reading::Partial;
        result.why = QStringLiteral("a piece R&D\n") + QString(200, QLatin1Char('X'));
        marks.show(result, 0);

        const QString text = marks.statusArea()->text();
        QVERIFY2(text.startsWith(QStringLiteral("Fare chec&k: not read (a piece R&&D X")), qPrintable(text));
        QVERIFY(text.endsWith(QChar(0x2026)));
        QCOMPARE(marks.statusArea()->width(), width);
        const QString tip = marks.statusArea()->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Fare check: not read (a piece R&D XXX")), qPrintable(tip));
        QCOMPARE(tip.count(QLatin1Char('\n')), 1); // the area's whole text, then the sentence
        QVERIFY(tip.contains(OutsideWords::cutMark(result.why.size())));
        QVERIFY(tip.size() < 400);
        QVERIFY(marks.listText().startsWith(QStringLiteral("The fare calculation was read only in part (a piece R&D")));
    }

    // Every price line of every bundled scenario as the agent gets it in the form: its fare calculation, printed as
    // a host prints it, is read in full and adds up.
    void bundledFaresAddUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("priceLine");
        for (const QString &name : Scenario::bundledNames()) {
            const Scenario scenario = FareUpdateHarness::scenario(name);
            for (int line = 1; line <= scenario.priceLines.size(); ++line)
                QTest::addRow("%s line %d", qPrintable(name), line) << name << line;
        }
    }
    void bundledFaresAddUp() {
        QFETCH(QString, name);
        QFETCH(int, priceLine);
        run->finish();
        run = std::make_unique<FareUpdateHarness>();
        Scenario scenario = FareUpdateHarness::scenario(name);
        const PriceLine line = scenario.priceLines.at(priceLine - 1);
        // The agent displays the price line by itself, so that the form opens on it.
        scenario.lastCommand = QStringLiteral("FQQ%1").arg(priceLine);
        run->startOnHost(scenario);
        QVERIFY(run->form());
        QCOMPARE(box("txtFareCalc")->text().section(QStringLiteral(" XF "), 0, 0), line.fareCalc);

        const FareCheck::Result result = FareCheck::check(FareCheck::inputOf(*run->form(), run->fare()));
        QStringList findings;
        for (const FareCheck::Finding &finding : result.findings)
            findings.append(finding.text);
        QCOMPARE(findings, QStringList());
        QVERIFY2(result.reading == FareCheck::Reading::Full, qPrintable(result.why));
        QCOMPARE(area()->text(), kAddsUp);
    }

    // The findings are one click or one key away, in a message of their own.
    void listOnClickOrKey_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("Alt+K") << true;
    }
    void listOnClickOrKey() {
        QFETCH(bool, byKey);
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        run->typeOver(box("txtTaxes"), QStringLiteral("284yq/173gb/81ub/92no/usd9.50xf"));
        run->typeOver(box("txtFareCalc"), run->fare().strFareCalc + QStringLiteral(" XF OSL4.5"));
        QCOMPARE(area()->text(), QStringLiteral("Fare chec&k: 2 findings"));
        if (byKey)
            QTest::keyClick(box("txtFareCalc"), Qt::Key_K, Qt::AltModifier);
        else
            QTest::mouseClick(area(), Qt::LeftButton);
        QTRY_COMPARE(shown().size(), 1); // a key clicks the area as an animation: it is released a moment later
        QCOMPARE(shown().first().title, kFareCheckTitle);
        QCOMPARE(
            shown().first().text,
            kRateFinding +
                QStringLiteral("\nThe airport amounts of the XF breakdown add up to 4.50, not to the XF tax 9.50."));
        QVERIFY(!run->ended());
    }

    // A date finding marks the NVB box while its segment is in the boxes, and the segment's list row always.
    void dateFindingMarksTheSegment() {
        run->typeOver(box("txtNVA"), QStringLiteral("20mar"));
        run->typeOver(box("txtNVB"), QStringLiteral("13mar"));
        QVERIFY(marked(box("txtNVB")));
        QVERIFY(!marked(box("txtNVA")));
        QCOMPARE(box("txtNVB")->toolTip(),
                 QStringLiteral("Segment 1 OSL-CPH: NVB 13MAR is after the flight date 12MAR."));
        QCOMPARE(run->list()->item(0)->foreground().color(), FareCheckMarks::markColour());

        run->clickRow(2);
        QVERIFY(!marked(box("txtNVB")));
        QCOMPARE(run->list()->item(0)->foreground().color(), FareCheckMarks::markColour());
        QCOMPARE(run->list()->item(0)->toolTip(),
                 QStringLiteral("Segment 1 OSL-CPH: NVB 13MAR is after the flight date 12MAR."));
        QCOMPARE(run->list()->item(1)->foreground(), QBrush());
        QVERIFY(area()->isVisible());

        run->clickRow(1);
        QVERIFY(marked(box("txtNVB")));
    }

    // Findings on OK: one question after the form's own checks; going back (the recorded default) sends nothing
    // and keeps every value as typed; storing anyway sends the three commands as always.
    void questionOnOK_data() {
        QTest::addColumn<bool>("storeAnyway");
        QTest::newRow("go back") << false;
        QTest::newRow("store anyway") << true;
    }
    void questionOnOK() {
        QFETCH(bool, storeAnyway);
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        run->clickRow(3);
        run->typeOver(box("txtNVA"), QStringLiteral("15mar")); // before the flight, and next year too late
        questions().answer = storeAnyway;
        QStringList buttonsWhileAsked;
        questions().onAsk = [&](const RecordingQuestions::Asked &) {
            for (const char *name : {"cmdOK", "cmdApply", "cmdCancel", "cmdReset"})
                buttonsWhileAsked.append(run->button(name)->isEnabled() ? "on" : "off");
        };
        const qsizetype commandsBefore = run->commands().size();
        clickOK();

        QCOMPARE(questions().asked.size(), 1);
        const RecordingQuestions::Asked &asked = questions().asked.first();
        QCOMPARE(asked.title, kFareCheckTitle);
        QCOMPARE(asked.text, QStringLiteral("The fare does not add up:\n\n- %1\n- Segment 3 LON-OSL: NVA 15MAR is "
                                            "before the flight date 19MAR.\n- Segment 3 LON-OSL: NVA 15MAR is before "
                                            "NVB 19MAR.\n\nStore it anyway?")
                                 .arg(kRateFinding));
        QCOMPARE(asked.proceed, QStringLiteral("&Store anyway"));
        QCOMPARE(asked.goBack, QStringLiteral("&Go back"));
        // No finding here has a single right value (NOK rounds in a direction the check does not know): no "Put
        // right".
        QCOMPARE(asked.answers, (QStringList{"&Store anyway", "&Go back"}));
        QCOMPARE(buttonsWhileAsked, (QStringList{"on", "off", "on", "on"})); // nothing held before the answer
        QVERIFY(shown().isEmpty());

        if (!storeAnyway) {
            QCOMPARE(run->commands().size(), commandsBefore);
            QVERIFY(!run->ended());
            QVERIFY(run->form()->isVisible());
            QCOMPARE(box("txtFare")->text(), QStringLiteral("NOK4600"));
            QCOMPARE(box("txtNVA")->text(), QStringLiteral("15MAR"));
            QCOMPARE(run->fare().astrNVA.at(3), QStringLiteral("19MAR")); // not applied either
            QVERIFY(run->button("cmdOK")->isEnabled());
            return;
        }
        QCOMPARE(run->ttiCommands().size(), 3);
        QVERIFY(run->ended());
        QCOMPARE(run->fare().astrNVA.at(3), QStringLiteral("15MAR"));
    }

    // A finding with one right value offers "Put right" beside the two answers, Go back still the default. Put
    // right writes the value into its box and nothing else: nothing is sent, the form stays open, the check runs
    // again and the next OK stores at once. Go back leaves everything as typed.
    void putRight_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("row"); // the row whose box is typed into; 0 for a fare-level box
        QTest::addColumn<QString>("typedBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rightBox");
        QTest::addColumn<QString>("right");
        QTest::newRow("fare from the local total") << "xf-taxes" << 0 << "txtFare"
                                                   << "usd420.00"
                                                   << "txtFare"
                                                   << "USD412.00";
        QTest::newRow("XF tax from the airport amounts") << "xf-taxes" << 0 << "txtTaxes"
                                                         << "30.90us/5.60yc/7.00xy/3.96xa/11.20ay/9.50xf"
                                                         << "txtTaxes"
                                                         << "30.90US/5.60YC/7.00XY/3.96XA/11.20AY/9.00XF";
        QTest::newRow("fare basis into the fare calculation")
            << "sample" << 3 << "txtFareBasis"
            << "mv7x"
            << "txtFareCalc"
            << "OSL SK X/CPH SK LON253.16MPRONO BA OSL253.16MV7X NUC506.32END ROE8.887530";
    }
    void putRight() {
        QFETCH(QString, scenario);
        QFETCH(int, row);
        QFETCH(QString, typedBox);
        QFETCH(QString, typed);
        QFETCH(QString, rightBox);
        QFETCH(QString, right);
        run->finish();
        run = std::make_unique<FareUpdateHarness>();
        run->startOnHost(FareUpdateHarness::scenario(scenario));
        QVERIFY(run->form());
        if (row > 0)
            run->clickRow(row);
        QLineEdit *typedInto = box(qPrintable(typedBox));
        run->typeOver(typedInto, typed);
        const QString typedText = typedInto->text();
        QVERIFY(marked(box(qPrintable(rightBox))));

        // Go back: everything as typed.
        questions().choice = 2;
        const qsizetype commandsBefore = run->commands().size();
        clickOK();
        QCOMPARE(questions().asked.size(), 1);
        QCOMPARE(questions().asked.first().answers, (QStringList{"&Store anyway", "&Put right", "&Go back"}));
        QCOMPARE(questions().asked.first().defaultAnswer, 2);
        QCOMPARE(typedInto->text(), typedText);
        QVERIFY(box(qPrintable(rightBox))->text() != right);

        // Put right.
        questions().choice = 1;
        clickOK();
        QCOMPARE(questions().asked.size(), 2);
        QCOMPARE(box(qPrintable(rightBox))->text(), right);
        if (typedInto != box(qPrintable(rightBox)))
            QCOMPARE(typedInto->text(), typedText); // the segment keeps the fare basis the agent typed
        QCOMPARE(run->commands().size(), commandsBefore);
        QVERIFY(!run->ended());
        QVERIFY(run->form()->isVisible());
        QVERIFY(shown().isEmpty());
        QCOMPARE(area()->text(), kAddsUp);
        QVERIFY(!marked(box(qPrintable(rightBox))));

        // The next OK stores at once, with the value put right.
        questions().choice = -1;
        clickOK();
        QCOMPARE(questions().asked.size(), 2);
        const QStringList tti = run->ttiCommands();
        QCOMPARE(tti.size(), 3);
        QVERIFY(run->ended());
        QVERIFY2(tti.join(QLatin1Char('\n')).contains(right.section(QLatin1Char('/'), -1)), qPrintable(tti.join('\n')));
        if (row > 0)
            QVERIFY(tti.last().contains(typedText));
    }

    // The form's own checks come first: a faulty box gives its message and no question.
    void faultyBoxesBeforeTheQuestion() {
        run->typeOver(box("txtFare"), QStringLiteral("nok4600"));
        run->typeOver(box("txtNVA"), QStringLiteral("32mar"));
        clickOK();
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown().first().text, notEntered(QStringLiteral("NVA")));
        QVERIFY(questions().asked.isEmpty());
        QVERIFY(run->ttiCommands().isEmpty());
    }
};

QTEST_MAIN(TestFrmTTIinputFareCheck)
#include "tst_frmttiinput_farecheck.moc"
