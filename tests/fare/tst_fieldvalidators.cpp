/*
 * Runs the fare form's field validators on good and bad texts and compares the message they
 * return: empty for a correct text, otherwise the label, a fixed wording and CRLF. Table rows name
 * a validator, and a lookup turns that name into a function pointer. The whole-form tests start
 * from a form that passes, spoil chosen boxes, and check which lines come back and in what order.
 * A new script fixture is built before a test or data row runs and dropped after it, so rows share
 * no fixture state.
 */
#include "fare/FieldValidators.h"
#include "tests/support/FakeFareView.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>
#include <memory>

namespace {
using Validator = QString (*)(Common &, const QString &, const QString &);

const QString kLabel = QStringLiteral("Box");
// The message expected for a wrong text under kLabel. It spells the label out again, so the two
// constants must change together.
const QString kWrong = QStringLiteral("Box: not entered correctly.\r\n");

// Adds one row per text, all expected correct or all expected wrong.
void rows(const char *validator, bool correct, const QStringList &texts) {
    for (const QString &text : texts) {
        // The row name carries validator, verdict and text, so a failure identifies its own case:
        // 31APR becomes "date wrong [31APR]".
        const QString name =
            QStringLiteral("%1 %2 [%3]")
                .arg(QLatin1String(validator), correct ? QStringLiteral("correct") : QStringLiteral("wrong"), text);
        // newRow copies the name, so the temporary byte array may end with this statement. The
        // values must follow the column order set in validators_data().
        QTest::newRow(name.toUtf8().constData()) << QString::fromLatin1(validator) << text << correct;
    }
}

// Maps the name in a data row to the function to call. An unknown name gives nullptr, which
// validators() reports as a failed row before calling it. ValidateFareCalc cannot be listed, as it
// takes no Common and so does not fit Validator.
Validator validatorNamed(const QString &name) {
    if (name == QLatin1String("date"))
        return &FieldValidators::ValidateDate;
    if (name == QLatin1String("relation"))
        return &FieldValidators::ValidateRelation;
    if (name == QLatin1String("taxes"))
        return &FieldValidators::ValidateTaxes;
    if (name == QLatin1String("equiv"))
        return &FieldValidators::ValidateEquivFare;
    if (name == QLatin1String("fare"))
        return &FieldValidators::ValidateFare;
    if (name == QLatin1String("identifier"))
        return &FieldValidators::ValidateFareIdentifier;
    return nullptr;
}

// A texts' form where every box is correct; a test spoils the boxes it is about.
FakeFareView correctForm() {
    FakeFareView form;
    form.texts[FareBox::NVA] = QStringLiteral("12SEP");
    // An empty text is correct here and for Equiv below, while an empty Fare or FareIdentifier
    // would be reported.
    form.texts[FareBox::NVB] = QString();
    form.texts[FareBox::PassRel] = QStringLiteral("1");
    form.texts[FareBox::SegRel] = QStringLiteral("1-2");
    form.texts[FareBox::Taxes] = QStringLiteral("200NO/150XT");
    form.texts[FareBox::Equiv] = QString();
    form.texts[FareBox::Fare] = QStringLiteral("NOK4500");
    form.texts[FareBox::FareIdentifier] = QStringLiteral("F");
    form.texts[FareBox::FareCalc] = QStringLiteral("OSL SK X/CPH SK LON450.00NUC450.00END");
    return form;
}

// Same wording as kWrong under another label. Each result ends in CRLF, so several can be joined
// with + to form the expected message of a whole form.
QString line(const char *label) {
    return QString::fromLatin1(label) + QStringLiteral(": not entered correctly.\r\n");
}
} // namespace

class TestFieldValidators : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fixture;
    // Valid only between init() and cleanup(), because the reference points into the current
    // fixture.
    Common &common() { return *fixture->common; }

