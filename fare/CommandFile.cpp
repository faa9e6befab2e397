#include "fare/CommandFile.h"

#include "hostlib/FileWriting.h"
#include "hostlib/OutsideWords.h"

#include <QDir>
#include <QFile>

namespace {
// The reason is the tool's own words, with the paths it chose, and is never cut; only the file system's own words
// in it are outside words, bounded where they enter (systemWords).
CommandFile::Saved failed(const QString &why) {
    return {QString(), why};
}
QString systemWords(const QString &text) {
    return OutsideWords::shown(text);
}
} // namespace

namespace CommandFile {

QString FileName(const QString &kind, const QDateTime &now, int n) {
    const QString suffix = n > 1 ? QStringLiteral("-%1").arg(n) : QString();
    return QStringLiteral("unsent-%1-%2%3.txt").arg(kind, now.toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix);
}

Saved Save(const QString &folder, const QString &kind, const QStringList &commands, const QDateTime &now) {
    if (folder.isEmpty())
        return failed(QStringLiteral("the user's data folder is not known"));
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return failed(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder)));

    // Reserve a name that no other file has: the exclusive create fails when one is there.
    QString path;
    for (int n = 1; n <= MaxNameTries && path.isEmpty(); ++n) {
        const QString candidate = dir.filePath(FileName(kind, now, n));
        QFile reservation(candidate);
        if (reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            path = candidate;
        else if (!reservation.exists())
            return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(candidate),
                                                       systemWords(reservation.errorString())));
    }
    if (path.isEmpty())
        return failed(QStringLiteral("every file name for them in %1 is taken").arg(QDir::toNativeSeparators(folder)));

    // The content replaces the reservation only once it was written, flushed and synced whole: a full disk leaves
    // no file that holds part of the commands.
    QString content;
    for (const QString &command : commands)
        content += command + QLatin1Char('\n');
    QString why;
    if (!FileWriting::Replace(path, content.toUtf8(), &why, QIODevice::Text)) {
        QFile::remove(path); // the empty reservation
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemWords(why)));
    }
    return {path, QString()};
}

} // namespace CommandFile
