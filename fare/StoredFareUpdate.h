#pragma once

#include "fare/TTIUpdate.h"

class Common;
class FareUpdateView;

// OK's stored-fare update with the journal of stored fares (Common::SendTTICommand): before the first update of a
// run, when the journal holds a stored fare of an earlier run for the same booking, passengers and segments, the
// agent is asked once whether to update it, make a new one or go back; when the host answers that the stored fare
// to update no longer exists, the agent is told and may make a new one; and every update that sent a command is
// written to the journal as this run's record.
namespace StoredFareUpdate {

// Runs under the handler of SendTTICommand (code 120); the observer sees every bag, as TTIUpdate::Send's does.
bool Send(Common &common, const FareUpdateView &form, const TTIUpdate::BuildObserver &observer = {});

} // namespace StoredFareUpdate
