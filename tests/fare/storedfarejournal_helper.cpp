// A child process for the journal tests: a second tool writing the journal of stored fares at the same time, or one
// killed while it writes.
//
//   storedfarejournal_helper FOLDER RUN COUNT
//       writes COUNT records for booking RUN (runs RUN-1 ... RUN-COUNT) into the journal of FOLDER, each rewritten
//       once as a second OK would; prints "started" first; exits 0 when every write succeeded, 1 otherwise

#include "fare/StoredFareJournal.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fputs("usage: storedfarejournal_helper FOLDER RUN COUNT\n", stderr);
        return 2;
    }
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    const int count = args.at(2).toInt();
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        StoredFareJournal::Record record;
        record.run = QStringLiteral("%1-%2").arg(args.at(1)).arg(i);
        record.time = QDateTime::currentDateTime();
        record.booking = args.at(1);
        record.storedFare = QString::number(i % 999 + 1);
        record.exchanges = {{QStringLiteral("TTIF/FA\"NOK%1\"").arg(i), QStringLiteral("TST 1 CREATED")}};
        record.outcome = StoredFareJournal::Outcome::Incomplete;
        ok = StoredFareJournal::Write(args.at(0), record) && ok;
        record.outcome = StoredFareJournal::Outcome::Stored;
        ok = StoredFareJournal::Write(args.at(0), record) && ok;
    }
    return ok ? 0 : 1;
}
