#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace Port {

// A PORT_ environment switch, read once at first use. Tests that change the environment ask for a fresh read
// with ReloadEnvSwitchesForTesting.
class EnvSwitch {
public:
    explicit EnvSwitch(const char* name) : mName(name) {}

    bool IsSet() {
        Fresh();
        return mSet;
    }
    // The value, empty when unset.
    const std::string& Value() {
        Fresh();
        return mValue;
    }
    // The value as a decimal integer (leading digits; 0 when it does not parse), or fallback when unset.
    long long Int(long long fallback) {
        Fresh();
        return mSet ? mInt : fallback;
    }

private:
    void Fresh() {
        if (mGeneration.load(std::memory_order_acquire) != sGeneration.load(std::memory_order_acquire)) {
            Load();
        }
    }
    void Load();

    const char* mName;
    std::mutex mLoadLock;
    std::atomic<unsigned> mGeneration{0};
    // Written under mLoadLock before mGeneration is published.
    bool mSet = false;
    long long mInt = 0;
    std::string mValue;

    static std::atomic<unsigned> sGeneration;
    friend void ReloadEnvSwitchesForTesting();
};

// Every switch reads the environment again at its next use.
void ReloadEnvSwitchesForTesting();

} // namespace Port
