#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// The journal of stored fares: one record per run of the tool that sent a stored-fare command, in a file of the
// agent's data folder, one JSON object a line (docs/stored-fare-journal.md). A later run on the same booking reads it
// to offer the update of the stored fare that an earlier run made.
//
// Writers take a lock that the operating system holds (hostlib/FileLock, on a lock file beside the journal), read the
// journal again under it and replace it atomically once the new contents were written and synced whole
// (hostlib/FileWriting): two tools writing at once lose nothing, and a full disk or a killed tool leaves the old
// journal or the new one, never a part of a line. Readers need no lock.
namespace StoredFareJournal {

inline const QString FileName = QStringLiteral("stored-fares.jsonl");
// The journal is kept below this size (some 800 runs of three commands, weeks of an agent's work): beyond it, the
// oldest records go first, down to three quarters of it. Every write reads and replaces it whole.
inline constexpr qint64 MaxBytes = 1024 * 1024;
// The longest host answer a record keeps (a flight list of many lines stays whole).
inline constexpr qsizetype MaxReplyChars = 4096;
// How long a writer waits for another one to finish.
inline constexpr std::chrono::milliseconds LockWait{3000};

enum class Outcome {
    Stored,     // every command of the last attempt was accepted
    Incomplete, // the host accepted the fare level, but not the rest: the stored fare holds part of the fare
    NotSent     // no command of the run was accepted: the host holds nothing of this run's fare
};

// One command and what came back; `answered` false when no answer came (the link died or the terminal refused it).
struct Exchange {
    QString command;
    QString reply;
    bool answered = true;
    bool operator==(const Exchange &) const = default;
};

struct Record {
    QString run; // the run's own mark: a run rewrites its own record, never another's
    QDateTime time;
    QString booking;     // the booking's record locator
    QString passengers;  // the passenger relation the fare was stored for (empty: all)
    QString segments;    // the segment relation (booking line numbers; empty: all)
    QStringList flights; // the fare's segments as the agent knows them ("OSL-CPH SK 1462")
    QString storedFare;  // the stored fare's number; empty when no stored fare holds it
    QList<Exchange> exchanges;
    Outcome outcome = Outcome::NotSent;
    QString gone; // a stored fare that the host answered no longer exists (empty: none)
    bool operator==(const Record &) const = default;
};

// What one run of the tool keeps of its part in the journal while it runs.
struct RunState {
    Record record;             // its record as last written (no run mark before its first write)
    bool asked = false;        // OK asked which stored fare to write, and the agent chose
    bool failureShown = false; // the agent was told that the journal could not be written
};

QString OutcomeName(Outcome outcome);

// The journal's path in `folder`.
QString Path(const QString &folder);

// A record as its line (no line end), and back; nothing for a line that is not a record.
QByteArray Line(const Record &record);
std::optional<Record> FromLine(const QByteArray &line);

// Writes the record into the journal of `folder` (made when missing): it replaces the line of an earlier record of
// the same run, or is appended. Every other line stays as it was, unless the journal outgrows MaxBytes. False, with
// the reason in *error, when it cannot be written; the journal is then as it was.
bool Write(const QString &folder, const Record &record, QString *error = nullptr);

// The newest record of the journal of `folder` for the booking, passengers and segments whose stored fare holds
// the fare whole or in part (Stored, Incomplete), unless a newer record for them says the host no longer has that
// stored fare. Nothing when there is none, when the booking is empty, or when the journal cannot be read. A booking
// is a record locator: capitals and digits.
std::optional<Record> FindUpdatable(const QString &folder, const QString &booking, const QString &passengers,
                                    const QString &segments);

} // namespace StoredFareJournal
