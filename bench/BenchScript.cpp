/*
 * Runs the fare script without its form on a simulated host, so that benchmarks can time single
 * steps. The constructor sets up services and terminal; through that terminal extract() then fills
 * the fare record from the pricing answer and readBooking() lists the booked segments.
 */
#include "bench/BenchScript.h"

#include "hostlib/BookingReader.h"
#include "hostlib/FareQuoteDisplayParser.h"
#include "hostlib/ScriptFunctions.h"
#include "hostsim/SimulatedHostLink.h"

BenchScript::BenchScript(Scenario scenario) : host(std::make_shared<SimulatedHost>(std::move(scenario))) {
    ScriptEnvironment environment;
    // These members are declared before `common`, so they outlive it.
    environment.messages = &messages;
    environment.help = &help;
    environment.programEnd = &end;
    // Each link opened shares the one host, whose state therefore carries over between links.
    environment.openLink = [shared = host]() -> std::unique_ptr<HostLink> {
        return std::make_unique<SimulatedHostLink>(shared);
    };
    environment.programFolder = folder.path();
    environment.userDataFolder = userFolder.filePath(QStringLiteral("data"));
    environment.screenHeightTwips = 15360;
    common = std::make_unique<Common>(environment);
    common->objServices = std::make_unique<ScriptServices>(messages);
    // The terminal takes the services by reference, so they must exist first.
    common->objTerminal = std::make_unique<HostTerminal>(*common->objServices, environment.openLink());
    common->strLastCommand = common->objTerminal->LastCommand().toUpper();
}

bool BenchScript::extract() {
    const QString display = common->objTerminal->SendCommand(common->strLastCommand);
    FareQuoteDisplayParser parser(*common->objServices);
    const ResultBag bag = parser.Parse(display, ResultBag());
    // Any other display leaves the fare record untouched.
    if (!ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyOKDisplay"))))
        return false;
    common->ExtractFareRecord(bag);
    return true;
}

BookingSegmentList BenchScript::readBooking() {
    BookingSegmentList list;
    HostTerminal &terminal = *common->objTerminal;
    terminal.Refresh();
    BookingReader countReader(terminal);
    BookingReader segmentReader(terminal);
    const int count = countReader.SegmentCount();
    for (int i = 0; i < count; ++i) {
        ResultBag bag;
        // The index counts from 0: 24 segments give 0 to 23.
        bag.Add(QStringLiteral("intKeyIndex"), qint16(i));
        list.Add(segmentReader.ReadSegment(bag));
    }
    return list;
}
