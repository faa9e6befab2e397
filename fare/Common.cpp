/*
 * Sets up the shared script state, guards access to the terminal and builds the CityCodes.ini
 * paths.
 */
#include "fare/Common.h"

#include "hostlib/MessagePresenter.h"

#include <QDir>

// keyHandler is initialised before m_environment, so it reads the parameter, whose help must be
// set.
Common::Common(const ScriptEnvironment &environment) : keyHandler(*environment.help), m_environment(environment) {}

Common::~Common() = default;

HostTerminal &Common::terminal() {
    if (!objTerminal) {
        if (objServices)
            objServices->RaiseError();
        // Without services the error is thrown directly.
        throw ScriptError(0, CommonConstants::strTitle, CommonConstants::strGeneralError);
    }
    return *objTerminal;
}

QString Common::cityCodesPath() const {
    return QDir(m_environment.programFolder).filePath(QStringLiteral("CityCodes.ini"));
}

QString Common::userCityCodesPath() const {
    if (m_environment.userDataFolder.isEmpty())
        return QString();
    return QDir(m_environment.userDataFolder).filePath(QStringLiteral("CityCodes.ini"));
}
