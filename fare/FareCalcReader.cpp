#include "fare/FareCalcReader.h"

#include "hostlib/DisplayText.h"

#include <QVarLengthArray>

#include <utility>

namespace FareCalcReader {

namespace {

constexpr qint64 kMicros = 1000000;
// Amounts are read with at most this many digits before and after the point, so that every amount and every sum
// of them fits in 64 bits of millionths; longer numbers are not read.
constexpr int kMaxWholeDigits = 12;
constexpr int kMaxFractionDigits = 6;
// A rate of exchange is at most this long.
constexpr qsizetype kMaxRateLength = 16;

const QString kNoTotal = QStringLiteral("no total");
const QString kHidden = QStringLiteral("amounts not shown (IT fare)");
const QString kTwoTotals = QStringLiteral("two totals");
const QString kBadTotal = QStringLiteral("a total it cannot read");
const QString kUnplaced = QStringLiteral("an amount it cannot place");
const QString kOpenSideTrip = QStringLiteral("a side trip it cannot close");
const QString kNoAmounts = QStringLiteral("no fare component amounts");

using DisplayText::isCapital;
using DisplayText::isDigit;
bool isBlank(QChar c) {
    return c.isSpace();
}

// A number at a position: digits, optionally a point and more digits. `length` is 0 when there is no digit there;
// `valid` is false when the number has more digits than an amount may have (it is still passed over whole).
struct Number {
    Amount amount;
    qsizetype length = 0;
    bool valid = true;
};

Number scanNumber(QStringView text, qsizetype pos, qsizetype end) {
    Number number;
    qsizetype p = pos;
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; p < end && isDigit(text.at(p)); ++p) {
        if (++wholeDigits > kMaxWholeDigits)
            number.valid = false;
        else
            whole = whole * 10 + (text.at(p).unicode() - '0');
    }
    if (wholeDigits == 0)
        return number;
    number.amount.micros = number.valid ? whole * kMicros : 0;
    if (p + 1 < end && text.at(p) == QLatin1Char('.') && isDigit(text.at(p + 1))) {
        ++p;
        qint64 scale = kMicros;
        for (; p < end && isDigit(text.at(p)); ++p) {
            if (++number.amount.decimals > kMaxFractionDigits) {
                number.valid = false;
                continue;
            }
            scale /= 10;
            number.amount.micros += scale * (text.at(p).unicode() - '0');
        }
    }
    number.length = p - pos;
    return number;
}

// --- the journey: the words before the total ---------------------------------------------------------------------

enum class RunType { Letters, Number, Slash, Dash, Other };

// A run of one kind of character inside a word: capitals, a number, or one other character.
struct Run {
    RunType type = RunType::Other;
    qsizetype start = 0;
    qsizetype length = 0;
    Number number;
};

struct Journey {
    QStringView text;
    bool totalHasDecimals = true;
    QList<Piece> pieces;
    qint64 sum = 0;
    bool unplaced = false;
    bool firstWord = true;
    bool afterHiddenAmount = false; // the word before was "M/IT": this one is a fare basis
    QVarLengthArray<Run, 16> runs;

    QStringView runText(const Run &run) const { return text.mid(run.start, run.length); }
    bool isLetters(qsizetype i, QLatin1String letters) const {
        return i < runs.size() && runs.at(i).type == RunType::Letters && runText(runs.at(i)) == letters;
    }
    bool isPlainNumber(qsizetype i) const {
        return i < runs.size() && runs.at(i).type == RunType::Number && runs.at(i).number.amount.decimals == 0;
    }

    void lex(qsizetype begin, qsizetype end) {
        runs.clear();
        qsizetype p = begin;
        while (p < end) {
            Run run;
            run.start = p;
            const QChar c = text.at(p);
            if (isCapital(c)) {
                run.type = RunType::Letters;
                while (p < end && isCapital(text.at(p)))
                    ++p;
            } else if (isDigit(c)) {
                run.type = RunType::Number;
                run.number = scanNumber(text, p, end);
                p += run.number.length;
            } else {
                run.type = c == QLatin1Char('/')   ? RunType::Slash
                           : c == QLatin1Char('-') ? RunType::Dash
                                                   : RunType::Other;
                ++p;
            }
            run.length = p - run.start;
            runs.append(run);
        }
    }

