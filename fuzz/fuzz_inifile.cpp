// The settings file on fuzzed contents and a fuzzed entry. The input is section, key, value and the file's
// contents, cut by the unit separator U+001F (with fewer than three separators there is no file). WriteValue either
// refuses the entry (9005), leaving the file's bytes alone, or stores it: the file is then re-read, the entry gives
// the value back, every other entry gives what it gave before, and the old lines all stand in the new file in their
// order, at most one of them changed and at most three lines added.

#include "fuzz/FuzzSupport.h"
#include "hostlib/IniFile.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <utility>

namespace {

bool sameName(const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Every section and key that the contents could name: lines "[name]" and "key=...", whatever the rest of the line.
QList<std::pair<QString, QString>> namesIn(const QByteArray &contents) {
    QList<std::pair<QString, QString>> names;
    QString section;
    for (const QByteArray &bytes : contents.split('\n')) {
        const QString line = QString::fromUtf8(bytes).remove(QChar(0xFEFF)).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.indexOf(QLatin1Char(']')) > 0)
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
        else if (line.indexOf(QLatin1Char('=')) > 0)
            names.append({section, line.left(line.indexOf(QLatin1Char('='))).trimmed()});
    }
    return names;
}

// True when `before` stands in `after` line by line in order, with at most `changed` lines differing in place and
// at most `added` lines added.
// The file's lines, each with its own line end (CR LF, LF, or a CR on its own); the last may have none.
QList<QByteArray> linesOf(const QByteArray &bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const bool crAlone = bytes.at(i) == '\r' && (i + 1 == bytes.size() || bytes.at(i + 1) != '\n');
        if (bytes.at(i) == '\n' || crAlone) {
            lines.append(bytes.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

// Every old line is still there, in order and to the byte: one line changed in place (the entry's), or up to three
// lines added (the entry, a section header, a blank line before it). The last old line, which had no line end,
// may have been given one.
bool keepsLines(const QByteArray &before, const QByteArray &after) {
    // The byte-order mark is no line's content (its keeping is checked on its own).
    const auto withoutBom = [](const QByteArray &bytes) {
        return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    };
    const QList<QByteArray> old = linesOf(withoutBom(before));
    const QList<QByteArray> now = linesOf(withoutBom(after));
    if (old.size() == now.size()) {
        int differing = 0;
        for (qsizetype i = 0; i < old.size(); ++i)
            differing += old.at(i) != now.at(i);
        return differing <= 1;
    }
    if (now.size() < old.size() || now.size() > old.size() + 3)
        return false;
    const auto same = [&](qsizetype i, qsizetype j) {
        if (now.at(j) == old.at(i))
            return true;
        const bool lastWithoutEnd = i + 1 == old.size() && !old.at(i).endsWith('\n') && !old.at(i).endsWith('\r');
        return lastWithoutEnd && now.at(j).startsWith(old.at(i)) &&
               (now.at(j).mid(old.at(i).size()) == "\n" || now.at(j).mid(old.at(i).size()) == "\r\n" ||
                now.at(j).mid(old.at(i).size()) == "\r");
    };
    qsizetype j = 0;
    for (qsizetype i = 0; i < old.size(); ++i) {
        while (j < now.size() && !same(i, j))
            ++j;
        if (j == now.size())
            return false;
        ++j;
    }
    return true;
}

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CityCodes.ini"));
    QFile::remove(path);

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\x1f');
    const QString section = QString::fromUtf8(parts.value(0));
    const QString key = QString::fromUtf8(parts.value(1));
    const QString value = QString::fromUtf8(parts.value(2));
    const bool exists = parts.size() > 3;
    const QByteArray contents =
        exists ? input.mid(parts.at(0).size() + parts.at(1).size() + parts.at(2).size() + 3) : QByteArray();
    if (exists) {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size(),
                   QStringLiteral("cannot prepare the file"));
    }

    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    IniFile ini(services);
    QList<std::pair<QString, QString>> others;
    QList<QString> before;
    for (const auto &[s, k] : namesIn(contents)) {
        if (!(sameName(s, section) && sameName(k, key))) {
            others.append({s, k});
            before.append(ini.ReadValue(path, s, k));
        }
    }

    bool written = false;
    try {
        written = ini.WriteValue(path, section, key, value);
    } catch (const ScriptError &error) {
        FUZZ_CHECK(error.code() == LibraryErrors::BadRequest, QStringLiteral("refused with %1").arg(error.code()));
        FUZZ_CHECK(bytesOf(path) == (exists ? contents : QByteArray("<missing>")),
                   QStringLiteral("a refused entry changed the file"));
        return 0;
    }
    FUZZ_CHECK(written, QStringLiteral("an accepted entry was not written to a writable folder"));

    const QByteArray after = bytesOf(path);
    const QString reread = ini.ReadValue(path, section, key);
    FUZZ_CHECK(reread == value,
               QStringLiteral("[%1] %2 reads back \"%3\", not \"%4\"").arg(section, key, reread, value));
    for (qsizetype i = 0; i < others.size(); ++i) {
        const QString now = ini.ReadValue(path, others.at(i).first, others.at(i).second);
        FUZZ_CHECK(now == before.at(i), QStringLiteral("[%1] %2 was \"%3\", is \"%4\"")
                                            .arg(others.at(i).first, others.at(i).second, before.at(i), now));
    }
    if (exists) {
        FUZZ_CHECK(keepsLines(contents, after), QStringLiteral("the other lines of the file were not kept"));
        FUZZ_CHECK(contents.startsWith("\xEF\xBB\xBF") == after.startsWith("\xEF\xBB\xBF"),
                   QStringLiteral("the byte-order mark was not kept"));
    }
    return 0;
}
