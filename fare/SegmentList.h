#pragma once

#include <QString>
#include <QStringList>

class BookingSegmentList;
class Common;
struct FareRecord;

// The segment list of the fare update form as plain logic: which fare segments get a row, the text of a row,
// how much the form grows with the list, and the relations taken from the pricing command. The form wires
// these to its widgets and runs them under its procedures' error handlers.
namespace SegmentList {

// Width of a list row in characters, and where the fields of a row start (0-based).
inline constexpr int kRowLength = 74;
inline constexpr int kFareBasisColumn = 29;
inline constexpr int kTicketDesColumn = 46;
inline constexpr int kNVBColumn = 55;
inline constexpr int kNVAColumn = 63;
inline constexpr int kBGColumn = 71;
// The part of a row that the segment box shows: city pair, airline, flight, class, start of the date.
inline constexpr int kSegmentBoxStart = 3;
inline constexpr int kSegmentBoxLength = 25;

// Twips per list row, and the largest growth of the form (nine more rows, so ten rows visible).
inline constexpr int kRowHeightTwips = 225;
inline constexpr int kMaxGrowthTwips = 2025;

// Matches the fare segments to the booking's segments, forward only: replaces common.fare.colSegments by the
// matched segment numbers and writes astrLineNr of each matched segment. Returns the row texts, one per entry of
// colSegments. Surface sectors get no row. Fails (std::out_of_range, std::overflow_error, a ScriptError of the
// city code lookup) on a bad record, a flight number outside the 16-bit range, or a failed lookup.
QStringList matchSegments(Common &common, const BookingSegmentList &booking);

// The 74-character text of list row `row` (from 1): the segment colSegments item `row` as the record holds it
// now. Fails (std::out_of_range) for a row outside the list or a segment outside the record.
QString formatSegmentRow(const FareRecord &fare, int row);

// The text of the segment box for a row text: its positions 4 to 28.
QString segmentBoxText(const QString &rowText);

// The growth of the form, in twips, for a list of `rows` rows: 225 a row beyond the first, at most 2025; when the
// form would then be higher than the screen, the growth that fits it in whole rows (negative on a screen lower
// than the designed form).
int listGrowth(int rows, int formHeightTwips, int screenHeightTwips);

// The options of the command marked `marker` ("/S" or "/P"), in command order, as typed (an empty option too).
QStringList commandOptions(const QString &command, const QString &marker);

// The segment ("/S") or passenger ("/P") relation of the agent's last command: its options, keeping only
// digits, commas and hyphens, joined with ",". An option left empty, and an empty piece between commas, is
// skipped, so that the relation never begins or ends with a separator or holds two in a row (FXP/S2/S gives 2).
QString relationOf(Common &common, const QString &marker);

// The segment relation the form starts with. When the fare was chosen by price line (Common::blnFareByPriceLine)
// it is the booking lines of that fare quote's flown segments, as matchSegments matched them (which must have run),
// written as a relation ("3-5", "2,4": a range only where every line of it is a matched segment), so that the fare
// is stored for the segments the price line priced whatever command came last (the agent's own FQQ2 has no "/S");
// otherwise the "/S" options of the agent's pricing command (empty: all segments). Fails (a ScriptError raised
// through common.objServices) for a price line fare with a flown segment that the booking does not hold, rather
// than storing it for fewer segments than it was priced for.
QString segmentRelation(Common &common);

// The passenger relation the form starts with. When the fare was chosen by price line (Common::blnFareByPriceLine)
// it is that price line's passengers as the fare quote named them, so that a child's or an infant's fare is stored
// for that passenger only; otherwise the "/P" options of the agent's pricing command (empty: all passengers).
// Fails (std::invalid_argument) for a price line fare whose passengers are unknown, rather than storing it for all.
QString passengerRelation(Common &common);

} // namespace SegmentList
