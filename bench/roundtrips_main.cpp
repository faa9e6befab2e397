// Host round trips per bundled scenario: the commands the tool sends, counted by the simulated host, beside the
// least it must send on that path. Every scenario runs twice on one program folder: the first run starts with no
// CityCodes.ini, the second finds the airports the first one stored. Prints a table and, with --json FILE, writes
// the same figures as JSON. Asserts nothing.
#include "bench/BenchScript.h"
#include "driver/MainModule.h"
#include "forms/WidgetFormHost.h"
#include "forms/frmFQQinput.h"
#include "forms/frmTTIinput.h"
#include "hostlib/FileWriting.h"
#include "hostsim/SimulatedHostLink.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextStream>

namespace {

struct RunCount {
    QStringList commands;
    int bookingReads = 0;
    bool formShown = false;
    bool stored = false; // OK on the unchanged fare ended the script
    int messages = 0;
};

// The least the tool must send on a scenario's path. The pricing (or FQQ) command goes to the host once more; a
// multiple-fare answer needs the fare quote of the chosen line (FQQ and its number); the segment list asks the
// host for the city of every airport of an open segment that the table does not hold yet, once per airport; OK on
// the unchanged fare needs its three TTI commands (fare, fare calculation, segment data). The booking display is
// read through the link, not sent as a command.
struct Least {
    int commands = 0;
    QString why;
};

Least leastFor(const Scenario &scenario, bool firstRun) {
    Least least{1, QStringLiteral("%1").arg(scenario.lastCommand)};
    if (scenario.priceLines.isEmpty())
        return least; // the host answers the pricing with an error display: the script ends
    if (scenario.priceLines.size() > 1) {
        ++least.commands;
        least.why += QStringLiteral(" + FQQ01");
    }
    if (firstRun) {
        QSet<QString> airports;
        for (const BookingSegment &segment : scenario.segments)
            if (!segment.arnk && segment.flight == QLatin1String("OPEN"))
                airports << segment.board << segment.off;
        if (!airports.isEmpty()) {
            least.commands += int(airports.size());
            least.why += QStringLiteral(" + %1 city").arg(airports.size());
        }
    }
    least.commands += 3;
    least.why += QStringLiteral(" + TTIF, TTIC, TTIS");
    return least;
}

RunCount runOnce(const Scenario &scenario, const QString &programFolder) {
    RunCount result;
    SilentPresenter messages;
    NoHelp help;
    CountingEnd end;
    auto host = std::make_shared<SimulatedHost>(scenario);

    ScriptEnvironment environment;
    environment.messages = &messages;
    environment.help = &help;
    environment.programEnd = &end;
    environment.programFolder = programFolder;
    environment.openLink = [host]() -> std::unique_ptr<HostLink> { return std::make_unique<SimulatedHostLink>(host); };

    Common common(environment);
    WidgetFormHost forms(common);
    MainModule driver(common, forms);
    forms.setMainModule(&driver);
    driver.Main();

    // Several fares: the agent types the first price line's number and presses OK.
    if (frmFQQinput *dialog = forms.priceLineDialog(); dialog && !common.scriptEnded) {
        auto *item = dialog->findChild<QLineEdit *>(QStringLiteral("txtFareItem"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        if (item && ok && QTest::qWaitForWindowExposed(dialog)) {
            item->setFocus();
            QTest::keyClicks(item, QStringLiteral("01"));
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    }
    if (frmTTIinput *form = forms.fareUpdateForm(); form && !common.scriptEnded && QTest::qWaitForWindowExposed(form)) {
        result.formShown = true;
        auto *ok = form->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        if (ok && ok->isEnabled())
            QTest::mouseClick(ok, Qt::LeftButton);
    }
    result.commands = host->receivedCommands();
    result.bookingReads = host->bookingReads();
    result.stored = end.ends == 1 && result.formShown && messages.shown == 0;
    result.messages = messages.shown;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QString jsonPath;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--json")); at > 0 && at + 1 < arguments.size())
        jsonPath = arguments.at(at + 1);

    QTextStream out(stdout);
    out << "| scenario | run | commands sent | least | least is | booking reads | form | stored | commands |\n"
           "|---|---|---|---|---|---|---|---|---|\n";
    QJsonArray rows;
    int over = 0;
    for (const QString &name : Scenario::bundledNames()) {
        QString error;
        const std::optional<Scenario> scenario = Scenario::load(name, &error);
        if (!scenario) {
            out << "| " << name << " | " << error << " |\n";
            continue;
        }
        QTemporaryDir folder; // the first run finds no CityCodes.ini; the second reads what the first stored
        for (int run = 1; run <= 2; ++run) {
            const RunCount count = runOnce(*scenario, folder.path());
            const Least least = leastFor(*scenario, run == 1);
            over += count.commands.size() > least.commands ? 1 : 0;
            QStringList shortCommands;
            for (const QString &command : count.commands)
                shortCommands << command.left(command.startsWith(QLatin1String("TTI")) ? 4 : 16);
            out << "| " << name << " | " << run << " | " << count.commands.size() << " | " << least.commands << " | "
                << least.why << " | " << count.bookingReads << " | " << (count.formShown ? "yes" : "no") << " | "
                << (count.stored ? "yes" : "no") << " | " << shortCommands.join(QStringLiteral(", ")) << " |\n";
            rows.append(QJsonObject{{"scenario", name},
                                    {"run", run},
                                    {"commands", int(count.commands.size())},
                                    {"least", least.commands},
                                    {"leastIs", least.why},
                                    {"bookingReads", count.bookingReads},
                                    {"formShown", count.formShown},
                                    {"stored", count.stored},
                                    {"sent", QJsonArray::fromStringList(shortCommands)}});
        }
    }
    out << "\nruns with more commands than the least: " << over << "\n";
    out.flush();
    if (!jsonPath.isEmpty()) {
        if (!FileWriting::Replace(jsonPath, QJsonDocument(rows).toJson()))
            return 1;
    }
    return 0;
}
