// Start-up and host round trips of a whole run on the simulated host: the time from Main to a visible fare update
// form, the host commands sent to get there, and the commands and time of OK on the unchanged fare. Prints the
// results; asserts nothing about time.
#include "driver/MainModule.h"
#include "fare/Common.h"
#include "forms/WidgetFormHost.h"
#include "forms/frmTTIinput.h"
#include "hostlib/MessagePresenter.h"
#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHost.h"
#include "hostsim/SimulatedHostLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

class SilentPresenter : public MessagePresenter {
public:
    void showScriptMessage(qint32, const QString &, const QString &) override { ++shown; }
    void showMessageBox(const QString &, const QString &) override { ++shown; }
    int shown = 0;
};

class NoHelp : public HelpPresenter {
public:
    void showHelp(const QString &) override {}
};

class CountingEnd : public ProgramEnd {
public:
    void endProgram() override { ++ends; }
    int ends = 0;
};

struct RunResult {
    double msToVisible = 0;
    int commandsToVisible = 0;
    int bookingReads = 0;
    double msForOK = 0;
    int commandsForOK = 0;
    bool ended = false;
};

// One run of the script on a scenario; the program folder (for CityCodes.ini) is kept between runs.
RunResult runOnce(const Scenario &scenario, const QString &programFolder) {
    RunResult result;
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

    QElapsedTimer timer;
    timer.start();
    Common common(environment);
    WidgetFormHost forms(common);
    MainModule driver(common, forms);
    forms.setMainModule(&driver);
    driver.Main();
    frmTTIinput *form = forms.fareUpdateForm();
    if (!form || !QTest::qWaitForWindowExposed(form))
        return result;
    result.msToVisible = double(timer.nsecsElapsed()) / 1e6;
    result.commandsToVisible = int(host->receivedCommands().size());
    result.bookingReads = host->bookingReads();

    auto *ok = form->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    if (ok && ok->isEnabled()) {
        timer.restart();
        QTest::mouseClick(ok, Qt::LeftButton);
        result.msForOK = double(timer.nsecsElapsed()) / 1e6;
        result.commandsForOK = int(host->receivedCommands().size()) - result.commandsToVisible;
    }
    result.ended = end.ends == 1;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace

int main(int argc, char *argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    const double msApplication = double(sinceStart.nsecsElapsed()) / 1e6;
    QTextStream out(stdout);
    out << "QApplication created after " << msApplication << " ms\n\n";
    out << "scenario         run  to visible (ms)  commands  booking reads  OK (ms)  OK commands  ended\n";

    const QStringList names{QStringLiteral("sample"), QStringLiteral("one-fare"), QStringLiteral("open-segments"),
                            QStringLiteral("surface-sector"), QStringLiteral("xf-taxes")};
    for (const QString &name : names) {
        QString error;
        const std::optional<Scenario> scenario = Scenario::load(name, &error);
        if (!scenario) {
            out << name << ": " << error << "\n";
            continue;
        }
        QTemporaryDir folder; // a fresh CityCodes.ini: the first run asks the host, later runs read the file
        for (int run = 1; run <= 3; ++run) {
            const RunResult r = runOnce(*scenario, folder.path());
            out << qSetFieldWidth(17) << Qt::left << name << qSetFieldWidth(5) << run << qSetFieldWidth(17)
                << r.msToVisible << qSetFieldWidth(10) << r.commandsToVisible << qSetFieldWidth(15) << r.bookingReads
                << qSetFieldWidth(9) << r.msForOK << qSetFieldWidth(13) << r.commandsForOK << qSetFieldWidth(0)
                << (r.ended ? "yes" : "no") << "\n";
            out.flush();
        }
    }
    return 0;
}
