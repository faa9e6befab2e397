#include "hostlib/IniFile.h"

#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <atomic>
#include <stdexcept>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// One line of the file: its bytes without the line end, and the line end as it was ("\r\n", "\n" or none for a
// last line without one).
struct Line {
    QByteArray content;
    QByteArray eol;
};

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section name or key
    QString value; // value of an entry
};

struct FileText {
    bool exists = false;
    QByteArray bom;
    QList<Line> lines;
};

Parsed parse(const QByteArray &content) {
    const QString text = QString::fromUtf8(content);
    const QString trimmed = text.trimmed();
    Parsed p;
    if (trimmed.isEmpty()) {
        p.kind = Kind::Blank;
    } else if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
        p.kind = Kind::Comment;
    } else if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = trimmed.mid(1, close - 1).trimmed();
        }
    } else {
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (eq > 0) {
            p.kind = Kind::Entry;
            p.name = trimmed.left(eq).trimmed();
            p.value = trimmed.mid(eq + 1).trimmed();
        }
    }
    return p;
}

bool sameName(const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The file's lines; nothing when it exists but cannot be read (no permission, a folder of that name).
std::optional<FileText> readFile(const QString &path) {
    FileText file;
    const QFileInfo info(path);
    if (!info.exists())
        return file;
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    file.exists = true;
    if (bytes.startsWith(kBom)) {
        file.bom = kBom;
        bytes.remove(0, kBom.size());
    }
    // A line ends at CR LF, LF or a CR on its own.
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        Line line;
        line.content = bytes.mid(start, end - start);
        if (end == size) {
            start = size;
        } else if (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') {
            line.eol = QByteArrayLiteral("\r\n");
            start = end + 2;
        } else {
            line.eol = QByteArray(1, data[end]);
            start = end + 1;
        }
        file.lines.append(line);
    }
    return file;
}

// Characters that would end a line or be lost on reading: control characters and the Unicode line separators.
bool hasLineBreakOrControl(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// Text that reads back exactly as written: valid UTF-16 without blanks at either end.
bool readsBack(const QString &text) {
    return text == text.trimmed() && QString::fromUtf8(text.toUtf8()) == text && !hasLineBreakOrControl(text);
}

// The file's own marking (the mode bits; the read-only attribute on Windows), whoever asks: WriteUser is left
// out because it says what this process may do, and a privileged process may write anything.
bool hasWriteBit(const QFileInfo &info) {
    return info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

// A folder the process may create files in, and that is not marked read-only (a privileged process could
// override the marking).
bool folderTakesNewFiles(const QFileInfo &folder) {
    return folder.isDir() && folder.isWritable() && hasWriteBit(folder);
}

// A file marked read-only is left alone even when the process could override the marking.
bool fileMayBeWritten(const QFileInfo &file) {
    return file.isFile() && file.isWritable() && hasWriteBit(file);
}

// Where the writers of path meet: beside it when its folder takes new files, otherwise in the temporary folder,
// named after the file's full path (links resolved) so that every process writing it through any name agrees.
QString lockPath(const QString &path, bool besideTheFile) {
    const QFileInfo file(path);
    if (besideTheFile)
        return file.absoluteFilePath() + QStringLiteral(".lock");
    QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir(file.absolutePath()).canonicalPath() + QLatin1Char('/') + file.fileName();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir(QDir::tempPath())
        .filePath(file.fileName() + QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".lock"));
}

// When this process last let go of a write lock (steady clock, milliseconds; 0: never).
std::atomic<qint64> lastRelease{0};

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the lock within wait. Polls briefly rather than with QLockFile's own growing pauses, so that waiting
// writers take turns instead of one of them sleeping for seconds; a process that has just let go of the lock pauses
// before taking it again, so that one writing in a burst does not shut the others out until they give up. A lock
// that cannot be made at all (its folder cannot be written) fails at once.
// QLockFile guards the removal of a stale lock with a second lock beside it, "<lock>.rmlock", held for an instant;
// it takes that one over only after its own default of 30 seconds when it holds no process id (its maker was killed
// between making it and writing into it), and every writer would wait that long. Such a leftover older than
// StaleLockAge is removed.
void removeAbandonedRemovalLock(const QString &lockFile) {
    const QFileInfo removal(lockFile + QStringLiteral(".rmlock"));
    if (removal.exists() &&
        removal.lastModified().msecsTo(QDateTime::currentDateTime()) > IniFile::StaleLockAge.count())
        QFile::remove(removal.filePath());
}

bool takeLock(QLockFile &lock, const QString &lockFile, std::chrono::milliseconds wait) {
    lock.setStaleLockTime(static_cast<int>(IniFile::StaleLockAge.count()));
    const QDeadlineTimer deadline(wait);
    const qint64 sinceRelease = steadyMs() - lastRelease.load();
    if (lastRelease.load() != 0 && sinceRelease < 20)
        QThread::msleep(QRandomGenerator::global()->bounded(4, 12));
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        removeAbandonedRemovalLock(lockFile);
        QThread::msleep(QRandomGenerator::global()->bounded(1, 8));
    }
}

