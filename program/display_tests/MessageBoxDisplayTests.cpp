#include "fakes/HeaderRom.h"
#include "fakes/PpmImage.h"
#include "fakes/ProcessTree.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/XDisplay.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kBoxRounds = 20;

// One kind of box the launcher shows, what brings it up again and again, and the key that closes it.
struct BoxKind {
    const char* name;
    const char* title;
    KeySym closeKey;
    const char* action; // a script step that shows the box once (a frame number goes before it)
};

// The launcher's own boxes: an information box (a folder no file browser could open), an error box (the setup check
// finds an error) and a warning box with two buttons (the setup check finds a notice only; Escape is "Back").
const BoxKind kBoxKinds[] = {
    {"Information", "Launcher files", XK_Return, "click 155 134"},
    {"Error", "Check launcher settings", XK_Return, "key Enter"},
    {"Choice", "Check cartridge saves", XK_Escape, "key Enter"},
};

void PrintTo(const BoxKind& kind, std::ostream* out) {
    *out << kind.name;
}

class LauncherBoxes : public ::testing::TestWithParam<BoxKind> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
    }

    // A 16 MiB image with the game's console header (PORT_ANY_ROM lets it through), the console save named, and for
    // the choice, player 1's cartridge slot on.
    void PutSetup(const BoxKind& kind) {
        nlohmann::json config = nlohmann::json::object();
        if (std::string(kind.name) != "Information") {
            const fs::path rom = mHome.Path() / "tarvel.qzb";
            Fakes::WriteHeaderRom(rom);
            config["CVars"]["gLauncher"]["Rom"] = "tarvel.qzb";
        }
        if (std::string(kind.name) == "Error") {
            // A console save that is far too short: an error of the setup check.
            std::ofstream(mHome.Path() / "short.sra") << std::string(1000, 'x');
            config["CVars"]["gLauncher"]["Save"] = "short.sra";
        }
        if (std::string(kind.name) == "Choice") {
            // A cartridge of no known edition, with battery RAM but no save yet: two notices.
            const std::vector<uint8_t> cartridge = Fakes::TobikCartridge("VORPLIN ODD", 3);
            std::ofstream(mHome.Path() / "odd.tobik", std::ios::binary)
                .write(reinterpret_cast<const char*>(cartridge.data()), static_cast<std::streamsize>(cartridge.size()));
            config["CVars"]["gLauncher"]["Tobik1"]["Enabled"] = 1;
            config["CVars"]["gLauncher"]["Tobik1"]["Rom"] = "odd.tobik";
            config["CVars"]["gLauncher"]["Tobik1"]["Save"] = "odd.sav";
        }
        std::ofstream(mHome.Path() / "quenlow.cfg.json") << config.dump();
    }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// Whether the box program (quenlow_box, beside the program) shows the program's box, rather than a copy of the
// program itself.
bool ShownByBoxProgram(pid_t program) {
    const std::vector<pid_t> below = Fakes::Descendants(program);
    return std::any_of(below.begin(), below.end(), [](pid_t pid) { return Fakes::ProgramName(pid) == "quenlow_box"; });
}

// Share of pixels in which two pictures of the same screen differ by more than the read-back's rounding.
double DifferingShare(const Fakes::RgbaImage& a, const Fakes::RgbaImage& b) {
    size_t differ = 0;
    for (size_t i = 0; i + 3 < a.Pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(static_cast<int>(a.Pixels[i + c]) - static_cast<int>(b.Pixels[i + c])) > 24) {
                ++differ;
                break;
            }
        }
    }
    return static_cast<double>(differ) / static_cast<double>(a.Pixels.size() / 4);
}

// On a display without a window manager, a box of each kind is shown by the box program and closed by a key twenty
// times in a row: each box takes the keyboard focus and gives it back to the launcher when it closes, and the launcher
// lives on through every close, draws the same screen afterwards and ends normally.
TEST_P(LauncherBoxes, ClosedTwentyTimesTheLauncherDrawsOn) {
    const BoxKind& kind = GetParam();
    Fakes::XDisplay x;
    if (!x.Open()) {
        GTEST_SKIP() << "cannot open the display";
    }
    PutSetup(kind);
    Fakes::TemporaryFolder bin("quenlow-empty-bin");
    const fs::path before = mOutput.Path() / "before.ppm";
    const fs::path after = mOutput.Path() / "after.ppm";
    const fs::path script = mOutput.Path() / "boxes.txt";
    {
        std::ofstream steps(script);
        steps << "10 move 155 134\n"
              << "12 shot " << before.string() << "\n";
        // Frames stand still while a box is up: each step waits for the box before it to close.
        for (int round = 0; round < kBoxRounds; ++round) {
            steps << 20 + 10 * round << " " << kind.action << "\n";
        }
        const int last = 20 + 10 * kBoxRounds;
        steps << last << " move 155 134\n" << last + 4 << " shot " << after.string() << "\n" << last + 10 << " quit\n";
    }
    Fakes::ProgramRun::Env env{
        {"LUMO_HOME", mHome.Path().string()}, {"PATH", bin.Path().string()}, {"PORT_LAUNCHER_SCRIPT", script.string()}};
    if (std::string(kind.name) == "Information") {
        env.emplace("PORT_LAUNCHER_OPEN_TOOLS", "1");
    } else {
        env.emplace("PORT_ANY_ROM", "1");
    }
    for (const char* name :
         {"PORT_NO_MESSAGEBOX", "PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
          "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SHOT", "PORT_LAUNCHER_HANDHELD", "SDL_VIDEODRIVER"}) {
        env.emplace(name, std::nullopt);
    }
    Fakes::ProgramRun run(QUENLOW_BINARY, {}, std::move(env), mOutput.Path());
    run.Start();
    for (int round = 0; round < kBoxRounds; ++round) {
        Window box = 0;
        ASSERT_TRUE(run.WaitFor(
            [&] {
                box = x.FindByTitlePrefix(kind.title, 0);
                return box != 0;
            },
            60s))
            << "box " << round + 1 << " did not come up\n"
            << run.Err() << Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log");
        EXPECT_TRUE(ShownByBoxProgram(run.Pid())) << "box " << round + 1 << " is not shown by quenlow_box";
        ASSERT_TRUE(run.WaitFor([&] { return x.Focus() == box; }, 10s))
            << "box " << round + 1 << " did not take the keyboard focus";
        // The key typed goes where the focus is; until the box has gone, it is typed again.
        ASSERT_TRUE(run.WaitFor(
            [&] {
                x.TypeKey(box, kind.closeKey);
                std::this_thread::sleep_for(100ms);
                return !x.Exists(box);
            },
            30s))
            << "box " << round + 1 << " did not close\n"
            << run.Err();
        ASSERT_TRUE(run.WaitFor([&] { return x.OwnedBy(x.Focus(), run.Pid()); }, 10s))
            << "the launcher did not get the keyboard focus back after box " << round + 1;
    }
    EXPECT_EQ(run.Wait(60s), 0) << run.Err();
    EXPECT_EQ(run.Err().find("X connection"), std::string::npos) << run.Err();
    const auto first = Fakes::ReadPpm(before);
    const auto last = Fakes::ReadPpm(after);
    ASSERT_TRUE(first.has_value() && last.has_value()) << run.Err();
    ASSERT_EQ(first->Pixels.size(), last->Pixels.size());
    EXPECT_LT(DifferingShare(*first, *last), 0.01);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LauncherBoxes, ::testing::ValuesIn(kBoxKinds),
                         [](const auto& kind) { return std::string(kind.param.name); });

} // namespace
