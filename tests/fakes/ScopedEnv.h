#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace Fakes {

// Sets or unsets one environment variable for its lifetime and restores the previous state afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : mName(std::move(name)) {
        if (const char* previous = std::getenv(mName.c_str())) {
            mPrevious = previous;
        }
        Apply(value);
    }

    ~ScopedEnv() { Apply(mPrevious); }

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(mName.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(mName.c_str());
        }
    }

    std::string mName;
    std::optional<std::string> mPrevious;
};

} // namespace Fakes
