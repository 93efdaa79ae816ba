#pragma once

#include "lumo_box/Env.h"

#include <optional>
#include <string>

namespace Fakes {

// Sets or unsets one environment variable for its lifetime and restores the previous state afterwards. Goes through
// Lumo::Env, so every switch of the program sees the change at its next read.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : mName(std::move(name)) {
        const Lumo::EnvSwitch current(mName.c_str());
        if (current.IsSet()) {
            mPrevious = current.Text();
        }
        Apply(value);
    }

    ~ScopedEnv() { Apply(mPrevious); }

    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            Lumo::Env::Set(mName.c_str(), *value);
        } else {
            Lumo::Env::Unset(mName.c_str());
        }
    }

    std::string mName;
    std::optional<std::string> mPrevious;
};

} // namespace Fakes
