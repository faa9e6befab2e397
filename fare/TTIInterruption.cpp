/*
 * Turns the state of a stopped stored-fare update into the plain text that the agent reads. In
 * fare/TTIUpdate.cpp, saveNotCarriedOut fills a Progress, has CommandFile save its commands, and
 * only then calls Report, because the text depends on whether that save worked. Report sends and
 * saves nothing itself; its result is added to the text of the error that is raised again.
 */
#include "fare/TTIInterruption.h"

#include "fare/CommonConstants.h"

#include <QDir>

namespace {
// Entry number - 1 names command number, and the size of this list sets how many outcomes Report
// writes, so the order must stay that in which the update sends the commands.
const QStringList kNames = {QStringLiteral("Command 1 (TTIF, fare)"),
                            QStringLiteral("Command 2 (TTIC, fare calculation)"),
                            QStringLiteral("Command 3 (TTIS, segment data)")};
} // namespace

namespace TTIInterruption {

// With failed = 2, stop = Refused, updating = false and tstNumber "3", command 1 reads "accepted;
// stored fare 3 created.", command 2 "refused by the terminal" and command 3 "not sent."
QString Report(const Progress &progress, const CommandFile::Saved &saved) {
    QStringList lines{QStringLiteral("The stored fare was not completely written:")};
    for (int number = 1; number <= int(kNames.size()); ++number) {
        QString outcome;
        // The order of the tests matters: once number is known to be neither below nor above
        // progress.failed, it is the command that stopped the update, and only there does
        // progress.stop apply.
        if (number < progress.failed && number == 1)
            outcome =
                QStringLiteral("accepted; stored fare %1 %2.")
                    .arg(progress.tstNumber, progress.updating ? QStringLiteral("updated") : QStringLiteral("created"));
        else if (number < progress.failed)
            outcome = QStringLiteral("accepted.");
        else if (number > progress.failed)
            outcome = QStringLiteral("not sent.");
        else if (progress.stop == Stop::Refused)
            outcome =
                QStringLiteral("refused by the terminal (\"%1\"); it never reached the host.").arg(progress.refusal);
        else if (progress.stop == Stop::Unreadable && number == 1)
            outcome = QStringLiteral("accepted, but the number of the stored fare could not be read from the host's "
                                     "answer; display the stored fares (TQT) to find it.");
        else if (progress.stop == Stop::Unreadable)
            outcome = QStringLiteral("accepted, but the flight lines could not be read from the host's answer.");
        else if (number == 1 && !progress.updating)
            // Typed again after the host did take it, it would make a second stored fare beside the first.
            outcome = QStringLiteral("sent, but no answer came back; display the stored fares (TQT) to see whether "
                                     "it created one before typing it again.");
        else
            outcome = QStringLiteral("sent, but no answer came back; the host may have stored it, and typing it "
                                     "again does no harm.");
        lines.append(kNames.at(number - 1) + QStringLiteral(": ") + outcome);
    }
    // Added outside the test below, so the reasons reach the agent even when no command is left to
    // type.
    lines += progress.notWritten;

    if (!progress.commands.isEmpty()) {
        if (saved.ok()) {
            lines.append(QStringLiteral("The commands not carried out were saved in full, one a line in the order to "
                                        "type them at the terminal, in the file:"));
            lines.append(QDir::toNativeSeparators(saved.path));
        } else {
            lines.append(QStringLiteral("The commands not carried out could not be saved (%1). Type them at the "
                                        "terminal in this order:")
                             .arg(saved.error));
            lines += progress.commands;
        }
        // Both hints on "?" follow the file's path as well as the listed commands, since the saved
        // commands are the same ones.
        if (progress.tstOpen)
            lines.append(QStringLiteral("In TS\"?\", put the number of the stored fare that command 1 %1.")
                             .arg(progress.updating ? QStringLiteral("updated") : QStringLiteral("created")));
        if (progress.linesOpen)
            lines.append(QStringLiteral("In LN, put for each \"?\" the flight line that the host's answer to "
                                        "command 2 lists for that segment."));
    }
    return lines.join(CommonConstants::strCRLF);
}

} // namespace TTIInterruption
