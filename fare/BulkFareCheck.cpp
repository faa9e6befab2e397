/*
 * Answers fare checks given as JSON lines: run takes the input line by line, and checkLine turns
 * each into a FareCheck::Input, passes it to FareCheck::check and writes the result as one compact
 * JSON object. The first fault found in a line ends it with an error object, and the next line
 * starts afresh because no state is kept between lines. Answers are joined as text, so variable
 * text has to go through quoted to stay valid JSON.
 */
#include "fare/BulkFareCheck.h"

#include "fare/FareCheck.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>
#include <utility>

namespace BulkFareCheck {

namespace {

// A JSON string, quoted and escaped.
QByteArray quoted(const QString &text) {
    // A JSON document needs an array or object at the top, so the text is wrapped in an array and
    // the brackets are cut off: ["a"] becomes "a". Compact matters, since the indented form would
    // leave line breaks inside the answer.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray error(const QString &text) {
    return QByteArrayLiteral("{\"error\":") + quoted(text) + '}';
}

// A string field; absent or null reads as empty. Nothing when the field holds another type.
std::optional<QString> stringField(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return QString();
    // Other types are refused, not converted: a fare sent as the number 120.5 makes the line an
    // error.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString wrongType(const QString &name, const QString &type) {
    return QStringLiteral("\"%1\" is not %2").arg(name, type);
}

QByteArray readingName(FareCheck::Reading reading) {
    switch (reading) {
    case FareCheck::Reading::Full:
        return QByteArrayLiteral("full");
    case FareCheck::Reading::Partial:
        return QByteArrayLiteral("partial");
    case FareCheck::Reading::None:
        break;
    }
    return QByteArrayLiteral("none");
}

} // namespace

QByteArray checkLine(QByteArrayView line) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &parseError);
    // An empty line fails here too, so a blank input line still gets its answer.
    if (parseError.error != QJsonParseError::NoError)
        return error(QStringLiteral("not JSON: %1 at %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return error(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();

    FareCheck::Input input;
    const std::array<std::pair<const char *, QString *>, 4> fields = {
        {{"fare", &input.fare}, {"equiv", &input.equivFare}, {"taxes", &input.taxes}, {"fareCalc", &input.fareCalc}}};
    for (const auto &[name, target] : fields) {
        const std::optional<QString> value = stringField(object, QLatin1String(name));
        if (!value)
            return error(wrongType(QLatin1String(name), QStringLiteral("a string")));
        *target = *value;
    }

    const std::optional<QString> today = stringField(object, QStringLiteral("today"));
    if (!today)
        return error(wrongType(QStringLiteral("today"), QStringLiteral("a string")));
    // Absent, null or empty text leaves input.today a null QDate, which reaches the check as it
    // is.
    if (!today->isEmpty()) {
        input.today = QDate::fromString(*today, Qt::ISODate);
        if (!input.today.isValid())
            return error(wrongType(QStringLiteral("today"), QStringLiteral("an ISO date")));
    }

    const QJsonValue segments = object.value(QStringLiteral("segments"));
    if (!segments.isUndefined() && !segments.isNull() && !segments.isArray())
        return error(wrongType(QStringLiteral("segments"), QStringLiteral("an array")));
    // Absent or null segments give an empty array here, so the loop is skipped.
    const QJsonArray array = segments.toArray();
    for (qsizetype s = 0; s < array.size(); ++s) {
        const QString name = QStringLiteral("segments[%1]").arg(s);
        if (!array.at(s).isObject())
            return error(wrongType(name, QStringLiteral("an object")));
        const QJsonObject entry = array.at(s).toObject();
        FareCheck::Segment segment;
        // Segment numbers count from 1, but error texts use the array index: the third entry has
        // number 3 and is named segments[2].
        segment.number = int(s) + 1;
        // The pointers aim at this round's segment, so the table is built anew for each entry.
        const std::array<std::pair<const char *, QString *>, 4> dates = {
            {{"route", &segment.route}, {"date", &segment.date}, {"nvb", &segment.nvb}, {"nva", &segment.nva}}};
        for (const auto &[field, target] : dates) {
            const std::optional<QString> value = stringField(entry, QLatin1String(field));
            if (!value)
                return error(wrongType(name + QLatin1Char('.') + QLatin1String(field), QStringLiteral("a string")));
            *target = *value;
        }
        input.segments.append(segment);
    }

    const FareCheck::Result result = FareCheck::check(input);
    QByteArray findings;
    for (const FareCheck::Finding &finding : result.findings) {
        if (!findings.isEmpty())
            findings += ',';
        findings += QByteArrayLiteral("{\"kind\":") + quoted(finding.kind) + QByteArrayLiteral(",\"text\":") +
                    quoted(finding.text) + '}';
    }
    return QByteArrayLiteral("{\"read\":\"") + readingName(result.reading) + QByteArrayLiteral("\",\"why\":") +
           quoted(result.why) + QByteArrayLiteral(",\"findings\":[") + findings + QByteArrayLiteral("]}");
}

bool run(QIODevice &in, QIODevice &out) {
    if (!in.isReadable())
        return false;
    // A blank line still holds its '\n', so only an empty read ends the loop.
    for (QByteArray line = in.readLine(); !line.isEmpty(); line = in.readLine()) {
        if (line.endsWith('\n'))
            line.chop(1);
        // The '\r' is last only once the '\n' is gone, so the order matters: "{}\r\n" becomes
        // "{}".
        if (line.endsWith('\r'))
            line.chop(1);
        out.write(checkLine(line) + '\n');
    }
    return true;
}

} // namespace BulkFareCheck
