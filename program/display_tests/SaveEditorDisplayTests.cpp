#include "fakes/GoldenImage.h"
#include "fakes/PpmImage.h"
#include "fakes/ProgramRun.h"
#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <csignal>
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
        Fakes::XDisplay x;
        if (x.Open()) {
            x.ParkPointer();
        }
        nlohmann::json config;
        config["CVars"]["gLauncher"]["Debug"] = 1;
        std::ofstream(mHome.Path() / "quenlow.cfg.json") << config.dump();
    }

    void WriteSave(const std::string& name = "tarvel.sra") {
        fs::create_directories(mHome.Path() / "saves");
        const auto image = Fakes::FreshSram();
        std::ofstream(mHome.Path() / "saves" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    Fakes::ProgramRun Make(const fs::path& shot, const fs::path& script = {}) {
        Fakes::ProgramRun::Env env{{"PORT_LAUNCHER_SHOT", shot.string()}};
        if (!script.empty()) {
            env.emplace("PORT_LAUNCHER_SCRIPT", script.string());
        }
        return MakeWith(std::move(env));
    }

    // The switches given here win over the fixture's.
    Fakes::ProgramRun MakeWith(Fakes::ProgramRun::Env env) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_LAUNCHER_TEST_SAVE_EDITOR", "1");
        for (const char* name : {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
                                 "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SCRIPT", "PORT_LAUNCHER_HANDHELD",
                                 "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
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
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_save_editor", *picture, Fakes::ScreenshotTolerance()));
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
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_save_editor_teams", *picture, Fakes::ScreenshotTolerance()));
}

// The options page names the handheld player's menu word in katakana, written in its source with escapes: drawn with
// the launcher's Japanese glyphs, not as question marks.
TEST_F(SaveEditorRun, OptionsPageDrawsItsEscapedJapaneseWord) {
    WriteSave();
    const fs::path shot = mOutput.Path() / "options.ppm";
    const fs::path script = mOutput.Path() / "options.txt";
    std::ofstream(script) << "5 click 60 174\n10 shot " << shot.string() << "\n14 quit\n";
    auto run = Make(mOutput.Path() / "unused.ppm", script);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_save_editor_options", *picture, Fakes::ScreenshotTolerance()));
}

TEST_F(SaveEditorRun, TestSwitchPrintsWhyTheEditorDidNotOpen) {
    const fs::path shot = mOutput.Path() / "no-save.ppm";
    auto run = Make(shot);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_NE(run.Err().find("[launcher] save editor: No save yet: start the game once\n"), std::string::npos)
        << run.Err();
    // The status stands on one line above the button row, ending at the button's right edge, clear of the screen
    // shape's buttons. The room between the button and PLAY keeps the bar's fill down to those buttons.
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    const auto bar = [&](uint32_t x, uint32_t y) {
        const size_t at = (static_cast<size_t>(y) * picture->Width + x) * 4u;
        return std::abs(picture->Pixels[at] - 0x1A) <= 8 && std::abs(picture->Pixels[at + 1] - 0x1F) <= 8 &&
               std::abs(picture->Pixels[at + 2] - 0x27) <= 8;
    };
    int textAbove = 0;
    for (uint32_t y = 483; y < 495; ++y) {
        for (uint32_t x = 440; x < 653; ++x) {
            textAbove += bar(x, y) ? 0 : 1;
        }
    }
    EXPECT_GT(textAbove, 100);
    int besideButton = 0;
    for (uint32_t y = 481; y < 528; ++y) {
        for (uint32_t x = 656; x < 753; ++x) {
            besideButton += bar(x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(besideButton, 0);
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_editor_status", *picture, Fakes::ScreenshotTolerance()));
}

// A quick action and Save: the saved toast, longer than the room before the header's buttons, wraps there instead of
// running under them.
TEST_F(SaveEditorRun, SavedToastWrapsBeforeTheButtons) {
    const std::string name = "an-old-save-imported-twice.sra";
    WriteSave(name);
    nlohmann::json config;
    config["CVars"]["gLauncher"]["Debug"] = 1;
    config["CVars"]["gLauncher"]["Save"] = "saves/" + name;
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << config.dump();
    const fs::path shot = mOutput.Path() / "saved.ppm";
    const fs::path script = mOutput.Path() / "save.txt";
    std::ofstream(script) << "10 move 380 372\n"
                             "14 click 380 372\n"
                             "24 move 796 78\n"
                             "28 click 796 78\n";
    auto run = Make(shot, script);
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_TRUE(fs::exists(mHome.Path() / "saves" / (name + ".bak"))) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    // No green toast text right of x 650, where the buttons are (Save is plain again once saved).
    for (uint32_t y = 60; y < 96; ++y) {
        for (uint32_t x = 650; x < 944; ++x) {
            const size_t at = (static_cast<size_t>(y) * picture->Width + x) * 4u;
            const bool green = picture->Pixels[at + 1] > picture->Pixels[at] + 40 &&
                               picture->Pixels[at + 1] > picture->Pixels[at + 2] + 40;
            EXPECT_FALSE(green) << "at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_saved_toast", *picture, Fakes::ScreenshotTolerance()));
}

// A first SIGTERM while the editor holds an unsaved change ends the run normally at once: the change is kept beside
// the save, which stays as it was, and the next start names the copy in the launcher's header and in the log.
TEST_F(SaveEditorRun, FirstSignalKeepsUnsavedEditsBesideTheSaveAndTheNextStartSaysWhere) {
    WriteSave();
    const fs::path save = mHome.Path() / "saves" / "tarvel.sra";
    const std::string before = Fakes::TemporaryFolder::Read(save);
    const fs::path script = mOutput.Path() / "edit.txt";
    const fs::path edited = mOutput.Path() / "edited.ppm";
    // The overview's quick action changes the progress; the picture says that the frame after it was drawn.
    std::ofstream(script) << "20 click 380 372\n30 shot " << edited.string() << "\n";
    auto run = MakeWith({{"PORT_LAUNCHER_SCRIPT", script.string()}});
    run.Start();
    ASSERT_TRUE(run.WaitFor([&] { return fs::exists(edited); }, 90s)) << run.Err();
    run.Signal(SIGTERM);
    ASSERT_EQ(run.Wait(30s), 0) << run.Err();
    EXPECT_EQ(Fakes::TemporaryFolder::Read(save), before);
    const std::string kept = save.string() + ".unsaved-1";
    ASSERT_TRUE(fs::exists(kept)) << run.Err();
    EXPECT_EQ(fs::file_size(kept), 32768u);
    EXPECT_NE(Fakes::TemporaryFolder::Read(kept), before);
    const fs::path logFile = mHome.Path() / "logs" / "quenlow.log";
    std::string log = Fakes::TemporaryFolder::Read(logFile);
    EXPECT_NE(log.find("save editor: SIGTERM with unsaved changes: kept them in " + kept + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[info] Quenlow ends with status 0 (SIGTERM)\n"), std::string::npos) << log;

    const fs::path shot = mOutput.Path() / "next.ppm";
    auto next = MakeWith({{"PORT_LAUNCHER_SHOT", shot.string()}, {"PORT_LAUNCHER_TEST_SAVE_EDITOR", std::nullopt}});
    ASSERT_EQ(Fakes::ProgramRun::Run(next, 90s), 0) << next.Err();
    log = Fakes::TemporaryFolder::Read(logFile);
    EXPECT_NE(log.find("[info] save editor: changes not saved when an earlier run ended are kept in " + kept + "\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(mHome.Path() / "unsaved-edits.txt"));
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << next.Err();
    // The notice's red letters in the header, under the subtitle.
    size_t red = 0;
    for (size_t y = 30; y < 44; ++y) {
        for (size_t x = 130; x < 790; ++x) {
            const size_t at = (y * picture->Width + x) * 4u;
            red += picture->Pixels[at] > 170 && picture->Pixels[at + 1] < 120 && picture->Pixels[at + 2] < 120;
        }
    }
    EXPECT_GT(red, 100u);
}

} // namespace
