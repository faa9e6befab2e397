// A child process for the link tests: a test process in small. It sends the commands that store a fare over the
// socket to one stand-in terminal after another, each passing them on to a simulated host on the terminal's own
// thread, and each terminal's thread ends before the next starts. Then it returns from main, and the process must
// end at once.
//
//   terminalthreads_helper ROUNDS    prints "answered N" (N: the commands answered, four a round) and exits 0

#include "hostlib/LocalSocketLink.h"
#include "hostsim/SimulatedHost.h"
#include "tests/support/FakeTerminal.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool ok = false;
    const int rounds = arguments.size() == 2 ? arguments.at(1).toInt(&ok) : 0;
    if (!ok || rounds < 1) {
        std::fprintf(stderr, "usage: terminalthreads_helper ROUNDS\n");
        return 2;
    }
    QString error;
    const std::optional<Scenario> scenario = Scenario::load(QStringLiteral("sample"), &error);
    if (!scenario) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QStringList commands = {
        QStringLiteral(R"(TTIF/EQ""/PA""/SA"1-2"/FI"F"/FA"NOK4500"/TX"200NO","150XT")"),
        QStringLiteral(R"(TTIC/TS"1"/FC"OSL SK X/CPH SK LON450.00NUC450.00END")"),
        QStringLiteral(R"(TTIS/TS"1"/LN"1,2X,"/FB"YOW,YOW  CH,"/BG"20K,1PC,"/NB",,"/NA"15MAR,15MAR,")"),
        QStringLiteral("TQT1"),
    };
    int answered = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString name = FakeTerminal::uniqueName();
        const auto host = std::make_shared<SimulatedHost>(*scenario);
        FakeTerminal terminal(name, [host](const QJsonObject &request) {
            return FakeTerminal::reply(request, host->send(request.value(QStringLiteral("command")).toString()));
        });
        LocalSocketLink link(name, 10000);
        for (const QString &command : commands) {
            if (link.sendCommand(command).ok)
                ++answered;
        }
    }
    std::printf("answered %d\n", answered);
    std::fflush(stdout);
    return 0;
}
