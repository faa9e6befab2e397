#pragma once

#include "hostsim/Scenario.h"

#include <QString>

namespace benchmark::internal {
class Benchmark;
}

// Bookings and host displays of a chosen size for the benchmarks, made by the simulated host from a generated
// scenario, so that they are laid out exactly as the host lays out its displays.
namespace BenchFixtures {

// Airport i (from 0) of the generated city table and the city it belongs to: for i below 8 788 the two differ.
QString airport(int i);
QString city(int i);

// A booking of `segments` segments (at most 99) from airport 0 -> 1 -> ... -> segments, priced by "FXP" into
// `priceLines` price lines (at most 99), one per passenger; the fare's points are the airports' cities. Flights
// (matched by flight number), or open segments (matched through the city of every airport). Each fare adds up: its
// fare calculation is printed as a host prints it (amounts glued to cities, fare basis after each amount), and the
// NUC total at its rate of exchange gives the fare; up to 24 segments the line keeps within 248 characters.
Scenario scenario(int priceLines, int segments, bool open = false);

// The host's answer to the pricing command of scenario(priceLines, segments): the multiple-fare display for more
// than one price line, the fare-quote display of the one fare otherwise.
QString pricingDisplay(int priceLines, int segments);

// The fare-quote display of a one-fare pricing of `segments` segments.
QString fareQuoteDisplay(int segments);

// Writes a CityCodes.ini whose [Airports] section maps airport i to city i for i below `entries`, in `lines`
// lines in all: the entries first, then comment lines up to the count. Returns false when it cannot be written.
bool writeCityTable(const QString &path, int entries, int lines);

// The segment counts a fare is measured at (1 to 24), in microseconds: benchmark->Apply(segmentCounts).
void segmentCounts(benchmark::internal::Benchmark *measured);

} // namespace BenchFixtures
