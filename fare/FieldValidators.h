#pragma once

#include <QString>

class Common;
class FareUpdateView;

// The checks of the forms' boxes, over the boxes' texts as they are (never trimmed). A validator returns the
// empty text when the box is correct, otherwise label + ": not entered correctly." + CR LF, so that callers can
// concatenate the results into one message with a line per faulty box. Each runs under the standard error
// handler with its own procedure code.
namespace FieldValidators {

// NVA and NVB (code 160): empty, or four or five letters and digits forming a DDMMM date.
QString ValidateDate(Common &common, const QString &boxText, const QString &label);
// Passenger and segment relations (code 165): empty, or numbers and ranges such as 2,4,7,11 or 2-6.
QString ValidateRelation(Common &common, const QString &boxText, const QString &label);
// Taxes (code 170): every piece cut at "/", up to the first empty one, of capitals, digits and points.
QString ValidateTaxes(Common &common, const QString &boxText, const QString &label);
// Equivalent fare (code 175): empty, or capitals, digits and points.
QString ValidateEquivFare(Common &common, const QString &boxText, const QString &label);
// Fare (code 180): a currency code of three capitals followed by at least one digit or point.
QString ValidateFare(Common &common, const QString &boxText, const QString &label);
// Fare identifier (code 185): one character, F, U or I in either case.
QString ValidateFareIdentifier(Common &common, const QString &boxText, const QString &label);

// The longest fare calculation the fare update form takes (its help text says so): with the escapes of a command,
// even one of characters beyond ASCII makes a stored-fare command that fits on a terminal's line.
inline constexpr qsizetype MaxFareCalcChars = 248;

// Fare calculation: from 1 to MaxFareCalcChars characters. It only counts, so it installs no handler of its own; a
// failure would go to its caller's.
QString ValidateFareCalc(const QString &boxText, const QString &label);

// The checks of the fare update form's OK, all run, in this order: NVA, NVB, passenger relation, segment
// relation, taxes, equivalent fare, fare, fare identifier, fare calculation. The result lists every faulty box;
// empty when all pass.
QString ValidateFareUpdateForm(Common &common, const FareUpdateView &form);

// The price line number of the price line dialog: one or two digits with a value from 1 to 99 ("05" included).
// Anything else, a sign, a blank or a point included, is not a price line number.
bool IsValidPriceLineNumber(Common &common, const QString &boxText);

} // namespace FieldValidators
