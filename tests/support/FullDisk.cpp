/*
 * Makes real write failures in two ways: a tmpfs mounted through the system's mount command and
 * filled by a filler file, and a file size limit set in a child process. Both are compiled out on
 * Windows, where they report that they are unavailable.
 */
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
const QString kFiller = QStringLiteral(".filler");

// Merged channels put the command's error text into output, which whyNot() then quotes.
bool run(const QString &program, const QStringList &arguments, QString *output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(10000);
    if (!done)
        process.kill();
    // After a kill this waits for the process to end, so its exit is collected before the output
    // is read.
    process.waitForFinished(2000);
    *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

SmallFileSystem::SmallFileSystem(const QString &folder, qint64 bytes) : m_folder(folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(bytes);
    m_whyNot = QStringLiteral("a small file system is mounted on Linux only");
    return;
#else
    if (geteuid() != 0) {
        m_whyNot = QStringLiteral("mounting a small file system needs root");
        return;
    }
    QString output;
    m_mounted = run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1,mode=0755").arg(bytes), QStringLiteral("tmpfs"), folder},
                    &output);
    if (!m_mounted)
        m_whyNot = QStringLiteral("a small file system cannot be mounted here: %1").arg(output);
#endif
}

SmallFileSystem::~SmallFileSystem() {
    if (!m_mounted)
        return;
    QString output;
    if (!run(QStringLiteral("umount"), {m_folder}, &output))
        qWarning("cannot unmount %s: %s", qPrintable(m_folder), qPrintable(output));
}

bool SmallFileSystem::fillLeaving(int blocks) {
    QFile filler(QDir(m_folder).filePath(kFiller));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(BlockSize, 'f');
    // Unbuffered writes report a full disk at once, as a short count or -1, which ends the loop.
    while (filler.write(block) == block.size()) {
    }
    // A write that was cut short leaves part of a block; what is left is whole blocks.
    const qint64 full = filler.size() / BlockSize * BlockSize;
    // With 41060 bytes written and blocks 2, full is 40960 and the filler shrinks to 32768. Asking
    // for more blocks than it holds empties it.
    return filler.resize(qMax<qint64>(0, full - blocks * BlockSize));
}

void SmallFileSystem::makeRoom() {
    QFile::remove(QDir(m_folder).filePath(kFiller));
}

bool LimitFileSize(QProcess &child, qint64 bytes) {
#ifdef Q_OS_WIN
    Q_UNUSED(child);
    Q_UNUSED(bytes);
    return false;
#else
    // Runs in the child after fork, so the test's own process keeps its limits; call this before
    // starting the child.
    child.setChildProcessModifier([bytes] {
        // Only calls that are safe between fork and exec.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    return true;
#endif
}