// A write lock held for one write: let go of at the end of the write, noting when.
struct HeldLock {
    QLockFile &lock;
    ~HeldLock() {
        lock.unlock();
        lastRelease.store(steadyMs());
    }
};

QByteArray defaultEol() {
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

} // namespace

void IniFile::refuse(const QString &what, const QString &text) {
    m_services.RaiseError(LibraryErrors::BadRequest, LibraryErrors::Title,
                          QStringLiteral("The %1 \"%2\" cannot be stored in a settings file.").arg(what, text));
}

QString IniFile::ReadValue(const QString &path, const QString &section, const QString &key) {
    std::optional<QString> value = TryReadValue(path, section, key);
    if (!value)
        throw std::runtime_error("the settings file cannot be read");
    return *value;
}

std::optional<QString> IniFile::TryReadValue(const QString &path, const QString &section, const QString &key) {
    // A file that writers rewrite in place (its folder takes no new files) is read under their lock, so that it is
    // never seen half-written. That lock is waited for only briefly: without it the file is read all the same.
    const QFileInfo info(path);
    std::optional<QLockFile> lock;
    if (info.isFile() && hasWriteBit(info) && !folderTakesNewFiles(QFileInfo(info.absolutePath()))) {
        const QString lockFile = lockPath(path, false);
        lock.emplace(lockFile);
        takeLock(*lock, lockFile, ReadLockWait);
    }
    const std::optional<FileText> file = readFile(path);
    if (!file)
        return std::nullopt;
    bool inSection = false;
    for (const Line &line : file->lines) {
        const Parsed p = parse(line.content);
        if (p.kind == Kind::Section)
            inSection = sameName(p.name, section);
        else if (inSection && p.kind == Kind::Entry && sameName(p.name, key))
            return p.value;
    }
    return QString();
}

bool IniFile::WriteValue(const QString &path, const QString &section, const QString &key, const QString &value) {
    if (section.isEmpty() || !readsBack(section) || section.contains(QLatin1Char('[')) ||
        section.contains(QLatin1Char(']')))
        refuse(QStringLiteral("section"), section);
    if (key.isEmpty() || !readsBack(key) || key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('[')) ||
        key.contains(QLatin1Char(']')) || key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#')))
        refuse(QStringLiteral("key"), key);
    if (!readsBack(value))
        refuse(QStringLiteral("value"), value);

    // A new file needs a folder that takes new files; an existing one must be writable itself, and is then
    // updated even in a folder that takes none.
    const QFileInfo info(path);
    const bool folderWritable = folderTakesNewFiles(QFileInfo(info.absolutePath()));
    if (info.exists() ? !fileMayBeWritten(info) : !folderWritable)
        return false;

    // Read again under the lock: what another writer added meanwhile must be kept.
    const QString lockFile = lockPath(path, folderWritable);
    QLockFile lock(lockFile);
    if (!takeLock(lock, lockFile, LockWait))
        return false;
    const HeldLock held{lock};
    std::optional<FileText> read = readFile(path);
    if (!read)
        return false;
    FileText &file = *read;

    QByteArray eol = defaultEol();
    for (const Line &line : file.lines) {
        if (!line.eol.isEmpty()) {
            eol = line.eol;
            break;
        }
    }

    // Find the entry (first match in any section of that name) and where a new one would go: after the last
    // entry of the first section of that name, or right after its header.
    qsizetype entryAt = -1;
    qsizetype insertAfter = -1;
    bool inSection = false;
    bool firstSectionDone = false;
    for (qsizetype i = 0; i < file.lines.size() && entryAt < 0; ++i) {
        const Parsed p = parse(file.lines.at(i).content);
        if (p.kind == Kind::Section) {
            if (inSection)
                firstSectionDone = true;
            inSection = sameName(p.name, section);
            if (inSection && insertAfter < 0)
                insertAfter = i;
        } else if (inSection && p.kind == Kind::Entry) {
            if (sameName(p.name, key))
                entryAt = i;
            else if (!firstSectionDone)
                insertAfter = i;
        }
    }

    const QByteArray newValue = value.toUtf8();
    if (entryAt >= 0) {
        // Keep the key as written and the blanks after "="; only the value changes.
        Line &line = file.lines[entryAt];
        qsizetype pos = line.content.indexOf('=') + 1;
        while (pos < line.content.size() && (line.content.at(pos) == ' ' || line.content.at(pos) == '\t'))
            ++pos;
        line.content = line.content.left(pos) + newValue;
    } else {
        const Line entry{key.toUtf8() + '=' + newValue, eol};
        if (insertAfter >= 0) {
            if (file.lines[insertAfter].eol.isEmpty())
                file.lines[insertAfter].eol = eol;
            file.lines.insert(insertAfter + 1, entry);
        } else {
            if (!file.lines.isEmpty() && file.lines.last().eol.isEmpty())
                file.lines.last().eol = eol;
            file.lines.append(Line{'[' + section.toUtf8() + ']', eol});
            file.lines.append(entry);
        }
    }

    QByteArray bytes = file.bom;
    for (const Line &line : file.lines)
        bytes += line.content + line.eol;

    // Atomic replace through a temporary file beside it; where the folder takes no new file, the file is written in
    // place.
    QSaveFile out(path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
