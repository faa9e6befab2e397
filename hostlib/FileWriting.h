#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <chrono>

class QFile;
class QFileDevice;

// Writes that are checked to their end before they replace anything: every byte taken, the buffers flushed, the
// file synced to the disk and its error read. A full disk or a file-size limit shows up as a failed write, never as
// a shorter file that reports success, and a failed write leaves the old file whole.
namespace FileWriting {

// Writes bytes at the file's position and syncs them to the disk. False, with the reason in *error, when any part
// of it fails.
bool WriteThrough(QFileDevice &file, const QByteArray &bytes, QString *error = nullptr);

// Syncs what the file holds to the disk (the file's own buffers are flushed first).
bool Sync(QFileDevice &file, QString *error = nullptr);

// How long Replace keeps trying to put the new file in place on Windows while another process has the old one open.
inline constexpr std::chrono::milliseconds ReplaceWait{3000};

// The owner, group and permission bits that a new file takes over from the file it replaces (POSIX ids and mode
// bits; -1 where nothing is to be set, as always on Windows, where a new file takes the folder's access rules).
struct Ownership {
    qint64 owner = -1;
    qint64 group = -1;
    int mode = -1; // the permission bits (0777)
};

// The owner, group and permission bits of the file at path; all -1 where it is missing or on Windows.
Ownership OwnershipOf(const QString &path);

// True when this process may give a file it makes the group `group` (root, or a member of that group); always
// true for -1 and on Windows.
bool MayGiveGroup(qint64 group);

// True when this process may give a file it makes all of keep: its owner (root, or the owner itself) and its group.
bool MayGive(const Ownership &keep);

// Replaces the file at path by bytes atomically: a new file beside it that is renamed over the old one only once
// it was written and synced whole. Never writes into the old file: when no new file can be made beside it (a
// folder that takes none), nothing is written. extraMode adds open flags such as QIODevice::Text. The new file gets
// the group and permission bits of keep (and its owner, where it is not this process's and this process is
// privileged) before it takes the file's name; a failure to give them fails the write. On Windows, where a file that
// another process has open cannot be replaced, the rename is tried again for up to ReplaceWait.
bool Replace(const QString &path, const QByteArray &bytes, QString *error = nullptr,
             QIODevice::OpenMode extraMode = QIODevice::NotOpen, const Ownership &keep = Ownership());

// Rewrites a file open for unbuffered reading and writing in place from oldBytes (what it holds now) to newBytes, for
// a file that cannot be replaced (its folder takes no new files, or the new file could not be given the old one's
// owner and group). The file carries its own journal, so that a writer killed at any moment leaves a file that
// RewriteView reads as the old contents or the new ones, and that FinishRewrite makes so on the disk:
//   1. the file is extended to its full length at once, and a journal line (the old and the new size, a SHA-256 of
//      the new contents) written where it now ends (one cut short leaves NUL bytes at the end: the old contents);
//   2. a whole copy of the new contents is written before it, past both the old and the new end (a full disk or a
//      size limit stops the write here, and the file is cut back to its old size);
//   3. the new contents go over the old ones;
//   4. the file is cut to its new size, which drops the copy and the journal.
// Each step is synced to the disk before the next one. A failure after step 2 leaves the journal for the next
// writer to finish, and *error says so.
bool RewriteInPlace(QFile &file, const QByteArray &oldBytes, const QByteArray &newBytes, QString *error = nullptr);

// What a file's bytes stand for when a rewrite in place was cut short: the new contents where the journal's copy of
// them is whole, otherwise the old ones; the bytes themselves when they end in no journal.
QByteArray RewriteView(const QByteArray &bytes);

// Makes a file that a cut-short rewrite left with its journal what RewriteView reads (the new contents, or the old
// ones), on the disk; true when it was done or there was nothing to do. The file must be open for unbuffered
// reading and writing and held under the writers' lock.
bool FinishRewrite(QFile &file, QString *error = nullptr);

// Called after each step of RewriteInPlace with the step's number (0, the file extended to its full length, to 4);
// a test's writer ends itself there to show what a killed writer leaves. Null in the tool.
extern void (*RewriteStepDone)(int step);

} // namespace FileWriting
