/*
 * Feeds fares to the fare check in two ways: as JSON lines to the built program in a child
 * process, and straight to BulkFareCheck::checkLine where the exact bytes of an answer matter. For
 * each table row, realLines reads the fare calculation itself with FareCalcReader, uses that
 * reading to decide which altered copies can be made, and sends the fare and its copies in one
 * run. Answers are matched to copies by position, so the fare as printed has to stay first. Counts
 * gather in figuresOf across the rows and are printed once all tests have run.
 */
#include "fare/BulkFareCheck.h"
#include "fare/FareCalcReader.h"
#include "fare/FareCheck.h"
#include "hostsim/Scenario.h"
#include "tests/support/BundledPriceLines.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Amounts are whole millionths, so 101.35 is 101350000 and adding to an amount brings in no
// floating-point error.
constexpr qint64 kMicros = 1000000;

// The program over some lines: its answer lines and its exit status. Bounded in time; ended when it overruns.
struct Answers {
    // One object per non-empty output line, in the order printed; callers match them to their
    // input by index. Output that is not a JSON object leaves an empty object in its place, so the
    // positions still hold.
    QList<QJsonObject> lines;
    QByteArray raw;
    // Stays -1 when the program does not start, overruns or crashes, so a comparison with a real
    // exit status fails in those cases.
    int exitCode = -1;
};

// Sends all lines at once and collects the whole output after the program has ended. It makes no
// test checks itself: on failure the caller gets the defaults, or what was read before a crash,
// and fails on the exit status.
Answers runProgram(const QList<QByteArray> &lines) {
    Answers answers;
    QProcess process;
    process.start(QStringLiteral(FARECHECK_BIN), QStringList());
    if (!process.waitForStarted(10000))
        return answers;
    // QProcess only buffers these writes; the bytes go out while waitForFinished runs, which takes
    // in the output as well, so neither pipe can fill up and block the other side.
    for (const QByteArray &line : lines)
        process.write(line + '\n');
    // Gives the child the end of its input once the buffered lines are written. A program that
    // reads until then would otherwise run into the time limit below.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        // The second wait lets the killed child be collected before the QProcess object is
        // destroyed at the return.
        process.waitForFinished(5000);
        return answers;
    }
    answers.raw = process.readAllStandardOutput();
    // QProcess gives a meaningful exit code for a normal exit alone, so a crash is mapped to -1.
    answers.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The line feed after the last answer leaves an empty piece at the end of the split, which
    // must not count as an answer.
    for (const QByteArray &line : answers.raw.split('\n')) {
        if (!line.isEmpty())
            answers.lines.append(QJsonDocument::fromJson(line).object());
    }
    return answers;
}

// The kinds of the findings in the order given, duplicates kept. An answer without a "findings"
// array, such as an error line, gives an empty list, so callers look at "read" as well.
QStringList kinds(const QJsonObject &answer) {
    QStringList result;
    for (const QJsonValue &finding : answer.value(QStringLiteral("findings")).toArray())
        result.append(finding.toObject().value(QStringLiteral("kind")).toString());
    return result;
}

