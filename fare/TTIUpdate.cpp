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
#include "hostlib/QuestionPresenter.h"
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
const QString kIncompleteTitle = QStringLiteral("Stored fare incomplete");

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

// One OK's stored-fare update: up to three commands built from the form and the fare record, each sent and judged
// on the host's reply before the next goes out. What the host accepted is kept in the run's stored-fare progress.
class Update {
public:
    Update(Common &common, const FareUpdateView &form, const TTIUpdate::BuildObserver &observer, TTIUpdate::Log *log)
        : m_common(common), m_form(form), m_observer(observer), m_log(log), m_services(*common.objServices),
          m_terminal(common.terminal()), m_fare(common.fare), m_builder(m_services), m_replyReader(m_services),
          m_tstParser(m_services), m_knownTST(common.strStoredTSTNum), m_tstNumber(m_knownTST) {}

    // True when the host accepted every command sent; false, with the agent told why, when the update stopped
    // with the form to stay open. A link failure or an unreadable accepted answer leaves as a failure.
    bool run() {
        using Part = StoredFareProgress::Part;
        // Nothing is sent unless every command fits on a terminal's line.
        const QString overlong = overlongCommands(m_services, m_fare, m_form, m_knownTST);
        if (!overlong.isEmpty()) {
            m_services.presenter().showMessageBox(CommonConstants::strFormErrorTitle, overlong);
            return false;
        }

        // Command 1: the fare level. Once a stored fare was created in this run, it is updated instead of creating
        // another one beside it.
        const QString reply1 = send(1, fareLevelBag(m_form, m_knownTST));
        // An update of a stored fare that the host no longer has: whoever passed the log decides what follows.
        if (m_log && !m_knownTST.isEmpty() &&
            ScriptFunctions::ToBoolean(m_replyReader.ParseResponse(reply1).Item(QStringLiteral("blnKeyTSTNotFound")))) {
            m_log->storedFareGone = true;
            return false;
        }
        if (!accepted(1, reply1))
            return false;
        m_tstNumber = readAccepted(1, [&] { return storedFareNumber(reply1); });
        m_common.strStoredTSTNum = m_tstNumber;
        m_common.storedFare.accepted(Part::Fare, m_tstNumber);

        // Command 2: the fare calculation; its reply lists the stored fare's flight lines.
        const QString reply2 = send(2, fareCalcBag(m_form, m_tstNumber));
        if (!accepted(2, reply2))
            return false;
        m_common.storedFare.accepted(Part::FareCalculation, m_tstNumber);

        const ResultBag flightBag = readAccepted(2, [&] { return m_tstParser.ReadFlights(ResultBag(), reply2); });
        const ResultItem *flights = flightBag.Item(QStringLiteral("strKeyFlightArray()"));
        if (!flights) {
            QStringList listed;
            for (int k = 1; k <= int(m_fare.colSegments.size()); ++k)
                listed.append(segmentName(m_fare, m_fare.segmentOfRow(k)));
            tellNotUpdated(listed);
            return true;
        }

        // Command 3: the segment data, one item per segment-list row that finds its flight line.
        const SegmentLists lists = segmentLists(m_fare, flights);
        const QString reply3 = send(3, segmentBag(m_tstNumber, lists));
        if (!accepted(3, reply3))
            return false;
        m_common.storedFare.accepted(Part::SegmentData, m_tstNumber);

        tellNotUpdated(lists.notUpdated);
        return true;
    }

private:
    // Sends command `number`. A link that dies or refuses it ends the script: the commands not carried out are
    // saved first.
    QString send(int number, const ResultBag &bag) {
        if (m_observer)
            m_observer(bag);
        const QString command = m_builder.Build(bag);
        try {
            const QString reply = m_terminal.SendCommand(command);
            if (m_log)
                m_log->exchanges.append({command, reply});
            return reply;
        } catch (const ScriptError &) {
            if (m_log)
                m_log->exchanges.append({command, QString(), false});
            const qint32 code = m_services.ErrorNumber();
            if (code == LibraryErrors::LinkFailed || code == LibraryErrors::LinkTimeout)
                saveNotCarriedOut(number,
                                  m_terminal.LastRefusal().isEmpty() ? TTIInterruption::Stop::NoAnswer
                                                                     : TTIInterruption::Stop::Refused,
                                  command);
            throw;
        }
    }

