#include "hostlib/IniFile.h"

#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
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

FileText readFile(const QString &path) {
    FileText file;
    const QFileInfo info(path);
    if (!info.exists())
        return file;
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the settings file cannot be read");
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error("the settings file cannot be read");
    file.exists = true;
    if (bytes.startsWith(kBom)) {
        file.bom = kBom;
        bytes.remove(0, kBom.size());
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        Line line;
        if (lf < 0) {
            line.content = bytes.mid(start);
            start = bytes.size();
        } else {
            const bool cr = lf > start && bytes.at(lf - 1) == '\r';
            line.content = bytes.mid(start, lf - start - (cr ? 1 : 0));
            line.eol = cr ? QByteArray("\r\n") : QByteArray("\n");
            start = lf + 1;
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

// A file marked read-only, or a folder that is, is left alone even when the process could override the marking.
bool mayWrite(const QString &path) {
    // The file is replaced by renaming a new one into the folder, so the folder must take new files too.
    const QFileInfo file(path);
    if (file.exists() && !(file.isFile() && file.isWritable() && hasWriteBit(file)))
        return false;
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable() && hasWriteBit(folder);
}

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
    const FileText file = readFile(path);
    bool inSection = false;
    for (const Line &line : file.lines) {
        const Parsed p = parse(line.content);
        if (p.kind == Kind::Section)
            inSection = sameName(p.name, section);
        else if (inSection && p.kind == Kind::Entry && sameName(p.name, key))
            return p.value;
    }
    return {};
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

    if (!mayWrite(path))
        return false;
    FileText file = readFile(path);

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

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