// The whole answer on one line, for the failure messages.
QString texts(const QJsonObject &answer) {
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// Writes a non-negative amount with the given number of decimals, six at most. The fraction is
// padded to six digits and then cut, not rounded: 101350000 with 2 decimals gives "101" and
// "350000", so "101.35". Without the padding, 5050000 would lose its zero and read 5.50 instead of
// 5.05.
QString formatMicros(qint64 micros, int decimals) {
    QString text = QString::number(micros / kMicros);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(micros % kMicros, 6, 10, QLatin1Char('0')).left(decimals);
    return text;
}

// A date of today for a line: its pricing date ("20NOV17WAS"), else its first flight in 2025.
QString todayOf(const QString &line, const QJsonArray &segments) {
    // The order matters: the position plus one is the month number in the dates built below.
    static const QStringList months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // For "20NOV17WAS", characters 2 to 4 are the month and 5 to 6 the year, which gives
    // 2017-11-20. A line that starts with a city, such as "OSL DY TRD", has no month there and
    // falls through to the segments.
    if (line.size() > 7 && months.contains(line.mid(2, 3)) && line.at(5).isDigit() && line.at(6).isDigit())
        return QStringLiteral("20%1-%2-%3")
            .arg(line.mid(5, 2))
            .arg(months.indexOf(line.mid(2, 3)) + 1, 2, 10, QLatin1Char('0'))
            .arg(line.left(2));
    // A segment date has no year, so "12MAR" becomes 2025-03-12. An empty list or a date of
    // another form leaves the fixed day below.
    const QString first = segments.isEmpty() ? QString() : segments.first().toObject().value("date").toString();
    if (first.size() == 5 && months.contains(first.mid(2)))
        return QStringLiteral("2025-%1-%2")
            .arg(months.indexOf(first.mid(2)) + 1, 2, 10, QLatin1Char('0'))
            .arg(first.left(2));
    // A fixed day rather than the clock, so that the result of a row does not change with the day
    // the tests run.
    return QStringLiteral("2025-01-01");
}

// The lines a row sends: the fare as it is, then its altered copies, each with the kind of finding it must give.
struct Variant {
    // Names the alteration in the failure message.
    QString name;
    // The complete fare as sent, not just the changed field.
    QJsonObject fare;
    // The finding kind the answer must contain: empty for the fare as printed, kReadAlike for the
    // spaced copy, which is compared with the first answer instead.
    QString kind;
};

// The fare amount moved by two rounding units, when the check knows the unit and the total is compared with it.
std::optional<QJsonObject> fareOffByTwoUnits(const QJsonObject &fare, const FareCalcReader::Calculation &calc) {
    // The box holds a three-letter currency followed directly by the amount, as in "NOK899".
    const QString box = fare.value("fare").toString();
    // Zero is taken to mean that no rounding unit is known for the currency; no copy is made then.
    const qint64 unit = FareCheck::roundingUnit(box.left(3));
    const std::optional<FareCalcReader::Amount> amount = FareCalcReader::readAmount(QStringView(box).mid(3));
    // The total can be set against the fare in two cases: it is in NUC and the line has a rate, or
    // it is in the fare's own currency. The stored-fare example has a NUC total, a NOK fare and no
    // ROE, so it gets no altered copy.
    const bool compared = (calc.currency == QLatin1String("NUC") && calc.rate) || calc.currency == box.left(3);
    if (unit == 0 || !amount || !compared)
        return std::nullopt;
    QJsonObject altered = fare;
    // Keeps the number of decimals of the original. With a unit of 1000000 micros, "NOK899" would
    // become "NOK901".
    altered["fare"] = box.left(3) + formatMicros(amount->micros + 2 * unit, amount->decimals);
    return altered;
}

// The XF tax + 1.00, when it is paid in US dollars and the line has a breakdown to compare it with.
std::optional<QJsonObject> xfTaxPlusOne(const QJsonObject &fare, const FareCalcReader::Calculation &calc) {
    const QString equiv = fare.value("equiv").toString();
    // A filled equivalent amount takes the place of the fare in telling which currency is paid.
    const QString paid = (equiv.isEmpty() ? fare.value("fare").toString() : equiv).left(3);
    if (paid != QLatin1String("USD") || !calc.xfAmounts)
        return std::nullopt;
    // Taxes are joined by slashes, each an amount followed by its two-letter code, as in
    // "200NO/150XT".
    QStringList pieces = fare.value("taxes").toString().split(QLatin1Char('/'));
    for (QString &piece : pieces) {
        if (!piece.endsWith(QLatin1String("XF")))
            continue;
        // Cuts the two letters of the code off, leaving the amount. An XF amount that cannot be
        // read ends the attempt without a copy.
        const std::optional<FareCalcReader::Amount> amount = FareCalcReader::readAmount(QStringView(piece).chopped(2));
        if (!amount)
            return std::nullopt;
        // At least two decimals are written, so "4.5XF" becomes "5.50XF". The first XF piece alone
        // is changed; the breakdown in the line stays as it was and no longer agrees with it.
        piece = formatMicros(amount->micros + kMicros, std::max(amount->decimals, 2)) + QStringLiteral("XF");
        QJsonObject altered = fare;
        altered["taxes"] = pieces.join(QLatin1Char('/'));
        return altered;
    }
    return std::nullopt;
}

// The first fare component + 10.
std::optional<QJsonObject> componentPlusTen(const QJsonObject &fare, const FareCalcReader::Calculation &calc) {
    // Raises one component and leaves the total alone, so the sum of the components is 10 too
    // high.
    for (const FareCalcReader::Piece &piece : calc.pieces) {
        if (piece.kind != FareCalcReader::PieceKind::Component)
            continue;
        QString line = fare.value("fareCalc").toString();
        // Position and length refer to the string calc was read from, so calc must come from this
        // same fare, unchanged.
        line.replace(piece.position, piece.length,
                     formatMicros(piece.amount.micros + 10 * kMicros, piece.amount.decimals));
        QJsonObject altered = fare;
        altered["fareCalc"] = line;
        return altered;
    }
    return std::nullopt;
}

// The line spaced out as some printers print it: the total's currency, its amount and END apart, a blank after END
// and after ROE, a blank before the XT and XF breakdowns ("NUC 633.00 END ROE 1.000000 XF IAD4.5").
QJsonObject spacedTwin(const QJsonObject &fare) {
    // The steps run on each other's results. "NUC633.00ENDROE1.000000XF" becomes "NUC 633.00
    // ENDROE1.000000XF" in the first, the third parts END from ROE, the fourth ROE from its rate,
    // and the last sets XF apart. The second catches an amount that already stands apart from its
    // currency. A line already spaced this way comes back unchanged, which realLines takes as a
    // sign to send no copy.
    QString line = fare.value("fareCalc").toString();
    line.replace(QRegularExpression(QStringLiteral("([A-Z]{3})(\\d+(?:\\.\\d+)?)END")), QStringLiteral("\\1 \\2 END"));
    line.replace(QRegularExpression(QStringLiteral("(\\d)END")), QStringLiteral("\\1 END"));
    line.replace(QRegularExpression(QStringLiteral("END(?=\\S)")), QStringLiteral("END "));
    line.replace(QRegularExpression(QStringLiteral("ROE(?=\\d)")), QStringLiteral("ROE "));
    line.replace(QRegularExpression(QStringLiteral("(\\d)(X[TF])")), QStringLiteral("\\1 \\2"));
    QJsonObject twin = fare;
    twin["fareCalc"] = line;
    return twin;
}
// A marker in Variant::kind, not a kind of finding the program gives.
const QString kReadAlike = QStringLiteral("read alike");

// What the table found, for the notes on the fare check.
struct Figures {
    // Counts of table rows, by how the program read the fare as printed; withTotal comes from the
    // test's own reading instead.
    int lines = 0, full = 0, partial = 0, none = 0, withTotal = 0, findingsOnValid = 0;
    // Altered copies sent, and those whose answer had the expected finding. The spaced copies are
    // counted apart, in the twins fields.
    int altered = 0, caught = 0;
    int twins = 0, twinsAlike = 0;
    // The rows for which no copy with a moved fare amount could be made.
    QStringList notAltered;
};
// Lives outside the test class so that figuresFor can fill it row by row; cleanupTestCase prints
// it at the end.
QMap<QString, Figures> figuresOf; // by group: the real lines, the example, the scenarios

// Sorts a row into its group by the start of its name, so the names given in realLines_data
// matter: "scenario ..." for the bundled ones, an id with a leading R, as in "R18", for the real
// ones. Anything else counts as the example. The group is created with zero counts on first use.
Figures &figuresFor(const char *tag) {
    const QString name = QString::fromLatin1(tag);
    const QString group = name.startsWith(QLatin1String("scenario")) ? QStringLiteral("scenario lines")
                          : name.startsWith(QLatin1Char('R'))        ? QStringLiteral("real lines")
                                                                     : QStringLiteral("example");
    return figuresOf[group];
}

} // namespace