    // True when the reply accepts command `number`; otherwise the agent is told, with the host's words and what
    // became of the stored fare, and the update stops.
    bool accepted(int number, const QString &reply) {
        const ResultBag judged = m_replyReader.ParseResponse(reply);
        if (ScriptFunctions::ToBoolean(judged.Item(QStringLiteral("blnKeyTST"))))
            return true;
        m_services.presenter().showMessageBox(kTTIErrorTitle,
                                              TTIUpdate::RefusalText(number, reply, m_common.storedFare));
        return false;
    }

    // What an accepted answer gives the later commands (the stored fare's number, its flight lines): when it
    // cannot be read, the host holds what the command carried, and the rest is saved as for a dead link.
    template <class Read> auto readAccepted(int number, const Read &read) -> decltype(read()) {
        try {
            return read();
        } catch (const ScriptError &) {
            if (m_services.ErrorNumber() == LibraryErrors::BadDisplay)
                saveNotCarriedOut(number, TTIInterruption::Stop::Unreadable, QString());
            throw;
        }
    }

    // The number of the stored fare that the later commands address. An update of a known stored fare that the
    // host answers with another number leaves the tool without the stored fare it holds: the later commands would
    // write to the wrong one.
    QString storedFareNumber(const QString &reply) {
        const ResultBag tstBag = m_tstParser.ReadTSTNumber(ResultBag(), reply);
        const QString number = ScriptFunctions::ToString(tstBag.Item(QStringLiteral("strKeyTSTNum")));
        if (!m_knownTST.isEmpty() && number != m_knownTST)
            m_services.RaiseError(LibraryErrors::BadDisplay, LibraryErrors::Title,
                                  QStringLiteral("The host's answer to the update of stored fare %1 names stored "
                                                 "fare %2.")
                                      .arg(m_knownTST, OutsideWords::shown(number)));
        return number;
    }

    // A listed segment whose data does not reach the host keeps what the host priced: the agent must know which.
    void tellNotUpdated(const QStringList &segments) {
        if (segments.isEmpty())
            return;
        m_services.presenter().showMessageBox(
            CommonConstants::strTitle,
            QStringLiteral("The stored fare was updated, but these segments were not found among its flight lines; "
                           "their fare basis, ticket designator, baggage allowance and dates were not updated:") +
                CommonConstants::strCRLF + segments.join(CommonConstants::strCRLF));
    }

    // A link that dies or refuses during the exchange ends the script, and so does an accepted answer that cannot
    // be read: before that failure goes on, its message learns what the host accepted, and the commands not carried
    // out are saved for the agent to type. `command` is the one the update stopped at, when it is to be typed again
    // (empty when the host accepted it).
    void saveNotCarriedOut(int failed, TTIInterruption::Stop stop, const QString &command) {
        TTIInterruption::Progress progress;
        progress.failed = failed;
        progress.stop = stop;
        progress.refusal = m_terminal.LastRefusal();
        progress.tstNumber = m_tstNumber;
        progress.updating = !m_knownTST.isEmpty();
        if (!command.isEmpty())
            progress.commands.append(command);
        // After an answer to command 1 that cannot be read, the tool does not know which stored fare holds the
        // fare, even when it asked to update a known one.
        progress.tstOpen = m_tstNumber.isEmpty() || (stop == TTIInterruption::Stop::Unreadable && failed == 1);
        writeLaterCommands(progress);
        const CommandFile::Saved saved =
            CommandFile::Save(m_common.environment().userDataFolder, TTIInterruption::FileKind, progress.commands,
                              QDateTime::currentDateTime());
        m_services.RaiseError(m_services.ErrorNumber(), m_services.ErrorTitle(),
                              m_services.ErrorText() + CommonConstants::strCRLF +
                                  TTIInterruption::Report(progress, saved));
    }

