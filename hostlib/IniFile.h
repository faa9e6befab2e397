#pragma once

#include <QString>

class ScriptServices;

// The settings-file reader and writer of the scripting library: sections in square brackets, key=value lines,
// comment lines starting with ";" or "#". The file is read anew on every call; nothing is held between calls.
//
// Reading accepts CR LF or LF line ends, an optional UTF-8 byte-order mark and blanks around "="; section and key
// names match without regard to case, and the first matching entry wins.
//
// Writing replaces the file atomically (a crash leaves the old file or the new one, never a half-written one) and
// changes only the one entry: every other line keeps its bytes, line end and place.
class IniFile {
public:
    explicit IniFile(ScriptServices &services) : m_services(services) {}

    // The value of key in section; empty text when the file, the section or the key is missing. Fails
    // (std::runtime_error, nothing recorded) when the file exists but cannot be read.
    QString ReadValue(const QString &path, const QString &section, const QString &key);

    // Stores key=value in section: an existing entry gets the new value in its own line; a new entry is added
    // after the last entry of the section; a missing section is appended, a missing file created. Returns false,
    // leaving the file as it was, when the file or its folder cannot be written (read-only). Refuses
    // (RaiseError with LibraryErrors::BadRequest) a section, key or value that would change the file's structure
    // or not read back as given; fails (std::runtime_error) when the existing file cannot be read.
    bool WriteValue(const QString &path, const QString &section, const QString &key, const QString &value);

private:
    void refuse(const QString &what, const QString &text);

    ScriptServices &m_services;
};