class TestBulkFareCheck : public QObject {
    Q_OBJECT

private slots:
    // Real fare calculation lines, the example fare of the stored-fare command notes and the bundled scenarios'
    // fares, each through the program: a valid fare gives no finding; every line with amounts is read in full, or
    // the row names the reason the program gives; altered copies of every line read in full are caught.
    void realLines_data() {
        // The values streamed into each row below must follow the order and types of these
        // columns.
        QTest::addColumn<QJsonObject>("fare");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("notFullBecause"); // empty: read in full

        // Why the lines that are not read in full are not.
        const QHash<QString, QString> notFull = {
            {"R18", "amounts not shown (IT fare)"},
        };
        QFile file(QStringLiteral(REAL_FARE_LINES));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonArray lines = QJsonDocument::fromJson(file.readAll()).array();
        // Text that is not a JSON array gives an empty array here; without this check the real
        // lines would drop out unnoticed while the other rows passed.
        QVERIFY(!lines.isEmpty());
        for (const QJsonValue &value : lines) {
            const QJsonObject line = value.toObject();
            QString calc = line.value("line").toString();
            if (!line.value("xf").toString().isEmpty())
                calc += QStringLiteral(" XF ") + line.value("xf").toString(); // as the extraction appends it
            const QJsonArray segments = line.value("segments").toArray();
            // The date of today is taken from the line as stored, before the XF breakdown was
            // appended.
            const QJsonObject fare{
                {"fare", line.value("fare")},   {"equiv", line.value("equiv")},
                {"taxes", line.value("taxes")}, {"fareCalc", calc},
                {"segments", segments},         {"today", todayOf(line.value("line").toString(), segments)}};
            const QString id = line.value("id").toString();
            // The id comes first because figuresFor sorts by the first letter. An id missing from
            // notFull gives an empty reason, which means that the line must be read in full.
            QTest::addRow("%s %s", qPrintable(id), qPrintable(line.value("shape").toString()))
                << fare << line.value("valid").toBool() << notFull.value(id);
        }

        // Has neither segments nor a date of today, so it also runs the program with those fields
        // absent.
        QTest::newRow("stored-fare command example")
            << QJsonObject{{"fare", "NOK4500"},
                           {"equiv", ""},
                           {"taxes", "200NO/150XT"},
                           {"fareCalc", "OSL SK X/CPH SK LON450.00NUC450.00END"}}
            << true << QString();

        QString error;
        const QList<BundledPriceLine> bundled = bundledPriceLines(&error);
        QVERIFY2(!bundled.isEmpty(), qPrintable(error));
        for (const auto &[row, number, line] : bundled) {
            QString calc = line.fareCalc;
            if (!line.xfBreakdown.isEmpty())
                calc += QStringLiteral(" XF ") + line.xfBreakdown.join(QLatin1Char(' '));
            QJsonArray segments;
            for (const FareSegment &segment : line.fareSegments) {
                // A surface segment is left out, so the list sent holds the others alone.
                if (!segment.surface)
                    segments.append(QJsonObject{{"route", segment.from + QLatin1Char('-') + segment.to},
                                                {"date", segment.date},
                                                {"nvb", segment.nvb},
                                                {"nva", segment.nva}});
            }
            // No line is passed to todayOf, so the date comes from the first segment sent, or is
            // the fixed day when there is none.
            const QJsonObject fare{
                {"fare", line.fare}, {"equiv", line.equivalent}, {"taxes", line.taxes.join(QLatin1Char('/'))},
                {"fareCalc", calc},  {"segments", segments},     {"today", todayOf(QString(), segments)}};
            QTest::addRow("scenario %s", qPrintable(row)) << fare << true << QString();
        }
    }
    void realLines() {
        QFETCH(QJsonObject, fare);
        QFETCH(bool, valid);
        QFETCH(QString, notFullBecause);
        // The test's own reading decides which copies are possible; the judgement on the fare is
        // taken from the program's answers.
        const FareCalcReader::Calculation calc = FareCalcReader::read(fare.value("fareCalc").toString());
        Figures &figures = figuresFor(QTest::currentDataTag());

        // Must stay the first entry: answers.lines.first() is taken as its answer and the loop
        // over the copies starts at 1.
        QList<Variant> variants{{QStringLiteral("as printed"), fare, QString()}};
        const bool full = calc.reading == FareCalcReader::Reading::Full;
        if (full) {
            const auto component = componentPlusTen(fare, calc);
            QVERIFY2(component, "a line read in full has a fare component");
            variants.append({QStringLiteral("component + 10"), *component, QStringLiteral("components")});
            // The kind expected depends on the total: a NUC total is converted and gives "rate", a
            // total in the fare's currency gives "local-total".
            if (const auto altered = fareOffByTwoUnits(fare, calc))
                variants.append(
                    {QStringLiteral("fare + two rounding units"), *altered,
                     calc.currency == QLatin1String("NUC") ? QStringLiteral("rate") : QStringLiteral("local-total")});
            else
                figures.notAltered.append(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(": fare"));
            if (const auto altered = xfTaxPlusOne(fare, calc))
                variants.append({QStringLiteral("XF tax + 1.00"), *altered, QStringLiteral("xf")});
        }
        // Made for lines not read in full too. It is sent only when the spacing changed something,
        // since an identical copy would prove nothing.
        const QJsonObject twin = spacedTwin(fare);
        if (twin != fare)
            variants.append({QStringLiteral("spaced out"), twin, kReadAlike});
        QList<QByteArray> lines;
        for (const Variant &variant : variants)
            lines.append(QJsonDocument(variant.fare).toJson(QJsonDocument::Compact));
        const Answers answers = runProgram(lines);
        // Both checks come before any answer is picked by index: a crashed run or a missing line
        // would otherwise shift or overrun the positions.
        QCOMPARE(answers.exitCode, 0);
        QCOMPARE(answers.lines.size(), variants.size());

        const QJsonObject &asPrinted = answers.lines.first();
        const QString read = asPrinted.value("read").toString();
        // Counted before the checks on the answer, so a row that fails them still shows in the
        // printed figures.
        ++figures.lines;
        figures.full += read == QLatin1String("full");
        figures.partial += read == QLatin1String("partial");
        figures.none += read == QLatin1String("none");
        figures.withTotal += calc.hasTotal;
        if (valid && !kinds(asPrinted).isEmpty())
            ++figures.findingsOnValid;
        if (valid)
            QVERIFY2(kinds(asPrinted).isEmpty(), qPrintable(texts(asPrinted)));
        // A line read in part or not at all passes only if the table names a reason and the
        // program gives exactly that one.
        if (read != QLatin1String("full"))
            QVERIFY2(!notFullBecause.isEmpty() && asPrinted.value("why").toString() == notFullBecause,
                     qPrintable(texts(asPrinted)));

        for (qsizetype v = 1; v < variants.size(); ++v) {
            if (variants.at(v).kind == kReadAlike) {
                ++figures.twins;
                // Compares the whole answers, so the reading, the reason and the wording of the
                // findings must all be the same.
                const bool alike = answers.lines.at(v) == asPrinted;
                figures.twinsAlike += alike;
                QVERIFY2(alike, qPrintable(QString::fromLatin1(QJsonDocument(variants.at(v).fare).toJson()) +
                                           texts(answers.lines.at(v))));
                continue;
            }
            ++figures.altered;
            // Other findings may stand beside the expected one, since one changed amount can upset
            // more than one comparison.
            const bool caught = kinds(answers.lines.at(v)).contains(variants.at(v).kind);
            figures.caught += caught;
            QVERIFY2(caught, qPrintable(variants.at(v).name + QStringLiteral(": ") + texts(answers.lines.at(v))));
        }
    }

