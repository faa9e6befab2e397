#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <chrono>

class QFile;
class QFileDevice;

// Writes that are checked to their end before they replace anything: every byte taken, the buffers flushed, the
// file synced to the disk and its error read. A full disk or a file-size limit shows up as a failed write, never as
// a shorter file that reports success, and a failed write leaves the old file whole.
namespace FileWriting {

// Writes bytes at the file's position and syncs them to the disk. False, with the reason in *error, when any part
// of it fails.
bool WriteThrough(QFileDevice &file, const QByteArray &bytes, QString *error = nullptr);

// Syncs what the file holds to the disk (the file's own buffers are flushed first).
bool Sync(QFileDevice &file, QString *error = nullptr);

// How long Replace keeps trying to put the new file in place on Windows while another process has the old one open.
inline constexpr std::chrono::milliseconds ReplaceWait{3000};

// Replaces the file at path by bytes atomically: a new file beside it that is renamed over the old one only once
// it was written and synced whole. Never writes into the old file: when no new file can be made beside it (a
// folder that takes none), nothing is written. extraMode adds open flags such as QIODevice::Text. On Windows, where
// a file that another process has open cannot be replaced, the rename is tried again for up to ReplaceWait.
bool Replace(const QString &path, const QByteArray &bytes, QString *error = nullptr,
             QIODevice::OpenMode extraMode = QIODevice::NotOpen);

// Rewrites a file open for unbuffered reading and writing in place from oldBytes (what it holds now) to newBytes, for a
// file that cannot be replaced (its folder takes no new files). First a whole copy of oldBytes is written to the
// temporary folder; then the file grows to its new size by writing its new tail, so that a full disk or a size limit
// stops the write before any old byte changed; then the new contents go over the old ones. A failure after that puts
// the old contents back; should even that fail, the copy is kept and *error names it.
bool RewriteInPlace(QFile &file, const QByteArray &oldBytes, const QByteArray &newBytes, QString *error = nullptr);

} // namespace FileWriting
