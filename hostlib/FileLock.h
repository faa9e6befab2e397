#pragma once

#include <QDeadlineTimer>
#include <QFileDevice>
#include <QString>

class QFile;

// An advisory lock that the operating system holds on an open file for this process and lets go of when the file
// is closed or the process ends, however it ends (killed, crashed): no lock is ever judged stale by its age or by a
// process id, so a live holder's lock is never taken over, and a dead one's never blocks.
//
// POSIX: an fcntl lock on the open file description (F_OFD_SETLK) where the system has it, otherwise the process's
// own fcntl lock (F_SETLK; closing any other handle of the same file in this process then lets go of it, and two
// handles in one process do not exclude each other). Windows: LockFileEx on the file's handle. Every locker locks
// the one byte at LockedByte, far past the end of any file this is used for: on Windows a locked range also stops
// other handles' reads and writes, and so the contents stay readable and writable while the lock is held.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Outcome {
        Locked,
        Busy,  // another process still held it at the deadline
        Failed // the file cannot be locked at all (errorString says why)
    };
    static constexpr qint64 LockedByte = 0x40000000;

    // Locks nothing yet. The file must stay open while it is locked; on POSIX an exclusive lock needs it open for
    // writing.
    explicit FileLock(QFileDevice &file) : m_file(file) {}
    ~FileLock() { unlock(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock before the deadline, trying again every few milliseconds while another process holds it.
    Outcome lock(Mode mode, QDeadlineTimer deadline);
    void unlock();
    bool isLocked() const { return m_locked; }
    QString errorString() const { return m_error; }

    // Opens file (its name set) for reading and writing as a lock file, making it when missing. A file made here
    // gets exactly `permissions`, whatever the process's umask, before any other process can open it: a lock file
    // that only its maker may open would shut out every other account that writes beside it.
    // A file made here also gets the group `group` where it is not -1 (POSIX; the maker must be free to give it).
    static bool OpenLockFile(QFile &file, QFileDevice::Permissions permissions, QString *error = nullptr,
                             qint64 group = -1);

    // True when the open file is still the one at path: not replaced by another file nor removed since it was
    // opened. A writer that waited for the lock of a file that others replace checks it before it reads.
    static bool IsFileAt(const QFileDevice &file, const QString &path);

private:
    Outcome tryOnce(Mode mode);

    QFileDevice &m_file;
    bool m_locked = false;
    bool m_exclusive = false;
    bool m_openFileLock = true; // POSIX: locked on the open file description (false: the process's lock)
    QString m_error;
};
