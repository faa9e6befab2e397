#pragma once

#include <QString>

// Codes of the failures the library records itself. They stand outside the tool's procedure codes (10 to 310),
// so the agent and support can tell a library failure from one of the tool.
namespace LibraryErrors {
// The title of every error the library records itself: the tool's name, as on all of its messages.
inline const QString Title = QStringLiteral("Tarifix");

inline constexpr qint32 HostErrorDisplay = 9001; // the host answered with an error display; text = host's words
inline constexpr qint32 LinkFailed = 9002;       // the link to the terminal is closed or broke down
inline constexpr qint32 LinkTimeout = 9003;      // the terminal did not answer within the link's bounded wait
inline constexpr qint32 BadDisplay = 9004;       // a display could not be read (malformed, cut off)
inline constexpr qint32 BadRequest = 9005;       // a value that a command or file may not carry
} // namespace LibraryErrors