private slots:
    // Qt Test calls this before each test function, and once per row when the test has a _data
    // slot.
    void init() {
        fixture = std::make_unique<ScriptFixture>();
        fixture->startWithHostObjects();
    }
    void cleanup() { fixture.reset(); }

    void validators_data() {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("correct");

        // No year is given, so 29FEB must pass. One- and two-digit days are both accepted, as are
        // the month spellings MAI and MAJ.
        rows("date", true,
             {"", "1SEP", "01SEP", "12SEP", "9DES", "1OKT", "29FEB", "7JAN", "1MAI", "12MAJ", "31DEC", "30APR"});
        // The day is checked against its month: 31APR fails though 30APR passes. Lower case, signs
        // and surrounding text fail too.
        rows("date", false,
             {"00SEP", "32SEP", "SEP12", "12XYZ", "12sep", " 1SEP", "123SEP", "SEP", "1SE", "+1SEP", "1.SEP", "99SEP",
              "AASEP", "31APR", "31JUN", "30FEB", "31FEB", "31SEP", "31NOV"});

        // A closing hyphen passes after two digits (12-) but not after one (1-), nor at the end of
        // a longer chain (1-2-3-).
        rows("relation", true, {"", "2,4,7,11", "2-6", "12-15", "2-16", "12-", "1-2-3", "7"});
        rows("relation", false,
             {"2--6", "2,,4", ",2", "2,", "123", "-12", "123-4", "12345", "1a", "1-2-3-", "1 ", "1-", "12-456"});

        // An empty piece ends the check: 200no fails alone but passes as /200no, and 15,0XT passes
        // after a double slash but fails after a single one.
        rows("taxes", true, {"", "200NO/150XT", "/200no", "200NO//15,0XT", "200NO", "12345678901NO", "200NO/"});
        rows("taxes", false, {"200no", "200NO/15,0XT", "200NO /150XT", "12345678901no", "200NO/150XT/1-0"});

        // Currency and amount may each stand alone here, unlike in a fare, where NOK without
        // anything after it is wrong.
        rows("equiv", true, {"", "EUR560", "560.00", "EUR"});
        rows("equiv", false, {"EUR 560", "eur560", "EUR560/", " "});

        rows("fare", true, {"NOK450", "NOK450.50", "NOK.", "NOK4500"});
        rows("fare", false, {"", "NOK", "NO450", "nok450", "NOK 450", "NOK450A", "N", "NOK-450", "1NOK450"});

        rows("identifier", true, {"F", "U", "I", "f", "u", "i"});
        rows("identifier", false, {"", "X", "FF", " ", "F "});
    }
    void validators() {
        QFETCH(QString, validator);
        QFETCH(QString, text);
        QFETCH(bool, correct);
        const Validator validate = validatorNamed(validator);
        // Stops the row before a null pointer is called.
        QVERIFY(validate);
        QCOMPARE(validate(common(), text, kLabel), correct ? QString() : kWrong);
        // The verdict must come from the return value alone, with no error number left behind in
        // the services object.
        QCOMPARE(fixture->common->objServices->ErrorNumber(), 0);
    }

    void twentyTaxesPassWhenEachPasses() {
        QStringList taxes;
        // Gives 10XT to 29XT. The faulty piece added afterwards is the 21st, so it is found only
        // if the walk goes past twenty.
        for (int i = 0; i < 20; ++i)
            taxes.append(QStringLiteral("%1XT").arg(10 + i));
        QCOMPARE(FieldValidators::ValidateTaxes(common(), taxes.join(QLatin1Char('/')), kLabel), QString());
        taxes.append(QStringLiteral("1x"));
        QCOMPARE(FieldValidators::ValidateTaxes(common(), taxes.join(QLatin1Char('/')), kLabel), kWrong);
    }

    void aLongPastedTextIsCheckedWithoutDelay() {
        // Hostile paste: half a million pieces; the walk must stay linear and find the fault at the very end.
        QString taxes = QStringLiteral("1A/").repeated(500000);
        // The text ends in a slash, so its last piece is empty and passes; the next line fills
        // that piece with lower case.
        QCOMPARE(FieldValidators::ValidateTaxes(common(), taxes, kLabel), QString());
        taxes += QStringLiteral("1a");
        QCOMPARE(FieldValidators::ValidateTaxes(common(), taxes, kLabel), kWrong);
        // Only the final number is wrong, because it has three digits.
        const QString relation = QStringLiteral("1,").repeated(500000) + QStringLiteral("123");
        QCOMPARE(FieldValidators::ValidateRelation(common(), relation, kLabel), kWrong);
    }

    // The help text promises from 1 to 248 characters; a longer fare calculation would make a command the
    // terminal refuses after the fare was stored. Characters beyond ASCII count as one each.
    void fareCalcLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("correct");
        QTest::newRow("one character") << "A" << true;
        QTest::newRow("248 characters") << QString(248, QLatin1Char('A')) << true;
        // This character takes three bytes in UTF-8, so a limit counted in bytes would see 744 and
        // refuse the text.
        QTest::newRow("248 characters beyond ASCII") << QString(248, QChar(0x20AC)) << true;
        QTest::newRow("249 characters") << QString(249, QLatin1Char('A')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a pasted page") << QString(100000, QLatin1Char('A')) << false;
    }
    void fareCalcLength() {
        QFETCH(QString, text);
        QFETCH(bool, correct);
        QCOMPARE(FieldValidators::ValidateFareCalc(text, kLabel), correct ? QString() : kWrong);
    }

    void theLabelStartsTheLine() {
        QCOMPARE(FieldValidators::ValidateFare(common(), QStringLiteral("NOK"), QStringLiteral("Fare")),
                 QStringLiteral("Fare: not entered correctly.\r\n"));
    }

    void allCorrectGivesAnEmptyMessage() {
        QCOMPARE(FieldValidators::ValidateFareUpdateForm(common(), correctForm()), QString());
    }

    void faultyBoxesAreListedInCheckOrder_data() {
        // Stored as int because QList<int> works as a test column without registering a metatype
        // for FareBox.
        QTest::addColumn<QList<int>>("spoiled"); // FareBox values, in the order the agent spoiled them
        QTest::addColumn<QString>("expected");
        // Fare is spoiled first but NVA is expected first, so the message must follow the check
        // order.
        QTest::newRow("NVA and fare") << QList<int>{int(FareBox::Fare), int(FareBox::NVA)}
                                      << line("NVA") + line("Fare");
        QTest::newRow("both dates") << QList<int>{int(FareBox::NVB), int(FareBox::NVA)} << line("NVA") + line("NVB");
        // Covers eight boxes; the fare calculation has its own row below.
        QTest::newRow("every box")
            << QList<int>{int(FareBox::FareIdentifier), int(FareBox::Fare),    int(FareBox::Equiv), int(FareBox::Taxes),
                          int(FareBox::SegRel),         int(FareBox::PassRel), int(FareBox::NVB),   int(FareBox::NVA)}
            << line("NVA") + line("NVB") + line("Passenger Relation") + line("Segment Relation") + line("Taxes") +
                   line("Equivalent Fare") + line("Fare") + line("Fare Identifier");
        QTest::newRow("relations only") << QList<int>{int(FareBox::SegRel), int(FareBox::PassRel)}
                                        << line("Passenger Relation") + line("Segment Relation");
        QTest::newRow("fare calculation last")
            << QList<int>{int(FareBox::FareCalc), int(FareBox::Fare)} << line("Fare") + line("Fare Calculation");
    }
    void faultyBoxesAreListedInCheckOrder() {
        QFETCH(QList<int>, spoiled);
        QFETCH(QString, expected);
        FakeFareView form = correctForm();
        // "a,," is wrong for the other boxes, but its three characters are within the fare
        // calculation's length limit, so that box needs 249 characters to fail.
        for (int box : spoiled)
            form.texts[FareBox(box)] =
                FareBox(box) == FareBox::FareCalc ? QString(249, QLatin1Char('A')) : QStringLiteral("a,,");
        QCOMPARE(FieldValidators::ValidateFareUpdateForm(common(), form), expected);
    }

    void theSegmentBoxesAreNotChecked() {
        FakeFareView form = correctForm();
        form.texts[FareBox::FareBasis] = QStringLiteral("a b");
        form.texts[FareBox::BG] = QStringLiteral("???");
        // A check on either box added to ValidateFareUpdateForm would break this comparison.
        QCOMPARE(FieldValidators::ValidateFareUpdateForm(common(), form), QString());
    }

    void priceLineNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Valid numbers run from 1 to 99 in at most two digits, and a leading zero is allowed.
        QTest::newRow("5") << "5" << true;
        QTest::newRow("05 as typed") << "05" << true;
        QTest::newRow("10") << "10" << true;
        QTest::newRow("99") << "99" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("00") << "00" << false;
        QTest::newRow("100") << "100" << false;
        QTest::newRow("leading blank") << " 5" << false;
        QTest::newRow("trailing blank") << "5 " << false;
        QTest::newRow("point") << "5." << false;
        QTest::newRow("plus") << "+5" << false;
        QTest::newRow("minus") << "-1" << false;
        QTest::newRow("letter") << "a" << false;
        // A floating-point parser would read this as 10, so the text must be judged by its
        // characters.
        QTest::newRow("exponent") << "1e1" << false;
        // U+0665 is a digit to QChar::isDigit, yet only 0 to 9 may pass.
        QTest::newRow("other script digit") << QString(QChar(0x0665)) << false;
    }
    void priceLineNumber() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(FieldValidators::IsValidPriceLineNumber(common(), text), valid);
    }
};

// Starts a QCoreApplication without a GUI, which is enough because the form is a fake.
QTEST_GUILESS_MAIN(TestFieldValidators)
#include "tst_fieldvalidators.moc"
