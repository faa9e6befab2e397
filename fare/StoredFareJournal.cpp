#include "fare/StoredFareJournal.h"

#include "hostlib/FileLock.h"
#include "hostlib/FileWriting.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

bool fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

const QList<std::pair<StoredFareJournal::Outcome, QString>> kOutcomes = {
    {StoredFareJournal::Outcome::Stored, QStringLiteral("stored")},
    {StoredFareJournal::Outcome::Incomplete, QStringLiteral("incomplete")},
    {StoredFareJournal::Outcome::NotSent, QStringLiteral("not sent")}};

// The lines of the journal's contents, without their line feeds (a carriage return before one stays: JSON reads it
// as a blank, and a line another program wrote is kept as it was).
QList<QByteArray> linesOf(const QByteArray &contents) {
    QList<QByteArray> lines = contents.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Drops the oldest lines until the journal is back to three quarters of its limit.
void keepWithinLimit(QList<QByteArray> &lines) {
    qint64 size = 0;
    for (const QByteArray &line : std::as_const(lines))
        size += line.size() + 1;
    if (size <= StoredFareJournal::MaxBytes)
        return;
    qsizetype drop = 0;
    while (drop < lines.size() - 1 && size > StoredFareJournal::MaxBytes * 3 / 4)
        size -= lines.at(drop++).size() + 1;
    lines.remove(0, drop);
}

} // namespace

namespace StoredFareJournal {

QString OutcomeName(Outcome outcome) {
    for (const auto &[value, name] : kOutcomes) {
        if (value == outcome)
            return name;
    }
    return {};
}

QString Path(const QString &folder) {
    return QDir(folder).filePath(FileName);
}

QByteArray Line(const Record &record) {
    QJsonArray exchanges;
    for (const Exchange &exchange : record.exchanges) {
        QJsonObject object{{QStringLiteral("command"), exchange.command}};
        if (exchange.answered)
            object.insert(QStringLiteral("reply"), exchange.reply.left(MaxReplyChars));
        exchanges.append(object);
    }
    QJsonObject object{{QStringLiteral("time"), record.time.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("run"), record.run},
                       {QStringLiteral("booking"), record.booking},
                       {QStringLiteral("passengers"), record.passengers},
                       {QStringLiteral("segments"), record.segments},
                       {QStringLiteral("flights"), QJsonArray::fromStringList(record.flights)},
                       {QStringLiteral("storedFare"), record.storedFare},
                       {QStringLiteral("commands"), exchanges},
                       {QStringLiteral("outcome"), OutcomeName(record.outcome)}};
    if (!record.gone.isEmpty())
        object.insert(QStringLiteral("gone"), record.gone);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Record> FromLine(const QByteArray &line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Record record;
    record.run = object.value(QStringLiteral("run")).toString();
    record.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    record.booking = object.value(QStringLiteral("booking")).toString();
    record.passengers = object.value(QStringLiteral("passengers")).toString();
    record.segments = object.value(QStringLiteral("segments")).toString();
    for (const QJsonValue &flight : object.value(QStringLiteral("flights")).toArray())
        record.flights.append(flight.toString());
    record.storedFare = object.value(QStringLiteral("storedFare")).toString();
    for (const QJsonValue &value : object.value(QStringLiteral("commands")).toArray()) {
        const QJsonObject exchange = value.toObject();
        const QJsonValue reply = exchange.value(QStringLiteral("reply"));
        record.exchanges.append(
            {exchange.value(QStringLiteral("command")).toString(), reply.toString(), reply.isString()});
    }
    record.gone = object.value(QStringLiteral("gone")).toString();
    const QString outcome = object.value(QStringLiteral("outcome")).toString();
    const auto known =
        std::find_if(kOutcomes.cbegin(), kOutcomes.cend(), [&](const auto &entry) { return entry.second == outcome; });
    if (record.run.isEmpty() || known == kOutcomes.cend())
        return std::nullopt;
    record.outcome = known->first;
    return record;
}

bool Write(const QString &folder, const Record &record, QString *error) {
    if (folder.isEmpty())
        return fail(error, QStringLiteral("the user's data folder is not known"));
    if (!QDir(folder).mkpath(QStringLiteral(".")))
        return fail(error, QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder)));
    const QString path = Path(folder);

    // The lock file stays: a writer that removed it could leave another holding the lock of a file without a name.
    QFile lockFile(path + QStringLiteral(".lck"));
    QString why;
    if (!FileLock::OpenLockFile(lockFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner, &why))
        return fail(error, why);
    FileLock lock(lockFile);
    switch (lock.lock(FileLock::Mode::Exclusive, QDeadlineTimer(LockWait))) {
    case FileLock::Outcome::Locked:
        break;
    case FileLock::Outcome::Busy:
        return fail(error, QStringLiteral("another tool held the journal for too long"));
    case FileLock::Outcome::Failed:
        return fail(error, lock.errorString());
    }

    // Read again under the lock: what another tool wrote meanwhile stays.
    QByteArray contents;
    QFile journal(path);
    if (journal.exists()) {
        if (!journal.open(QIODevice::ReadOnly))
            return fail(error, journal.errorString());
        contents = journal.readAll();
        if (journal.error() != QFileDevice::NoError)
            return fail(error, journal.errorString());
        journal.close();
    }
    QList<QByteArray> lines = linesOf(contents);
    const QByteArray line = Line(record);
    // Only a line that holds the run's mark can be its record; the others are kept without being read.
    const QByteArray mark = QJsonDocument(QJsonArray{record.run}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    bool replaced = false;
    for (QByteArray &old : lines) {
        if (!old.contains(mark))
            continue;
        const std::optional<Record> earlier = FromLine(old);
        if (earlier && earlier->run == record.run) {
            old = line;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        lines.append(line);
    keepWithinLimit(lines);
    return FileWriting::Replace(path, lines.join('\n') + '\n', error);
}

std::optional<Record> FindUpdatable(const QString &folder, const QString &booking, const QString &passengers,
                                    const QString &segments) {
    if (folder.isEmpty() || booking.isEmpty())
        return std::nullopt;
    QFile journal(Path(folder));
    if (!journal.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = linesOf(journal.readAll());
    // A stored fare's number as the host gives it: the only text from the journal that a command carries.
    static const QRegularExpression storedFareNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,2}")));
    QSet<QString> gone; // stored fares that a newer record found gone
    // A record of the booking holds its locator (capitals and digits) as a JSON string: only such lines are read.
    const QByteArray named = '"' + booking.toUtf8() + '"';
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines.at(i).contains(named))
            continue;
        const std::optional<Record> record = FromLine(lines.at(i));
        if (!record || record->booking != booking || record->passengers != passengers || record->segments != segments)
            continue;
        // A run that found its stored fare gone and made a new one may have been given the same number again.
        if (record->outcome != Outcome::NotSent && storedFareNumber.match(record->storedFare).hasMatch() &&
            !gone.contains(record->storedFare))
            return record;
        if (!record->gone.isEmpty())
            gone.insert(record->gone);
    }
    return std::nullopt;
}

} // namespace StoredFareJournal
