// OK's stored-fare update around the journal of stored fares: which stored fare to write (asked once a run), a
// stored fare that the host no longer has, and the run's record.

#include "fare/StoredFareUpdate.h"

#include "fare/Common.h"
#include "fare/CommonConstants.h"
#include "fare/ErrorConstants.h"
#include "fare/StoredFareJournal.h"
#include "hostlib/MessagePresenter.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/QuestionPresenter.h"

#include <QLoggingCategory>
#include <QUuid>

namespace {

Q_LOGGING_CATEGORY(lcJournal, "tarifix.journal")

enum Choice { Update, New, GoBack };

// The agent's choice when the journal holds a stored fare of an earlier run for this booking, passengers and
// segments. Without a question presenter the run goes on as it would without the journal.
Choice askWhichStoredFare(const Common &common, const StoredFareJournal::Record &earlier) {
    QuestionPresenter *questions = common.environment().questions;
    if (!questions)
        return New;
    const QString when =
        earlier.time.isValid()
            ? QStringLiteral("on ") + earlier.time.toLocalTime().toString(QStringLiteral("ddMMM HH:mm")).toUpper()
            : QStringLiteral("at a time not recorded");
    const QString holds = earlier.outcome == StoredFareJournal::Outcome::Stored
                              ? QStringLiteral("Stored fare %1 holds the fare stored for this booking, passengers and "
                                               "segments %2.")
                              : QStringLiteral("Stored fare %1 holds part of a fare for this booking, passengers and "
                                               "segments, begun %2 and not completed.");
    const QString text = holds.arg(earlier.storedFare, when) + QStringLiteral("\n\nUpdate stored fare %1 with this "
                                                                              "fare, or make a new stored fare?")
                                                                   .arg(earlier.storedFare);
    const QStringList answers{QStringLiteral("&Update stored fare %1").arg(earlier.storedFare),
                              QStringLiteral("&New stored fare"), QStringLiteral("&Go back")};
    const int chosen = questions->choose(CommonConstants::strTitle, text, answers, Update, GoBack);
    return chosen == Update || chosen == New ? Choice(chosen) : GoBack;
}

// True when the agent wants a new stored fare in place of stored fare `number`, which the host no longer has.
bool askForNewStoredFare(const Common &common, const QString &number) {
    const QString gone = QStringLiteral("Stored fare %1 no longer exists on the host.").arg(number);
    QuestionPresenter *questions = common.environment().questions;
    if (!questions) {
        common.environment().messages->showMessageBox(CommonConstants::strTitle, gone);
        return false;
    }
    return questions->askToProceed(CommonConstants::strTitle, gone + QStringLiteral("\n\nMake a new stored fare?"),
                                   QStringLiteral("&New stored fare"), QStringLiteral("&Go back"));
}

// Brings the run's record up to date after an update that sent `log` (or after the run's stored fare was found gone),
// ending `stored` (all accepted) or not, and writes it. The agent is told once when it cannot be written, unless the
// script is ending with a failure of its own (`quiet`): that message must stay the one shown.
void record(Common &common, const FareUpdateView &form, const TTIUpdate::Log &log, bool stored, bool quiet) {
    if (log.exchanges.isEmpty() && common.journal.record.run.isEmpty())
        return; // nothing was sent in this run
    const QString folder = common.environment().userDataFolder;
    if (folder.isEmpty() || common.strRecordLocator.isEmpty())
        return; // a record that no later run could match is not kept
    StoredFareJournal::RunState &run = common.journal;
    StoredFareJournal::Record &entry = run.record;
    if (entry.run.isEmpty())
        entry.run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDateTime now = QDateTime::currentDateTime();
    entry.time = now.toOffsetFromUtc(now.offsetFromUtc()); // written with its offset, read alike anywhere
    entry.booking = common.strRecordLocator;
    entry.passengers = form.boxText(FareBox::PassRel);
    entry.segments = form.boxText(FareBox::SegRel);
    entry.flights.clear();
    for (int k = 1; k <= int(common.fare.colSegments.size()); ++k)
        entry.flights.append(TTIUpdate::SegmentName(common.fare, common.fare.segmentOfRow(k)));
    entry.exchanges += log.exchanges;
    entry.storedFare = common.strStoredTSTNum;
    if (stored)
        entry.outcome = StoredFareJournal::Outcome::Stored;
    else if (!entry.storedFare.isEmpty() && common.storedFare.number() == entry.storedFare &&
             common.storedFare.holds(StoredFareProgress::Part::Fare))
        entry.outcome = StoredFareJournal::Outcome::Incomplete; // the host accepted this run's fare level for it
    else
        entry.outcome = StoredFareJournal::Outcome::NotSent;

    QString why;
    if (StoredFareJournal::Write(folder, entry, &why))
        return;
    qCWarning(lcJournal).noquote() << "the journal of stored fares cannot be written:" << why;
    if (quiet || run.failureShown)
        return;
    run.failureShown = true;
    common.environment().messages->showMessageBox(
        CommonConstants::strTitle,
        QStringLiteral("The journal of stored fares could not be written (%1). A later run on this booking will not "
                       "offer to update this stored fare.")
            .arg(OutsideWords::shown(why)));
}

// One update, recorded in the journal however it ends.
bool sendRecorded(Common &common, const FareUpdateView &form, const TTIUpdate::BuildObserver &observer,
                  TTIUpdate::Log &log) {
    bool stored = false;
    try {
        stored = TTIUpdate::Send(common, form, observer, &log);
    } catch (...) {
        record(common, form, log, false, true);
        throw;
    }
    record(common, form, log, stored, false);
    return stored;
}

} // namespace

namespace StoredFareUpdate {

bool Send(Common &common, const FareUpdateView &form, const TTIUpdate::BuildObserver &observer) {
    return common.Guard(ErrorConstants::errSendTTICommand, [&]() -> bool {
        StoredFareJournal::RunState &run = common.journal;
        // A stored fare that this run made is updated without asking; an earlier run's is offered once.
        if (!run.asked && common.strStoredTSTNum.isEmpty()) {
            const std::optional<StoredFareJournal::Record> earlier =
                StoredFareJournal::FindUpdatable(common.environment().userDataFolder, common.strRecordLocator,
                                                 form.boxText(FareBox::PassRel), form.boxText(FareBox::SegRel));
            if (earlier) {
                const Choice choice = askWhichStoredFare(common, *earlier);
                if (choice == GoBack)
                    return false; // back to the form, nothing sent; the next OK asks again
                run.asked = true;
                if (choice == Update)
                    common.strStoredTSTNum = earlier->storedFare;
            }
        }

        TTIUpdate::Log log;
        if (sendRecorded(common, form, observer, log))
            return true;
        if (!log.storedFareGone)
            return false;

        // The host no longer has the stored fare to update: nothing of it can be updated, and a new one is made only
        // on the agent's word. Either way the next OK makes a new one.
        const QString gone = common.strStoredTSTNum;
        common.strStoredTSTNum.clear();
        run.record.gone = gone;
        record(common, form, {}, false, false);
        if (!askForNewStoredFare(common, gone))
            return false;
        TTIUpdate::Log retry;
        return sendRecorded(common, form, observer, retry);
    });
}

} // namespace StoredFareUpdate

bool Common::SendTTICommand(const FareUpdateView &form) {
    return StoredFareUpdate::Send(*this, form);
}
