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
                                 {"fare", QStringLiteral("NOK%1").arg(4000 + p)},
                                 {"taxes", QJsonArray{"284YQ", "173GB", "81UB", "92NO"}},
                                 {"fareSegments", fareSegments},
                                 {"fareCalc", "OSL SK CPH M253.16NUC253.16END ROE8.887530"}});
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
