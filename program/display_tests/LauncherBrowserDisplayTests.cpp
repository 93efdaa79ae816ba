#include "fakes/GoldenImage.h"
#include "fakes/PpmImage.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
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
        Fakes::XDisplay x;
        if (x.Open()) {
            x.ParkPointer();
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

// The browser over the player cards, open on a folder of one file: its list is filled with the panel's own colour,
// so that nothing of the cards under it shows between the names, and the count under it says "1 entry".
TEST_F(LauncherBrowserRun, ListIsOpaqueOverTheCards) {
    const std::string rom = mOutput.File("lib/tarvel.qzb");
    Fakes::TemporaryFolder::Write(rom, "not a real ROM");
    nlohmann::json settings;
    settings["CVars"]["gLauncher"]["Rom"] = rom;
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << settings.dump();
    const fs::path shot = mOutput.Path() / "browser.ppm";
    const fs::path script = mOutput.Path() / "browse.txt";
    std::ofstream(script) << "10 move 202 509\n"
                             "14 click 202 509\n"
                             "40 shot "
                          << shot.string() << "\n"
                          << "50 quit\n";
    auto run = Make(script);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    ASSERT_EQ(picture->Width, 960u);
    ASSERT_EQ(picture->Height, 556u);
    const auto at = [&](uint32_t x, uint32_t y) { return (static_cast<size_t>(y) * picture->Width + x) * 4u; };
    // Below the one name, down to the count: the list's fill alone, in the launcher's window colour.
    size_t other = 0;
    for (uint32_t y = 100; y < 440; ++y) {
        for (uint32_t x = 60; x < 900; ++x) {
            const size_t i = at(x, y);
            other += std::abs(picture->Pixels[i] - 0x12) > 8 || std::abs(picture->Pixels[i + 1] - 0x16) > 8 ||
                             std::abs(picture->Pixels[i + 2] - 0x1D) > 8
                         ? 1
                         : 0;
        }
    }
    EXPECT_EQ(other, 0u);
    // The path field names the test's own temporary folder, whose name changes with every run: painted over.
    for (uint32_t y = 50; y < 72; ++y) {
        for (uint32_t x = 74; x < 920; ++x) {
            const size_t i = at(x, y);
            picture->Pixels[i] = 0xFF;
            picture->Pixels[i + 1] = 0x00;
            picture->Pixels[i + 2] = 0xFF;
        }
    }
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_browser_list", *picture, Fakes::ScreenshotTolerance()));
}

} // namespace
