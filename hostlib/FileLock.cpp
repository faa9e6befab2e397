#include "hostlib/FileLock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// When this process last let go of an exclusive lock (steady clock, milliseconds; 0: never).
std::atomic<qint64> lastRelease{0};

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#ifdef Q_OS_WIN
HANDLE handleOf(const QFileDevice &file) {
    const int fd = file.handle();
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

OVERLAPPED lockedRange() {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(FileLock::LockedByte & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<quint64>(FileLock::LockedByte) >> 32);
    return at;
}
#else
struct flock lockedRange(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = FileLock::LockedByte;
    range.l_len = 1;
    range.l_pid = 0;
    return range;
}
#endif

} // namespace

FileLock::Outcome FileLock::tryOnce(Mode mode) {
#ifdef Q_OS_WIN
    const HANDLE handle = handleOf(m_file);
    if (handle == INVALID_HANDLE_VALUE) {
        m_error = QStringLiteral("the file is not open");
        return Outcome::Failed;
    }
    OVERLAPPED at = lockedRange();
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle, flags, 0, 1, 0, &at))
        return Outcome::Locked;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return Outcome::Busy;
    m_error = QStringLiteral("the file cannot be locked (error %1)").arg(code);
    return Outcome::Failed;
#else
    const int fd = m_file.handle();
    if (fd < 0) {
        m_error = QStringLiteral("the file is not open");
        return Outcome::Failed;
    }
    struct flock range = lockedRange(mode == Mode::Exclusive ? F_WRLCK : F_RDLCK);
    int result = -1;
#ifdef F_OFD_SETLK
    result = ::fcntl(fd, F_OFD_SETLK, &range);
    m_openFileLock = true;
    if (result != 0 && errno == EINVAL) { // a kernel without locks on open file descriptions
        range = lockedRange(mode == Mode::Exclusive ? F_WRLCK : F_RDLCK);
        result = ::fcntl(fd, F_SETLK, &range);
        m_openFileLock = false;
    }
#else
    result = ::fcntl(fd, F_SETLK, &range);
    m_openFileLock = false;
#endif
    if (result == 0)
        return Outcome::Locked;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR)
        return Outcome::Busy;
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return Outcome::Failed;
#endif
}

FileLock::Outcome FileLock::lock(Mode mode, QDeadlineTimer deadline) {
    if (m_locked)
        return Outcome::Locked;
    // A process that has just let go of an exclusive lock pauses before it takes one again, so that one writing in
    // a burst does not shut the others out until they give up: a lock here is polled, and nobody queues for it.
    const qint64 released = lastRelease.load();
    if (mode == Mode::Exclusive && released != 0 && steadyMs() - released < 20)
        QThread::msleep(QRandomGenerator::global()->bounded(4, 12));
    for (;;) {
        const Outcome outcome = tryOnce(mode);
        if (outcome == Outcome::Locked) {
            m_locked = true;
            m_exclusive = mode == Mode::Exclusive;
        }
        if (outcome != Outcome::Busy || deadline.hasExpired())
            return outcome;
        QThread::msleep(QRandomGenerator::global()->bounded(1, 8));
    }
}

void FileLock::unlock() {
    if (!m_locked)
        return;
    m_locked = false;
    if (m_exclusive)
        lastRelease.store(steadyMs());
#ifdef Q_OS_WIN
    const HANDLE handle = handleOf(m_file);
    OVERLAPPED at = lockedRange();
    if (handle != INVALID_HANDLE_VALUE)
        UnlockFileEx(handle, 0, 1, 0, &at);
#else
    const int fd = m_file.handle();
    if (fd < 0)
        return; // closed: the system let go of it then
    struct flock range = lockedRange(F_UNLCK);
#ifdef F_OFD_SETLK
    ::fcntl(fd, m_openFileLock ? F_OFD_SETLK : F_SETLK, &range);
#else
    ::fcntl(fd, F_SETLK, &range);
#endif
#endif
}

bool FileLock::OpenLockFile(QFile &file, QFileDevice::Permissions permissions, QString *error, qint64 group) {
    const QString path = file.fileName();
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
#ifdef Q_OS_WIN
    // A new file takes the folder's access rules; there is no umask to work around.
    Q_UNUSED(permissions);
    Q_UNUSED(group);
#else
    mode |= QIODevice::ExistingOnly;
    // Someone may delete the lock file between its making and its opening: it is made again, a few times.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!QFileInfo::exists(path)) {
            // Made under a passing name, given its permissions and group, then linked to its own name (which fails
            // when another process made it first): nobody meets it with the umask's permissions.
            QTemporaryFile made(path + QStringLiteral(".XXXXXX"));
            if (!made.open() || !made.setPermissions(permissions)) {
                if (error)
                    *error = made.errorString();
                return false;
            }
            if (group >= 0 && ::fchown(made.handle(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0) {
                if (error)
                    *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            if (::link(QFile::encodeName(made.fileName()).constData(), QFile::encodeName(path).constData()) != 0 &&
                errno != EEXIST) {
                if (error)
                    *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
        }
        if (file.open(mode))
            return true;
        if (QFileInfo::exists(path))
            break;
    }
#endif
    if (!file.open(mode)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool FileLock::IsFileAt(const QFileDevice &file, const QString &path) {
#ifdef Q_OS_WIN
    // Windows replaces or removes no file that is open without FILE_SHARE_DELETE, and Qt opens files without it.
    Q_UNUSED(path);
    return file.isOpen();
#else
    struct stat opened {};
    struct stat named {};
    return file.handle() >= 0 && ::fstat(file.handle(), &opened) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
#endif
}
