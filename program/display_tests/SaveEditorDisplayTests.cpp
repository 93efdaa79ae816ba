#include "fakes/GoldenImage.h"
#include "fakes/PpmImage.h"
#include "fakes/ProgramRun.h"
#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The launcher with Debug on, whose "Save editor" button acts by itself (PORT_LAUNCHER_TEST_SAVE_EDITOR).
class SaveEditorRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        nlohmann::json config;
        config["CVars"]["gLauncher"]["Debug"] = 1;
        std::ofstream(mHome.Path() / "quenlow.cfg.json") << config.dump();
    }

    void WriteSave() {
        fs::create_directories(mHome.Path() / "saves");
        const auto image = Fakes::FreshSram();
        std::ofstream(mHome.Path() / "saves" / "tarvel.sra", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    Fakes::ProgramRun Make(const fs::path& shot, const fs::path& script = {}) {
        Fakes::ProgramRun::Env env;
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_LAUNCHER_TEST_SAVE_EDITOR", "1");
        env.emplace("PORT_LAUNCHER_SHOT", shot.string());
        for (const char* name : {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
                                 "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SCRIPT", "PORT_LAUNCHER_HANDHELD",
                                 "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        if (!script.empty()) {
            env["PORT_LAUNCHER_SCRIPT"] = script.string();
        }
        return Fakes::ProgramRun(QUENLOW_BINARY, {}, std::move(env), mOutput.Path());
    }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// The editor opens on the save's overview in place of the player cards and the bottom bar; the picture shows its
// frame: the header with the file name and the three buttons, the section column and the overview's cards.
TEST_F(SaveEditorRun, TestSwitchOpensTheEditorOnTheOverview) {
    WriteSave();
    const fs::path shot = mOutput.Path() / "editor.ppm";
    auto run = Make(shot);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_NE(run.Err().find("[launcher] save editor: open\n"), std::string::npos) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    ASSERT_EQ(picture->Width, 960u);
    ASSERT_EQ(picture->Height, 556u);
    // The editor's frame fill (#1A1F27) covers the place of the PLAY button, which is not drawn.
    const size_t play = (480u * picture->Width + 840u) * 4u;
    EXPECT_NEAR(picture->Pixels[play], 0x1A, 8);
    EXPECT_NEAR(picture->Pixels[play + 1], 0x1F, 8);
    EXPECT_NEAR(picture->Pixels[play + 2], 0x27, 8);
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_save_editor", *picture, {.Channel = 24, .Pixels = 2000}));
}

// The teams page names the game's menu word in kana beside its English name: drawn with the launcher's Japanese
// glyphs, not as question marks.
TEST_F(SaveEditorRun, TeamsPageDrawsItsJapaneseMenuWord) {
    WriteSave();
    const fs::path shot = mOutput.Path() / "teams.ppm";
    const fs::path script = mOutput.Path() / "teams.txt";
    std::ofstream(script) << "5 click 530 208\n10 shot " << shot.string() << "\n14 quit\n";
    auto run = Make(mOutput.Path() / "unused.ppm", script);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_save_editor_teams", *picture, {.Channel = 24, .Pixels = 20}));
}

TEST_F(SaveEditorRun, TestSwitchPrintsWhyTheEditorDidNotOpen) {
    const fs::path shot = mOutput.Path() / "no-save.ppm";
    auto run = Make(shot);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_NE(run.Err().find("[launcher] save editor: No save yet: start the game once\n"), std::string::npos)
        << run.Err();
}

} // namespace
