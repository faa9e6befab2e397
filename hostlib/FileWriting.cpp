#include "hostlib/FileWriting.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_WIN
#include <QRandomGenerator>
#include <QThread>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

bool fail(QString *error, const QString &why) {
    if (error)
        *error = why.isEmpty() ? QStringLiteral("unknown error") : why;
    return false;
}

// The journal line that a rewrite in place writes where the file will end while it works: the old and the new
// size, and a SHA-256 of the new contents, whose whole copy lies right before it. A comment line, of a fixed length.
const QByteArray kJournalHead("\n; Tarifix rewrite in progress: old size ");
const QByteArray kJournalNew(", new size ");
const QByteArray kJournalHash(", SHA-256 ");
constexpr qsizetype kSizeDigits = 20;
constexpr qsizetype kHashDigits = 64;
const qsizetype kJournalSize =
    kJournalHead.size() + kSizeDigits + kJournalNew.size() + kSizeDigits + kJournalHash.size() + kHashDigits + 1;

QByteArray hashOf(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray journalLine(qint64 oldSize, const QByteArray &newBytes) {
    const auto size = [](qint64 n) { return QByteArray::number(n).rightJustified(kSizeDigits, '0'); };
    return kJournalHead + size(oldSize) + kJournalNew + size(newBytes.size()) + kJournalHash + hashOf(newBytes) + '\n';
}

// Where the copy of the new contents goes: past both the old and the new end, so that writing the new contents
// over the old ones never reaches it.
qint64 copyOffset(qint64 oldSize, qint64 newSize) {
    return std::max(oldSize, newSize);
}

struct Journal {
    qint64 oldSize = 0;
    QByteArray copy;    // the copy of the new contents as the file holds it
    bool whole = false; // the copy matches the journal's hash: the rewrite can be finished
};

// The journal that bytes end in, when they end in one that fits their size.
std::optional<Journal> journalOf(const QByteArray &bytes) {
    if (bytes.size() < kJournalSize)
        return std::nullopt;
    const QByteArray line = bytes.right(kJournalSize);
    qsizetype at = kJournalHead.size();
    if (!line.startsWith(kJournalHead) || line.mid(at + kSizeDigits, kJournalNew.size()) != kJournalNew ||
        line.mid(at + 2 * kSizeDigits + kJournalNew.size(), kJournalHash.size()) != kJournalHash ||
        !line.endsWith('\n'))
        return std::nullopt;
    bool oldOk = false;
    bool newOk = false;
    const qint64 oldSize = line.mid(at, kSizeDigits).toLongLong(&oldOk);
    at += kSizeDigits + kJournalNew.size();
    const qint64 newSize = line.mid(at, kSizeDigits).toLongLong(&newOk);
    at += kSizeDigits + kJournalHash.size();
    const QByteArray hash = line.mid(at, kHashDigits);
    if (!oldOk || !newOk || oldSize < 0 || newSize < 0 ||
        copyOffset(oldSize, newSize) + newSize + kJournalSize != bytes.size())
        return std::nullopt;
    Journal journal;
    journal.oldSize = oldSize;
    journal.copy = bytes.mid(copyOffset(oldSize, newSize), newSize);
    journal.whole = hashOf(journal.copy) == hash;
    return journal;
}

// Whether c may stand at position i of a journal line: the fixed words, or a digit of a size, or of the hash.
bool fitsJournalAt(qsizetype i, char c) {
    static const QByteArray model = journalLine(0, QByteArray());
    const qsizetype oldAt = kJournalHead.size();
    const qsizetype newAt = oldAt + kSizeDigits + kJournalNew.size();
    const qsizetype hashAt = newAt + kSizeDigits + kJournalHash.size();
    if ((i >= oldAt && i < oldAt + kSizeDigits) || (i >= newAt && i < newAt + kSizeDigits))
        return c >= '0' && c <= '9';
    if (i >= hashAt && i < hashAt + kHashDigits)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    return c == model.at(i);
}

// The old size of a file that a rewrite extended but whose journal line is not whole: the file was first extended
// to its full length (NUL bytes), then the journal line written into its last bytes; a writer killed in that write
// (the system may stop a write of several pages between two of them), or a crash that lost its bytes, leaves the
// old contents, NUL bytes and, in the journal's place, a piece of its line followed by NUL bytes.
std::optional<qint64> unfinishedStart(const QByteArray &bytes) {
    if (bytes.size() < kJournalSize || !bytes.endsWith('\0'))
        return std::nullopt;
    const qsizetype slotAt = bytes.size() - kJournalSize;
    const char *slot = bytes.constData() + slotAt;
    qsizetype written = 0;
    while (written < kJournalSize && slot[written] != '\0') {
        if (!fitsJournalAt(written, slot[written]))
            return std::nullopt;
        ++written;
    }
    for (qsizetype i = written; i < kJournalSize; ++i) {
        if (slot[i] != '\0')
            return std::nullopt;
    }
    qint64 oldSize = slotAt;
    if (written >= kJournalHead.size() + kSizeDigits) {
        // The piece names the old size: the old contents may then end in NUL bytes of their own.
        bool ok = false;
        oldSize = QByteArray(slot + kJournalHead.size(), kSizeDigits).toLongLong(&ok);
        if (!ok || oldSize > slotAt)
            return std::nullopt;
    } else {
        while (oldSize > 0 && bytes.at(oldSize - 1) == '\0')
            --oldSize;
    }
    for (qsizetype i = oldSize; i < slotAt; ++i) {
        if (bytes.at(i) != '\0')
            return std::nullopt;
    }
    return oldSize;
}

} // namespace

