/*
 * Defines the session state shared across the program, value-initialised at start.
 */
#include "session_context.h"

SessionContext gSessionContext = {};
