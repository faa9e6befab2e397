#pragma once

#include "fare/StoredFareJournal.h"
#include "fare/StoredFareProgress.h"
#include "hostlib/ResultBag.h"

#include <QString>
#include <QStringList>
#include <functional>

class Common;
struct FareRecord;
class FareUpdateView;

// The stored-fare update of module Common (Common::SendTTICommand runs it through fare/StoredFareUpdate, which adds
// the journal of stored fares), with a hook that sees every bag before it is handed to TTICommand::Build, so that a
// test can check the keys and values of each command.
namespace TTIUpdate {

using BuildObserver = std::function<void(const ResultBag &)>;

// What one update sent and what came back, for the journal of stored fares.
struct Log {
    QList<StoredFareJournal::Exchange> exchanges;
    // The host answered the fare level of an update that the stored fare it addressed does not exist. The agent was
    // not told: whoever passed the log decides what follows.
    bool storedFareGone = false;
};

// The stored-fare update with an observer (may be empty) and a log (may be null). Runs under the handler of
// SendTTICommand (code 120).
bool Send(Common &common, const FareUpdateView &form, const BuildObserver &observer, Log *log = nullptr);

// Segment s of the fare as the agent knows it: "OSL-CPH SK 1462".
QString SegmentName(const FareRecord &fare, int s);

// Whether the agent may leave the fare update form without storing (Cancel, Esc, the close box). While the stored
// fare that this form's OK made is half-written, asks once, "Go back" being the default; leaving anyway, the agent
// is last told what that stored fare lacks. True when the form may close.
bool MayLeave(Common &common);

// The message on a command the host refused: the refusal's two lines, which command was refused with the host's
// own words (bounded), and what became of the stored fare (nothing stored, or what it holds and lacks).
QString RefusalText(int command, const QString &reply, const StoredFareProgress &storedFare);

// The tax list of the Taxes box: element 0 empty, then the pieces of the text cut at every "/".
QStringList TaxList(const QString &taxes);

// True when flight number `flight` of a segment agrees with `number`, the last four characters of a flight
// line: equal whole-number values when both read as numbers (blanks around allowed), otherwise equal texts.
bool FlightNumbersAgree(const QString &flight, const QString &number);

// True when text reads as a number: blanks around, an optional sign, digits with at most one decimal point.
bool ReadsAsNumber(const QString &text);

} // namespace TTIUpdate
