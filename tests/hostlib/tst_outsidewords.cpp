/*
 * Checks how text from outside is made fit to show: control and separator characters turn into
 * blanks one for one, and text longer than a bound is cut and given a mark with the original
 * length. The table rows run through one comparison, and a separate test leaves the bound to its
 * default and builds the expected mark with cutMark. No application object is needed, because only
 * strings are handled.
 */
#include "hostlib/OutsideWords.h"

#include <QTest>

class TestOutsideWords : public QObject {
    Q_OBJECT

private slots:
    void shown_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("expected");
        const QString mark = QStringLiteral(" ... [cut: %1 characters in all]");
        QTest::newRow("short: unchanged") << "INVALID FORMAT" << 300 << "INVALID FORMAT";
        QTest::newRow("empty") << "" << 300 << "";
        QTest::newRow("exactly the bound: not cut")
            << QString(300, QLatin1Char('A')) << 300 << QString(300, QLatin1Char('A'));
        QTest::newRow("one over the bound")
            << QString(301, QLatin1Char('A')) << 300 << QString(300, QLatin1Char('A')) + mark.arg(301);
        // CR and LF each become a blank of their own, so the CR LF pair leaves two blanks between
        // A and B.
        QTest::newRow("line breaks and tabs as blanks") << "A\r\nB\tC\nD" << 300 << "A  B C D";
        QTest::newRow("escape sequence") << "\x1b[31mRED\x1b[0m" << 300 << " [31mRED [0m";
        QTest::newRow("direction override and zero width") << QStringLiteral("AB\u202eCD\u200bE") << 300 << "AB CD E";
        QTest::newRow("line and paragraph separators") << QStringLiteral("A\u2028B\u2029C") << 300 << "A B C";
        QTest::newRow("letters beyond Latin kept") << QStringLiteral("ÅØ Ж") << 300 << QStringLiteral("ÅØ Ж");
        // A cut never splits a character made of two UTF-16 units.
        QTest::newRow("surrogate pair at the cut")
            << QStringLiteral("AB\U0001F600C") << 3 << QStringLiteral("AB") + mark.arg(5);
        // The mark counts the six characters given, not the three kept; the line break inside the
        // kept part still turns into a blank.
        QTest::newRow("cut text with controls")
            << QStringLiteral("A\nBCDE") << 3 << QStringLiteral("A B") + mark.arg(6);
    }
    void shown() {
        QFETCH(QString, words);
        QFETCH(int, maxChars);
        QFETCH(QString, expected);
        QCOMPARE(OutsideWords::shown(words, maxChars), expected);
    }

    // Megabytes of words become a short text (the default bound) at once.
    void hugeWordsBecomeShort() {
        const QString huge(4 * 1024 * 1024, QLatin1Char('x'));
        const QString result = OutsideWords::shown(huge);
        QCOMPARE(result.left(OutsideWords::MaxShownChars), huge.left(OutsideWords::MaxShownChars));
        QCOMPARE(result.mid(OutsideWords::MaxShownChars), OutsideWords::cutMark(huge.size()));
    }
};

QTEST_APPLESS_MAIN(TestOutsideWords)
#include "tst_outsidewords.moc"
