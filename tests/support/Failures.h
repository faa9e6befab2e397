#pragma once

#include "hostlib/ScriptError.h"

// The code of the ScriptError that body raised; 0 when it did not fail.
template <class Body> qint32 failureCode(Body body) {
    try {
        body();
    } catch (const ScriptError &e) {
        return e.code();
    }
    return 0;
}
