#pragma once

#include "fare/CommonConstants.h"
#include "hostlib/ScriptServices.h"

// The standard error handler of a procedure with code `code`: the first handler that sees a failure records it
// under its own code with the general text; every handler above passes the pending error on unchanged.
// Always fails (throws ScriptError). Procedures run their bodies under it through Common::Guard.
[[noreturn]] inline void StandardErrorHandler(ScriptServices *services, qint32 code) {
    if (!services) // the script has ended and its services are gone: fail without recording
        throw ScriptError(code, CommonConstants::strTitle, CommonConstants::strGeneralError);
    if (services->ErrorNumber() == 0)
        services->RaiseError(code, CommonConstants::strTitle, CommonConstants::strGeneralError);
    services->RaiseError();
}
