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
// Writing changes only the one entry: every other line keeps its bytes, line end and place, and a new line takes
// the file's own line end. Writers exclude each other, whatever account they run under, with a lock that the
// operating system holds for the writing process and lets go of when it ends (FileLock): on the file
// "<file>.lck" beside it, or, where the folder takes no new files and no such file is there, on the file itself.
// They read the file again under it, so that two processes writing at once both land. Where the folder takes new
// files the file is replaced atomically (a crash leaves the old file or the new one, never a half-written one); a
// writable file in a folder that takes none is rewritten in place, under its lock, and read under the same lock.
// Every write is checked to its end (flushed, synced, its errors read) before it replaces anything: a full disk
// leaves the old file whole and the write reports that it did not store.
class IniFile {
public:
    // How long a write waits for another writer's lock before it gives up (and returns false).
    static constexpr std::chrono::milliseconds LockWait{6000};
    // How long a read of a file rewritten in place waits for a writer's lock before it reads without it.
    static constexpr std::chrono::milliseconds ReadLockWait{1000};

    explicit IniFile(ScriptServices &services) : m_services(services) {}

    // The value of key in section; empty text when the file, the section or the key is missing. Fails
    // (std::runtime_error, nothing recorded) when the file exists but cannot be read.
    QString ReadValue(const QString &path, const QString &section, const QString &key);

    // As ReadValue, but nothing (instead of a failure) when the file exists and cannot be read: no permission, or
    // a folder of that name.
    std::optional<QString> TryReadValue(const QString &path, const QString &section, const QString &key);

    // Stores key=value in section: an existing entry gets the new value in its own line; a new entry is added
    // after the last entry of the section; a missing section is appended, a missing file created. Returns false,
    // leaving the file as it was, when the file cannot be read or written (read-only; a missing file in a
    // read-only folder; a full disk), another writer holds the lock beyond LockWait or no lock can be had at all
    // (WriteError() then says why). Refuses (RaiseError with
    // LibraryErrors::BadRequest) a section, key or value that would change the file's structure or not read back
    // as given.
    bool WriteValue(const QString &path, const QString &section, const QString &key, const QString &value);

    // Why the last WriteValue did not store, in the file system's words where it gave some; empty after a write
    // that stored or was not tried for lack of permission.
    QString WriteError() const { return m_writeError; }

private:
    void refuse(const QString &what, const QString &text);

    ScriptServices &m_services;
    QString m_writeError;
};
