#pragma once

#include <functional>

namespace Port::Os {

// Starts a detached host thread (console thread, clock, retrace or timer thread). The program ends by an immediate
// exit while they run; Port::Shutdown and the tests end them and wait for them with WaitForHostThreads.
void StartHostThread(std::function<void()> body);

// Waits until every host thread started here has ended.
void WaitForHostThreads();

} // namespace Port::Os
