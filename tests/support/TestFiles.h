#pragma once

#include <QByteArray>
#include <QString>

// Whole files for tests that look at what the code under test wrote, or hand it a file to read.
namespace TestFiles {

// The file's bytes; "(unreadable)" when it cannot be opened, so that a comparison shows why it failed.
QByteArray contentOf(const QString &path);
// Replaces the file's content; a test cannot go on without it, so a failure ends the test program.
void write(const QString &path, const QByteArray &content);

} // namespace TestFiles