    // An amount of the journey: written with decimals exactly when the total is, not overlong.
    bool add(const Run &run, PieceKind kind) {
        const Number &number = run.number;
        if (!number.valid || (number.amount.decimals > 0) != totalHasDecimals)
            return false;
        qint64 sum2 = 0;
        if (__builtin_add_overflow(sum, number.amount.micros, &sum2))
            return false;
        sum = sum2;
        Piece piece;
        piece.kind = kind;
        piece.position = run.start;
        piece.length = run.length;
        piece.amount = number.amount;
        pieces.append(piece);
        return true;
    }

    // One word: the text between blanks, parentheses and surface marks.
    void readWord(qsizetype begin, qsizetype end) {
        const bool first = std::exchange(firstWord, false);
        const bool fareBasis = std::exchange(afterHiddenAmount, false);
        lex(begin, end);
        const qsizetype n = runs.size();
        bool hasNumber = false;
        for (const Run &run : runs)
            hasNumber = hasNumber || run.type == RunType::Number;
        if (!hasNumber) {
            // Cities, carriers, city pairs and marks hold no amount. After "M/IT" the amounts are not shown and
            // the fare basis stands alone.
            afterHiddenAmount =
                n >= 2 && runs.at(n - 2).type == RunType::Slash && isLetters(n - 1, QLatin1String("IT"));
            return;
        }
        qsizetype i = 0;
        // The pricing date before the first city: "20NOV17WAS".
        if (first && n >= 3 && runs.at(0).type == RunType::Number && runs.at(0).length == 2 &&
            runs.at(1).type == RunType::Letters && runs.at(1).length == 3 && runs.at(2).type == RunType::Number &&
            runs.at(2).length == 2)
            i = 3;
        bool amount = false;
        for (qsizetype j = i; j < n; ++j)
            amount = amount || runs.at(j).type == RunType::Number;
        if (!amount)
            return;
        if (fareBasis && !text.mid(begin, end - begin).contains(QLatin1Char('.')))
            return;
        if (!glued(i))
            unplaced = true;
    }

    // The capitals and digits glued after the amount of the last piece, from run `from` to a slash or the end of
    // the word: the component's fare basis.
    void markFareBasis(qsizetype from) {
        Piece &piece = pieces.last();
        qsizetype to = from;
        while (to < runs.size() && (runs.at(to).type == RunType::Letters || isPlainNumber(to)))
            ++to;
        if (to == from || (to < runs.size() && runs.at(to).type != RunType::Slash))
            return;
        piece.basisPosition = runs.at(from).start;
        piece.basisLength = runs.at(to - 1).start + runs.at(to - 1).length - piece.basisPosition;
    }

