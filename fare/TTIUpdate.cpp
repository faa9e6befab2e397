// The stored-fare update: up to three TTI commands built from the fare update form and the fare record, each
// judged on the host's reply before the next is sent.

#include "fare/TTIUpdate.h"

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/PlainNumber.h"
#include "fare/TTIInterruption.h"
#include "hostlib/HostLink.h"
#include "hostlib/HostTerminal.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/TSTDisplayParser.h"
#include "hostlib/TTICommand.h"

#include <QDateTime>

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

const QString kTTIErrorTitle = QStringLiteral("TTI response error");
const QString kTTIErrorText = QStringLiteral("The TTI command raised an error. ") + CommonConstants::strCRLF +
                              QStringLiteral("Check your input.");

// The value of a plain number with blanks around it allowed (see ReadsAsNumber); false when text is not one.
bool plainNumber(const QString &text, double &value) {
    const QString t = text.trimmed();
    if (!PlainNumber::parse(t))
        return false;
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

// The five comma-terminated lists of the segment-data command, in segment-list row order.
struct SegmentLists {
    QString lines, fareBasis, baggage, nvb, nva;
    // The line list with "?" for every line number, when the flight lines are not known yet (else empty).
    QString openLines;
    QStringList notUpdated; // the segments that found no flight line, named for the agent
};

// A segment as the agent knows it: "OSL-CPH SK 1462".
QString segmentName(const FareRecord &fare, int s) {
    const QString from = s == 1 ? fare.strOrigin : segmentEntry(fare.astrDestination, s - 1);
    return from + QLatin1Char('-') + segmentEntry(fare.astrDestination, s) + QLatin1Char(' ') +
           segmentEntry(fare.astrAirline, s) + QLatin1Char(' ') + segmentEntry(fare.astrFlight, s);
}

// The lists for the flight lines of `flights`. The cursor only moves forward: a line serves one segment, and once a
// segment finds none, no later row is matched. Without a flight list (not known yet) every row takes an item, with
// stand-in line numbers in `lines` (1, 2, ..., or `standIn` for every row when it is given) and "?" in `openLines`.
SegmentLists segmentLists(const FareRecord &fare, const ResultItem *flights, int standIn = 0) {
    SegmentLists out;
    int j = 1;
    const int upper = flights ? flights->UpperBound() : 0;
    const int rows = int(fare.colSegments.size());
    for (int k = 1; k <= rows; ++k) {
        const int s = fare.segmentOfRow(k);
        int m = standIn > 0 ? standIn : k;
        if (flights) {
            const QString airline = segmentEntry(fare.astrAirline, s);
            const QString flight = segmentEntry(fare.astrFlight, s);
            bool found = false;
            while (j <= upper && !found) {
                const QString t = flights->Element(j);
                const QString number = t.size() > 4 ? t.right(4) : t;
                found = t.left(2) == airline && TTIUpdate::FlightNumbersAgree(flight, number);
                ++j;
            }
            if (!found) {
                out.notUpdated.append(segmentName(fare, s));
                continue;
            }
            m = j - 1;
        }
        const QString transfer = s > 1 && segmentEntry(fare.ablnTransfer, s - 1) ? QStringLiteral("X") : QString();
        out.lines += QString::number(m) + transfer + QLatin1Char(',');
        if (!flights)
            out.openLines += QLatin1Char('?') + transfer + QLatin1Char(',');
        const QString ticketDesignator = segmentEntry(fare.astrTktDes, s);
        out.fareBasis += segmentEntry(fare.astrFareBasis, s) +
                         (ticketDesignator.isEmpty() ? QString() : QStringLiteral("  ") + ticketDesignator) +
                         QLatin1Char(',');
        const QString baggage = segmentEntry(fare.astrBG, s);
        out.baggage +=
            baggage + (TTIUpdate::ReadsAsNumber(baggage) ? QStringLiteral("K") : QString()) + QLatin1Char(',');
        out.nvb += segmentEntry(fare.astrNVB, s) + QLatin1Char(',');
        out.nva += segmentEntry(fare.astrNVA, s) + QLatin1Char(',');
    }
    return out;
}

// The bags of the three commands, their values stored in the order the host library expects them.
ResultBag fareLevelBag(const FareUpdateView &form, const QString &tstNumber) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyEquivFare"), form.boxText(FareBox::Equiv));
    bag.Add(QStringLiteral("strKeyPasAsso"), form.boxText(FareBox::PassRel));
    bag.Add(QStringLiteral("strKeySegAsso"), form.boxText(FareBox::SegRel));
    bag.Add(QStringLiteral("strKeyFareIndicator"), form.boxText(FareBox::FareIdentifier));
    bag.Add(QStringLiteral("strKeyFare"), form.boxText(FareBox::Fare));
    bag.Add(QStringLiteral("strKeyTaxArray"), TTIUpdate::TaxList(form.boxText(FareBox::Taxes)));
    if (!tstNumber.isEmpty())
        bag.Add(QStringLiteral("strKeyTSTNum"), tstNumber);
    return bag;
}

