/*
 * Runs table-driven tests of the text checks on Common: membership in a character set, removal of
 * characters outside a set, and the day-and-month check. A script fixture is built before each
 * test row and torn down after it, so an error number read at the end of a test comes from that
 * row's own calls. The date tests keep two kinds of failure apart: a text that is no date gives
 * false and leaves the error number at 0, while a text the check cannot process throws ScriptError
 * and sets code 105.
 */
#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "tests/support/ScriptFixture.h"

#include <QTest>

namespace CC = CommonConstants;

// Qt Test pairs a slot with the slot of the same name plus _data and runs it once per row. The
// column names and types declared there must match the QFETCH lines, or the test aborts.
class TestTextChecks : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptFixture> fixture;
    // Borrowed from the fixture, which owns the object; valid from init() until cleanup().
    Common *common = nullptr;

private slots:
    void init() {
        fixture = std::make_unique<ScriptFixture>();
        common = &fixture->startWithHostObjects();
    }
    // The pointer is cleared before the fixture goes, so it never points at a destroyed object.
    void cleanup() {
        common = nullptr;
        fixture.reset();
    }

    void containsOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<bool>("expected");
        // Empty text gives false even though it has no offending character, and the empty set in
        // the next row does not change that.
        QTest::newRow("empty text, digits") << "" << CC::strDigits << false;
        QTest::newRow("empty text, empty set") << ""
                                               << "" << false;
        QTest::newRow("text, empty set") << "12"
                                         << "" << false;
        QTest::newRow("lower case against capitals") << "abc" << CC::strLetters << false;
        QTest::newRow("one lower case letter among capitals") << "ABcD" << CC::strLetters << false;
        QTest::newRow("relation") << "2,4-6" << CC::strRelation << true;
        QTest::newRow("relation with blank") << "2, 4" << CC::strRelation << false;
        QTest::newRow("amount") << "123.45" << CC::strAmount << true;
        QTest::newRow("amount with comma") << "123,45" << CC::strAmount << false;
        QTest::newRow("fare identifier") << "U" << CC::strFareIdentifier << true;
        QTest::newRow("invalid last character") << "FIUX" << CC::strFareIdentifier << false;
        // The allowed string is a set: neither its order nor repeated characters on either side
        // matter.
        QTest::newRow("order and duplicates of the set") << "AAB"
                                                         << "BBA" << true;
        // Unicode counts this character as a letter, so the row fails if membership in the set is
        // replaced by a general letter test.
        QTest::newRow("non-ASCII letter") << QStringLiteral("\u00C4") << CC::strLetters << false;
    }
    void containsOnly() {
        QFETCH(QString, text);
        QFETCH(QString, allowed);
        QFETCH(bool, expected);
        QCOMPARE(common->ContainsOnly(text, allowed), expected);
    }

    void stripInvalidChars_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("expected");
        // Nothing takes the place of a removed character, so the 4 and the 7 on either side of the
        // slash join into 47.
        QTest::newRow("blank and slash") << "2 -4/7" << CC::strRelation << "2-47";
        QTest::newRow("empty text") << "" << CC::strRelation << "";
        // Guards against skipping a character after a removal: once the first point is gone the
        // second moves into its position, and a loop that stepped on regardless would leave "1.2".
        QTest::newRow("two adjacent invalid") << "1..2" << CC::strDigits << "12";
        QTest::newRow("invalid at both ends") << "/12/" << CC::strDigits << "12";
        QTest::newRow("nothing valid") << "ab/" << CC::strDigits << "";
        QTest::newRow("empty set removes all") << "ABC"
                                               << ""
                                               << "";
        QTest::newRow("all valid unchanged") << "NYC1" << CC::strLettersDigits << "NYC1";
        QTest::newRow("case matters") << "AbC" << CC::strLetters << "AC";
    }
    void stripInvalidChars() {
        QFETCH(QString, text);
        QFETCH(QString, allowed);
        QFETCH(QString, expected);
        // Kept to show that StripInvalidChars returns its result and leaves the caller's text as
        // it was.
        const QString original = text;
        QCOMPARE(common->StripInvalidChars(text, allowed), expected);
        QCOMPARE(text, original);
    }

    void isValidDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("expected");
        const QString f = QStringLiteral("DDMMM");
        QTest::newRow("12SEP") << "12SEP" << f << true;
        QTest::newRow("7JAN") << "7JAN" << f << true;
        QTest::newRow("07JAN") << "07JAN" << f << true;
        // Several spellings of a month are accepted, such as DES beside DEC, and the month's
        // length holds for them too, as 31OKT and 31MAI show below.
        QTest::newRow("12OKT") << "12OKT" << f << true;
        QTest::newRow("1MAI") << "1MAI" << f << true;
        // A day past the length of its month is on no calendar; the date has no year, so 29FEB is one.
        QTest::newRow("29FEB") << "29FEB" << f << true;
        QTest::newRow("30FEB") << "30FEB" << f << false;
        QTest::newRow("31FEB") << "31FEB" << f << false;
        QTest::newRow("30APR") << "30APR" << f << true;
        QTest::newRow("31APR") << "31APR" << f << false;
        QTest::newRow("31JUN") << "31JUN" << f << false;
        QTest::newRow("31SEP") << "31SEP" << f << false;
        QTest::newRow("31NOV") << "31NOV" << f << false;
        QTest::newRow("31JAN") << "31JAN" << f << true;
        QTest::newRow("31MAR") << "31MAR" << f << true;
        QTest::newRow("31JUL") << "31JUL" << f << true;
        QTest::newRow("31AUG") << "31AUG" << f << true;
        QTest::newRow("31DEC") << "31DEC" << f << true;
        QTest::newRow("31MAI") << "31MAI" << f << true;
        QTest::newRow("31OKT") << "31OKT" << f << true;
        QTest::newRow("31DES") << "31DES" << f << true;
        // The day is rounded before it is compared with the month's length: 30.5 goes to the even
        // 30, too long for FEB but accepted for JAN further down.
        QTest::newRow("30.5FEB rounds to 30") << "30.5FEB" << f << false;
        QTest::newRow("29.4FEB rounds to 29") << "29.4FEB" << f << true;
        QTest::newRow("01MAJ") << "01MAJ" << f << true;
        QTest::newRow("25DES") << "25DES" << f << true;
        QTest::newRow("15DEC") << "15DEC" << f << true;
        QTest::newRow("00JAN") << "00JAN" << f << false;
        QTest::newRow("32JAN") << "32JAN" << f << false;
        QTest::newRow("12sep") << "12sep" << f << false;
        // The last three characters are the month and all before them is the day, so this splits
        // into "12S" and "EPT".
        QTest::newRow("12SEPT") << "12SEPT" << f << false; // month part EPT
        QTest::newRow("AAJAN") << "AAJAN" << f << false;
        // Three characters are enough to split: the day part is empty, which is invalid but not a
        // fault. Two characters are a fault, see isValidDateFault_data.
        QTest::newRow("JAN") << "JAN" << f << false;
        QTest::newRow("12XYZ") << "12XYZ" << f << false;
        // The day part is a plain number: blanks, a sign and one decimal point are allowed, nothing else.
        QTest::newRow("blanks around day") << " 5 JAN" << f << true;
        QTest::newRow("plus sign") << "+5JAN" << f << true;
        // The sign itself can be read; the day fails because -5 is below 1.
        QTest::newRow("minus sign") << "-5JAN" << f << false;
        QTest::newRow("decimal day") << "5.4JAN" << f << true;
        QTest::newRow("decimal comma") << "5,4JAN" << f << false;
        // A general number parser would read 1E1 as 10, a valid day, so the notation has to be
        // turned down before conversion.
        QTest::newRow("exponent") << "1E1JAN" << f << false;
        QTest::newRow("two points") << "1.2.3JAN" << f << false;
        QTest::newRow("point only") << ".JAN" << f << false;
        QTest::newRow("sign only") << "+JAN" << f << false;
        QTest::newRow("blank only") << " JAN" << f << false;
        QTest::newRow("hex") << "0x1JAN" << f << false;
        // Banker's rounding to a whole day.
        QTest::newRow("0.5 rounds to 0") << "0.5JAN" << f << false;
        QTest::newRow("0.51 rounds to 1") << "0.51JAN" << f << true;
        // A half goes to the even neighbour: 1.5 becomes 2 and 31.5 becomes 32, but 0.5 becomes 0
        // and 30.5 becomes 30.
        QTest::newRow("1.5 rounds to 2") << "1.5JAN" << f << true;
        QTest::newRow("31.5 rounds to 32") << "31.5JAN" << f << false;
        QTest::newRow("30.5 rounds to 30") << "30.5JAN" << f << true;
        QTest::newRow("31.4999 rounds to 31") << "31.4999JAN" << f << true;
        QTest::newRow("31.50000000000000000001 rounds up") << "31.50000000000000000001JAN" << f << false;
        QTest::newRow("-0.4 rounds to 0") << "-0.4JAN" << f << false;
        QTest::newRow("leading zeros") << "00000000012JAN" << f << true;
        // Any format other than exactly DDMMM makes every text invalid.
        QTest::newRow("lower-case format") << "12SEP"
                                           << "ddmmm" << false;
        QTest::newRow("other format") << "12SEP"
                                      << "DDMMMYY" << false;
        QTest::newRow("empty format") << "12SEP"
                                      << "" << false;
        // The format is judged before the text is split: the same empty text with DDMMM is a fault
        // with code 105.
        QTest::newRow("other format, short text") << ""
                                                  << "DD" << false;
    }
    void isValidDate() {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(bool, expected);
        QCOMPARE(common->IsValidDate(text, format), expected);
        // An invalid date is an ordinary answer, so no error may be left behind.
        QCOMPARE(common->objServices->ErrorNumber(), 0);
    }

    // A text that cannot be split into day and month parts, and a day beyond the 16-bit range, are faults of
    // the check, reported with its code 105.
    void isValidDateFault_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("one character") << "1";
        QTest::newRow("two characters") << "1J";
        QTest::newRow("day overflow") << "99999JAN";
        // 32767.5 rounds to the even 32768, one past the largest signed 16-bit value.
        QTest::newRow("day rounds beyond range") << "32767.5JAN";
    }
    void isValidDateFault() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->IsValidDate(text, QStringLiteral("DDMMM")));
        // The error details must still be readable after the exception has been caught.
        QCOMPARE(common->objServices->ErrorNumber(), 105);
        QCOMPARE(common->objServices->ErrorTitle(), QStringLiteral("Tarifix"));
        QCOMPARE(common->objServices->ErrorText(), QStringLiteral("A general error has occurred."));
    }

    // The first handler that sees a failure fixes the code: the check's own code stays when a caller's handler
    // (here that of the date box check) passes it on.
    void firstFailureKeepsItsCode() {
        // The one-character text makes the inner check fail with 105; 160 would appear here if the
        // outer handler replaced the code.
        QVERIFY_THROWS_EXCEPTION(ScriptError, common->Guard(160, [&] {
            return common->IsValidDate(QStringLiteral("1"), QStringLiteral("DDMMM"));
        }));
        QCOMPARE(common->objServices->ErrorNumber(), 105);
    }

    // Both ends of the signed 16-bit range still convert, so these days are merely outside the
    // month and give false without an error.
    void largestDayInRangeIsOnlyInvalid() {
        QCOMPARE(common->IsValidDate(QStringLiteral("32767JAN"), QStringLiteral("DDMMM")), false);
        QCOMPARE(common->IsValidDate(QStringLiteral("-32768JAN"), QStringLiteral("DDMMM")), false);
        QCOMPARE(common->objServices->ErrorNumber(), 0);
    }
};

// Runs the tests without a GUI application, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTextChecks)
#include "tst_textchecks.moc"
