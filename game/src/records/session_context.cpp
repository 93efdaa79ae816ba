/*
 * Defines the zero-initialised session record and registers it as state during static
 * initialisation.
 */
#include "game/records/session_context.h"

#include "game/records/session_compare.h"
#include "lumo/utils/StateRecords.h"

SessionContext gSessionContext = {};
[[maybe_unused]] const bool kSessionContextRegistered =
    Lumo::StateRecords::Register("session context", gSessionContext);
