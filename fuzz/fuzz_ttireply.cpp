// The judging of a TTI reply and the reading of its stored-fare number, on any text. ParseResponse never fails and
// accepts only a host screen whose first line starts with TTI and whose second line is one of the accepted status
// lines, whatever word stands for the number, and tells a stored fare not found only from the error display that
// says exactly that; ReadTSTNumber reads a number exactly when the reply is accepted and that word is a stored fare's
// number, and otherwise fails with error 9004 only. CR LF line ends and trailing blanks change neither.

#include "fuzz/FuzzSupport.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "hostlib/TSTDisplayParser.h"
#include "hostlib/TTICommand.h"

#include <QRegularExpression>

namespace {

struct Judgement {
    bool accepted = false;
    QString number; // empty when ReadTSTNumber failed
};

Judgement judge(const QString &reply) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    Judgement j;
    ResultBag response;
    try {
        response = TTICommand(services).ParseResponse(reply);
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("ParseResponse threw"));
    }
    const ResultItem *item = response.Item(QStringLiteral("blnKeyTST"));
    const ResultItem *notFound = response.Item(QStringLiteral("blnKeyTSTNotFound"));
    FUZZ_CHECK(response.Count() == 2 && item && std::holds_alternative<bool>(item->Value()) && notFound &&
                   std::holds_alternative<bool>(notFound->Value()),
               QStringLiteral("ParseResponse gave ") + Fuzz::dump(response));
    j.accepted = std::get<bool>(item->Value());

    const QStringList body = TTICommand::ReplyBody(reply);
    if (std::get<bool>(notFound->Value())) {
        QStringList words = body;
        words.removeAll(QString());
        FUZZ_CHECK(!j.accepted && reply.startsWith(QLatin1String("TTI")) &&
                       words == QStringList{QStringLiteral("STORED FARE NOT FOUND")},
                   QStringLiteral("a reply taken for a stored fare not found: ") + body.join(QLatin1Char('|')));
    }
    for (const QString &line : body)
        FUZZ_CHECK(line.size() <= 64 && !line.endsWith(QLatin1Char(' ')), QStringLiteral("ReplyBody: ") + line);
    if (j.accepted) {
        static const QRegularExpression status(
            QStringLiteral("^TST [^ ]+ (CREATED|UPDATED|FARE CALCULATION STORED|SEGMENT DATA STORED)$"));
        FUZZ_CHECK(reply.startsWith(QLatin1String("TTI")) && !body.isEmpty() && status.match(body.first()).hasMatch(),
                   QStringLiteral("accepted a reply without an accepted status line"));
    }
    // An accepted reply whose number is one: ReadTSTNumber must read it.
    static const QRegularExpression numbered(QStringLiteral("^TST [1-9][0-9]{0,2} "));
    const bool readable = j.accepted && numbered.match(body.value(0)).hasMatch();

    try {
        const ResultBag bag = TSTDisplayParser(services).ReadTSTNumber(ResultBag(), reply);
        const ResultItem *number = bag.Item(QStringLiteral("strKeyTSTNum"));
        FUZZ_CHECK(j.accepted, QStringLiteral("a TST number read from a reply that is not accepted"));
        FUZZ_CHECK(bag.Count() == 1 && number && std::holds_alternative<QString>(number->Value()), Fuzz::dump(bag));
        j.number = std::get<QString>(number->Value());
        FUZZ_CHECK(QRegularExpression(QStringLiteral("^[1-9][0-9]{0,2}$")).match(j.number).hasMatch() &&
                       body.first().startsWith(QStringLiteral("TST ") + j.number + QLatin1Char(' ')),
                   QStringLiteral("TST number \"%1\" from \"%2\"").arg(j.number, body.value(0)));
    } catch (const ScriptError &error) {
        FUZZ_CHECK(!readable, QStringLiteral("no TST number in an accepted reply that has one"));
        FUZZ_CHECK(error.code() == LibraryErrors::BadDisplay && services.ErrorNumber() == LibraryErrors::BadDisplay,
                   QStringLiteral("ReadTSTNumber failed with %1").arg(error.code()));
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("ReadTSTNumber threw something else than a ScriptError"));
    }
    return j;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = Fuzz::utf8(data, size);
    const Judgement j = judge(reply);
    if (!reply.contains(QLatin1Char('\r'))) {
        const Judgement again = judge(Fuzz::withCrLfAndTrailingBlanks(reply));
        FUZZ_CHECK(again.accepted == j.accepted && again.number == j.number,
                   QStringLiteral("CR LF line ends or trailing blanks changed the judgement"));
    }
    return 0;
}
