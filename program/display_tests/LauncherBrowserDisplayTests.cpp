#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program without a ROM opens the launcher; a script drives its file browser as a player would.
class LauncherBrowserRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
    }

    Fakes::ProgramRun Make(const fs::path& script) {
        Fakes::ProgramRun::Env env;
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_LAUNCHER_SCRIPT", script.string());
        for (const char* name : {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
                                 "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SHOT", "PORT_LAUNCHER_HANDHELD",
                                 "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        return Fakes::ProgramRun(QUENLOW_BINARY, {}, std::move(env), mOutput.Path());
    }

    nlohmann::json Config() const {
        std::ifstream file(mHome.Path() / "quenlow.cfg.json");
        return nlohmann::json::parse(file, nullptr, false);
    }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// "Load ROM" opens the browser; Escape leaves the ROM unchosen; the second time a typed path and Enter choose the
// file, and the choice is stored at once.
TEST_F(LauncherBrowserRun, LoadRomCancelledThenChosenByTypedPath) {
    const std::string rom = mOutput.File("roms/tarvel.qzb");
    Fakes::TemporaryFolder::Write(rom, "not a real ROM");
    const fs::path script = mOutput.Path() / "browse.txt";
    std::ofstream(script) << "10 move 202 509\n"
                             "14 click 202 509\n"
                             "24 key Escape\n"
                             "34 click 202 509\n"
                             "44 text "
                          << rom
                          << "\n"
                             "50 key Enter\n"
                             "60 quit\n";
    auto run = Make(script);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto config = Config();
    ASSERT_TRUE(config.is_object());
    EXPECT_EQ(config["CVars"]["gLauncher"]["Rom"], rom) << config.dump();
}

} // namespace
