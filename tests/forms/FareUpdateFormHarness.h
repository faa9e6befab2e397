#pragma once

// A realistic run of the script for the fare update form's tests: Main on a simulated-host scenario (or on a
// scripted host) with recording presenters, the real form host and the real forms, on the offscreen platform.

#include "driver/MainModule.h"
#include "fare/Common.h"
#include "forms/WidgetFormHost.h"
#include "forms/frmTTIinput.h"
#include "hostlib/LocalSocketLink.h"
#include "hostsim/HostScreens.h"
#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHost.h"
#include "hostsim/SimulatedHostLink.h"
#include "tests/support/FakeTerminal.h"
#include "tests/support/ScriptFixture.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

// The line that the fare update form's checks give for a faulty box.
inline QString notEntered(const QString &label) {
    return label + QStringLiteral(": not entered correctly.\r\n");
}

struct FareUpdateHarness {
    std::unique_ptr<ScriptFixture> fixture = std::make_unique<ScriptFixture>();
    std::shared_ptr<SimulatedHost> host;
    std::unique_ptr<WidgetFormHost> forms;
    std::unique_ptr<MainModule> driver;
    std::unique_ptr<FakeTerminal> terminal;

    // A bundled scenario by name, or a scenario written out in the test.
    static Scenario scenario(const QString &name) {
        QString error;
        std::optional<Scenario> loaded = Scenario::load(name, &error);
        if (!loaded)
            qFatal("scenario %s: %s", qPrintable(name), qPrintable(error));
        return *loaded;
    }
    static Scenario scenarioFromJson(const QByteArray &json) {
        QString error;
        std::optional<Scenario> loaded = Scenario::fromJson(json, QStringLiteral("test"), &error);
        if (!loaded)
            qFatal("scenario: %s", qPrintable(error));
        return *loaded;
    }

