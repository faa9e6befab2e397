#pragma once

#include <QList>
#include <QString>

// The price lines of a pricing display that lists several fares (the answer to FXP or FXX under the heading
// "LN PAX PTC FARE BASIS CUR FARE TAX TOTAL"), read for the price line dialog: one row per price line, in the
// display's order, as plain words the dialog lists in the display's fixed-pitch font. Nothing here sends a command:
// the rows come from the display the tool already holds.
namespace PriceLineList {

struct Row {
    int number = 0;     // the price line's number, 1-99
    QString passengers; // as the display names them: "1", "1-2", "1,3,5-7"
    QString ptc;        // passenger type: "ADT", "CHD", "INF"
    QString fareBasis;  // the first flown segment's fare basis; empty when the display shows none
    QString currency;   // of the total
    QString total;      // as written: "3225", "412.00"
};

// The most price lines a display may list; rows beyond it are not read.
inline constexpr int MaxRows = 99;

// The rows of the display, each read whole: a row whose words do not have the shape of a price line (number,
// passengers, passenger type, optional fare basis, currency and three amounts) is left out. Passengers too many for
// their column stand alone on the row, and the row goes on on the next line: both are read as one. Nothing when the
// display holds no price line list.
QList<Row> read(const QString &display);

// A row in columns for a fixed-pitch list: "01  1-2       ADT  MPRONO           NOK      3225". Words longer than
// their column (passengers, a hostile fare basis) are cut with "+", so every row keeps the same columns.
QString rowText(const Row &row);
// The column headings over rowText's columns: "LN  PAX       PTC  FARE BASIS      CUR      TOTAL".
QString headingText();

} // namespace PriceLineList
