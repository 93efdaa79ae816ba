#pragma once

// Upgrade steps for settings files written by earlier versions of the program.

#include <cstdint>

namespace Lumo {

class Config;

// One upgrade step of the configuration file, from the previous version to GetVersion().
class ConfigVersionUpdater {
public:
    explicit ConfigVersionUpdater(uint32_t version) : mVersion(version) {}
    virtual ~ConfigVersionUpdater() = default;

    virtual void Update(Config* config) = 0;
    uint32_t GetVersion() const { return mVersion; }

protected:
    uint32_t mVersion;
};

} // namespace Lumo
