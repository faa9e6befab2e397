#include "hostlib/FileWriting.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <QRandomGenerator>
#include <QThread>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

bool fail(QString *error, const QString &why) {
    if (error)
        *error = why.isEmpty() ? QStringLiteral("unknown error") : why;
    return false;
}

} // namespace

namespace FileWriting {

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
bool replaceOnce(const QString &path, const QByteArray &bytes, QString *error, QIODevice::OpenMode extraMode,
                 bool *renameFailed) {
    *renameFailed = false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a write that fails says so itself, in the file system's words.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | extraMode))
        return fail(error, file.errorString());
    // QSaveFile::commit() renames the new file into place even when a buffered write failed, so every part of
    // the write is checked before it is called.
    QString why;
    if (!WriteThrough(file, bytes, &why) || file.error() != QFileDevice::NoError) {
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

bool Replace(const QString &path, const QByteArray &bytes, QString *error, QIODevice::OpenMode extraMode) {
    bool renameFailed = false;
#ifdef Q_OS_WIN
    // Windows does not replace a file that another process has open without sharing its deletion, and Qt opens
    // every file so: a reader of the old file, which holds it for a moment, makes the rename fail. The replacement
    // is tried again until the reader is done, for a while.
    const QDeadlineTimer deadline(ReplaceWait);
    while (!replaceOnce(path, bytes, error, extraMode, &renameFailed)) {
        if (!renameFailed || deadline.hasExpired())
            return false;
        QThread::msleep(QRandomGenerator::global()->bounded(5, 20));
    }
    return true;
#else
    return replaceOnce(path, bytes, error, extraMode, &renameFailed);
#endif
}

bool RewriteInPlace(QFile &file, const QByteArray &oldBytes, const QByteArray &newBytes, QString *error) {
    // A buffered file keeps bytes it failed to write and tries them again at the next seek.
    if (!(file.openMode() & QIODevice::Unbuffered) || !file.isWritable())
        return fail(error, QStringLiteral("the file is not open for unbuffered writing"));
    QTemporaryFile copy(
        QDir(QDir::tempPath()).filePath(QFileInfo(file.fileName()).fileName() + QStringLiteral(".copy-XXXXXX")));
    QString why;
    if (!copy.open() || !WriteThrough(copy, oldBytes, &why))
        return fail(error, QStringLiteral("no copy of the old contents can be kept: %1")
                               .arg(why.isEmpty() ? copy.errorString() : why));

    const qint64 oldSize = oldBytes.size();
    if (newBytes.size() > oldSize) {
        if (!file.seek(oldSize) || !WriteThrough(file, newBytes.mid(oldSize), &why)) {
            // Only bytes past the old end were written: cutting them off restores the file.
            file.resize(oldSize);
            Sync(file);
            return fail(error, why.isEmpty() ? file.errorString() : why);
        }
    }
    if (file.seek(0) && WriteThrough(file, newBytes, &why) &&
        (newBytes.size() >= oldSize || (file.resize(newBytes.size()) && Sync(file, &why))))
        return true;

    if (why.isEmpty())
        why = file.errorString();
    QString restoreWhy;
    if (file.seek(0) && WriteThrough(file, oldBytes, &restoreWhy) && file.resize(oldSize) && Sync(file, &restoreWhy))
        return fail(error, why);
    copy.setAutoRemove(false);
    return fail(error, QStringLiteral("%1; the old contents could not be put back, a copy of them is in %2")
                           .arg(why, QDir::toNativeSeparators(copy.fileName())));
}

} // namespace FileWriting
