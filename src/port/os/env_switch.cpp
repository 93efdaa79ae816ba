/*
 * Loads a switch whose generation differs from the shared one, which starts at 1 against a
 * switch's 0.
 */
#include "port/os/env_switch.h"

#include <cstdlib>

namespace Port {

std::atomic<unsigned> EnvSwitch::sGeneration{1};

void EnvSwitch::Load() {
    std::lock_guard lock(mLoadLock);
    const unsigned generation = sGeneration.load(std::memory_order_acquire);
    // Another thread may have loaded while this one waited.
    if (mGeneration.load(std::memory_order_relaxed) == generation) {
        return;
    }
    const char* value = std::getenv(mName);
    mSet = value != nullptr;
    mValue = value ? value : "";
    mInt = value ? std::strtoll(value, nullptr, 10) : 0;
    // Stored last, so a matching generation guarantees finished values.
    mGeneration.store(generation, std::memory_order_release);
}

void ReloadEnvSwitchesForTesting() {
    EnvSwitch::sGeneration.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace Port