    // One passenger on `flights` SK flights through a chain of cities, priced with FXP as one fare. The booking
    // holds the flights in `bookingOrder` (flight numbers from 1; default: in order), its segment lines from 2.
    static QByteArray flightsScenario(int flights, QList<int> bookingOrder = {}, const QString &fareIdentifier = "F") {
        QStringList cities = {"OSL", "CPH", "ARN", "HEL", "LHR", "CDG", "FRA",
                              "AMS", "BRU", "ZRH", "VIE", "MUC", "BCN", "MAD"};
        for (int i = 0; cities.size() <= flights; ++i) // invented airports beyond these
            cities.append(QStringLiteral("XA") + QChar(u'A' + i));
        if (bookingOrder.isEmpty()) {
            for (int i = 1; i <= flights; ++i)
                bookingOrder.append(i);
        }
        const auto flight = [&](int i) { return QString::number(100 + i); };
        QStringList booked;
        for (const int i : std::as_const(bookingOrder)) {
            booked.append(QStringLiteral(R"({"airline": "SK", "flight": "%1", "class": "M", "date": "12MAR", )"
                                         R"("board": "%2", "off": "%3", "status": "HK1"})")
                              .arg(flight(i), cities.at(i - 1), cities.at(i)));
        }
        QStringList priced;
        for (int i = 1; i <= flights; ++i) {
            priced.append(QStringLiteral(R"({"from": "%2", "to": "%3", "airline": "SK", "flight": "%1", )"
                                         R"("class": "M", "date": "12MAR", "fareBasis": "MPRONO", "nvb": "12MAR", )"
                                         R"("nva": "12MAR", "baggage": "1PC"})")
                              .arg(flight(i), cities.at(i - 1), cities.at(i)));
        }
        return QStringLiteral(R"({"lastCommand": "FXP",
            "booking": {"recordLocator": "ABC123", "passengers": ["NILSEN/ARNE MR"], "segments": [%1]},
            "priceLines": [{"ptc": "ADT", "fareIdentifier": "%3", "fare": "NOK1000", "taxes": ["100NO"],
                "fareSegments": [%2], "fareCalc": "OSL SK CPH 100.00NUC100.00END ROE10.00"}]})")
            .arg(booked.join(QLatin1Char(',')), priced.join(QLatin1Char(',')), fareIdentifier)
            .toUtf8();
    }

    // Runs Main on the simulated host holding `scenario`. screenHeightTwips 0: the offscreen screen's height.
    void startOnHost(const Scenario &scenario, int screenHeightTwips = 0) {
        host = std::make_shared<SimulatedHost>(scenario);
        auto shared = host;
        fixture->openLink = [shared]() -> std::unique_ptr<HostLink> {
            return std::make_unique<SimulatedHostLink>(shared);
        };
        run(screenHeightTwips);
    }

    // Runs Main on the simulated host holding `scenario`, reached over the socket of a terminal that passes every
    // request on to it (the terminal's requests: `terminal->requests()`). The host is read only after finish().
    void startOnSocket(const Scenario &scenario) {
        host = std::make_shared<SimulatedHost>(scenario);
        const QString name = FakeTerminal::uniqueName();
        terminal = std::make_unique<FakeTerminal>(name, [shared = host](const QJsonObject &request) {
            SimulatedHostLink link(shared);
            const QString op = request.value(QStringLiteral("op")).toString();
            const LinkReply reply = op == QLatin1String("lastCommand") ? link.lastCommand()
                                    : op == QLatin1String("refresh")   ? link.refresh()
                                    : op == QLatin1String("booking")
                                        ? link.bookingDisplay()
                                        : link.sendCommand(request.value(QStringLiteral("command")).toString());
            return reply.ok ? FakeTerminal::reply(request, reply.text) : FakeTerminal::refusal(request, reply.error);
        });
        fixture->openLink = [name]() -> std::unique_ptr<HostLink> {
            return std::make_unique<LocalSocketLink>(name, 10000);
        };
        run(0);
    }

    // Runs Main on the scripted host: the agent's last command `command` gets the fare quote of the scenario's
    // first price line as its answer, and the booking is the scenario's. For commands the simulated host refuses.
    void startOnScript(const Scenario &scenario, const QString &command) {
        ScriptedLink::Script &script = *fixture->script;
        script.lastCommand = command;
        script.answers.insert(command.toUpper(),
                              HostScreens::fareQuote(command.toUpper(), 1, scenario.priceLines.first(), {1}));
        script.booking = HostScreens::booking(scenario);
        run(0);
    }

    void run(int screenHeightTwips) {
        ScriptEnvironment environment = fixture->environment();
        environment.screenHeightTwips = screenHeightTwips;
        // A fixed day before the scenarios' March flights, so the fare check reads their dates the same any day.
        environment.today = QDate(2026, 2, 1);
        fixture->common = std::make_unique<Common>(environment);
        forms = std::make_unique<WidgetFormHost>(*fixture->common);
        driver = std::make_unique<MainModule>(*fixture->common, *forms);
        forms->setMainModule(driver.get());
        driver->Main();
        if (frmTTIinput *f = form()) {
            QApplication::setActiveWindow(f);
            if (!QTest::qWaitForWindowActive(f))
                qWarning("the fare update form did not become active");
        }
    }

    // Ends the run: forms first (they refer to the driver and the script), then the script.
    void finish() {
        forms.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        driver.reset();
        fixture.reset(); // the link goes first, then the terminal ends
        terminal.reset();
        host.reset();
    }

    Common &common() const { return *fixture->common; }
    FareRecord &fare() const { return fixture->common->fare; }
    frmTTIinput *form() const { return forms ? forms->fareUpdateForm() : nullptr; }
    bool ended() const { return fixture->programEnd.count > 0; }

    template <class T> T *control(const char *name) const {
        frmTTIinput *f = form();
        return f ? f->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    QLineEdit *box(const char *name) const { return control<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QListWidget *list() const { return control<QListWidget>("lstSegList"); }

    // Enters the box with Tab and types over its whole text; an empty text is typed as Backspace.
    static void typeOver(QLineEdit *target, const QString &keys) {
        target->setFocus(Qt::TabFocusReason);
        target->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClicks(target, keys);
    }
    // A click on list row `row` (from 1), with modifiers as the agent holds them.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QListWidget *segments = list();
        QTest::mouseClick(segments->viewport(), Qt::LeftButton, modifiers,
                          segments->visualItemRect(segments->item(row - 1)).center());
    }

    // The host commands that were sent, the stored-fare updates among them.
    QStringList commands() const { return host ? host->receivedCommands() : fixture->script->commands; }
    QStringList ttiCommands() const {
        QStringList result;
        for (const QString &command : commands()) {
            if (command.startsWith(QLatin1String("TTI")))
                result.append(command);
        }
        return result;
    }

    // Writes the city table of the program folder (section Airports, airport=city lines).
    void writeCityCodes(const QByteArray &entries) const {
        QFile file(fixture->folder.filePath(QStringLiteral("CityCodes.ini")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            qFatal("cannot write CityCodes.ini");
        file.write("[Airports]\n" + entries);
    }
};