namespace FileWriting {

void (*RewriteStepDone)(int step) = nullptr;

bool MayGive(const Ownership &keep) {
#ifdef Q_OS_UNIX
    if (keep.owner >= 0 && ::geteuid() != 0 && static_cast<qint64>(::geteuid()) != keep.owner)
        return false;
#endif
    return MayGiveGroup(keep.group);
}

Ownership OwnershipOf(const QString &path) {
    Ownership ownership;
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        ownership.owner = status.st_uid;
        ownership.group = status.st_gid;
        ownership.mode = static_cast<int>(status.st_mode & 0777);
    }
#else
    Q_UNUSED(path);
#endif
    return ownership;
}

bool MayGiveGroup(qint64 group) {
#ifdef Q_OS_UNIX
    if (group < 0 || ::geteuid() == 0 || static_cast<qint64>(::getegid()) == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, static_cast<gid_t>(group)) != groups.begin() + got;
#else
    Q_UNUSED(group);
    return true;
#endif
}

bool Sync(QFileDevice &file, QString *error) {
    if (!file.flush())
        return fail(error, file.errorString());
    const int fd = file.handle();
    if (fd < 0)
        return fail(error, QStringLiteral("the file is not open"));
#ifdef Q_OS_WIN
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        return fail(error, QStringLiteral("the file cannot be synced to the disk (error %1)").arg(GetLastError()));
#else
    // A file system that cannot sync at all (EINVAL) keeps what it was given; anything else lost data.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    return true;
}

bool WriteThrough(QFileDevice &file, const QByteArray &bytes, QString *error) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail(error, file.errorString());
        done += written;
    }
    return Sync(file, error);
}

