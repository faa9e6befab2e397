#pragma once

#include <QString>

class QProcess;

// Two ways for a test to make a write fail for real, as a full disk does: a small file system that fills up, and a
// limit on the size of the files a child process may write.

// A small memory file system (tmpfs) mounted on an empty folder for the life of the object, unmounted at its end.
// Mounting needs root and the right to mount; where it cannot be had, isMounted() is false and whyNot() says why.
class SmallFileSystem {
public:
    static constexpr qint64 BlockSize = 4096;

    SmallFileSystem(const QString &folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }

    // Fills the file system with a file of its own until it takes no more, then frees `blocks` blocks of it.
    bool fillLeaving(int blocks);
    // Removes that file again.
    void makeRoom();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_whyNot;
};

// The child process, once started, may write no file beyond `bytes`: a write past it fails with "File too large"
// (the signal such a write raises is ignored in the child). False, and no limit, where the system has none (Windows).
bool LimitFileSize(QProcess &child, qint64 bytes);
