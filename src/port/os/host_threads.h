#pragma once

#include <functional>

namespace Port::Os {

// Starts a detached host thread (console thread, clock, retrace or timer thread). The process never joins
// them: it ends by an immediate exit. Tests wait for all of them to end with WaitForHostThreadsForTesting.
void StartHostThread(std::function<void()> body);

// Waits until every host thread started here has ended.
void WaitForHostThreadsForTesting();

} // namespace Port::Os
