#include "hostlib/TTICommand.h"

#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"

#include <QRegularExpression>

namespace {

const QString kTSTNum = QStringLiteral("strKeyTSTNum");
const QString kTaxArray = QStringLiteral("strKeyTaxArray");
const QString kFare = QStringLiteral("strKeyFare");
const QString kFareCalc = QStringLiteral("strKeyFareCalc");
const QString kLineNr = QStringLiteral("strKeyLineNr");

// True when text holds no unpaired half of a surrogate pair, so that its UTF-8 form gives it back.
bool isValidText(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

bool TTICommand::ListItems(const QString &list, QStringList &items) {
    items.clear();
    if (list.isEmpty())
        return true;
    if (!list.endsWith(QLatin1Char(',')))
        return false;
    items = list.left(list.size() - 1).split(QLatin1Char(','));
    return true;
}

void TTICommand::refuse(const QString &text) {
    m_services.RaiseError(LibraryErrors::BadRequest, LibraryErrors::Title,
                          QStringLiteral("TTI command not built: ") + text);
}

QString TTICommand::Quote(const QString &value) {
    QString out(QLatin1Char('"'));
    const QByteArray utf8 = value.toUtf8();
    for (const char byte : utf8) {
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x20 && b <= 0x7E && b != '"' && b != '%' && !(b >= 'a' && b <= 'z'))
            out += QLatin1Char(char(b));
        else
            out += QLatin1Char('%') + QStringLiteral("%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    out += QLatin1Char('"');
    return out;
}

QString TTICommand::text(const ResultBag &bag, const QString &key) {
    const ResultItem *item = bag.Item(key);
    if (!item)
        refuse(QStringLiteral("the value \"%1\" is missing.").arg(key));
    if (item->IsList())
        refuse(QStringLiteral("the value \"%1\" must be a single value.").arg(key));
    const QString value = ScriptFunctions::ToString(item);
    if (!isValidText(value))
        refuse(QStringLiteral("the value \"%1\" is not valid text.").arg(key));
    return value;
}

QString TTICommand::element(const ResultBag &bag, const QString &key, const QString &name) {
    return QLatin1Char('/') + name + Quote(text(bag, key));
}

QStringList TTICommand::taxValues(const ResultBag &bag) {
    const ResultItem *item = bag.Item(kTaxArray);
    if (!item)
        return {};
    if (!item->IsList())
        refuse(QStringLiteral("the tax list must be a list."));
    const QStringList &list = item->List();
    if (!list.isEmpty() && !list.first().isEmpty())
        refuse(QStringLiteral("element 0 of the tax list must be empty."));
    const QStringList values = list.mid(1);
    for (const QString &value : values) {
        if (!isValidText(value))
            refuse(QStringLiteral("a tax is not valid text."));
    }
    return values;
}

QString TTICommand::Build(const ResultBag &bag) {
    const bool fareLevel = bag.Item(kFare) != nullptr;
    const bool fareCalc = bag.Item(kFareCalc) != nullptr;
    const bool segments = bag.Item(kLineNr) != nullptr;
    if (int(fareLevel) + int(fareCalc) + int(segments) != 1)
        refuse(QStringLiteral("the values do not name exactly one of the three commands."));

    QStringList allowed{kTSTNum, kTaxArray};
    QString command;
    if (fareLevel) {
        allowed << QStringLiteral("strKeyEquivFare") << QStringLiteral("strKeyPasAsso")
                << QStringLiteral("strKeySegAsso") << QStringLiteral("strKeyFareIndicator") << kFare;
        if (!bag.Item(kTaxArray))
            refuse(QStringLiteral("the value \"strKeyTaxArray\" is missing."));
        command = QStringLiteral("TTIF");
        if (bag.Item(kTSTNum))
            command += element(bag, kTSTNum, QStringLiteral("TS"));
        command += element(bag, QStringLiteral("strKeyEquivFare"), QStringLiteral("EQ"));
        command += element(bag, QStringLiteral("strKeyPasAsso"), QStringLiteral("PA"));
        command += element(bag, QStringLiteral("strKeySegAsso"), QStringLiteral("SA"));
        command += element(bag, QStringLiteral("strKeyFareIndicator"), QStringLiteral("FI"));
        command += element(bag, kFare, QStringLiteral("FA"));
        const QStringList taxes = taxValues(bag);
        if (!taxes.isEmpty()) {
            QStringList quoted;
            for (const QString &tax : taxes)
                quoted.append(Quote(tax));
            command += QStringLiteral("/TX") + quoted.join(QLatin1Char(','));
        }
    } else {
        if (!taxValues(bag).isEmpty())
            refuse(QStringLiteral("only the fare-level command carries taxes."));
        if (fareCalc) {
            allowed << kFareCalc;
            command = QStringLiteral("TTIC") + element(bag, kTSTNum, QStringLiteral("TS")) +
                      element(bag, kFareCalc, QStringLiteral("FC"));
        } else {
            const QList<std::pair<QString, QString>> lists{{kLineNr, QStringLiteral("LN")},
                                                           {QStringLiteral("strKeyFareBasis"), QStringLiteral("FB")},
                                                           {QStringLiteral("strKeyBG"), QStringLiteral("BG")},
                                                           {QStringLiteral("strKeyNVB"), QStringLiteral("NB")},
                                                           {QStringLiteral("strKeyNVA"), QStringLiteral("NA")}};
            command = QStringLiteral("TTIS") + element(bag, kTSTNum, QStringLiteral("TS"));
            // Every list carries one item per flight line. The line items are the tool's own numbers and must be
            // line numbers. The data items are what the agent entered: a comma inside one shifts the items of its
            // list against the line numbers, which the host sees and rejects (the lists do not pair up), so that the
            // agent is told and can correct the entry; the quoting keeps the command's elements intact either way.
            static const QRegularExpression lineItem(
                QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,2}X?")));
            QStringList lineItems;
            if (!ListItems(text(bag, kLineNr), lineItems))
                refuse(QStringLiteral("the line list must end with \",\"."));
            for (const QString &item : std::as_const(lineItems)) {
                if (!lineItem.match(item).hasMatch())
                    refuse(QStringLiteral("\"%1\" is not a flight line number.").arg(OutsideWords::shown(item)));
            }
            for (const auto &[key, name] : lists) {
                allowed << key;
                const QString list = text(bag, key);
                QStringList items;
                if (!ListItems(list, items))
                    refuse(QStringLiteral("the list \"%1\" must end with \",\".").arg(key));
                command += QLatin1Char('/') + name + Quote(list);
            }
        }
    }

    for (const QString &key : bag.Keys()) {
        if (!allowed.contains(key))
            refuse(QStringLiteral("the value \"%1\" does not belong to this command.").arg(key));
    }
    return command;
}

QStringList TTICommand::ReplyBody(const QString &reply) {
    // The first line echoes the command (its first 64 characters); the rest is the host's answer.
    const std::optional<QStringList> all = DisplayText::lines(reply);
    return all ? all->mid(1) : QStringList();
}

ResultBag TTICommand::ParseResponse(const QString &reply) {
    // The status words say whether the host took the command. A stored fare's number that cannot be read ("TST ?
    // CREATED") does not undo that: the host holds what the command carried, and the number is the reader's to
    // refuse (TSTDisplayParser), so that the update stops instead of making another stored fare on the next OK.
    static const QRegularExpression accepted(
        QStringLiteral("^TST [^ ]+ (CREATED|UPDATED|FARE CALCULATION STORED|SEGMENT DATA STORED)$"));
    const QStringList body = ReplyBody(reply);
    const bool ok =
        reply.startsWith(QLatin1String("TTI")) && !body.isEmpty() && accepted.match(body.first()).hasMatch();
    // The error display: the echo, then the host's words alone, after a blank line.
    QStringList words = body;
    words.removeAll(QString());
    const bool notFound =
        reply.startsWith(QLatin1String("TTI")) && !ok && words == QStringList{QStringLiteral("STORED FARE NOT FOUND")};
    ResultBag bag;
    bag.Add(QStringLiteral("blnKeyTST"), ok);
    bag.Add(QStringLiteral("blnKeyTSTNotFound"), notFound);
    return bag;
}
