#pragma once

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Fakes {

// The temporary folder of a death test, shared with its child. The threadsafe style runs the test again from its
// start in a new process; that child finds the parent's folder named in the environment instead of making one of
// its own, which it would leave behind as it never returns.
class DeathTestFolder {
public:
    explicit DeathTestFolder(std::string_view prefix = "quenlow-test") {
        if (const char* inherited = std::getenv(kVariable)) {
            mPath = inherited;
            return;
        }
        mFolder = std::make_unique<TemporaryFolder>(prefix);
        mPath = mFolder->Path();
        mShared = std::make_unique<ScopedEnv>(kVariable, mPath.string());
    }

    const std::filesystem::path& Path() const { return mPath; }
    std::string File(std::string_view relative) const { return (mPath / relative).string(); }

private:
    static constexpr const char* kVariable = "QUENLOW_DEATH_TEST_FOLDER";

    std::unique_ptr<TemporaryFolder> mFolder;
    std::unique_ptr<ScopedEnv> mShared;
    std::filesystem::path mPath;
};

} // namespace Fakes
