#include "fare/Common.h"

#include "fare/ErrorConstants.h"
#include "hostlib/CityCodeRequest.h"
#include "hostlib/IniFile.h"
#include "hostlib/ScriptFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcCityCodes, "tarifix.citycodes", QtWarningMsg)

namespace {

const QString kSection = QStringLiteral("Airports");

// The tables in the order they are asked: the program folder's CityCodes.ini, then the agent's own one (when the
// environment names a user data folder that is not the program folder).
QStringList tables(const Common &common) {
    QStringList paths{QDir::toNativeSeparators(common.cityCodesPath())};
    const QString user = common.userCityCodesPath();
    if (!user.isEmpty() && QFileInfo(user).absoluteFilePath() != QFileInfo(common.cityCodesPath()).absoluteFilePath())
        paths.append(QDir::toNativeSeparators(user));
    return paths;
}

// The first non-empty entry of the tables. A table that cannot be read (no permission, a folder of that name)
// counts as missing: the host is asked instead, and the agent is not stopped.
QString readTables(IniFile &iniFile, const QStringList &paths, const QString &code) {
    for (const QString &path : paths) {
        const std::optional<QString> value = iniFile.TryReadValue(path, kSection, code);
        if (!value)
            qCInfo(lcCityCodes) << "cannot read" << path << "- taken as an empty table";
        else if (!value->isEmpty())
            return *value;
    }
    return QString();
}

// Stores the entry in the first table that takes it: the program folder's, or, where that cannot be written (an
// installed copy), the agent's own, whose folder is made when missing. A table that takes it nowhere only keeps
// the host being asked for this airport; the city code is still good for this lookup.
void storeEntry(IniFile &iniFile, const QStringList &paths, const QString &code, const QString &city) {
    for (const QString &path : paths) {
        if (path != paths.first())
            QDir().mkpath(QFileInfo(path).absolutePath());
        if (iniFile.WriteValue(path, kSection, code, city))
            return;
        qCInfo(lcCityCodes) << "cannot write" << path << iniFile.WriteError();
    }
}

} // namespace

// The city of an airport code: from CityCodes.ini when it has a non-empty entry, otherwise from the host, whose
// answer is then added to the table. Empty text when neither knows the code.
QString Common::GetCityCode(const QString &code) {
    return Guard(ErrorConstants::errGetCityCode, [&]() -> QString {
        if (!objServices)
            throw std::logic_error("no script services");
        const QStringList paths = tables(*this);

        IniFile iniFile(*objServices, &cityTableWaits);
        QString result = readTables(iniFile, paths, code);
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
        if (!result.isEmpty())
            storeEntry(iniFile, paths, code, result);
        return result;
    });
}