ResultBag fareCalcBag(const FareUpdateView &form, const QString &tstNumber) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyTaxArray"), QStringList());
    bag.Add(QStringLiteral("strKeyTSTNum"), tstNumber);
    bag.Add(QStringLiteral("strKeyFareCalc"), form.boxText(FareBox::FareCalc));
    return bag;
}

ResultBag segmentBag(const QString &tstNumber, const SegmentLists &lists) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyTaxArray"), QStringList());
    bag.Add(QStringLiteral("strKeyTSTNum"), tstNumber);
    bag.Add(QStringLiteral("strKeyLineNr"), lists.lines);
    bag.Add(QStringLiteral("strKeyFareBasis"), lists.fareBasis);
    bag.Add(QStringLiteral("strKeyBG"), lists.baggage);
    bag.Add(QStringLiteral("strKeyNVB"), lists.nvb);
    bag.Add(QStringLiteral("strKeyNVA"), lists.nva);
    return bag;
}

// The widest a stored fare's number or a flight line number can be: the host's replies give at most three digits.
const QString kWidestNumber = QStringLiteral("999");

const QStringList kCommandNames = {QStringLiteral("command 1 (TTIF, fare)"),
                                   QStringLiteral("command 2 (TTIC, fare calculation)"),
                                   QStringLiteral("command 3 (TTIS, segment data)")};
const QStringList kShorten = {QStringLiteral("Shorten the equivalent fare or the taxes."),
                              QStringLiteral("Shorten the fare calculation."),
                              QStringLiteral("Shorten the segments' fare basis, ticket designators or baggage "
                                             "allowances.")};

// Why the update cannot start: one line for each command that would be longer than a terminal takes in one line,
// built as it will be sent, with the widest numbers the host's replies can give it. A terminal would refuse such a
// command after the earlier ones were stored, and the agent could not type it either. A command that cannot be
// built at all is left to the exchange, which reports it as it always does. Empty when every command fits.
QString overlongCommands(ScriptServices &services, const FareRecord &fare, const FareUpdateView &form,
                         const QString &knownTST) {
    ScriptServices scratch(services.presenter()); // a value Build refuses here must not become the pending error
    TTICommand builder(scratch);
    const QString tst = knownTST.isEmpty() ? kWidestNumber : knownTST;
    const std::array<std::function<ResultBag()>, 3> bags = {
        [&] { return fareLevelBag(form, knownTST); }, [&] { return fareCalcBag(form, tst); },
        [&] { return segmentBag(tst, segmentLists(fare, nullptr, kWidestNumber.toInt())); }};
    QStringList lines;
    for (std::size_t i = 0; i < bags.size(); ++i) {
        qsizetype length = 0;
        try {
            length = builder.Build(bags[i]()).size();
        } catch (...) {
            continue;
        }
        if (length > HostLink::MaxCommandChars)
            lines.append(
                QStringLiteral("The fare cannot be stored: %1 would be up to %2 characters long, and the terminal "
                               "takes at most %3 in one line. %4 A small letter or a character other than "
                               "capitals, digits and signs takes three or more characters in a command.")
                    .arg(kCommandNames.at(int(i)))
                    .arg(length)
                    .arg(HostLink::MaxCommandChars)
                    .arg(kShorten.at(int(i))));
    }
    return lines.join(CommonConstants::strCRLF);
}

} // namespace

