#include "fakes/GoldenImage.h"
#include "fakes/PpmImage.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartArt.h"
#include "fakes/TobikSaves.h"
#include "fakes/XDisplay.h"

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

// The launcher's window on a display: the player cards and the handheld layout, read back as pictures.
class LauncherCards : public ::testing::Test {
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

    Fakes::ProgramRun Make(Fakes::ProgramRun::Env env) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        for (const char* name : {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
                                 "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SCRIPT", "PORT_LAUNCHER_SHOT",
                                 "PORT_LAUNCHER_HANDHELD", "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        return Fakes::ProgramRun(QUENLOW_BINARY, {}, std::move(env), mOutput.Path());
    }

    // The read-back is 5 bits a channel.
    static bool Near(const Fakes::RgbaImage& image, int x, int y, uint32_t rgb) {
        const size_t at = (static_cast<size_t>(y) * image.Width + static_cast<size_t>(x)) * 4;
        const int want[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                             static_cast<int>(rgb & 0xFF)};
        for (int c = 0; c < 3; ++c) {
            if (std::abs(static_cast<int>(image.Pixels[at + static_cast<size_t>(c)]) - want[c]) > 12) {
                return false;
            }
        }
        return true;
    }
    static int CountNear(const Fakes::RgbaImage& image, int x0, int y0, int x1, int y1, uint32_t rgb) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += Near(image, x, y, rgb) ? 1 : 0;
            }
        }
        return count;
    }

    // Player 1's slot on, with a made-up ROM of the Uzo edition whose cover picture has four colours (white,
    // green, blue, red), and the save file named (none when empty); Debug on or off.
    void PutSlot1(bool western, const std::string& save, bool debug = false) {
        Fakes::CartArtRom spec;
        spec.picture = Fakes::CartCompress(Fakes::CartTestShades(5, 5), 5, 5);
        spec.colours = {0x7FFF, 0x03E0, 0x7C00, 0x001F};
        std::vector<uint8_t> rom = spec.Build();
        if (western) {
            rom[0x14A] = 1; // the header's destination: not Japan
        }
        std::ofstream(mHome.Path() / "uzo.tobik", std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        nlohmann::json config;
        config["CVars"]["gLauncher"]["Tobik1"]["Enabled"] = 1;
        config["CVars"]["gLauncher"]["Tobik1"]["Rom"] = "uzo.tobik";
        if (!save.empty()) {
            config["CVars"]["gLauncher"]["Tobik1"]["Save"] = save;
        }
        config["CVars"]["gLauncher"]["Debug"] = debug ? 1 : 0;
        std::ofstream(mHome.Path() / "quenlow.cfg.json") << config.dump();
    }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// Player 1's slot holds the Uzo ROM with its cover picture and palette: the card draws the cartridge in the
// edition's red with the picture's colours on its label.
TEST_F(LauncherCards, CardShowsTheCartridgeColourAndItsCoverPicture) {
    PutSlot1(false, "");
    const fs::path shot = mOutput.Path() / "cards.ppm";
    auto run = Make({{"PORT_LAUNCHER_SHOT", shot.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    ASSERT_EQ(picture->Width, 960u);
    // Card 1 at (16, 58); the cartridge body from (47, 40) of the card, its label (57, 65)-(165, 153).
    EXPECT_TRUE(Near(*picture, 16 + 50, 58 + 150, 0xC4323A)) << "the Uzo edition's red";
    EXPECT_TRUE(Near(*picture, 16 + 60, 58 + 68, 0xFFFFFF)) << "the label in the picture's lightest colour";
    const int label[4] = {16 + 57, 58 + 65, 16 + 165, 58 + 153};
    EXPECT_GT(CountNear(*picture, label[0], label[1], label[2], label[3], 0xFF0000), 40) << "shade 3 pixels";
    EXPECT_GT(CountNear(*picture, label[0], label[1], label[2], label[3], 0x00FF00), 40) << "shade 1 pixels";
    // Card 2 has no cartridge: grey.
    EXPECT_TRUE(Near(*picture, 252 + 50, 58 + 150, 0x7B8089));
}

// A Western save's trainer with an umlaut in the name: the card shows the name with its Latin-1 letter. With Debug
// on, the card's "Edit save" keeps clear of its footer.
TEST_F(LauncherCards, CardShowsAWesternTrainerNameWithItsUmlaut) {
    PutSlot1(true, "uzo.sav", true);
    // "Jürgen" in the handheld's Western character set.
    const std::basic_string<uint8_t> name = {0x89, 0xC5, 0xB1, 0xA6, 0xA4, 0xAD};
    const auto save = Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, name, {}, {}, 0, true);
    std::ofstream(mHome.Path() / "uzo.sav", std::ios::binary)
        .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
    const fs::path shot = mOutput.Path() / "western.ppm";
    auto run = Make({{"PORT_LAUNCHER_SHOT", shot.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    // Between "Dovel · controller 1", which ends about 129 units into the card, and the button: the card's fill.
    EXPECT_EQ(CountNear(*picture, 16 + 132, 58 + 335, 16 + 138, 58 + 357, 0x1A1F27), 6 * 22);
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_card_western_name", *picture, Fakes::ScreenshotTolerance()));
}

// The handheld layout driven by the keys alone: from the first item down to Controls, left to the Dovel button,
// Enter; the Dovel page shows the four player cards with their coloured strips.
TEST_F(LauncherCards, HandheldKeysReachTheDovelPage) {
    const fs::path home = mOutput.Path() / "home.ppm";
    const fs::path dovel = mOutput.Path() / "dovel.ppm";
    const fs::path script = mOutput.Path() / "handheld.txt";
    std::ofstream(script) << "20 shot " << home.string() << "\n"
                          << "30 key Down\n"
                             "40 key Left\n"
                             "50 key Enter\n"
                             "70 shot "
                          << dovel.string() << "\n"
                          << "80 quit\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}, {"PORT_LAUNCHER_HANDHELD", "1"}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto before = Fakes::ReadPpm(home);
    const auto after = Fakes::ReadPpm(dovel);
    ASSERT_TRUE(before.has_value() && after.has_value()) << run.Err();
    ASSERT_EQ(after->Height, 540u);
    // The strips along the cards' tops, at y 62-65, in the players' colours; the home page has its game card there.
    EXPECT_FALSE(Near(*before, 100, 63, 0xF0B429));
    EXPECT_TRUE(Near(*after, 100, 63, 0xF0B429)) << "player 1";
    EXPECT_TRUE(Near(*after, 252 + 100, 63, 0xE5484D)) << "player 2";
    EXPECT_TRUE(Near(*after, 724 + 100, 63, 0x8E7FD3)) << "player 4";
}

} // namespace