namespace {

// One attempt at Replace; *renameFailed tells a new file that was written whole but could not be put in place.
// Gives the new file the old one's owner (a privileged process only), group and permission bits.
bool giveOwnership(QFileDevice &file, const Ownership &keep, QString *error) {
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    const uid_t owner = keep.owner >= 0 && ::geteuid() == 0 ? static_cast<uid_t>(keep.owner) : static_cast<uid_t>(-1);
    const gid_t group = keep.group >= 0 ? static_cast<gid_t>(keep.group) : static_cast<gid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && ::fchown(fd, owner, group) != 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    if (keep.mode >= 0 && ::fchmod(fd, static_cast<mode_t>(keep.mode)) != 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
#else
    Q_UNUSED(file);
    Q_UNUSED(keep);
    Q_UNUSED(error);
#endif
    return true;
}

bool replaceOnce(const QString &path, const QByteArray &bytes, QString *error, QIODevice::OpenMode extraMode,
                 const Ownership &keep, bool *renameFailed) {
    *renameFailed = false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a write that fails says so itself, in the file system's words.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | extraMode))
        return fail(error, file.errorString());
    // QSaveFile::commit() renames the new file into place even when a buffered write failed, so every part of
    // the write is checked before it is called.
    QString why;
    if (!giveOwnership(file, keep, &why) || !WriteThrough(file, bytes, &why) || file.error() != QFileDevice::NoError) {
        if (why.isEmpty())
            why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
    if (!file.commit()) {
        *renameFailed = file.error() == QFileDevice::RenameError;
        return fail(error, file.errorString());
    }
    return true;
}

} // namespace

bool Replace(const QString &path, const QByteArray &bytes, QString *error, QIODevice::OpenMode extraMode,
             const Ownership &keep) {
    bool renameFailed = false;
#ifdef Q_OS_WIN
    // Windows does not replace a file that another process has open without sharing its deletion, and Qt opens
    // every file so: a reader of the old file, which holds it for a moment, makes the rename fail. The replacement
    // is tried again until the reader is done, for a while.
    const QDeadlineTimer deadline(ReplaceWait);
    while (!replaceOnce(path, bytes, error, extraMode, keep, &renameFailed)) {
        if (!renameFailed || deadline.hasExpired())
            return false;
        QThread::msleep(QRandomGenerator::global()->bounded(5, 20));
    }
    return true;
#else
    return replaceOnce(path, bytes, error, extraMode, keep, &renameFailed);
#endif
}

namespace {

void stepDone(int step) {
    if (RewriteStepDone)
        RewriteStepDone(step);
}

// Cuts the file back to its old size: what a rewrite that stopped before its third step leaves is the old file.
void undo(QFile &file, qint64 oldSize) {
    file.resize(oldSize);
    Sync(file);
}

// Steps 3 and 4 of a rewrite: the new contents over the old ones, then the file cut to their size.
bool finish(QFile &file, const QByteArray &newBytes, QString *why, bool announce) {
    if (!file.seek(0) || !WriteThrough(file, newBytes, why))
        return false;
    if (announce)
        stepDone(3);
    if (!file.resize(newBytes.size()) || !Sync(file, why))
        return false;
    if (announce)
        stepDone(4);
    return true;
}

} // namespace

bool RewriteInPlace(QFile &file, const QByteArray &oldBytes, const QByteArray &newBytes, QString *error) {
    // A buffered file keeps bytes it failed to write and tries them again at the next seek.
    if (!(file.openMode() & QIODevice::Unbuffered) || !file.isWritable())
        return fail(error, QStringLiteral("the file is not open for unbuffered writing"));
    const qint64 oldSize = oldBytes.size();
    const qint64 newSize = newBytes.size();
    const qint64 copyAt = copyOffset(oldSize, newSize);
    QString why;
    // 1 and 2: the journal at the far end, then the copy before it (and the new tail between the old end and the
    // copy, so that step 3 needs no new room on the disk). Until both are whole the file reads as the old one. The
    // file is extended to its full length first, at once, so that a journal line cut short lies before NUL bytes
    // where the file ends, which reads as the old file, rather than being the file's end.
    if (!file.resize(copyAt + newSize + kJournalSize)) {
        why = file.errorString();
        undo(file, oldSize);
        return fail(error, why);
    }
    stepDone(0);
    if (!file.seek(copyAt + newSize) || !WriteThrough(file, journalLine(oldSize, newBytes), &why)) {
        undo(file, oldSize);
        return fail(error, why.isEmpty() ? file.errorString() : why);
    }
    stepDone(1);
    if (!file.seek(oldSize) || !WriteThrough(file, newBytes.mid(oldSize) + newBytes, &why)) {
        undo(file, oldSize);
        return fail(error, why.isEmpty() ? file.errorString() : why);
    }
    stepDone(2);
    if (finish(file, newBytes, &why, true))
        return true;
    if (why.isEmpty())
        why = file.errorString();
    return fail(
        error,
        QStringLiteral("%1; the file keeps a journal of the new contents, and the next write finishes it").arg(why));
}

QByteArray RewriteView(const QByteArray &bytes) {
    const std::optional<Journal> journal = journalOf(bytes);
    if (!journal) {
        const std::optional<qint64> oldSize = unfinishedStart(bytes);
        return oldSize ? bytes.left(*oldSize) : bytes;
    }
    return journal->whole ? journal->copy : bytes.left(journal->oldSize);
}

bool FinishRewrite(QFile &file, QString *error) {
    if (!file.seek(0))
        return fail(error, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(error, file.errorString());
    const std::optional<Journal> journal = journalOf(bytes);
    QString why;
    if (!journal) {
        const std::optional<qint64> oldSize = unfinishedStart(bytes);
        if (!oldSize)
            return true;
        return (file.resize(*oldSize) && Sync(file, &why)) || fail(error, why.isEmpty() ? file.errorString() : why);
    }
    const bool done =
        journal->whole ? finish(file, journal->copy, &why, false) : file.resize(journal->oldSize) && Sync(file, &why);
    return done || fail(error, why.isEmpty() ? file.errorString() : why);
}

} // namespace FileWriting