    // The words that hold digits but no amount, and the amounts glued to cities and marks.
    bool glued(qsizetype i) {
        const qsizetype n = runs.size();
        const qsizetype length = runs.at(n - 1).start + runs.at(n - 1).length - runs.at(i).start;
        // A carrier with a digit: "4O", "9W", "B6".
        if (length == 2 && n - i == 2 &&
            (runs.at(i).type == RunType::Letters || runs.at(i + 1).type == RunType::Letters))
            return true;
        // Validity and allowance marks: "A-01AUG14", "B-10DEC", "F-1PC".
        if (n - i >= 2 && runs.at(i).type == RunType::Letters && runs.at(i).length == 1 &&
            runs.at(i + 1).type == RunType::Dash) {
            for (qsizetype j = i + 2; j < n; ++j) {
                if (runs.at(j).type == RunType::Number && runs.at(j).number.amount.decimals > 0)
                    return false; // an amount there cannot be placed
            }
            return true;
        }
        // Discount and fare-type marks: "M/CH25", "V/CH25", "/IN90".
        {
            qsizetype j = i;
            if (j < n && runs.at(j).type == RunType::Letters && runs.at(j).length == 1)
                ++j;
            if (n - j == 3 && runs.at(j).type == RunType::Slash && runs.at(j + 1).type == RunType::Letters &&
                runs.at(j + 1).length == 2 && isPlainNumber(j + 2))
                return true;
        }
        // A mileage mark standing alone: "10M", "15M".
        if (n - i == 2 && isPlainNumber(i) && runs.at(i).length <= 3 && isLetters(i + 1, QLatin1String("M")))
            return true;

        // Transfer and extra-point marks: "X/", "E/", "X/E/".
        while (i + 1 < n && (isLetters(i, QLatin1String("X")) || isLetters(i, QLatin1String("E"))) &&
               runs.at(i + 1).type == RunType::Slash)
            i += 2;
        PieceKind kind = PieceKind::Component;
        if (i < n && runs.at(i).type == RunType::Letters) {
            // Capitals glued before the amount.
            const QStringView letters = runText(runs.at(i));
            if (letters.size() == 3 || (letters.size() == 4 && letters.last() == QLatin1Char('M')))
                kind = PieceKind::Component; // a city, with a mileage mark: "LON253.16", "LONM253.16"
            else if (letters.size() == 6)
                kind = PieceKind::Addition; // a city pair: "LOSLOS55.37"
            else if (letters == QLatin1String("M"))
                kind = PieceKind::Component;
            else if (letters == QLatin1String("Q"))
                kind = PieceKind::Surcharge;
            else if (letters == QLatin1String("S"))
                kind = PieceKind::Stopover;
            else
                return false;
            ++i;
            // A mileage mark between the city and the amount: "LON5M1930.95".
            if (i + 2 < n && isPlainNumber(i) && runs.at(i).length <= 2 && isLetters(i + 1, QLatin1String("M")) &&
                runs.at(i + 2).type == RunType::Number)
                i += 2;
        } else if (i + 2 < n && isPlainNumber(i) && runs.at(i + 2).type == RunType::Number) {
            // A mileage mark or a number of stopovers glued before the amount: "5M1930.95", "1S50.00".
            if (isLetters(i + 1, QLatin1String("M")))
                kind = PieceKind::Component;
            else if (isLetters(i + 1, QLatin1String("S")))
                kind = PieceKind::Stopover;
            else
                return false;
            i += 2;
        }
        if (i >= n || runs.at(i).type != RunType::Number || !add(runs.at(i), kind))
            return false;
        if (kind == PieceKind::Component)
            markFareBasis(i + 1);
        // After the amount: more Q surcharges glued to it, then the fare basis and the next carrier.
        for (++i; i < n; ++i) {
            const Run &run = runs.at(i);
            if (isLetters(i, QLatin1String("Q")) && i + 1 < n && runs.at(i + 1).type == RunType::Number &&
                (runs.at(i + 1).number.amount.decimals > 0) == totalHasDecimals) {
                if (!add(runs.at(++i), PieceKind::Surcharge))
                    return false;
            } else if (run.type == RunType::Number) {
                // Digits of a fare basis can be told from an amount only when amounts have decimals.
                if (!totalHasDecimals || run.number.amount.decimals > 0)
                    return false;
            } else if (run.type != RunType::Letters && run.type != RunType::Slash) {
                return false;
            }
        }
        return true;
    }

