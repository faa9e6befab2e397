#include "fare/Common.h"

#include "fare/ErrorConstants.h"
#include "hostlib/CityCodeRequest.h"
#include "hostlib/IniFile.h"
#include "hostlib/ScriptFunctions.h"

#include <QDir>
#include <stdexcept>

// The city of an airport code: from CityCodes.ini when it has a non-empty entry, otherwise from the host, whose
// answer is then added to the file. Empty text when neither knows the code.
QString Common::GetCityCode(const QString &code) {
    return Guard(ErrorConstants::errGetCityCode, [&]() -> QString {
        if (!objServices)
            throw std::logic_error("no script services");
        const QString path = QDir::toNativeSeparators(cityCodesPath());
        const QString section = QStringLiteral("Airports");

        IniFile iniFile(*objServices);
        QString result = iniFile.ReadValue(path, section, code);
        if (!result.isEmpty() || !objTerminal)
            return result;

        ResultBag bag;
        bag.Add(QStringLiteral("strKeyCode"), code);
        CityCodeRequest request(*objServices);
        const QString command = request.BuildCommand(bag);
        const QString response = objTerminal->SendCommand(command);
        bag = request.ParseResponse(response, bag);
        if (!ScriptFunctions::ToBoolean(bag.Item(QStringLiteral("blnKeyDisplayOK"))))
            return QString();

        result = ScriptFunctions::ToString(bag.Item(QStringLiteral("strKeyCityCode")));
        // A folder that cannot be written (an installed copy) only keeps the table from growing: the city code
        // is still good for this lookup.
        if (!result.isEmpty())
            iniFile.WriteValue(path, section, code, result);
        return result;
    });
}
