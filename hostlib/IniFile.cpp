#include "hostlib/IniFile.h"

#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include "hostlib/FileLock.h"
#include "hostlib/FileWriting.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    QByteArray bytes; // the whole file as read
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

// The lines of an open file, read from its start; nothing when it cannot be read.
std::optional<FileText> readOpen(QFile &f) {
    FileText file;
    if (!f.seek(0))
        return std::nullopt;
    // A rewrite in place that was cut short reads as the old contents or the new ones, never as what it left.
    QByteArray bytes = FileWriting::RewriteView(f.readAll());
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    file.exists = true;
    file.bytes = bytes;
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

// The file's lines; nothing when it exists but cannot be read (no permission, a folder of that name). A reader
// takes the writers' lock shared on a file they may rewrite in place, so that it never sees it half written; that
// lock is waited for only until lockWait: without it the file is read all the same (*busy then tells so).
std::optional<FileText> readFile(const QString &path, QDeadlineTimer lockWait, bool *busy) {
    const QFileInfo info(path);
    if (!info.exists())
        return FileText();
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    FileLock lock(f);
    if (hasWriteBit(info))
        *busy = lock.lock(FileLock::Mode::Shared, lockWait) == FileLock::Outcome::Busy;
    return readOpen(f);
}

// The table that path names, with every symbolic link on the way resolved, so that writers lock and check the file
// they write, wherever they found it. A link is followed only where it and the file it leads to have the same owner
// (the rule the kernel applies to links in folders that many may write): a link that someone planted in a shared
// folder, to a file of another account, leads nowhere. Nothing for such a link, a link that leads to no file, or a
// chain of links too long; on Windows, where owners do not compare so, for any link.
std::optional<QString> resolvedTable(const QString &path) {
    QString at = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_UNIX
    QList<uid_t> linkOwners;
    for (;;) {
        struct stat status {};
        if (::lstat(QFile::encodeName(at).constData(), &status) != 0) {
            if (!linkOwners.isEmpty())
                return std::nullopt;
            break; // no table yet: it is made in the folder, found through its links
        }
        if (!S_ISLNK(status.st_mode)) {
            for (const uid_t owner : linkOwners) {
                if (owner != status.st_uid)
                    return std::nullopt;
            }
            break;
        }
        if (linkOwners.size() >= 40)
            return std::nullopt;
        linkOwners.append(status.st_uid);
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(QFile::encodeName(at).constData(), target.data(), target.size());
        if (length <= 0 || length >= target.size())
            return std::nullopt;
        target.truncate(length);
        at = QDir::cleanPath(QFileInfo(at).absoluteDir().absoluteFilePath(QFile::decodeName(target)));
    }
#else
    if (QFileInfo(at).isSymbolicLink())
        return std::nullopt;
#endif
    const QFileInfo table(at);
    if (table.exists())
        return table.canonicalFilePath();
    const QString folder = table.absoluteDir().canonicalPath();
    return folder.isEmpty() ? at : QDir(folder).filePath(table.fileName());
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

// The lock file that writers of a table meet at, beside it. It is never removed: a writer that removed it could
// leave another holding the lock of a file that no longer has the name, while a third makes a new one.
QString lockFilePath(const QString &path) {
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".lck");
}

// The permissions of a file the tool makes beside a table: readable by all, writable by whoever may write the
// folder or the table, so that every account that writes the table (in a folder shared by a group, or a table the
// group may write in a folder it may not) can lock and write what another one made, whatever the maker's umask.
QFileDevice::Permissions sharedPermissions(const QString &path) {
    const QFileInfo table(path);
    const QFileDevice::Permissions writers = QFileInfo(table.absolutePath()).permissions() |
                                             (table.exists() ? table.permissions() : QFileDevice::Permissions());
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (writers & QFileDevice::WriteGroup)
        permissions |= QFileDevice::WriteGroup;
    if (writers & QFileDevice::WriteOther)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

// The group of the files the tool makes beside a table: the table's own, or, for a new table, its folder's, so that
// a folder shared by a group without the setgid bit does not give them the maker's primary group; -1 (the maker's
// own) where the process may not give that group.
qint64 sharedGroup(const QString &path) {
    const QFileInfo table(path);
    const qint64 group = FileWriting::OwnershipOf(table.exists() ? path : table.absolutePath()).group;
    return FileWriting::MayGiveGroup(group) ? group : -1;
}

int modeOf(QFileDevice::Permissions permissions) {
    int mode = 0;
    const std::pair<QFileDevice::Permission, int> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto &[permission, bit] : bits) {
        if (permissions & permission)
            mode |= bit;
    }
    return mode;
}

// One writer's turn at a table: held until it is destroyed, and let go of by the system if the process dies.
//
// Writers meet at the lock file beside the table whenever it is there or can be made there. Where it cannot (a
// folder that takes no new files), they lock the table itself, which they must be able to write anyway, and go to
// the lock file as soon as one appears. A writer at the lock file also takes the table's own lock, and every writer
// holds the table's lock to the end of its write, whether it replaces the table or rewrites it in place: so a writer
// that locked the table before the lock file was made has finished before the next one reads, and one that meets a
// lock file made anew, because someone removed the one a writer still holds, waits for that writer at the table.
// Readers take the table's lock shared, so that they never see a table rewritten in place half written.
class WriteTurn {
public:
    explicit WriteTurn(const QString &path) : m_path(path), m_lockFile(lockFilePath(path)), m_table(path) {}

    bool take(bool folderTakesNewFiles, QDeadlineTimer deadline, QString *why) {
        for (;;) {
            if (folderTakesNewFiles || QFileInfo::exists(m_lockFile.fileName())) {
                if (!FileLock::OpenLockFile(m_lockFile, sharedPermissions(m_path), why, sharedGroup(m_path))) {
                    // Removed after it was seen, in a folder where it cannot be made again: the writers meet at the
                    // table from now on.
                    if (!folderTakesNewFiles && !QFileInfo::exists(m_lockFile.fileName()) && mayRenew(deadline))
                        continue;
                    return false;
                }
                if (!lock(m_lockFileLock, deadline, why))
                    return false;
                // A lock file removed or replaced while this writer waited for it no longer excludes anyone: the
                // writers meet at the one that has the name now.
                if (!FileLock::IsFileAt(m_lockFile, m_lockFile.fileName())) {
                    m_lockFileLock.unlock();
                    m_lockFile.close();
                    if (!mayRenew(deadline)) {
                        *why = QStringLiteral("the lock file was removed again and again");
                        return false;
                    }
                    continue;
                }
                return !QFileInfo::exists(m_path) || lockTable(deadline, why);
            }
            if (!lockTable(deadline, why))
                return false;
            if (!QFileInfo::exists(m_lockFile.fileName()))
                return true;
            m_tableLock.unlock(); // a lock file appeared meanwhile: every writer meets there from now on
            m_table.close();
        }
    }

    // The table, open and locked for reading and writing; not open when there was no table.
    QFile &table() { return m_table; }
    // Lets go of the table's own lock and closes the table; the lock file's lock stays.
    void letGoOfTable() {
        m_tableLock.unlock();
        m_table.close();
    }
    // The last wait ended because another process held the lock throughout.
    bool busy() const { return m_busy; }

private:
    // Whether to go on after the lock file was removed under this writer once more: until the wait's deadline, and
    // a few times at least (a writer that may not wait at all), so that a busy machine where someone removes it
    // often does not fail a write that has time left.
    bool mayRenew(QDeadlineTimer deadline) { return ++m_renewals <= 20 || !deadline.hasExpired(); }

    bool lock(FileLock &lock, QDeadlineTimer deadline, QString *why) {
        switch (lock.lock(FileLock::Mode::Exclusive, deadline)) {
        case FileLock::Outcome::Locked:
            return true;
        case FileLock::Outcome::Busy:
            m_busy = true;
            *why = QStringLiteral("another writer held the lock for too long");
            return false;
        case FileLock::Outcome::Failed:
            break;
        }
        *why = lock.errorString();
        return false;
    }

    // Opens and locks the table itself; again when another writer replaced it while this one waited.
    bool lockTable(QDeadlineTimer deadline, QString *why) {
        for (;;) {
            m_tableLock.unlock();
            m_table.close();
            if (!m_table.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly)) {
                *why = m_table.errorString();
                return false;
            }
            if (!lock(m_tableLock, deadline, why))
                return false;
            if (FileLock::IsFileAt(m_table, m_path))
                return true;
            if (deadline.hasExpired()) {
                *why = QStringLiteral("the file was replaced again and again");
                return false;
            }
        }
    }

    QString m_path;
    // Declared so that each lock is let go of before its file is closed.
    QFile m_lockFile;
    FileLock m_lockFileLock{m_lockFile};
    QFile m_table;
    FileLock m_tableLock{m_table};
    bool m_busy = false;
    int m_renewals = 0; // lock files that were removed while this writer waited for them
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
    const std::optional<QString> table = resolvedTable(path);
    if (!table)
        return std::nullopt;
    bool busy = false;
    const std::optional<FileText> file = readFile(*table, QDeadlineTimer(lockWait(ReadLockWait)), &busy);
    noteWait(busy);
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
    m_writeError.clear();
    if (section.isEmpty() || !readsBack(section) || section.contains(QLatin1Char('[')) ||
        section.contains(QLatin1Char(']')))
        refuse(QStringLiteral("section"), section);
    if (key.isEmpty() || !readsBack(key) || key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('[')) ||
        key.contains(QLatin1Char(']')) || key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#')))
        refuse(QStringLiteral("key"), key);
    if (!readsBack(value))
        refuse(QStringLiteral("value"), value);

    // Links are resolved first: the table is locked, checked and written where it is.
    const std::optional<QString> resolved = resolvedTable(path);
    if (!resolved) {
        m_writeError = QStringLiteral("a link that is not followed: to a file of another owner, or to none");
        return false;
    }
    const QString table = *resolved;

    // A new file needs a folder that takes new files; an existing one must be writable itself, and is then
    // updated even in a folder that takes none.
    const QFileInfo info(table);
    const bool folderWritable = folderTakesNewFiles(QFileInfo(info.absolutePath()));
    if (info.exists() ? !fileMayBeWritten(info) : !folderWritable)
        return false;
    // A replaced table keeps its owner, group and permission bits, so that it stays shared whoever wrote last, and
    // the links to it stay followed. A writer that may not give the new file that owner and group rewrites the
    // table in place instead. A new table gets the folder's group and permissions open to whoever may write the
    // folder, not to what the process's umask leaves.
    FileWriting::Ownership keep = FileWriting::OwnershipOf(table);
    if (!info.exists()) {
        keep = FileWriting::Ownership();
        keep.group = sharedGroup(table);
        keep.mode = modeOf(sharedPermissions(table));
    }
    const bool inPlace = info.exists() && !(folderWritable && FileWriting::MayGive(keep));

    // Read again under the lock: what another writer added meanwhile must be kept.
    WriteTurn turn(table);
    const bool taken = turn.take(folderWritable, QDeadlineTimer(lockWait(LockWait)), &m_writeError);
    noteWait(turn.busy());
    if (!taken)
        return false;
    if (inPlace && !FileWriting::FinishRewrite(turn.table(), &m_writeError))
        return false;
    std::optional<FileText> read = turn.table().isOpen() ? readOpen(turn.table()) : FileText();
    if (!read) {
        m_writeError = QStringLiteral("the file cannot be read");
        return false;
    }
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

    // Where the folder takes new files, the file is replaced atomically by a new one; otherwise it is rewritten in
    // place, under its lock and with a journal of the new contents. Either way a write that fails (a full disk)
    // leaves the old file whole.
    if (inPlace)
        return FileWriting::RewriteInPlace(turn.table(), file.bytes, bytes, &m_writeError);
#ifdef Q_OS_WIN
    // Windows replaces no file that is open, this process's own handle included. Nor does it delete a lock file that
    // a writer has open, so there the lock file alone keeps the next writer out until the replace is done.
    turn.letGoOfTable();
#endif
    return FileWriting::Replace(table, bytes, &m_writeError, QIODevice::NotOpen, keep);
}

std::chrono::milliseconds IniFile::lockWait(std::chrono::milliseconds longest) const {
    if (!m_waits)
        return longest;
    return m_waits->failed ? std::chrono::milliseconds(0) : std::min(longest, m_waits->longest);
}

void IniFile::noteWait(bool busy) {
    if (busy && m_waits)
        m_waits->failed = true;
}
