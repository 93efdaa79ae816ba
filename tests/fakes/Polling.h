#pragma once

// Waiting for something another process or thread does: polled up to a deadline, never a fixed sleep.

#include <chrono>
#include <functional>
#include <thread>

namespace Fakes {

// Polls the condition every 20 ms until it holds (true) or the time is up (false).
inline bool Within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace Fakes
