// The city decode on any asked code and any answer. The input is the asked code, a line feed, then the host's
// answer. BuildCommand makes "CTY " and the code for three capitals and refuses everything else with 9005;
// ParseResponse never fails, and gives a city (three capitals) only for the exact two-line answer to the asked code.
// CR LF line ends and trailing blanks change nothing.

#include "fuzz/FuzzSupport.h"
#include "hostlib/CityCodeRequest.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

#include <QRegularExpression>

namespace {

ResultBag codeBag(const QString &code) {
    ResultBag bag;
    bag.Add(QStringLiteral("strKeyCode"), code);
    return bag;
}

QString city(const QString &code, const QString &answer) {
    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    ResultBag bag;
    try {
        bag = CityCodeRequest(services).ParseResponse(answer, codeBag(code));
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("ParseResponse threw"));
    }
    const ResultItem *ok = bag.Item(QStringLiteral("blnKeyDisplayOK"));
    const ResultItem *city = bag.Item(QStringLiteral("strKeyCityCode"));
    FUZZ_CHECK(bag.Count() == 3 && bag.Keys().first() == QLatin1String("strKeyCode") && ok && city &&
                   std::holds_alternative<bool>(ok->Value()) && std::holds_alternative<QString>(city->Value()),
               Fuzz::dump(bag));
    const QString result = std::get<QString>(city->Value());
    FUZZ_CHECK(std::get<bool>(ok->Value()) == !result.isEmpty(), Fuzz::dump(bag));
    if (!result.isEmpty()) {
        FUZZ_CHECK(CityCodeRequest::IsLocationCode(result) && CityCodeRequest::IsLocationCode(code), Fuzz::dump(bag));
        QString lines = answer;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        static const QRegularExpression exact(
            QStringLiteral("^CTY ([A-Z]{3}) *\n+AIRPORT ([A-Z]{3})  CITY ([A-Z]{3}) *\n*$"));
        const QRegularExpressionMatch match = exact.match(lines);
        FUZZ_CHECK(match.hasMatch() && match.captured(1) == code && match.captured(2) == code &&
                       match.captured(3) == result,
                   QStringLiteral("city %1 for %2 from an answer that is not the decode of it").arg(result, code));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = Fuzz::utf8(data, size);
    const qsizetype split = input.indexOf(QLatin1Char('\n'));
    const QString code = split < 0 ? input : input.left(split);
    const QString answer = split < 0 ? QString() : input.mid(split + 1);

    Fuzz::SilentPresenter presenter;
    ScriptServices services(presenter);
    try {
        const QString command = CityCodeRequest(services).BuildCommand(codeBag(code));
        FUZZ_CHECK(CityCodeRequest::IsLocationCode(code) && command == QStringLiteral("CTY ") + code,
                   QStringLiteral("command \"%1\" for the code \"%2\"").arg(command, code));
    } catch (const ScriptError &error) {
        FUZZ_CHECK(!CityCodeRequest::IsLocationCode(code) && error.code() == LibraryErrors::BadRequest,
                   QStringLiteral("the code \"%1\" refused with %2").arg(code).arg(error.code()));
    }

    const QString result = city(code, answer);
    if (!answer.contains(QLatin1Char('\r')))
        FUZZ_CHECK(city(code, Fuzz::withCrLfAndTrailingBlanks(answer)) == result,
                   QStringLiteral("CR LF line ends or trailing blanks changed the reading"));
    return 0;
}
