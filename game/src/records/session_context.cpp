#include "game/records/session_context.h"

SessionContext gSessionContext = {};