namespace TTIUpdate {

QString SegmentName(const FareRecord &fare, int s) {
    return segmentName(fare, s);
}

QStringList TaxList(const QString &taxes) {
    return (QLatin1Char('/') + taxes).split(QLatin1Char('/'));
}

bool ReadsAsNumber(const QString &text) {
    double value = 0;
    return plainNumber(text, value);
}

bool FlightNumbersAgree(const QString &flight, const QString &number) {
    double a = 0;
    double b = 0;
    if (plainNumber(flight, a) && plainNumber(number, b))
        return std::nearbyint(a) == std::nearbyint(b);
    return flight == number;
}

bool Send(Common &common, const FareUpdateView &form, const BuildObserver &observer, Log *log) {
    return common.Guard(ErrorConstants::errSendTTICommand, [&]() -> bool {
        if (!common.objServices)
            throw std::logic_error("no script services");
        ScriptServices &services = *common.objServices;
        HostTerminal &terminal = common.terminal();
        const FareRecord &fare = common.fare;

        TTICommand builder(services);
        TTICommand replyReader(services);
        TSTDisplayParser tstParser(services);

        // Command 1: the fare level. Once a stored fare was created in this run, it is updated instead of
        // creating another one beside it.
        const QString knownTST = common.strStoredTSTNum;
        const ResultBag bag1 = fareLevelBag(form, knownTST);
        QString tstNumber = knownTST;

        // Nothing is sent unless every command fits on a terminal's line.
        const QString overlong = overlongCommands(services, fare, form, knownTST);
        if (!overlong.isEmpty()) {
            services.presenter().showMessageBox(CommonConstants::strFormErrorTitle, overlong);
            return false;
        }

        // A link that dies or refuses during the exchange ends the script, and so does an accepted answer that
        // cannot be read: before that failure goes on, its message learns what the host accepted, and the commands
        // not carried out are saved for the agent to type. `command` is the one the update stopped at, when it
        // is to be typed again (empty when the host accepted it).
        auto interrupted = [&](int failed, TTIInterruption::Stop stop, const QString &command) {
            TTIInterruption::Progress progress;
            progress.failed = failed;
            progress.stop = stop;
            progress.refusal = terminal.LastRefusal();
            progress.tstNumber = tstNumber;
            progress.updating = !knownTST.isEmpty();
            if (!command.isEmpty())
                progress.commands.append(command);
            // The later commands are written by a builder of their own: a value it refuses must not replace the
            // link's failure, which is the one the agent must see.
            ScriptServices scratch(services.presenter());
            TTICommand laterBuilder(scratch);
            // After an answer to command 1 that cannot be read, the tool does not know which stored fare holds
            // the fare, even when it asked to update a known one.
            const bool tstUnknown = tstNumber.isEmpty() || (stop == TTIInterruption::Stop::Unreadable && failed == 1);
            const QString tst = tstUnknown ? QStringLiteral("?") : tstNumber;
            progress.tstOpen = tstUnknown;
            auto later = [&](int number, const std::function<QString()> &build) {
                try {
                    progress.commands.append(build());
                } catch (const ScriptError &error) {
                    progress.notWritten.append(
                        QStringLiteral("Command %1 cannot be written: %2").arg(number).arg(error.text()));
                } catch (...) {
                    progress.notWritten.append(QStringLiteral("Command %1 cannot be written: %2")
                                                   .arg(number)
                                                   .arg(CommonConstants::strGeneralError));
                }
            };
            if (failed < 2)
                later(2, [&] { return laterBuilder.Build(fareCalcBag(form, tst)); });
            if (failed < 3) {
                later(3, [&] {
                    const SegmentLists lists = segmentLists(fare, nullptr);
                    progress.linesOpen = !lists.openLines.isEmpty();
                    // Build checks the line items, so it is given the stand-in numbers; the written command then
                    // shows "?" where the host's flight lines belong. A quoted value holds no '"', so the element
                    // "/LN" and its opening quote stand once in the command.
                    QString text = laterBuilder.Build(segmentBag(tst, lists));
                    const QString built = QStringLiteral("/LN") + TTICommand::Quote(lists.lines);
                    const qsizetype at = text.indexOf(built);
                    if (at < 0) // stand-in numbers must never reach the agent as if they were the host's
                        throw std::logic_error("no line list in the segment-data command");
                    return text.replace(at, built.size(), QStringLiteral("/LN") + TTICommand::Quote(lists.openLines));
                });
            }
            const CommandFile::Saved saved =
                CommandFile::Save(common.environment().userDataFolder, TTIInterruption::FileKind, progress.commands,
                                  QDateTime::currentDateTime());
            services.RaiseError(services.ErrorNumber(), services.ErrorTitle(),
                                services.ErrorText() + CommonConstants::strCRLF +
                                    TTIInterruption::Report(progress, saved));
        };

        auto send = [&](int number, const ResultBag &bag) -> QString {
            if (observer)
                observer(bag);
            const QString command = builder.Build(bag);
            try {
                const QString reply = terminal.SendCommand(command);
                if (log)
                    log->exchanges.append({command, reply});
                return reply;
            } catch (const ScriptError &) {
                if (log)
                    log->exchanges.append({command, QString(), false});
                const qint32 code = services.ErrorNumber();
                if (code == LibraryErrors::LinkFailed || code == LibraryErrors::LinkTimeout)
                    interrupted(number,
                                terminal.LastRefusal().isEmpty() ? TTIInterruption::Stop::NoAnswer
                                                                 : TTIInterruption::Stop::Refused,
                                command);
                throw;
            }
        };
        // What an accepted answer gives the later commands (the stored fare's number, its flight lines): when it
        // cannot be read, the host holds what the command carried, and the rest is saved as for a dead link.
        auto readAccepted = [&](int number, const auto &read) {
            try {
                return read();
            } catch (const ScriptError &) {
                if (services.ErrorNumber() == LibraryErrors::BadDisplay)
                    interrupted(number, TTIInterruption::Stop::Unreadable, QString());
                throw;
            }
        };
        // True when the reply accepts the command; otherwise the agent is told and the update stops.
        auto accepted = [&](const QString &reply) -> bool {
            const ResultBag judged = replyReader.ParseResponse(reply);
            if (ScriptFunctions::ToBoolean(judged.Item(QStringLiteral("blnKeyTST"))))
                return true;
            services.presenter().showMessageBox(kTTIErrorTitle, kTTIErrorText);
            return false;
        };

        const QString reply1 = send(1, bag1);
        if (log && !knownTST.isEmpty() &&
            ScriptFunctions::ToBoolean(replyReader.ParseResponse(reply1).Item(QStringLiteral("blnKeyTSTNotFound")))) {
            log->storedFareGone = true;
            return false;
        }
        if (!accepted(reply1))
            return false;

        // The number of the stored fare that the later commands address. An update of a known stored fare that the
        // host answers with another number leaves the tool without the stored fare it holds: the later commands
        // would write to the wrong one.
        tstNumber = readAccepted(1, [&] {
            const ResultBag tstBag = tstParser.ReadTSTNumber(ResultBag(), reply1);
            const QString number = ScriptFunctions::ToString(tstBag.Item(QStringLiteral("strKeyTSTNum")));
            if (!knownTST.isEmpty() && number != knownTST)
                services.RaiseError(LibraryErrors::BadDisplay, LibraryErrors::Title,
                                    QStringLiteral("The host's answer to the update of stored fare %1 names stored "
                                                   "fare %2.")
                                        .arg(knownTST, OutsideWords::shown(number)));
            return number;
        });
        common.strStoredTSTNum = tstNumber;

        // Command 2: the fare calculation; its reply lists the stored fare's flight lines.
        const QString reply2 = send(2, fareCalcBag(form, tstNumber));
        if (!accepted(reply2))
            return false;

        // A listed segment whose data does not reach the host keeps what the host priced: the agent must know which.
        auto tellNotUpdated = [&](const QStringList &segments) {
            if (segments.isEmpty())
                return;
            services.presenter().showMessageBox(
                CommonConstants::strTitle,
                QStringLiteral("The stored fare was updated, but these segments were not found among its flight "
                               "lines; their fare basis, ticket designator, baggage allowance and dates were not "
                               "updated:") +
                    CommonConstants::strCRLF + segments.join(CommonConstants::strCRLF));
        };

        const ResultBag flightBag = readAccepted(2, [&] { return tstParser.ReadFlights(ResultBag(), reply2); });
        const ResultItem *flights = flightBag.Item(QStringLiteral("strKeyFlightArray()"));
        if (!flights) {
            QStringList listed;
            for (int k = 1; k <= int(fare.colSegments.size()); ++k)
                listed.append(segmentName(fare, fare.segmentOfRow(k)));
            tellNotUpdated(listed);
            return true;
        }

        // Command 3: the segment data, one item per segment-list row that finds its flight line.
        const SegmentLists lists = segmentLists(fare, flights);
        const QString reply3 = send(3, segmentBag(tstNumber, lists));
        if (!accepted(reply3))
            return false;

        tellNotUpdated(lists.notUpdated);
        return true;
    });
}

} // namespace TTIUpdate
