// The city decode on any asked code and any answer. The input is the asked code, a line feed, then the host's
// answer. BuildCommand makes "CTY " and the code for three capitals and refuses everything else with 9005;
// ParseResponse never fails, and gives a city (three capitals) exactly for the two-line answer to the asked code
// that fits on a host screen. CR LF or lone CR line ends, trailing blanks, and blank lines or lines of blanks before,
// between or after the two lines change nothing.

#include "fuzz/FuzzSupport.h"
#include "hostlib/CityCodeRequest.h"
#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"

namespace {

// The answer's lines, read independently of the reader: CR LF, LF or a lone CR ends a line, trailing blanks do not
// count, and a line that is then empty carries nothing.
QStringList contentLines(const QString &answer) {
    QString text = answer;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

bool isDecodeOf(const QStringList &lines, const QString &code, const QString &city) {
    return lines == QStringList{QStringLiteral("CTY ") + code, QStringLiteral("AIRPORT %1  CITY %2").arg(code, city)};
}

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
    const QStringList lines = contentLines(answer);
    if (!result.isEmpty())
        FUZZ_CHECK(CityCodeRequest::IsLocationCode(result) && CityCodeRequest::IsLocationCode(code) &&
                       isDecodeOf(lines, code, result),
                   QStringLiteral("city %1 for %2 from an answer that is not the decode of it").arg(result, code));
    const QString answerStart = QStringLiteral("AIRPORT %1  CITY ").arg(code);
    const QString decoded =
        lines.size() == 2 && lines.at(1).startsWith(answerStart) ? lines.at(1).mid(answerStart.size()) : QString();
    if (CityCodeRequest::IsLocationCode(code) && CityCodeRequest::IsLocationCode(decoded) &&
        isDecodeOf(lines, code, decoded) && DisplayText::lines(answer))
        FUZZ_CHECK(result == decoded, QStringLiteral("no city %1 for %2 from the decode of it").arg(decoded, code));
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
    const QString padded = QStringLiteral("\n  \n") + answer + QStringLiteral("\n \n\n");
    if (DisplayText::lines(padded))
        FUZZ_CHECK(city(code, padded) == result,
                   QStringLiteral("blank lines or lines of blanks around the answer changed the reading"));
    return 0;
}
