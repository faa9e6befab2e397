#pragma once

#include "fare/Common.h"
#include "fare/FareUpdateView.h"
#include "fare/FormHost.h"
#include "hostlib/BookingSegmentList.h"
#include "hostlib/MessagePresenter.h"
#include "hostsim/Scenario.h"
#include "hostsim/SimulatedHost.h"

#include <QHash>
#include <QTemporaryDir>
#include <memory>

// Seams that show nothing and count what they were asked, for runs of the script inside a benchmark.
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

// The fare update form's boxes as plain data.
struct PlainFareView : FareUpdateView {
    QHash<FareBox, QString> texts;
    int rows = 0;
    QString boxText(FareBox box) const override { return texts.value(box); }
    void setBoxColour(FareBox, quint32) override {}
    quint32 boxColour(FareBox) const override { return 0xFFFFFF; }
    int segmentRowCount() const override { return rows; }
    void setOKEnabled(bool) override {}
};

// A script started on the simulated host as Main starts it (services, terminal, the agent's last command), with a
// program folder and a user data folder of its own for CityCodes.ini.
struct BenchScript {
    explicit BenchScript(Scenario scenario);

    // Parses the pricing answer as a fare-quote display and extracts it into the fare record, as ProcessFQQDisplay
    // does; false when the display is not one.
    bool extract();
    // The booking's segments, read as the fare update form reads them on load.
    BookingSegmentList readBooking();

    SilentPresenter messages;
    NoHelp help;
    CountingEnd end;
    QTemporaryDir folder;
    // The agent's own data folder, where the city table grows when the program folder's cannot be written.
    QTemporaryDir userFolder;
    std::shared_ptr<SimulatedHost> host;
    std::unique_ptr<Common> common;
};