    // A line that is not JSON between two good ones: its own error line, the others answered (the last one with a
    // carriage return before its line feed), exit status 0.
    void badLineBetweenGoodOnes() {
        // 101.35 x 8.870250 is 898.9998, which makes NOK 899, so the first fare adds up and NOK999
        // in the other must give the "rate" finding.
        const QByteArray good = "{\"fare\":\"NOK899\",\"fareCalc\":\"OSL DY TRD101.35NUC101.35END ROE8.870250\"}";
        const QByteArray changed = "{\"fare\":\"NOK999\",\"fareCalc\":\"OSL DY TRD101.35NUC101.35END ROE8.870250\"}";
        const Answers answers = runProgram({good, "{\"fare\": NOK899", changed + '\r'});
        QCOMPARE(answers.exitCode, 0);
        QCOMPARE(answers.lines.size(), 3);
        QCOMPARE(answers.lines.at(0).value("read").toString(), QStringLiteral("full"));
        QVERIFY(kinds(answers.lines.at(0)).isEmpty());
        // Just the start is fixed; the text after it is left open.
        QVERIFY(answers.lines.at(1).value("error").toString().startsWith(QLatin1String("not JSON")));
        // An error answer carries no reading and no findings beside the error.
        QCOMPARE(answers.lines.at(1).keys(), QStringList{"error"});
        QCOMPARE(kinds(answers.lines.at(2)), QStringList{"rate"});
    }

