#include "hostlib/CityCodeRequest.h"

#include "hostlib/DisplayText.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/OutsideWords.h"
#include "hostlib/ScriptFunctions.h"
#include "hostlib/ScriptServices.h"

#include <QRegularExpression>

namespace {
const QString kKeyCode = QStringLiteral("strKeyCode");
const QString kCommand = QStringLiteral("CTY ");

// The answer's lines without the blank ones: a blank line before, between or after the two lines of the answer
// carries nothing.
QStringList displayLines(const QString &display) {
    QStringList lines = DisplayText::lines(display).value_or(QStringList());
    lines.removeAll(QString());
    return lines;
}
} // namespace

bool CityCodeRequest::IsLocationCode(const QString &code) {
    if (code.size() != 3)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

QString CityCodeRequest::BuildCommand(const ResultBag &bag) {
    const ResultItem *item = bag.Item(kKeyCode);
    const QString code = item && !item->IsList() ? ScriptFunctions::ToString(item) : QString();
    if (!IsLocationCode(code))
        m_services.RaiseError(LibraryErrors::BadRequest, LibraryErrors::Title,
                              QStringLiteral("\"%1\" is not an airport code of three letters; the host cannot be asked "
                                             "for its city.")
                                  .arg(OutsideWords::shown(code)));
    return kCommand + code;
}

ResultBag CityCodeRequest::ParseResponse(const QString &response, ResultBag bag) {
    // The answer: the echo "CTY LHR", then "AIRPORT LHR  CITY LON", blank lines aside. Anything else (an error
    // display, an answer for another code, a city that is not three letters) is not usable.
    static const QRegularExpression answer(QStringLiteral("^AIRPORT ([A-Z]{3})  CITY ([A-Z]{3})$"));
    const ResultItem *item = bag.Item(kKeyCode);
    const QString code = item && !item->IsList() ? ScriptFunctions::ToString(item) : QString();

    QString city;
    const QStringList lines = displayLines(response);
    if (lines.size() == 2 && IsLocationCode(code) && lines.at(0) == kCommand + code) {
        const QRegularExpressionMatch match = answer.match(lines.at(1));
        if (match.hasMatch() && match.captured(1) == code)
            city = match.captured(2);
    }
    bag.Add(QStringLiteral("blnKeyDisplayOK"), !city.isEmpty());
    bag.Add(QStringLiteral("strKeyCityCode"), city);
    return bag;
}
