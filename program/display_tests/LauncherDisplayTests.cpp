#include "fakes/GoldenImage.h"
#include "fakes/HeaderRom.h"
#include "fakes/PpmImage.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether a picture's pixel is within `tolerance` of a 24-bit colour in every channel.
bool LauncherPixelIs(const Fakes::RgbaImage& picture, uint32_t x, uint32_t y, uint32_t rgb, int tolerance = 8) {
    const size_t at = (static_cast<size_t>(y) * picture.Width + x) * 4u;
    return std::abs(picture.Pixels[at] - static_cast<int>((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(picture.Pixels[at + 1] - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance &&
           std::abs(picture.Pixels[at + 2] - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

// The processor time a process has used so far, user and system, in clock ticks.
long long ProcessTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is the first, utime the 12th, stime the 13th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) {
            user = std::stoll(field);
        } else if (i == 13) {
            system = std::stoll(field);
        }
    }
    return user + system;
}

// The program without a ROM, which opens the launcher, on its own application folder.
class LauncherRun : public ::testing::Test {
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

    Fakes::ProgramRun Make(Fakes::ProgramRun::Env env, std::vector<std::string> args = {}) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        for (const char* name : {"PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW", "PORT_HEADLESS",
                                 "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SCRIPT", "PORT_LAUNCHER_SHOT",
                                 "PORT_LAUNCHER_HANDHELD", "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        return Fakes::ProgramRun(QUENLOW_BINARY, std::move(args), std::move(env), mOutput.Path());
    }

    // A 16 MiB image with the game's console header, chosen in the launcher; PORT_ANY_ROM lets it past the digest.
    fs::path ChooseHeaderRom(bool autoPlay) {
        const fs::path rom = mHome.Path() / "tarvel.qzb";
        Fakes::WriteHeaderRom(rom);
        nlohmann::json config;
        config["CVars"]["gLauncher"]["Rom"] = "tarvel.qzb";
        config["CVars"]["gLauncher"]["AutoPlay"] = autoPlay ? 1 : 0;
        std::ofstream(mHome.Path() / "quenlow.cfg.json") << config.dump();
        return rom;
    }

    nlohmann::json Config() const {
        std::ifstream file(mHome.Path() / "quenlow.cfg.json");
        return nlohmann::json::parse(file, nullptr, false);
    }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// The first screen a user meets: header, the bar with the console picture, "No Tarvel ROM" and its reason, the
// buttons and a PLAY that is off. The picture is taken three times (frames 58-60), then the run ends as a user
// leaving would.
TEST_F(LauncherRun, ShotWithoutRomShowsTheLauncherAndEndsCleanly) {
    const fs::path shot = mOutput.Path() / "launcher.ppm";
    auto run = Make({{"PORT_LAUNCHER_SHOT", shot.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_FALSE(fs::exists(mHome.Path() / "launcher-session.txt"));
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    EXPECT_EQ(picture->Width, 960u);
    EXPECT_EQ(picture->Height, 556u);
    // PLAY is off without a ROM and looks it: the plain button's face, not green.
    EXPECT_TRUE(LauncherPixelIs(*picture, 790, 470, 0x2A313C));
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_main", *picture, Fakes::ScreenshotTolerance()));
    // Leaving stores the choices: the default save, relative to the application folder.
    const auto config = Config();
    ASSERT_TRUE(config.is_object());
    EXPECT_EQ(config["CVars"]["gLauncher"]["Save"], "saves/tarvel.sra") << config.dump();
}

// A script clicks 16:9, Auto-play and Renderer: each choice is stored when it is made, and the renderer goes into the
// configuration for the next start.
TEST_F(LauncherRun, ScriptedClicksAreStoredAtOnce) {
    const fs::path script = mOutput.Path() / "clicks.txt";
    std::ofstream(script) << "# 16:9, Auto-play, Renderer\n"
                             "10 move 698 541\n"
                             "14 click 698 541\n"
                             "20 move 811 535\n"
                             "24 click 811 535\n"
                             "30 move 680 468\n"
                             "34 click 680 468\n"
                             "40 quit\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto config = Config();
    ASSERT_TRUE(config.is_object());
    EXPECT_EQ(config["CVars"]["gPort"]["Aspect"], 1) << config.dump();
    EXPECT_EQ(config["CVars"]["gLauncher"]["AutoPlay"], 1) << config.dump();
    // OpenGL runs here; the next renderer offered is Vulkan.
    EXPECT_EQ(config["CVars"]["gLauncher"]["Renderer"], 4) << config.dump();
    EXPECT_EQ(config["Window"]["Backend"]["Id"], 4) << config.dump();
    EXPECT_EQ(config["Window"]["Backend"]["Name"], "Vulkan") << config.dump();
}

// Enter from a script: the key is held over a frame (ImGui 1.86 drops a press released within one frame), the checks
// pass and the ROM is handed to the entry, which reads it (PORT_ANY_ROM takes any image with a console header).
TEST_F(LauncherRun, ScriptedEnterHandsTheRomOver) {
    const fs::path rom = ChooseHeaderRom(false);
    const fs::path script = mOutput.Path() / "enter.txt";
    std::ofstream(script) << "10 key Enter\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}, {"PORT_ANY_ROM", "1"}});
    run.Start();
    ASSERT_TRUE(run.WaitFor([&] { return run.Err().find("PORT_ANY_ROM is set") != std::string::npos; }, 60s))
        << run.Err();
    EXPECT_NE(run.Err().find(rom.string()), std::string::npos) << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
}

// PORT_LAUNCHER_PLAY_AFTER 0 presses PLAY after the first frame once the checks pass.
TEST_F(LauncherRun, PlayAfterStartsOnceTheChecksPass) {
    const fs::path rom = ChooseHeaderRom(false);
    auto run = Make({{"PORT_LAUNCHER_PLAY_AFTER", "0"}, {"PORT_ANY_ROM", "1"}});
    run.Start();
    ASSERT_TRUE(run.WaitFor([&] { return run.Err().find("PORT_ANY_ROM is set") != std::string::npos; }, 60s))
        << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
}

// Auto-play on and a setup that passes, but "--launcher" given: the launcher shows (its picture is taken) and the
// run ends there.
TEST_F(LauncherRun, LauncherOptionOverridesAutoPlay) {
    ChooseHeaderRom(true);
    const fs::path shot = mOutput.Path() / "forced.ppm";
    auto run = Make({{"PORT_LAUNCHER_SHOT", shot.string()}, {"PORT_ANY_ROM", "1"}}, {"--launcher"});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_EQ(run.Err().find("PORT_ANY_ROM is set"), std::string::npos) << "the game was started: " << run.Err();
    // With a ROM that passes, PLAY is on: green.
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    EXPECT_TRUE(LauncherPixelIs(*picture, 790, 470, 0x2EA043));
}

// The pointer on "Import save": its long tip wraps inside the window instead of running past the right edge, and sits
// above the button instead of over it and past the window's lower edge.
TEST_F(LauncherRun, ImportTipWrapsInsideTheWindow) {
    const fs::path shot = mOutput.Path() / "tip.ppm";
    const fs::path script = mOutput.Path() / "tip.txt";
    std::ofstream(script) << "10 move 500 509\n"
                             "30 shot "
                          << shot.string() << "\n"
                          << "40 quit\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    // The pointed button shows its face (hovered) around its label...
    int face = 0;
    for (uint32_t y = 498; y < 521; ++y) {
        for (uint32_t x = 452; x < 549; ++x) {
            face += LauncherPixelIs(*picture, x, y, 0x353D4A) ? 1 : 0;
        }
    }
    EXPECT_GT(face, 1950);
    // ...and the bar's last rows, right of the screen shape's buttons, keep the bar's fill: no tip runs into the edge.
    int covered = 0;
    for (uint32_t y = 548; y < picture->Height; ++y) {
        for (uint32_t x = 730; x < 950; ++x) {
            covered += LauncherPixelIs(*picture, x, y, 0x1A1F27) ? 0 : 1;
        }
    }
    EXPECT_EQ(covered, 0);
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_import_tip", *picture, Fakes::ScreenshotTolerance()));
}

// Handheld, with the pad's keys: "Import save", and the browser's accept on the current save. The import is told under
// the save line and in the log, and the save setting points at the working copy.
TEST_F(LauncherRun, ImportIsToldOnScreenAndInTheLog) {
    const fs::path source = mOutput.Path() / "lib" / "old.sra";
    Fakes::TemporaryFolder::Write(source, std::string(32768, '\0'));
    nlohmann::json settings;
    settings["CVars"]["gLauncher"]["Save"] = source.string();
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << settings.dump();
    const fs::path shot = mOutput.Path() / "imported.ppm";
    const fs::path script = mOutput.Path() / "import.txt";
    std::ofstream(script) << "# from Files & help down to Controls, left twice to Import save\n"
                             "20 key Down\n"
                             "30 key Left\n"
                             "40 key Left\n"
                             "50 key Enter\n"
                             "80 key Enter\n"
                             "100 shot "
                          << shot.string() << "\n"
                          << "110 quit\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}, {"PORT_LAUNCHER_HANDHELD", "1"}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_TRUE(fs::exists(mHome.Path() / "saves" / "old-imported.sra"));
    const auto config = Config();
    ASSERT_TRUE(config.is_object());
    EXPECT_EQ(config["CVars"]["gLauncher"]["Save"], "saves/old-imported.sra") << config.dump();
    const std::string log = Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log");
    EXPECT_NE(log.find("Imported save '" + source.string() + "' as '"), std::string::npos) << log;
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    // The note, in the pass colour, under the save line.
    int told = 0;
    for (uint32_t y = 378; y < 398; ++y) {
        for (uint32_t x = 48; x < 300; ++x) {
            told += LauncherPixelIs(*picture, x, y, 0x2EA043, 24) ? 1 : 0;
        }
    }
    EXPECT_GT(told, 100);
}

// The pointer on the PLAY that is off: a tip above it gives the ROM check's reason.
TEST_F(LauncherRun, PlayThatIsOffSaysWhy) {
    const fs::path shot = mOutput.Path() / "play.ppm";
    const fs::path script = mOutput.Path() / "play.txt";
    std::ofstream(script) << "10 move 845 485\n"
                             "14 click 845 485\n"
                             "30 shot "
                          << shot.string() << "\n"
                          << "40 quit\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    // Between the cards and the bar, above PLAY, only the window's and the bar's fills and the bar's line are drawn
    // without the tip.
    int tip = 0;
    for (uint32_t y = 428; y < 448; ++y) {
        for (uint32_t x = 800; x < 936; ++x) {
            const bool plain = LauncherPixelIs(*picture, x, y, 0x12161D) || LauncherPixelIs(*picture, x, y, 0x1A1F27) ||
                               LauncherPixelIs(*picture, x, y, 0x2A313C);
            tip += plain ? 0 : 1;
        }
    }
    EXPECT_GT(tip, 100);
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_play_off_tip", *picture, Fakes::ScreenshotTolerance()));
}

// Handheld: a page opened with the pad's accept takes its own first item as the focus at once, not the header's
// "Files & help" drawn before every page.
TEST_F(LauncherRun, PageOpenedByThePadFocusesItsFirstItem) {
    ChooseHeaderRom(false);
    const fs::path shot = mOutput.Path() / "controls.ppm";
    const fs::path script = mOutput.Path() / "pad.txt";
    std::ofstream(script) << "# from PLAY down to Controls, open it\n"
                             "20 key Down\n"
                             "30 key Enter\n"
                             "40 shot "
                          << shot.string() << "\n"
                          << "50 quit\n";
    auto run =
        Make({{"PORT_LAUNCHER_SCRIPT", script.string()}, {"PORT_LAUNCHER_HANDHELD", "1"}, {"PORT_ANY_ROM", "1"}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    // The focus frame (#F0B429) is not around "Files & help" (the frame's top edge would run at y 5-8)...
    for (uint32_t x = 810; x < 930; x += 10) {
        EXPECT_FALSE(LauncherPixelIs(*picture, x, 6, 0xF0B429, 24)) << "at " << x;
    }
    // ...but on the page, below its header.
    int framed = 0;
    for (uint32_t y = 52; y < picture->Height; ++y) {
        for (uint32_t x = 0; x < picture->Width; ++x) {
            framed += LauncherPixelIs(*picture, x, y, 0xF0B429, 24) ? 1 : 0;
        }
    }
    EXPECT_GT(framed, 100);
}

// Left alone, the launcher shows its kept picture again instead of drawing it, and waits for input between the
// pictures of a screen that does not change: it costs under 5 % of a core on the software renderer. The ROM check's
// verdict is in the log from the first frame.
TEST_F(LauncherRun, UntouchedLauncherCostsLittle) {
    auto run = Make({}, {"--launcher"});
    run.Start();
    // Past the start-up: the fonts, the first pictures and the programs of the GUI.
    ASSERT_TRUE(run.WaitFor([&] { return fs::exists(mHome.Path() / "launcher-session.txt"); }, 60s)) << run.Err();
    std::this_thread::sleep_for(6s);
    const long long before = ProcessTicks(run.Pid());
    constexpr int kSeconds = 8;
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const long long used = ProcessTicks(run.Pid()) - before;
    const double share = static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / kSeconds;
    EXPECT_LT(share, 0.05) << used << " ticks in " << kSeconds << " s";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    const std::string log = Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log");
    EXPECT_NE(log.find("Launcher ROM check of '': No ROM loaded"), std::string::npos) << log;
}

// The resolution list opened by its switch shows above the Graphics panel, twelve rows with the current one marked.
TEST_F(LauncherRun, ResolutionListOpensAboveThePanel) {
    const fs::path shot = mOutput.Path() / "list.ppm";
    auto run = Make({{"PORT_LAUNCHER_OPEN_GRAPHICS", "1"},
                     {"PORT_LAUNCHER_OPEN_RESOLUTION", "1"},
                     {"PORT_LAUNCHER_SHOT", shot.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto picture = Fakes::ReadPpm(shot);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_resolution_list", *picture, Fakes::ScreenshotTolerance()));
}

// A click opens the resolution list and a click on its "3x" row picks it: whole multiples scale by integers, and the
// choice is saved at once.
TEST_F(LauncherRun, ClickOnAResolutionRowSelectsIt) {
    const fs::path script = mOutput.Path() / "list.txt";
    std::ofstream(script) << "10 move 340 159\n"
                             "14 click 340 159\n"
                             "24 move 300 235\n"
                             "28 click 300 235\n"
                             "40 quit\n";
    auto run = Make({{"PORT_LAUNCHER_OPEN_GRAPHICS", "1"}, {"PORT_LAUNCHER_SCRIPT", script.string()}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    const auto config = Config();
    ASSERT_TRUE(config.is_object());
    const auto& resolution = config["CVars"]["gPort"]["Resolution"];
    EXPECT_EQ(resolution["Mode"], 1) << config.dump();
    EXPECT_EQ(resolution["Multiple"], 3) << config.dump();
    EXPECT_EQ(resolution["Upscale"], 0) << config.dump();
}

// The handheld layout with the pad's keys alone: to "Change ROM", into the browser, moves there, into a folder and
// onto the ROM. The browser takes every press; under it the screen shape, smooth motion and the text font stay, and
// the launcher's focus is back on "Change ROM" when the browser closes.
TEST_F(LauncherRun, PadKeysChooseARomThroughTheBrowser) {
    Fakes::TemporaryFolder::Write(mOutput.File("lib/carts/tarvel.qzb"), "made-up image");
    Fakes::TemporaryFolder::Write(mOutput.File("lib/notes.txt"), "not a ROM");
    fs::create_directories(mOutput.Path() / "lib" / "empty");
    nlohmann::json settings;
    settings["CVars"]["gLauncher"]["Rom"] = mOutput.File("lib/gone.qzb");
    for (const char* off : {"Aspect", "Interpolate", "TextFont"}) {
        settings["CVars"]["gPort"][off] = 0;
    }
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << settings.dump();

    const fs::path chosen = mOutput.Path() / "chosen.ppm";
    const fs::path script = mOutput.Path() / "pad.txt";
    std::ofstream(script) << "# to Change ROM from Files & help\n"
                             "20 key Down\n"
                             "30 key Left\n"
                             "40 key Left\n"
                             "50 key Left\n"
                             "60 key Enter\n"
                             "# in the browser: down to the buttons and back up, into carts/, onto the ROM\n"
                             "80 key Down\n"
                             "90 key Down\n"
                             "100 key Up\n"
                             "110 key Up\n"
                             "120 key Enter\n"
                             "130 key Enter\n"
                             "150 shot "
                          << chosen.string() << "\n"
                          << "160 quit\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}, {"PORT_LAUNCHER_HANDHELD", "1"}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    auto stored = Config();
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["CVars"]["gLauncher"]["Rom"], mOutput.File("lib/carts/tarvel.qzb")) << stored.dump();
    for (const char* off : {"Aspect", "Interpolate", "TextFont"}) {
        EXPECT_EQ(stored["CVars"]["gPort"][off], 0) << off << " in " << stored.dump();
    }
    const auto picture = Fakes::ReadPpm(chosen);
    ASSERT_TRUE(picture.has_value()) << run.Err();
    EXPECT_TRUE(Fakes::MatchesGolden("launcher_handheld_rom_chosen", *picture, Fakes::ScreenshotTolerance()));
}

// The log of a first run tells the story: the launcher's window as it is shown, what PLAY started the game with, the
// game's window, and the signal that ended the run.
TEST_F(LauncherRun, LogSaysWhatWasShownChosenAndWhyTheRunEnded) {
    const fs::path rom = ChooseHeaderRom(false);
    const fs::path script = mOutput.Path() / "enter.txt";
    std::ofstream(script) << "10 key Enter\n";
    auto run = Make({{"PORT_LAUNCHER_SCRIPT", script.string()}, {"PORT_ANY_ROM", "1"}});
    run.Start();
    const fs::path logFile = mHome.Path() / "logs" / "quenlow.log";
    ASSERT_TRUE(run.WaitFor(
        [&] { return Fakes::TemporaryFolder::Read(logFile).find("] [info] Window: ") != std::string::npos; }, 60s))
        << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    const std::string log = Fakes::TemporaryFolder::Read(logFile);
    const size_t launcher = log.find("[info] Launcher window: 960 x 556 pixels\n");
    const size_t start = log.find("[info] Starting the game: ROM " + rom.string() + ", console save " +
                                  (mHome.Path() / "saves" / "tarvel.sra").string() + "\n");
    const size_t game = log.find("[info] Window: 640 x 480 pixels\n");
    const size_t end = log.find("[info] Quenlow ends with status 0 (SIGTERM)\n");
    EXPECT_NE(launcher, std::string::npos) << log;
    EXPECT_NE(start, std::string::npos) << log;
    EXPECT_NE(game, std::string::npos) << log;
    EXPECT_NE(end, std::string::npos) << log;
    EXPECT_TRUE(launcher < start && start < game && game < end) << log;
}

// Edits that an earlier run kept aside are named in the launcher, which shows even with Auto-play on.
TEST_F(LauncherRun, EditsKeptAsideOverrideAutoPlay) {
    ChooseHeaderRom(true);
    const std::string kept = (mHome.Path() / "saves" / "tarvel.sra.unsaved-1").string();
    Fakes::TemporaryFolder::Write(mHome.Path() / "unsaved-edits.txt", kept + "\n");
    const fs::path shot = mOutput.Path() / "kept.ppm";
    auto run = Make({{"PORT_LAUNCHER_SHOT", shot.string()}, {"PORT_ANY_ROM", "1"}});
    ASSERT_EQ(Fakes::ProgramRun::Run(run, 90s), 0) << run.Err();
    EXPECT_TRUE(fs::exists(shot)) << run.Err();
    EXPECT_EQ(run.Err().find("PORT_ANY_ROM is set"), std::string::npos) << "the game was started: " << run.Err();
    EXPECT_NE(Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log").find("are kept in " + kept),
              std::string::npos);
}

// The launcher's window on the X server, found by its owner, with the canvas placed as the launcher places it.
class LauncherOnScreen {
public:
    LauncherOnScreen(Fakes::XDisplay& x, Fakes::ProgramRun& run) : mX(x) {
        run.WaitFor(
            [&] {
                mWindow = mX.FindByTitlePrefix("Pellaroo Tarvel", run.Pid());
                return mWindow != 0;
            },
            60s);
        int width = 0;
        int height = 0;
        if (mWindow != 0 && mX.Geometry(mWindow, mLeft, mTop, width, height)) {
            mScale = std::min(width / 960.0, height / 556.0);
            mLeft += static_cast<int>(std::lround((width - 960.0 * mScale) / 2));
            mTop += static_cast<int>(std::lround((height - 556.0 * mScale) / 2));
        }
    }

    Window Id() const { return mWindow; }

    // The screen point of a canvas point.
    int ScreenX(double x) const { return mLeft + static_cast<int>(std::lround(x * mScale)); }
    int ScreenY(double y) const { return mTop + static_cast<int>(std::lround(y * mScale)); }

    std::vector<uint32_t> Grab() {
        mX.Raise(mWindow);
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels = mX.Grab(mWindow, width, height);
        mWidth = width;
        return pixels;
    }

    // The colour at a canvas point of a picture from Grab.
    uint32_t At(const std::vector<uint32_t>& pixels, double x, double y) const {
        const size_t at = static_cast<size_t>(ScreenY(y) - mTop) * static_cast<size_t>(mWidth) +
                          static_cast<size_t>(ScreenX(x) - mLeft);
        return at < pixels.size() ? pixels[at] : 0u;
    }

    // Grabs until the picture meets the condition or `limit` passes; the last picture.
    std::vector<uint32_t> WaitFor(const std::function<bool(const std::vector<uint32_t>&)>& condition,
                                  std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::vector<uint32_t> pixels = Grab();
        while (!condition(pixels) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(100ms);
            pixels = Grab();
        }
        return pixels;
    }

private:
    Fakes::XDisplay& mX;
    Window mWindow = 0;
    int mLeft = 0;
    int mTop = 0;
    int mWidth = 0;
    double mScale = 1.0;
};

// Pixels of two pictures of one size that differ by more than a small step in a channel.
size_t LauncherPixelsApart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    size_t apart = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 8) {
                ++apart;
                break;
            }
        }
    }
    return apart;
}

bool LauncherColourNear(uint32_t colour, uint32_t rgb) {
    return LauncherPixelsApart({colour}, {rgb}) == 0;
}

// The window's title reaches the window manager whole, em dash included: in the UTF-8 _NET_WM_NAME that taskbars
// show and in the older WM_NAME.
TEST_F(LauncherRun, TitleReachesBothNameProperties) {
    auto run = Make({}, {"--launcher"});
    run.Start();
    Fakes::XDisplay x;
    ASSERT_TRUE(x.Open());
    LauncherOnScreen launcher(x, run);
    ASSERT_NE(launcher.Id(), 0u) << run.Err();
    const std::string title = "Pellaroo Tarvel \xE2\x80\x94 Launcher";
    EXPECT_EQ(x.NetWmName(launcher.Id()), title);
    EXPECT_EQ(x.WmName(launcher.Id()), title);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
}

// Without a window manager, buttons light up under the pointer and their tips go when it leaves, whether the pointer
// is moved by the input device or put somewhere without one (as window managers and input tools warp it), also after
// a click.
TEST_F(LauncherRun, HoverAndTipsFollowThePointer) {
    auto run = Make({}, {"--launcher"});
    run.Start();
    Fakes::XDisplay x;
    ASSERT_TRUE(x.Open());
    LauncherOnScreen launcher(x, run);
    ASSERT_NE(launcher.Id(), 0u) << run.Err();
    const struct {
        const char* name;
        void (Fakes::XDisplay::*move)(int, int);
    } kWays[] = {{"by the device", &Fakes::XDisplay::MovePointerByDevice},
                 {"by a warp", &Fakes::XDisplay::WarpPointer}};
    // A point of "Sound"'s face beside its label.
    constexpr double kSoundX = 240;
    constexpr double kSoundY = 539;
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.name);
        const auto moveTo = [&](int sx, int sy) { (x.*way.move)(sx, sy); };
        moveTo(0, 0);
        // Drawn and settled: "Sound" plain, and two pictures in a row alike.
        std::vector<uint32_t> previous;
        const std::vector<uint32_t> plain = launcher.WaitFor(
            [&](const std::vector<uint32_t>& pixels) {
                const bool settled = LauncherColourNear(launcher.At(pixels, kSoundX, kSoundY), 0x2A313C) &&
                                     LauncherPixelsApart(pixels, previous) == 0;
                previous = pixels;
                return settled;
            },
            60s);
        ASSERT_TRUE(LauncherColourNear(launcher.At(plain, kSoundX, kSoundY), 0x2A313C));

        moveTo(launcher.ScreenX(kSoundX), launcher.ScreenY(kSoundY));
        const auto hovered = launcher.WaitFor([&](const std::vector<uint32_t>& pixels) {
            return LauncherColourNear(launcher.At(pixels, kSoundX, kSoundY), 0x353D4A);
        });
        EXPECT_TRUE(LauncherColourNear(launcher.At(hovered, kSoundX, kSoundY), 0x353D4A));

        // Onto the bar's empty middle, inside the window: the button and its tip go back.
        moveTo(launcher.ScreenX(480), launcher.ScreenY(470));
        const auto left = launcher.WaitFor(
            [&](const std::vector<uint32_t>& pixels) { return LauncherPixelsApart(pixels, plain) == 0; });
        EXPECT_EQ(LauncherPixelsApart(left, plain), 0u);

        // A click on "4:3" (already chosen) shows its tip; the pointer leaving the window takes it away.
        moveTo(launcher.ScreenX(642), launcher.ScreenY(541));
        x.ClickByDevice();
        const auto tip = launcher.WaitFor(
            [&](const std::vector<uint32_t>& pixels) { return LauncherPixelsApart(pixels, plain) > 200; });
        EXPECT_GT(LauncherPixelsApart(tip, plain), 200u);
        moveTo(0, 0);
        const auto gone = launcher.WaitFor(
            [&](const std::vector<uint32_t>& pixels) { return LauncherPixelsApart(pixels, plain) == 0; });
        EXPECT_EQ(LauncherPixelsApart(gone, plain), 0u);
    }
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
}

} // namespace
