#pragma once

// Reading the environment through named switches, so that every switch the program honours is declared in one
// place and a change made through them is seen everywhere.

#include <atomic>
#include <filesystem>
#include <string>

namespace Lumo {

// What a switch read from the environment. A reading is kept for the whole run.
struct EnvReading {
    bool Set = false;
    std::string Text;
    long long Number = 0;
    bool IsNumber = false;
    const EnvReading* Older = nullptr; // the reading made before this one
};

namespace EnvDetail {
// Bumped by every change of the environment; starts above the 0 of a switch that was never read.
extern std::atomic<unsigned> gGeneration;
} // namespace EnvDetail

// One environment switch of the program (a PORT_ debug, test or tuning switch, LUMO_HOME, a display variable), read
// at its first use and kept for the run. Every read of the environment goes through a switch, and every change of
// it through Env::Set or Env::Unset, after which each switch reads the environment again at its next use.
//
// Once a switch has been read, IsSet, Text, CString and the number reads take no lock and never allocate (a crash
// report may ask), and a text read from a switch stays valid for the rest of the run. Declare switches constinit;
// any thread may use them.
class EnvSwitch {
public:
    explicit constexpr EnvSwitch(const char* name) : mName(name) {}
    EnvSwitch(const EnvSwitch&) = delete;
    EnvSwitch& operator=(const EnvSwitch&) = delete;

    const char* Name() const { return mName; }

    // Present, with any value (the empty one too).
    bool IsSet() const { return Current().Set; }
    // The same, reading the environment again on every call: for the few switches meant to be flipped while the
    // program runs (from a debugger), on paths too rare for the cost to matter.
    bool IsSetNow() const;
    // The value; empty when unset.
    const std::string& Text() const;
    // The value, or null when unset.
    const char* CString() const;
    // The value as a path; empty when unset.
    std::filesystem::path Path() const;
    // The value's leading base-10 integer as strtoll reads it (0 for text that is no number); `fallback` when unset.
    long long Integer(long long fallback) const;
    // As Integer, but `fallback` also for text that is no number (or out of range for strtoll) and for numbers
    // outside [min, max].
    long long IntegerInRange(long long min, long long max, long long fallback) const;
    // On when set to a number other than 0 (text that is no number counts as 0).
    bool Flag() const { return Integer(0) != 0; }
    // The value's leading decimal number as strtod reads it; `fallback` when unset or no number.
    double Real(double fallback) const;

private:
    // Inline: switches are asked on per-frame and per-triangle paths.
    const EnvReading& Current() const {
        if (mGeneration.load(std::memory_order_acquire) == EnvDetail::gGeneration.load(std::memory_order_acquire)) {
            return *mReading.load(std::memory_order_acquire);
        }
        return Load();
    }
    const EnvReading& Load() const;

    const char* mName;
    // mReading is published before mGeneration; a reader that sees the current generation may use the reading.
    mutable std::atomic<const EnvReading*> mReading{nullptr};
    mutable std::atomic<unsigned> mGeneration{0};
};

namespace Env {

// Sets a variable for this process and the programs it starts; every switch reads the environment again.
void Set(const char* name, const std::string& value);
// As Set, but leaves a variable that is set already as it is.
void SetIfUnset(const char* name, const std::string& value);
// Removes a variable; every switch reads the environment again.
void Unset(const char* name);

} // namespace Env

} // namespace Lumo
