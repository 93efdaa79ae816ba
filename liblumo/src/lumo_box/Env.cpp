#include "lumo_box/Env.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace Lumo {

namespace {

// The environment's process-wide state. Trivially destructible, so that threads still running at exit may read.
struct EnvState {
    // Serialises loads and changes of the environment.
    std::mutex loadLock;
    // Every reading made, newest first (guarded by loadLock). A reading stays for the run, so a reader holding one
    // (or its text) stays safe while a change of the environment makes a newer one.
    const EnvReading* newest = nullptr;
};
static_assert(std::is_trivially_destructible_v<EnvState>);

// Constant-initialised: switches are read from static initialisers.
constinit EnvState sEnv;

void Changed() {
    EnvDetail::gGeneration.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace

// Constant-initialised and trivially destructible, as the rest of the environment's state.
constinit std::atomic<unsigned> EnvDetail::gGeneration{1};

const EnvReading& EnvSwitch::Load() const {
    std::lock_guard lock(sEnv.loadLock);
    const unsigned generation = EnvDetail::gGeneration.load(std::memory_order_acquire);
    if (mGeneration.load(std::memory_order_acquire) == generation) {
        return *mReading.load(std::memory_order_acquire);
    }
    auto* reading = new EnvReading();
    if (const char* value = std::getenv(mName)) {
        reading->Set = true;
        reading->Text = value;
        char* end = nullptr;
        errno = 0;
        reading->Number = std::strtoll(value, &end, 10);
        reading->IsNumber = end != value && errno == 0;
    }
    reading->Older = sEnv.newest;
    sEnv.newest = reading;
    mReading.store(reading, std::memory_order_release);
    mGeneration.store(generation, std::memory_order_release);
    return *reading;
}

bool EnvSwitch::IsSetNow() const {
    std::lock_guard lock(sEnv.loadLock);
    return std::getenv(mName) != nullptr;
}

const std::string& EnvSwitch::Text() const {
    return Current().Text;
}

const char* EnvSwitch::CString() const {
    const EnvReading& reading = Current();
    return reading.Set ? reading.Text.c_str() : nullptr;
}

std::filesystem::path EnvSwitch::Path() const {
    return std::filesystem::path(Text());
}

long long EnvSwitch::Integer(long long fallback) const {
    const EnvReading& reading = Current();
    return reading.Set ? reading.Number : fallback;
}

long long EnvSwitch::IntegerInRange(long long min, long long max, long long fallback) const {
    const EnvReading& reading = Current();
    if (!reading.Set || !reading.IsNumber || reading.Number < min || reading.Number > max) {
        return fallback;
    }
    return reading.Number;
}

double EnvSwitch::Real(double fallback) const {
    const EnvReading& reading = Current();
    if (!reading.Set) {
        return fallback;
    }
    const char* text = reading.Text.c_str();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text ? value : fallback;
}

namespace Env {

void Set(const char* name, const std::string& value) {
    std::lock_guard lock(sEnv.loadLock);
    ::setenv(name, value.c_str(), 1);
    Changed();
}

void SetIfUnset(const char* name, const std::string& value) {
    std::lock_guard lock(sEnv.loadLock);
    ::setenv(name, value.c_str(), 0);
    Changed();
}

void Unset(const char* name) {
    std::lock_guard lock(sEnv.loadLock);
    ::unsetenv(name);
    Changed();
}

} // namespace Env

} // namespace Lumo