    // The words of [0, end): cut at blanks, at parentheses (side trips, fare-type marks) and at surface marks.
    // Returns false when the parentheses do not pair.
    bool read(qsizetype end) {
        int depth = 0;
        bool balanced = true;
        qsizetype begin = 0;
        qsizetype p = 0;
        const auto cut = [&](qsizetype at, qsizetype next) {
            if (at > begin)
                readWord(begin, at);
            begin = next;
        };
        while (p < end) {
            const QChar c = text.at(p);
            if (isBlank(c)) {
                cut(p, p + 1);
            } else if (c == QLatin1Char('(')) {
                ++depth;
                cut(p, p + 1);
            } else if (c == QLatin1Char(')')) {
                balanced = balanced && --depth >= 0;
                cut(p, p + 1);
            } else if (c == QLatin1Char('/') && p + 1 < end && text.at(p + 1) == QLatin1Char('-')) {
                cut(p, p + 2);
                ++p;
            }
            ++p;
        }
        cut(end, end);
        return balanced && depth == 0;
    }
};

// --- the total ------------------------------------------------------------------------------------------------------

// The END that closes the journey: after a digit (the total) or a blank, and not part of a longer word or of an
// airport amount ("END4.5").
bool isEnd(QStringView text, qsizetype p) {
    if (text.mid(p, 3) != QLatin1String("END"))
        return false;
    if (p > 0 && !isDigit(text.at(p - 1)) && !isBlank(text.at(p - 1)))
        return false;
    if (p + 3 == text.size())
        return true;
    const QStringView after = text.mid(p + 3);
    return (!isCapital(after.first()) && !isDigit(after.first())) || after.startsWith(QLatin1String("ROE")) ||
           after.startsWith(QLatin1String("XT")) || after.startsWith(QLatin1String("XF"));
}

// --- after END: the rate of exchange and the XF breakdown -------------------------------------------------------

qsizetype skipBlanks(QStringView text, qsizetype p) {
    while (p < text.size() && isBlank(text.at(p)))
        ++p;
    return p;
}

// The one ROE of [from, end of text). Nothing when there are several, or when the rate runs on in a bare number
// after a blank (the rest of a wrapped line: "ROE8.8    87530").
void readRate(QStringView text, qsizetype from, Calculation &calc) {
    int rates = 0;
    std::optional<double> rate;
    QString rateText;
    for (qsizetype p = from; p + 3 <= text.size(); ++p) {
        if (text.mid(p, 3) != QLatin1String("ROE") || (p > from && isCapital(text.at(p - 1))))
            continue;
        ++rates;
        const qsizetype start = skipBlanks(text, p + 3);
        const Number number = scanNumber(text, start, text.size());
        const qsizetype after = start + number.length;
        const qsizetype next = skipBlanks(text, after);
        const bool runsOn =
            after < text.size() &&
            (text.at(after) == QLatin1Char('.') ||
             (next > after && next < text.size() && (isDigit(text.at(next)) || text.at(next) == QLatin1Char('.'))));
        if (number.length == 0 || number.length > kMaxRateLength || runsOn) {
            rate.reset();
            continue;
        }
        rateText = text.mid(start, number.length).toString();
        rate = rateText.toDouble();
        if (*rate <= 0)
            rate.reset();
        p = after - 1;
    }
    if (rates == 1 && rate) {
        calc.rate = rate;
        calc.rateText = rateText;
    }
}

// The XF breakdowns of [from, end of text): "XF" and airport amounts, "XF IAD4.5", "XFLAX4.5", "XF9.00EWR4.5LAX4.5"
// (the XF total first), "XF ORD4.5LAX4.5SFO4.5 MSP4.5" (the pieces of several tax entries). A breakdown ends the line
// or is followed by another one; anything else after it may be its wrapped rest, and then nothing is read. Several
// breakdowns are read only when they add up to the same sum.
void readBreakdowns(QStringView text, qsizetype from, Calculation &calc) {
    std::optional<qint64> found;
    bool doubtful = false;
    for (qsizetype p = from; p + 2 <= text.size(); ++p) {
        if (text.mid(p, 2) != QLatin1String("XF") || (p > from && isCapital(text.at(p - 1))))
            continue;
        qsizetype q = skipBlanks(text, p + 2);
        // The XF total written before the airports.
        const Number total = scanNumber(text, q, text.size());
        q += total.length;
        qint64 sum = 0;
        int items = 0;
        qsizetype itemEnd = q;
        bool bad = false;
        for (;;) {
            // Airports glued or spaced, also after the XF total: "XF9.00EWR4.5", "XF 9.00 EWR4.5 LAX4.5".
            const qsizetype start = items > 0 || total.length > 0 ? skipBlanks(text, itemEnd) : itemEnd;
            if (start + 4 > text.size() || !isCapital(text.at(start)) || !isCapital(text.at(start + 1)) ||
                !isCapital(text.at(start + 2)) || !isDigit(text.at(start + 3)))
                break;
            const Number amount = scanNumber(text, start + 3, text.size());
            if (!amount.valid || __builtin_add_overflow(sum, amount.amount.micros, &sum)) {
                bad = true;
                break;
            }
            ++items;
            itemEnd = start + 3 + amount.length;
        }
        if (items == 0 && !bad)
            continue; // an XF tax inside the XT breakdown, "4.50XF"
        const qsizetype next = skipBlanks(text, itemEnd);
        const bool ends = next == text.size() || (next > itemEnd && text.mid(next, 2) == QLatin1String("XF"));
        if (bad || !ends || (found && *found != sum))
            doubtful = true;
        found = sum;
        p = itemEnd - 1;
    }
    if (found && !doubtful)
        calc.xfAmounts = found;
}

} // namespace

