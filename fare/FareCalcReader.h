#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reads a fare calculation line as hosts print it: the journey's cities, carriers and marks with the amounts glued
// to them, the total before END, and after END the rate of exchange and the XF airport breakdown. It reads an
// amount only where the line says without doubt what the amount is, and tells how much of the line it read:
// every amount that makes the total, part of them, or nothing. It never throws and takes time linear in the
// length of the line.
namespace FareCalcReader {

// How much of the line was read: every amount that makes its total, some of them, or nothing (no total).
enum class Reading { Full, Partial, None };

// An amount in millionths, with the number of decimals it was written with.
struct Amount {
    qint64 micros = 0;
    int decimals = 0;
};

// What an amount before END stands for. Every one of them adds to the total.
enum class PieceKind {
    Component, // a fare component, "LON253.16", "M2675.00BNE0WRMD", "5M1930.95YUSAF/CH"
    Surcharge, // a Q surcharge, "Q10.00", "Q4.25Q29.52"
    Stopover,  // a stopover charge, "1S50.00"
    Addition,  // an addition with its city pair: plus-up, Q between two cities, "LOSLOS55.37"
};

struct Piece {
    PieceKind kind = PieceKind::Component;
    qsizetype position = 0; // where the amount's digits start in the line
    qsizetype length = 0;   // how many characters the amount's digits take
    Amount amount;
    // A fare component's fare basis glued after its amount, up to a slash or the end of the word: "MPRONO" in
    // "LON253.16MPRONO", "Y1FEP4" in "RIX38.83Y1FEP4/IN90". Its length is 0 where nothing is glued there, or where
    // what is glued holds more than capitals and digits. A carrier glued after the fare basis ("KLE0ZEM1UA") is not
    // told apart from it: who compares a known fare basis with this text must ask for the whole of it.
    qsizetype basisPosition = 0;
    qsizetype basisLength = 0;
};

struct Calculation {
    Reading reading = Reading::None;
    QString why;         // a short reason when the reading is not Full: "an amount it cannot place", ...
    QList<Piece> pieces; // the amounts read before the total, in the order of the line
    qint64 sum = 0;      // the sum of the pieces, in millionths

    bool hasTotal = false;
    QString currency; // the total's currency, "NUC" or a local currency
    Amount total;

    std::optional<double> rate; // the one rate of exchange after END
    QString rateText;           // as written

    std::optional<qint64> xfAmounts; // the sum of the XF breakdown's airport amounts, in millionths
};

Calculation read(QStringView line);

// The whole text as one amount: digits with at most one point ("4500", "412.00"); nothing else.
std::optional<Amount> readAmount(QStringView text);

} // namespace FareCalcReader