    // Standard input that cannot be read: exit status 1.
    void unreadableInput() {
#ifdef Q_OS_WIN
        QSKIP("a directory cannot stand for standard input on Windows");
#else
        QProcess process;
        // A directory can be opened for reading on POSIX systems, but reading from it fails, which
        // gives a read error rather than an empty input.
        process.setStandardInputFile(QStringLiteral("/"));
        process.start(QStringLiteral(FARECHECK_BIN), QStringList());
        QVERIFY(process.waitForStarted(10000));
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(5000);
            QFAIL("the program did not end");
        }
        QCOMPARE(process.exitCode(), 1);
#endif
    }

    // One line in, one line out, exactly: the fields in their order, the findings with their kind and text.
    void answerLines_data() {
        // The answers are compared byte by byte, so a change in field order, spacing or wording
        // shows up here.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("adds up") << QByteArray("{\"fare\":\"NOK899\",\"fareCalc\":\"OSL DY TRD101.35NUC101.35END "
                                               "ROE8.870250\",\"today\":\"2026-03-01\"}")
                                 << QByteArray("{\"read\":\"full\",\"why\":\"\",\"findings\":[]}");
        QTest::newRow("findings")
            << QByteArray("{\"fare\":\"NOK999\",\"equiv\":\"\",\"taxes\":\"\",\"fareCalc\":\"OSL DY "
                          "TRD101.35NUC101.35END ROE8.870250\",\"segments\":[{\"route\":\"OSL-TRD\","
                          "\"date\":\"12MAR\",\"nvb\":\"13MAR\",\"nva\":\"\"}],\"today\":\"2026-03-01\"}")
            << QByteArray("{\"read\":\"full\",\"why\":\"\",\"findings\":[{\"kind\":\"rate\",\"text\":\"NUC "
                          "101.35 at the rate of exchange 8.870250 gives NOK 899.00, not the "
                          "fare NOK 999.\"},{\"kind\":\"nvb\",\"text\":\"Segment 1 OSL-TRD: NVB 13MAR "
                          "is after the flight date 12MAR.\"}]}");
        // Fields left out are no error: the answer is an ordinary one that says why nothing was
        // read.
        QTest::newRow("not read") << QByteArray("{\"fareCalc\":\"OSL DY TRD\"}")
                                  << QByteArray("{\"read\":\"none\",\"why\":\"no total\",\"findings\":[]}");
        // A null field is treated like one left out, not as a wrong type.
        QTest::newRow("null fields") << QByteArray("{\"fare\":null,\"segments\":null,\"today\":null}")
                                     << QByteArray("{\"read\":\"none\",\"why\":\"no total\",\"findings\":[]}");

        // Errors: not JSON, or a field of the wrong type.
        QTest::newRow("empty line") << QByteArray() << QByteArray();
        QTest::newRow("array") << QByteArray("[1]") << QByteArray("{\"error\":\"not a JSON object\"}");
        QTest::newRow("fare a number") << QByteArray("{\"fare\":4500}")
                                       << QByteArray("{\"error\":\"\\\"fare\\\" is not a string\"}");
        QTest::newRow("fare calculation an object")
            << QByteArray("{\"fareCalc\":{}}") << QByteArray("{\"error\":\"\\\"fareCalc\\\" is not a string\"}");
        QTest::newRow("segments an object")
            << QByteArray("{\"segments\":{}}") << QByteArray("{\"error\":\"\\\"segments\\\" is not an array\"}");
        QTest::newRow("segment a string") << QByteArray("{\"segments\":[\"12MAR\"]}")
                                          << QByteArray("{\"error\":\"\\\"segments[0]\\\" is not an object\"}");
        // The index in an error counts from 0, so the second segment is segments[1], while the
        // text of a finding counts from 1, as in "Segment 1 OSL-TRD".
        QTest::newRow("segment date a number")
            << QByteArray("{\"segments\":[{\"date\":\"12MAR\"},{\"date\":12}]}")
            << QByteArray("{\"error\":\"\\\"segments[1].date\\\" is not a string\"}");
        QTest::newRow("today not a date")
            << QByteArray("{\"today\":\"12MAR\"}") << QByteArray("{\"error\":\"\\\"today\\\" is not an ISO date\"}");
        QTest::newRow("today a number") << QByteArray("{\"today\":20260301}")
                                        << QByteArray("{\"error\":\"\\\"today\\\" is not a string\"}");
    }
    void answerLines() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        // Calls the check in this process, so the bytes are seen without the program's input and
        // output around them.
        const QByteArray got = BulkFareCheck::checkLine(line);
        // An empty expected answer, as in the "empty line" row, stands for an error whose start
        // alone is compared.
        if (answer.isEmpty())
            QVERIFY2(got.startsWith("{\"error\":\"not JSON"), got.constData());
        else
            QCOMPARE(got, answer);
        // Holds for errors too: a line feed inside an answer would break the rule of one line out
        // for one line in.
        QVERIFY(!got.contains('\n'));
    }

    // Qt Test calls this once after the last test. It checks nothing and prints one line of
    // figures per group, in the order of the group names.
    void cleanupTestCase() {
        for (auto it = figuresOf.cbegin(); it != figuresOf.cend(); ++it) {
            const Figures &figures = it.value();
            qInfo("%s: %d lines, %d read in full, %d in part, %d not read; %d with a total; findings on %d valid "
                  "lines; %d of %d altered copies caught; %d of %d spaced twins read alike",
                  qPrintable(it.key()), figures.lines, figures.full, figures.partial, figures.none, figures.withTotal,
                  figures.findingsOnValid, figures.caught, figures.altered, figures.twinsAlike, figures.twins);
            if (!figures.notAltered.isEmpty())
                qInfo("fare not altered (no known rounding unit, or no fare): %s",
                      qPrintable(figures.notAltered.join(QStringLiteral("; "))));
        }
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBulkFareCheck)
#include "tst_bulkfarecheck.moc"
