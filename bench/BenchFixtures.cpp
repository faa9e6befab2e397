#include "bench/BenchFixtures.h"

#include "hostsim/SimulatedHost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace BenchFixtures {

namespace {

// Code i of the 17 576 three-letter codes, AAA to ZZZ.
QString threeLetters(int i) {
    if (i < 0 || i >= 26 * 26 * 26)
        throw std::out_of_range("no such generated code");
    return QString(QChar(u'A' + i / (26 * 26))) + QChar(u'A' + (i / 26) % 26) + QChar(u'A' + i % 26);
}

QString date(int segment) {
    return QStringLiteral("%1MAR").arg(1 + segment % 28, 2, 10, QLatin1Char('0'));
}

constexpr int kSegmentsPerComponent = 6;
constexpr qint64 kCentsPerSegment = 2500;

// The fare calculation of the generated journey through the fare points city(0) .. city(segments) as a host prints
// it: a fare component every six segments with its amount and fare basis glued to its last city, the total in NUC
// and a rate of exchange at which the total gives `fare` (NOK, whole). Up to 24 segments it stays within the fare
// calculation's 248 characters.
QString fareCalc(int segments, qint64 fare) {
    QString calc = city(0);
    qint64 componentCents = 0;
    for (int s = 0; s < segments; ++s) {
        calc += QStringLiteral(" SK ") + city(s + 1);
        componentCents += kCentsPerSegment;
        if ((s + 1) % kSegmentsPerComponent == 0 || s + 1 == segments) {
            calc += QStringLiteral("%1.00MPRONO").arg(componentCents / 100);
            componentCents = 0;
        }
    }
    const qint64 totalCents = kCentsPerSegment * segments;
    // Rounded down to the millionth, so that the total times the rate is at most the fare and short of it by less
    // than a thousandth.
    const qint64 rateMillionths = fare * 100'000'000 / totalCents;
    return calc + QStringLiteral(" NUC%1.00END ROE%2.%3")
                      .arg(totalCents / 100)
                      .arg(rateMillionths / 1'000'000)
                      .arg(rateMillionths % 1'000'000, 6, 10, QLatin1Char('0'));
}

// The fare of price line p (from 1): the total at a rate near the Norwegian crown's, rounded up to 10, and 10 more
// for each later line, so that the lines differ.
qint64 fareOf(int segments, int p) {
    const qint64 nok = (kCentsPerSegment * segments * 8'887'530 + 100'000'000 - 1) / 100'000'000;
    return 10 * ((nok + 9) / 10 + p - 1);
}

} // namespace

QString airport(int i) {
    return threeLetters(i);
}

// Counted from the other end, so that no airport of the first half is its own city.
QString city(int i) {
    return threeLetters(26 * 26 * 26 - 1 - i);
}

Scenario scenario(int priceLines, int segments, bool open) {
    if (priceLines < 1 || priceLines > 99 || segments < 1 || segments > 99)
        throw std::out_of_range("fixture size");
    QJsonArray passengers;
    for (int p = 1; p <= priceLines; ++p)
        passengers.append(QStringLiteral("TRAVELLER/%1 MR").arg(airport(p)));
    QJsonArray bookingSegments;
    QJsonArray fareSegments;
    QJsonArray bookingLines;
    for (int s = 0; s < segments; ++s) {
        const QString flight = open ? QStringLiteral("OPEN") : QString::number(100 + s);
        const QString day = open ? QString() : date(s);
        bookingSegments.append(QJsonObject{{"airline", "SK"},
                                           {"flight", flight},
                                           {"class", "M"},
                                           {"date", day},
                                           {"board", airport(s)},
                                           {"off", airport(s + 1)},
                                           {"status", "HK1"},
                                           {"times", "0710 0820"}});
        fareSegments.append(QJsonObject{{"from", city(s)},
                                        {"to", city(s + 1)},
                                        {"airline", "SK"},
                                        {"flight", flight},
                                        {"class", "M"},
                                        {"date", day},
                                        {"fareBasis", "MPRONO"},
                                        {"nvb", day},
                                        {"nva", day},
                                        {"baggage", "1PC"}});
        bookingLines.append(priceLines + 1 + s);
    }
    QJsonArray lines;
    for (int p = 1; p <= priceLines; ++p)
        lines.append(QJsonObject{{"passengers", QJsonArray{p}},
                                 {"segments", bookingLines},
                                 {"ptc", "ADT"},
                                 {"lastTicketDate", "14MAR"},
                                 {"fareIdentifier", "F"},
                                 {"fare", QStringLiteral("NOK%1").arg(fareOf(segments, p))},
                                 {"taxes", QJsonArray{"284YQ", "173GB", "81UB", "92NO"}},
                                 {"fareSegments", fareSegments},
                                 {"fareCalc", fareCalc(segments, fareOf(segments, p))}});
    const QJsonObject root{{"description", "generated"},
                           {"lastCommand", "FXP"},
                           {"booking", QJsonObject{{"recordLocator", "7XK4QP"},
                                                   {"office", "OSLSK2100"},
                                                   {"stamp", "10FEB 0915Z"},
                                                   {"passengers", passengers},
                                                   {"segments", bookingSegments}}},
                           {"priceLines", lines}};
    QString error;
    auto result = Scenario::fromJson(QJsonDocument(root).toJson(), QStringLiteral("generated"), &error);
    if (!result)
        throw std::runtime_error(error.toStdString());
    return *result;
}

QString pricingDisplay(int priceLines, int segments) {
    SimulatedHost host(scenario(priceLines, segments));
    return host.send(QStringLiteral("FXP"));
}

QString fareQuoteDisplay(int segments) {
    return pricingDisplay(1, segments);
}

bool writeCityTable(const QString &path, int entries, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[Airports]\r\n";
    int written = 1;
    for (int i = 0; i < entries; ++i, ++written)
        text += (airport(i) + QLatin1Char('=') + city(i) + QStringLiteral("\r\n")).toLatin1();
    for (; written < lines; ++written)
        text += "; kept for the benchmark\r\n";
    return file.write(text) == text.size() && file.flush();
}

void segmentCounts(benchmark::internal::Benchmark *measured) {
    measured->ArgName("segments")->Unit(benchmark::kMicrosecond);
    for (int segments : {1, 2, 4, 8, 12, 16, 24})
        measured->Arg(segments);
}

} // namespace BenchFixtures
