#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One segment of the booking held on the simulated host: a flight, an open segment or an ARNK (arrival unknown).
struct BookingSegment {
    int line = 0;
    bool arnk = false;
    QString airline, flight, bookingClass, date, board, off, status, times;
};

// One segment of a priced fare, from one city to the next. A surface sector has no airline or flight.
struct FareSegment {
    QString from, to, airline, flight, bookingClass, date, fareBasis, nvb, nva, baggage, ticketDesignator;
    bool transfer = false; // the segment's destination is a transfer point
    bool surface = false;
};

// One fare that pricing finds: for which passengers and booking segments, its amounts and its segments.
struct PriceLine {
    QList<int> passengers; // passenger numbers
    QList<int> segments;   // booking line numbers
    QString ptc, lastTicketDate, fareIdentifier;
    QString fare, equivalent; // currency and amount, "NOK4500"
    QStringList taxes;        // amount then code, "284YQ"
    QStringList xfBreakdown;  // written after the first XF tax, "ORD4.50LAX4.50"
    QList<FareSegment> fareSegments;
    QString fareCalc;
    QStringList messages;

    // The currency and amount the total is in: the equivalent fare when there is one, else the fare.
    QString baseCurrency() const;
    QString baseAmount() const;
    // Sum of the taxes and the total, written with as many decimals as the figures they add up.
    QString taxTotal() const;
    QString total() const;
};

// What the simulated host holds: the agent's last command, the booking, the fares pricing finds and the errors to
// give. Loaded from a JSON scenario file; the raw object stays available for the desks that read their own sections
// ("cities", "tti").
class Scenario {
public:
    // A scenario from a file path, or a bundled scenario by name ("sample", "one-fare.json"). Nothing, with the
    // reason in *error, when it cannot be read or is malformed.
    static std::optional<Scenario> load(const QString &pathOrName, QString *error);
    static std::optional<Scenario> fromJson(const QByteArray &json, const QString &origin, QString *error);
    // The names of the bundled scenarios.
    static QStringList bundledNames();

    const QJsonObject &raw() const { return m_raw; }

    QString description;
    QString lastCommand;
    int pageLines = 0;

    QString recordLocator, office, stamp;
    QStringList passengers; // passenger n is element n - 1
    QList<BookingSegment> segments;
    QList<std::pair<int, QString>> elements; // other booking elements with their line numbers

    QList<PriceLine> priceLines;
    QHash<QString, QStringList> errors; // host error text by exact command: one to three lines

    // Line numbers of the flight and open segments of the booking.
    QList<int> segmentLines() const;

private:
    QJsonObject m_raw;
};
