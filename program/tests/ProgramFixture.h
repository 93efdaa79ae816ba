#pragma once

#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ProgramTesting {

// quenlow in a temporary application folder; no display, no message boxes.
class Program : public ::testing::Test {
protected:
    Fakes::ProgramRun Make(std::vector<std::string> args, Fakes::ProgramRun::Env env = {}) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("DISPLAY", std::nullopt);
        env.emplace("WAYLAND_DISPLAY", std::nullopt);
        // No video driver at all, so that composition fails the way it does without a display.
        env.emplace("SDL_VIDEODRIVER", "quenlow-test-none");
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_SAFE_MODE", std::nullopt);
        env.emplace("PORT_FORCE_LAUNCHER", std::nullopt);
        return Fakes::ProgramRun(QUENLOW_BINARY, std::move(args), std::move(env), mOutput.Path());
    }

    std::filesystem::path Home(const std::string& name) const { return mHome.Path() / name; }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

} // namespace ProgramTesting