std::optional<Amount> readAmount(QStringView text) {
    const Number number = scanNumber(text, 0, text.size());
    if (number.length == 0 || number.length != text.size() || !number.valid)
        return std::nullopt;
    return number.amount;
}

Calculation read(QStringView line) {
    Calculation calc;
    const QStringView text = line;

    qsizetype end = -1;
    for (qsizetype p = 0; p + 3 <= text.size(); ++p) {
        if (!isEnd(text, p))
            continue;
        if (end >= 0) {
            calc.why = kTwoTotals;
            end = -2;
            break;
        }
        end = p;
    }
    // The XF breakdown is read after END; without one, in what the extraction appends after " XF ".
    const qsizetype after = end >= 0 ? end + 3 : text.lastIndexOf(QLatin1String(" XF "));
    if (after >= 0)
        readBreakdowns(text, after, calc);
    if (end == -2)
        return calc;
    if (end < 0) {
        calc.why = text.contains(QLatin1String("/IT")) ? kHidden : kNoTotal;
        return calc;
    }
    readRate(text, end + 3, calc);

    // The total: a currency and an amount before END, glued or spaced as printers space them: "NUC633.00END",
    // "INR4820END", "NUC 29.73END", "NUC388.80 END", "NUC 388.80 END".
    qsizetype amountEnd = end;
    while (amountEnd > 0 && isBlank(text.at(amountEnd - 1)))
        --amountEnd;
    const bool spacedEnd = amountEnd < end;
    qsizetype start = amountEnd;
    while (start > 0 && (isDigit(text.at(start - 1)) || text.at(start - 1) == QLatin1Char('.')))
        --start;
    if (start == amountEnd) {
        calc.why = text.contains(QLatin1String("/IT")) ? kHidden : kNoTotal;
        return calc;
    }
    const std::optional<Amount> total = readAmount(text.mid(start, amountEnd - start));
    qsizetype currency = start;
    while (currency > 0 && isBlank(text.at(currency - 1)))
        --currency;
    currency -= 3;
    if (!total || currency < 0 || !isCapital(text.at(currency)) || !isCapital(text.at(currency + 1)) ||
        !isCapital(text.at(currency + 2))) {
        // An END set apart from an amount without a currency closes no total: "... M253.16 END".
        calc.why = spacedEnd ? kNoTotal : kBadTotal;
        return calc;
    }
    calc.hasTotal = true;
    calc.currency = text.mid(currency, 3).toString();
    calc.total = *total;

    Journey journey;
    journey.text = text;
    journey.totalHasDecimals = total->decimals > 0;
    const bool balanced = journey.read(currency);
    calc.pieces = std::move(journey.pieces);
    calc.sum = journey.sum;
    if (journey.unplaced)
        calc.why = kUnplaced;
    else if (!balanced)
        calc.why = kOpenSideTrip;
    else if (calc.pieces.isEmpty())
        calc.why = kNoAmounts;
    calc.reading = calc.why.isEmpty() ? Reading::Full : Reading::Partial;
    return calc;
}

} // namespace FareCalcReader
