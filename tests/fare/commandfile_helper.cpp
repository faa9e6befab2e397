// A child process for the saved-commands tests: saves commands for the agent as the stored-fare update does when
// the link dies after command 1, so that a test can run it with a limit on the size of the files it may write.
//
//   commandfile_helper FOLDER COMMAND...
//       saves the commands in FOLDER (at a fixed time) and prints the lines of the agent's message about them;
//       exits 0 when they were saved, 1 when not

#include "fare/CommandFile.h"
#include "fare/TTIInterruption.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: commandfile_helper FOLDER COMMAND...\n", stderr);
        return 2;
    }
    TTIInterruption::Progress progress;
    progress.failed = 2;
    progress.tstNumber = QStringLiteral("1");
    progress.commands = args.mid(1);
    const CommandFile::Saved saved = CommandFile::Save(args.at(0), TTIInterruption::FileKind, progress.commands,
                                                       QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)));
    std::fputs(TTIInterruption::Report(progress, saved).toUtf8().constData(), stdout);
    return saved.ok() ? 0 : 1;
}
