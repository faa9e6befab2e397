#pragma once

#include "hostlib/ResultBag.h"

#include <QString>
#include <QStringList>

class ScriptServices;

// The stored-fare update commands (TTI) and the judging of their replies. docs/stored-fare-commands.md gives the
// syntax: every value travels quoted, with every character that could end the value, the element or the line
// written as escaped UTF-8 bytes, so no value can add, drop or change an element of the command.
class TTICommand {
public:
    explicit TTICommand(ScriptServices &services) : m_services(services) {}

    // The text of one TTI command. The bag's keys choose the command:
    // - "strKeyFare": fare level (TTIF), with "strKeyEquivFare", "strKeyPasAsso", "strKeySegAsso",
    //   "strKeyFareIndicator", "strKeyTaxArray" (a list; element 0 the empty placeholder) and, to update a stored
    //   fare instead of creating one, "strKeyTSTNum";
    // - "strKeyFareCalc": fare calculation (TTIC), with "strKeyTSTNum";
    // - "strKeyLineNr": segment data per flight line (TTIS), with "strKeyTSTNum", "strKeyFareBasis", "strKeyBG",
    //   "strKeyNVB", "strKeyNVA": comma-terminated lists, one item per flight line.
    // "strKeyTaxArray" may come with the last two as a list without values. Refuses (RaiseError with
    // LibraryErrors::BadRequest) a bag that misses a key or holds one of another command, a value that is not
    // valid text, a list that does not end with ",", and a line item that is not a line number. Data lists whose
    // items do not pair up with the line items (a comma inside an entered value) are built as they are: the host
    // rejects them, and the agent can correct the entry.
    QString Build(const ResultBag &bag);

    // A bag holding "blnKeyTST": True when the reply accepts a TTI command, whether or not the stored fare's number
    // in it can be read; and "blnKeyTSTNotFound": True when it is the host's error display saying that the stored
    // fare the command names does not exist. Never fails.
    ResultBag ParseResponse(const QString &reply);

    // A value as the syntax writes it: between double quotes, printable ASCII as it is except '"', '%' and the small
    // letters, every other character as its UTF-8 bytes, each "%" and two capital hexadecimal digits. The result is
    // one line of capitals, digits and signs, which even a host that capitalises its input reads back unchanged.
    static QString Quote(const QString &value);

    // The items of a comma-terminated list ("1,2X," gives 1 and 2X; the empty text none); false when a list that
    // is not empty does not end with ",".
    static bool ListItems(const QString &list, QStringList &items);

    // The lines of a TTI reply after the command's echo, without trailing blanks or trailing empty lines; no lines
    // at all when the reply is not a host screen (a line longer than 64 characters, oversized).
    static QStringList ReplyBody(const QString &reply);

private:
    [[noreturn]] void refuse(const QString &text);
    QString text(const ResultBag &bag, const QString &key);
    QString element(const ResultBag &bag, const QString &key, const QString &name);
    QStringList taxValues(const ResultBag &bag);

    ScriptServices &m_services;
};
