#pragma once

#include "fare/FareCalcReader.h"
#include "fare/FareUpdateView.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct FareRecord;

// The fare's own arithmetic, checked while the agent edits: the fare calculation's components against its total,
// the total at the rate of exchange against the fare, the XF airport amounts against the XF tax, the currencies,
// and the NVB/NVA dates against the flight dates. The fare calculation is read by FareCalcReader; a finding is
// raised only when no reading of the line and its dates makes the fare right. Plain data in, findings out; it
// never throws and takes time linear in the length of its input.
namespace FareCheck {

struct Segment {
    int number = 0;            // segment number in the fare record
    QString route;             // board and off point, "OSL-CPH"; informative only
    QString date;              // flight date DDMMM; empty for an open segment without a date
    QString nvb;               // DDMMM or empty
    QString nva;               // DDMMM or empty
    QString fareBasis{};       // the fare basis as the agent has it now; may be empty
    QString pricedFareBasis{}; // the fare basis as the host priced it; empty when not known
};

struct Input {
    QString fare;      // currency and amount, "NOK4500"
    QString equivFare; // currency and amount, or empty
    QString taxes;     // the Taxes box: pieces "284YQ" or "NOK284YQ" cut by "/"
    QString fareCalc;  // the fare calculation line, with the XF breakdown after " XF " when there is one
    QList<Segment> segments;
    QDate today; // the day the dates without a year are read against; invalid: the date of today
};

// How much of the fare calculation was read: every amount that makes its total, some of them, or nothing.
using Reading = FareCalcReader::Reading;

struct Finding {
    QList<FareBox> boxes; // the boxes it concerns
    int segment = 0;      // segment number for a date finding; 0 for the fare-level findings
    QString kind;         // "components", "rate", "local-total", "currency", "xf", "fare-basis", "nvb", "nva" or
                          // "order"
    QString text;         // one sentence for the agent
    // Where the check computed the one right value with certainty: the box to put right and its whole text put
    // right ("USD846.00" for the fare, the Taxes box with its XF piece put right, the fare calculation with the
    // segments' fare bases). No box where there is no single right value.
    std::optional<FareBox> rightBox{};
    QString rightText{};

    bool canPutRight() const { return rightBox.has_value(); }
};

struct Result {
    Reading reading = Reading::None;
    QString why; // a short reason for the agent when the reading is not Full: "no total", "an amount it cannot place"
    QList<Finding> findings;
};

// The reading and the findings for the values, in a fixed order: components, total against the fare, currency,
// XF, fare bases, then the dates segment by segment. No findings when everything that can be read adds up.
Result check(const Input &input);

// The form's values: the fare-level boxes and the NVB/NVA boxes of the segment being edited from the view, the
// other segments (surface sectors left out) from the record.
Input inputOf(const FareUpdateView &view, const FareRecord &fare);

// The segment whose values the NVB and NVA boxes show: colSegments item intCurrentSeg; 0 when none (no row or
// several rows selected, or a record that does not hold the row).
int editedSegment(const FareRecord &fare);

// The rounding unit of fares in a currency the check knows, in millionths; 0 for a currency it does not know (the
// check then compares no fare in that currency with its total at the rate of exchange).
qint64 roundingUnit(const QString &currency);

} // namespace FareCheck
