// Parsing cost of the host displays: the fare-quote display of every bundled scenario and the pricing responses.
// Prints the time per parse; asserts nothing about time.
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/PricingDisplayParser.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"
#include "hostsim/SimulatedHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <functional>

namespace {

// The parsers show nothing; a presenter is only needed to build the services.
class SilentPresenter : public MessagePresenter {
public:
    void showScriptMessage(qint32, const QString &, const QString &) override {}
    void showMessageBox(const QString &, const QString &) override {}
};

// Runs body until at least 200 ms have passed and returns the time of one run in microseconds.
double microsecondsPerRun(const std::function<void()> &body) {
    QElapsedTimer timer;
    timer.start();
    qint64 runs = 0;
    while (timer.nsecsElapsed() < 200 * 1000 * 1000 || runs < 10) {
        body();
        ++runs;
    }
    return double(timer.nsecsElapsed()) / 1000.0 / double(runs);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    SilentPresenter presenter;
    ScriptServices services(presenter);
    FareQuoteDisplayParser fareQuote(services);
    PricingDisplayParser pricing(services);

    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("scenario"), -16)
               .arg(QStringLiteral("display"), -10)
               .arg(QStringLiteral("chars"), 6)
               .arg(QStringLiteral("us/parse"), 10);
    for (const QString &name : Scenario::bundledNames()) {
        QString error;
        const auto scenario = Scenario::load(name, &error);
        if (!scenario) {
            out << name << ": " << error << '\n';
            continue;
        }
        SimulatedHost host(*scenario);
        const QString response = host.send(scenario->lastCommand);
        bool sink = false;
        const double pricingCost = microsecondsPerRun([&] {
            sink ^=
                ScriptFunctions::ToBoolean(pricing.Parse(response, ResultBag()).Item(QStringLiteral("blnKeyDisplay")));
        });
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(name, -16)
                   .arg(QStringLiteral("pricing"), -10)
                   .arg(response.size(), 6)
                   .arg(pricingCost, 10, 'f', 2);
        if (!host.lastPricing())
            continue;
        const QString quote = host.send(QStringLiteral("FQQ1"));
        const double quoteCost = microsecondsPerRun([&] {
            sink ^=
                ScriptFunctions::ToBoolean(fareQuote.Parse(quote, ResultBag()).Item(QStringLiteral("blnKeyOKDisplay")));
        });
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(name, -16)
                   .arg(QStringLiteral("fare quote"), -10)
                   .arg(quote.size(), 6)
                   .arg(quoteCost, 10, 'f', 2);
        if (sink && name.isEmpty())
            out << "\n";
    }

    // The worst a hostile host can send: the largest display the parsers still look at.
    const QString huge = QString(250000, QLatin1Char('A'));
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("garbage"), -16)
               .arg(QStringLiteral("fare quote"), -10)
               .arg(huge.size(), 6)
               .arg(microsecondsPerRun([&] { fareQuote.Parse(huge, ResultBag()); }), 10, 'f', 2);
    return 0;
}
