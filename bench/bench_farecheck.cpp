// Cost of the fare check that runs on every change in the fare update form: a 24-segment fare with a readable
// fare calculation, an XF breakdown and NVB/NVA dates on every segment. Prints the time per check; asserts
// nothing about time.
#include "fare/FareCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

namespace {

// Runs body until at least 200 ms have passed and returns the time of one run in microseconds.
template <class Body> double microsecondsPerRun(Body &&body) {
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    while (timer.nsecsElapsed() < 200 * 1000 * 1000 || runs < 10) {
        body();
        ++runs;
    }
    return double(timer.nsecsElapsed()) / 1000.0 / double(runs);
}

FareCheck::Input twentyFourSegments(bool addsUp) {
    static const QStringList cities = {"OSL", "CPH", "ARN", "HEL", "LHR", "CDG", "FRA", "AMS"};
    FareCheck::Input input;
    QString calc = cities.first();
    for (int s = 1; s <= 24; ++s) {
        const QString to = cities.at(s % cities.size());
        calc += QStringLiteral(" SK %1 Q1.50 100.00").arg(to);
        input.segments.append({s, cities.at((s - 1) % cities.size()) + QLatin1Char('-') + to, QStringLiteral("12MAR"),
                               QStringLiteral("10MAR"), addsUp ? QStringLiteral("14MAR") : QStringLiteral("11MAR")});
    }
    calc += QStringLiteral("NUC2436.00END ROE8.887530 XF OSL4.5CPH4.5ARN4.5HEL4.5");
    input.fare = addsUp ? QStringLiteral("NOK21650") : QStringLiteral("NOK21750");
    input.taxes = QStringLiteral("284YQ/173GB/81UB/92NO/18.00XF");
    input.fareCalc = calc;
    return input;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("fare"), -36)
               .arg(QStringLiteral("findings"), 8)
               .arg(QStringLiteral("us/check"), 10);
    for (const bool addsUp : {true, false}) {
        const FareCheck::Input input = twentyFourSegments(addsUp);
        qsizetype findings = 0;
        const double us = microsecondsPerRun([&] { findings = FareCheck::check(input).size(); });
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(addsUp ? QStringLiteral("24 segments, adds up") : QStringLiteral("24 segments, 25 findings"),
                        -36)
                   .arg(findings, 8)
                   .arg(us, 10, 'f', 2);
    }
    return 0;
}