    // The commands after the one the update stopped at, as the agent is to type them, into progress.commands; one
    // that cannot be written is named in progress.notWritten with the reason.
    void writeLaterCommands(TTIInterruption::Progress &progress) {
        // The later commands are written by a builder of their own: a value it refuses must not replace the
        // link's failure, which is the one the agent must see.
        ScriptServices scratch(m_services.presenter());
        TTICommand laterBuilder(scratch);
        const QString tst = progress.tstOpen ? QStringLiteral("?") : m_tstNumber;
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
        if (progress.failed < 2)
            later(2, [&] { return laterBuilder.Build(fareCalcBag(m_form, tst)); });
        if (progress.failed < 3) {
            later(3, [&] {
                const SegmentLists lists = segmentLists(m_fare, nullptr);
                progress.linesOpen = !lists.openLines.isEmpty();
                // Build checks the line items, so it is given the stand-in numbers; the written command then shows
                // "?" where the host's flight lines belong. A quoted value holds no '"', so the element "/LN" and
                // its opening quote stand once in the command.
                QString text = laterBuilder.Build(segmentBag(tst, lists));
                const QString built = QStringLiteral("/LN") + TTICommand::Quote(lists.lines);
                const qsizetype at = text.indexOf(built);
                if (at < 0) // stand-in numbers must never reach the agent as if they were the host's
                    throw std::logic_error("no line list in the segment-data command");
                return text.replace(at, built.size(), QStringLiteral("/LN") + TTICommand::Quote(lists.openLines));
            });
        }
    }

    Common &m_common;
    const FareUpdateView &m_form;
    const TTIUpdate::BuildObserver &m_observer;
    TTIUpdate::Log *m_log;
    ScriptServices &m_services;
    HostTerminal &m_terminal;
    const FareRecord &m_fare;
    TTICommand m_builder;
    TTICommand m_replyReader;
    TSTDisplayParser m_tstParser;
    const QString m_knownTST;
    QString m_tstNumber;
};

} // namespace

namespace TTIUpdate {

QString SegmentName(const FareRecord &fare, int s) {
    return segmentName(fare, s);
}

QString RefusalText(int command, const QString &reply, const StoredFareProgress &storedFare) {
    // The host's words: its error display's text after the echo and the blank line, or whatever else it answered.
    QStringList body = TTICommand::ReplyBody(reply);
    if (body.isEmpty() && reply.contains(QLatin1Char('\n')))
        body = reply.section(QLatin1Char('\n'), 1).split(QLatin1Char('\n')); // not a host screen: shown bounded
    QStringList words;
    for (const QString &line : std::as_const(body)) {
        if (!line.trimmed().isEmpty())
            words.append(line.trimmed());
    }
    const QString refused = kCommandNames.at(command - 1);
    QStringList lines{kTTIErrorText, QString()};
    lines.append(words.isEmpty() ? QStringLiteral("The host refused %1 without giving a reason.").arg(refused)
                                 : QStringLiteral("The host refused %1: \"%2\".")
                                       .arg(refused, OutsideWords::shown(words.join(QLatin1Char(' ')))));
    if (storedFare.incomplete())
        lines.append(
            QStringLiteral("Stored fare %1 holds %2; it lacks %3. OK again completes stored fare %1 and does not "
                           "make another one.")
                .arg(storedFare.number(), storedFare.heldText(), storedFare.lackingText()));
    else
        lines.append(QStringLiteral("Nothing was stored."));
    return lines.join(CommonConstants::strCRLF);
}

bool MayLeave(Common &common) {
    const StoredFareProgress &storedFare = common.storedFare;
    if (!storedFare.incomplete())
        return true;
    const QString incomplete = storedFare.incompleteText();
    if (QuestionPresenter *questions = common.environment().questions) {
        const QString question = incomplete + QStringLiteral("\n\nOK on the form completes it. Leave anyway?");
        if (!questions->askToProceed(kIncompleteTitle, question, QStringLiteral("&Leave anyway"),
                                     QStringLiteral("&Go back")))
            return false;
    }
    if (MessagePresenter *messages = common.environment().messages)
        messages->showMessageBox(kIncompleteTitle,
                                 incomplete + CommonConstants::strCRLF +
                                     QStringLiteral("It holds %1. Display it (TQT%2) and complete it at the "
                                                    "terminal before a ticket is issued from it.")
                                         .arg(storedFare.heldText(), storedFare.number()));
    return true;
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
        return Update(common, form, observer, log).run();
    });
}

} // namespace TTIUpdate
