#pragma once

#include <QString>
#include <chrono>
#include <optional>

class ScriptServices;

// The settings-file reader and writer of the scripting library: sections in square brackets, key=value lines,
// comment lines starting with ";" or "#". The file is read anew on every call; nothing is held between calls.
//
// Reading accepts CR LF, LF or CR line ends, an optional UTF-8 byte-order mark and blanks around "="; section and
// key names match without regard to case, and the first matching entry wins.
//
// Symbolic links to the file are resolved before anything is locked or checked, and followed only where each link
// has the owner of the file it leads to: a planted link to another account's file is neither read nor written.
//
// Writing changes only the one entry: every other line keeps its bytes, line end and place, and a new line takes
// the file's own line end. Writers exclude each other, whatever account they run under, with a lock that the
// operating system holds for the writing process and lets go of when it ends (FileLock): on the file
// "<file>.lck" beside it (made with the file's group), or, where the folder takes no new files and no such file is
// there, on the file itself; and on the file itself to the end of the write. They read the file again under it, so
// that two processes writing at once both land. Where the folder takes new files and the writer may give the new
// file the old one's group, the file is replaced atomically (a crash leaves the old file or the new one, never a
// half-written one) by one with the same group and permission bits; otherwise it is rewritten in place, under its
// lock, with a journal that lets a crash leave the old contents or the new ones (FileWriting::RewriteInPlace).
// Every write is checked to its end (flushed, synced, its errors read) before it replaces anything: a full disk
// leaves the old file whole and the write reports that it did not store.
class IniFile {
public:
    // How long a write waits for another writer's lock before it gives up (and returns false).
    static constexpr std::chrono::milliseconds LockWait{6000};
    // How long a read of a file rewritten in place waits for a writer's lock before it reads without it.
    static constexpr std::chrono::milliseconds ReadLockWait{1000};

    // The lock waits of a series of calls that share them (one run of the tool): each wait lasts at most `longest`,
    // and once one has failed (another process held the lock throughout), the calls that follow try the lock once
    // and wait no more.
    struct LockWaits {
        std::chrono::milliseconds longest;
        bool failed = false;
    };

    // waits, when given, bounds this object's lock waits and is told when one fails.
    explicit IniFile(ScriptServices &services, LockWaits *waits = nullptr) : m_services(services), m_waits(waits) {}

    // The value of key in section; empty text when the file, the section or the key is missing. Fails
    // (std::runtime_error, nothing recorded) when the file exists but cannot be read.
    QString ReadValue(const QString &path, const QString &section, const QString &key);

    // As ReadValue, but nothing (instead of a failure) when the file exists and cannot be read: no permission, or
    // a folder of that name.
    std::optional<QString> TryReadValue(const QString &path, const QString &section, const QString &key);

    // Stores key=value in section: an existing entry gets the new value in its own line; a new entry is added
    // after the last entry of the section; a missing section is appended, a missing file created. Returns false,
    // leaving the file as it was, when the file cannot be read or written (read-only; a missing file in a
    // read-only folder; a full disk), another writer holds the lock beyond LockWait, the path is a link that is not
    // followed, or no lock can be had at all (WriteError() then says why). Refuses (RaiseError with
    // LibraryErrors::BadRequest) a section, key or value that would change the file's structure or not read back
    // as given.
    bool WriteValue(const QString &path, const QString &section, const QString &key, const QString &value);

    // Why the last WriteValue did not store, in the file system's words where it gave some; empty after a write
    // that stored or was not tried for lack of permission.
    QString WriteError() const { return m_writeError; }

private:
    void refuse(const QString &what, const QString &text);
    // How long the next lock wait may last, at most `longest`.
    std::chrono::milliseconds lockWait(std::chrono::milliseconds longest) const;
    void noteWait(bool busy);

    ScriptServices &m_services;
    LockWaits *m_waits;
    QString m_writeError;
};
