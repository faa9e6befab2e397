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
// the file's own line end. Writers take a lock (QLockFile) around the whole read-change-replace and read the file
// again under it, so that two processes writing at once both land. The lock lives beside the file when its folder
// can be written, otherwise in the temporary folder under a name made from the file's path, so that every writer
// of one file agrees on it; a lock left by a process that died is taken over. Where the folder takes new files the
// file is replaced atomically (a crash leaves the old file or the new one, never a half-written one); a writable
// file in a folder that takes none is rewritten in place, and is then read under the same lock.
class IniFile {
public:
    // How long a write waits for another writer's lock before it gives up (and returns false).
    static constexpr std::chrono::milliseconds LockWait{6000};
    // How long a read of a file rewritten in place waits for a writer's lock before it reads without it.
    static constexpr std::chrono::milliseconds ReadLockWait{1000};
    // A lock older than this is taken over even when its process still runs: a write holds it for milliseconds.
    static constexpr std::chrono::milliseconds StaleLockAge{4000};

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
    // read-only folder) or another writer holds the lock beyond LockWait. Refuses (RaiseError with
    // LibraryErrors::BadRequest) a section, key or value that would change the file's structure or not read back
    // as given.
    bool WriteValue(const QString &path, const QString &section, const QString &key, const QString &value);

private:
    void refuse(const QString &what, const QString &text);

    ScriptServices &m_services;
};
