#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Fakes::XDisplay;

// An X server of its own with a screen of the given size, for a test that needs a small display; stopped with the
// test.
class PrivateXServer {
public:
    PrivateXServer(int width, int height, const std::filesystem::path& folder) {
        for (int n = 180; n < 240 && mName.empty(); ++n) {
            if (NumberFree(n)) {
                mName = ":" + std::to_string(n);
            }
        }
        if (mName.empty()) {
            return;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        mServer = std::make_unique<Fakes::ProgramRun>(
            "/usr/bin/Xvfb", std::vector<std::string>{mName, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            Fakes::ProgramRun::Env{}, folder);
        mServer->Start();
        const std::string socket = "/tmp/.X11-unix/X" + mName.substr(1);
        mServer->WaitFor([&] { return fs::exists(socket); }, 20s);
        std::this_thread::sleep_for(100ms);
    }

    // Asked to end, the server removes its lock and socket; killed, it would leave them behind, and on a machine
    // that runs the tests often the stale ones would use up every number.
    ~PrivateXServer() {
        if (mServer) {
            mServer->Signal(SIGTERM);
            mServer->Wait(5s);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Name() const { return mName; }

private:
    // Free: no lock, or a lock whose server has gone (its stale lock and socket are cleared for the new one).
    static bool NumberFree(int n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(lock)) {
            return !fs::exists(socket);
        }
        long pid = 0;
        if (!(std::ifstream(lock) >> pid) || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            return false;
        }
        std::error_code ignored;
        fs::remove(lock, ignored);
        fs::remove(socket, ignored);
        return !fs::exists(lock) && !fs::exists(socket);
    }

    std::string mName;
    std::unique_ptr<Fakes::ProgramRun> mServer;
};

class Smoke : public Fakes::XDisplayTest {
protected:
    // The scene runner on its own ROM, written first into the output folder, with its flash file in `work`.
    Fakes::ProgramRun MakeScene(std::vector<std::string> args, Fakes::ProgramRun::Env env = {}) {
        const fs::path rom = mOutput.Path() / "scene.rom";
        Fakes::ProgramRun write(QUENLOW_SCENE_RUN_BINARY, {"--write-rom", rom.string()}, {}, mOutput.Path());
        write.Start();
        EXPECT_EQ(write.Wait(30s), 0) << write.Err();
        const fs::path work = mOutput.Path() / "work";
        fs::create_directories(work);
        args.push_back(rom.string());
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_LANGUAGE", "2");
        env.emplace("PORT_SKIP_OPENING", "1");
        env.emplace("PORT_FLASH_FILE", (work / "scene.flash").string());
        env.emplace("PORT_SAFE_MODE", std::nullopt);
        env.emplace("PORT_FORCE_LAUNCHER", std::nullopt);
        env.emplace("PORT_HIDDEN_WINDOW", std::nullopt);
        env.emplace("PORT_HEADLESS", std::nullopt);
        return Fakes::ProgramRun(QUENLOW_SCENE_RUN_BINARY, std::move(args), std::move(env), mOutput.Path());
    }

    Fakes::ProgramRun Make(std::vector<std::string> args = {}, Fakes::ProgramRun::Env env = {}) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_SAFE_MODE", std::nullopt);
        env.emplace("PORT_FORCE_LAUNCHER", std::nullopt);
        env.emplace("PORT_HIDDEN_WINDOW", std::nullopt);
        env.emplace("PORT_HEADLESS", std::nullopt);
        env.emplace("SDL_VIDEODRIVER", std::nullopt);
        return Fakes::ProgramRun(QUENLOW_BINARY, std::move(args), std::move(env), mOutput.Path());
    }

    // The title shows a picture rate only after pictures have been presented for half a second.
    Window WaitForPresentedFrames(Fakes::ProgramRun& run, const std::string& title = "Quenlow - ") {
        Window window = 0;
        run.WaitFor(
            [&] {
                window = mX.FindByTitlePrefix(title, run.Pid());
                return window != 0;
            },
            60s);
        return window;
    }

    Window WaitForLauncher(Fakes::ProgramRun& run) { return WaitForPresentedFrames(run, "Pellaroo Tarvel"); }

    // The launcher covers its window: its background, and the fill of the player cards and the bar.
    void ExpectLauncher(Window window) {
        size_t background = 0;
        size_t bar = 0;
        size_t total = 1;
        const auto until = std::chrono::steady_clock::now() + 20s;
        do {
            mX.Raise(window);
            std::this_thread::sleep_for(100ms);
            int width = 0;
            int height = 0;
            const auto pixels = mX.Grab(window, width, height);
            ASSERT_FALSE(pixels.empty());
            total = pixels.size();
            background = static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0x12161Du));
            bar = static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0x1A1F27u));
        } while ((background + bar < total * 2 / 3 || background < total / 8 || bar < total / 10) &&
                 std::chrono::steady_clock::now() < until);
        EXPECT_GT(background + bar, total * 2 / 3);
        EXPECT_GT(background, total / 8);
        EXPECT_GT(bar, total / 10);
    }

    void ExpectCleanEnd(Fakes::ProgramRun& run) {
        EXPECT_EQ(run.Wait(30s), 0) << run.Err();
        EXPECT_FALSE(fs::exists(mHome.Path() / "launcher-session.txt"));
        std::ifstream file(mHome.Path() / "quenlow.cfg.json");
        const auto config = nlohmann::json::parse(file, nullptr, false);
        ASSERT_TRUE(config.is_object());
        EXPECT_TRUE(config["Window"]["Width"].is_number_integer()) << config.dump();
        EXPECT_EQ(config["CVars"]["gPort"]["ControlsVersion"], 1) << config.dump();
        EXPECT_TRUE(fs::exists(mHome.Path() / "gamecontrollerdb.txt"));
        EXPECT_TRUE(fs::exists(mHome.Path() / "logs" / "quenlow.log"));
    }

    // The scene runner's files: a folder of its own inside LUMO_HOME.
    fs::path SceneHome() const { return mHome.Path() / "scene-run"; }

    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

TEST_F(Smoke, WithoutRomShowsTheLauncherAndEndsCleanlyWhenClosed) {
    auto run = Make();
    run.Start();
    const Window window = WaitForLauncher(run);
    ASSERT_NE(window, 0u) << run.Err();
    std::ifstream marker(mHome.Path() / "launcher-session.txt");
    std::string word;
    std::getline(marker, word);
    EXPECT_EQ(word, "game");

    ExpectLauncher(window);
    mX.RequestClose(window);
    ExpectCleanEnd(run);
}

// The console open from the start, in the default 640 x 480 window: it ends inside the window, and the banner
// and the menu bar (hidden until F1) leave the top rows dark. A ROM is given (the check off), as without one the
// launcher covers the window.
TEST_F(Smoke, FirstScreenKeepsTheConsoleInsideAndTheBannerOffIt) {
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << R"({"CVars": {"gConsoleEnabled": 1}})";
    const fs::path rom = mHome.Path() / "tarvel.qzb";
    { std::ofstream file(rom, std::ios::binary); }
    fs::resize_file(rom, 16u << 20);
    auto run = Make({rom.string()}, {{"PORT_ANY_ROM", "1"}});
    run.Start();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    const auto at = [&](int x, int y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    const auto until = std::chrono::steady_clock::now() + 20s;
    do {
        mX.Raise(window);
        std::this_thread::sleep_for(100ms);
        pixels = mX.Grab(window, width, height);
        ASSERT_FALSE(pixels.empty());
    } while (at(300, 300) == 0 && std::chrono::steady_clock::now() < until);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    EXPECT_NE(at(300, 300), 0u) << "the console covers the middle";
    EXPECT_EQ(at(300, height - 1), 0u) << "the console reaches the bottom edge";
    size_t whiteOnTop = 0;
    for (int y = 0; y < 56; ++y) {
        for (int x = 0; x < width; ++x) {
            whiteOnTop += at(x, y) == 0xFFFFFF ? 1 : 0;
        }
    }
    EXPECT_EQ(whiteOnTop, 0u) << "banner or menu bar text above the console";
    mX.RequestClose(window);
    ExpectCleanEnd(run);
}

// A first SIGTERM while an error box waits for the user ends the run and takes the box away; the run still ends with
// the status of the ROM's refusal.
TEST_F(Smoke, FirstSignalDuringTheWrongRomBoxEndsTheRunAndTheBox) {
    const fs::path rom = mHome.Path() / "other.qzb";
    std::ofstream(rom, std::ios::binary) << "hello";
    auto run = Make({rom.string()}, {{"PORT_NO_MESSAGEBOX", std::nullopt}});
    run.Start();
    Window box = 0;
    // The box runs in a child process of the program; a box of another program has no such parent.
    const auto hasChild = [&] {
        std::ifstream children("/proc/" + std::to_string(run.Pid()) + "/task/" + std::to_string(run.Pid()) +
                               "/children");
        std::string first;
        return static_cast<bool>(children >> first);
    };
    ASSERT_TRUE(run.WaitFor(
        [&] {
            box = mX.FindByTitlePrefix("Quenlow: wrong ROM", 0);
            return box != 0 && hasChild();
        },
        60s))
        << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(10s), 1) << run.Err();
    Window left = 0;
    const auto until = std::chrono::steady_clock::now() + 5s;
    do {
        std::this_thread::sleep_for(50ms);
        left = mX.FindByTitlePrefix("Quenlow: wrong ROM", 0);
    } while (left != 0 && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(left, 0u) << "the box outlived the run";
}

// The text colour of SDL's message boxes; their fonts are drawn without smoothing.
bool IsBoxText(uint32_t p) {
    return p == 0xD1CFCD;
}

// The longest box the program shows, the wrong-ROM report with both digests and a long path, on a 1024 x 768 screen:
// it fits the screen with room to spare, and every line of its text ends inside it.
TEST_F(Smoke, WrongRomBoxFitsASmallScreen) {
    Fakes::TemporaryFolder serverOutput{"quenlow-xvfb"};
    PrivateXServer server(1024, 768, serverOutput.Path());
    ASSERT_FALSE(server.Name().empty()) << "no free display number";
    XDisplay small(server.Name().c_str());
    ASSERT_TRUE(small.Open()) << Fakes::TemporaryFolder::Read(serverOutput.Path() / "stderr.txt");
    ASSERT_EQ(small.ScreenWidth(), 1024);

    // The scene runner's own ROM with one byte changed: the right size, another digest.
    const fs::path folder = mHome.Path() / "console dumps kept from the old machine" / "pellaroo tarvel (japan)";
    fs::create_directories(folder);
    const fs::path rom = folder / "tarvel-dump-from-the-second-cartridge.qzb";
    {
        Fakes::ProgramRun write(QUENLOW_SCENE_RUN_BINARY, {"--write-rom", rom.string()}, {}, mOutput.Path());
        write.Start();
        ASSERT_EQ(write.Wait(30s), 0) << write.Err();
        std::fstream bytes(rom, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(100);
        bytes.put('\x5A');
    }
    Fakes::ProgramRun run(QUENLOW_SCENE_RUN_BINARY, {rom.string()},
                          {{"DISPLAY", server.Name()},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"LUMO_HOME", mHome.Path().string()},
                           {"PORT_NO_MESSAGEBOX", std::nullopt},
                           {"PORT_ANY_ROM", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt}},
                          mOutput.Path());
    run.Start();
    Window box = 0;
    ASSERT_TRUE(run.WaitFor(
        [&] {
            box = small.FindByTitlePrefix("Quenlow: wrong ROM", 0);
            return box != 0;
        },
        60s))
        << run.Err();
    EXPECT_NE(run.Err().find("SHA-1 "), std::string::npos) << run.Err();

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int right = -1;
    int left = 0;
    std::set<int> textRows;
    const auto until = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(small.Geometry(box, x, y, width, height));
        pixels = small.Grab(box, width, height);
        // X refuses to read a window that lies partly off the screen.
        ASSERT_FALSE(pixels.empty()) << "the box cannot be read back: it is " << width << " pixels wide at " << x;
        right = -1;
        left = width;
        textRows.clear();
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                if (IsBoxText(
                        pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)])) {
                    right = std::max(right, column);
                    left = std::min(left, column);
                    textRows.insert(row);
                }
            }
        }
    } while (textRows.empty() && std::chrono::steady_clock::now() < until);

    EXPECT_GE(x, 0);
    EXPECT_LE(x + width, 1024);
    EXPECT_LE(width, 1024 * 82 / 100) << "the box takes more than about four fifths of the screen";
    EXPECT_LE(y + height, 768);
    ASSERT_FALSE(textRows.empty()) << "no text drawn";
    // Text on both sides stays clear of the box's edges: nothing is cut off.
    EXPECT_GT(left, 2);
    EXPECT_LT(right, width - 3);
    run.Signal(SIGTERM);
    EXPECT_TRUE(run.Wait(10s).has_value());
}

// With a ROM taken (the check off) the banner's one long sentence wraps inside the 640-pixel window instead of
// running off its right edge.
TEST_F(Smoke, BannerWithARomWrapsInsideTheWindow) {
    const fs::path rom = mHome.Path() / "a folder with a rather long name for the console dumps" / "tarvel.qzb";
    fs::create_directories(rom.parent_path());
    { std::ofstream file(rom, std::ios::binary); }
    fs::resize_file(rom, 16u << 20);
    auto run = Make({rom.string()}, {{"PORT_ANY_ROM", "1"}});
    run.Start();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();
    int width = 0;
    int height = 0;
    int rightmost = -1;
    std::set<int> rows;
    const auto until = std::chrono::steady_clock::now() + 20s;
    do {
        mX.Raise(window);
        std::this_thread::sleep_for(100ms);
        const auto pixels = mX.Grab(window, width, height);
        ASSERT_FALSE(pixels.empty());
        rightmost = -1;
        rows.clear();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] == 0xFFFFFF) {
                    rightmost = std::max(rightmost, x);
                    rows.insert(y);
                }
            }
        }
    } while (rows.empty() && std::chrono::steady_clock::now() < until);
    ASSERT_GE(rightmost, 0) << "no banner";
    EXPECT_LT(rightmost, width - 8) << "the banner runs into the window's right edge";
    // More than two lines of text: the sentence was broken between words.
    EXPECT_GT(*rows.rbegin() - *rows.begin(), 2 * 16);
    mX.RequestClose(window);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
}

// Vulkan chosen, no driver to be found: the run says so and ends, and the next start uses OpenGL.
TEST_F(Smoke, ConfiguredVulkanWithoutADriverSaysSo) {
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << R"({"Window": {"Backend": {"Id": 4, "Name": "Vulkan"}}})";
    auto run = Make({}, {{"VK_ICD_FILENAMES", "/nonexistent/icd.json"}, {"VK_DRIVER_FILES", "/nonexistent/icd.json"}});
    EXPECT_EQ(Fakes::ProgramRun::Run(run, 60s), 1) << run.Err();
    EXPECT_NE(run.Err().find("The Vulkan renderer stopped working."), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find("No Vulkan driver with a device was found."), std::string::npos) << run.Err();
    std::ifstream file(mHome.Path() / "quenlow.cfg.json");
    const auto config = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(config.is_object());
    EXPECT_EQ(config["Window"]["Backend"]["Id"], 2) << config.dump();
    std::ifstream log(mHome.Path() / "logs" / "quenlow.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("no Vulkan driver with a device was found"), std::string::npos) << text;
}

// Closing the terminal the program ran from ended it as a crash would: status 129, no end line in the log or the run
// journal, and the next start reopened the settings. The shell passes the hang-up on to the program, and the kernel
// sends it again as the shell ends: the run ends normally all the same, and says why.
TEST_F(Smoke, ClosingTheTerminalItRanFromEndsTheRunNormally) {
    auto run = Make();
    run.StartInTerminal();
    ASSERT_NE(WaitForLauncher(run), 0u) << run.Err();
    run.HangUp();
    ExpectCleanEnd(run);
    const std::string log = Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log");
    EXPECT_NE(log.find("[info] Quenlow ends with status 0 (SIGHUP)\n"), std::string::npos) << log;
    const std::string journal = Fakes::TemporaryFolder::Read(mHome.Path() / "saves" / "last_run.log");
    EXPECT_TRUE(journal.ends_with("] Quenlow ends with status 0 (SIGHUP)\n")) << journal;

    auto next = Make();
    next.Start();
    ASSERT_NE(WaitForLauncher(next), 0u) << next.Err();
    next.Signal(SIGTERM);
    EXPECT_EQ(next.Wait(30s), 0) << next.Err();
    EXPECT_EQ(next.Err().find("Previous launch did not close normally"), std::string::npos) << next.Err();
}

TEST_F(Smoke, FirstTerminationSignalEndsTheRunNormally) {
    auto run = Make();
    run.Start();
    ASSERT_NE(WaitForLauncher(run), 0u) << run.Err();
    run.Signal(SIGTERM);
    ExpectCleanEnd(run);
}

} // namespace

namespace {

bool MapsLibrary(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(Smoke, ConfiguredVulkanDrawsTheWindowThroughVulkan) {
    std::ofstream(mHome.Path() / "quenlow.cfg.json") << R"({"Window": {"Backend": {"Id": 4, "Name": "Vulkan"}}})";
    auto run = Make();
    run.Start();
    const Window window = WaitForLauncher(run);
    if (window == 0 && run.Wait(30s) == 1 && run.Err().find("No Vulkan driver") != std::string::npos) {
        GTEST_SKIP() << "no Vulkan driver here";
    }
    ASSERT_NE(window, 0u) << run.Err();
    ASSERT_TRUE(MapsLibrary(run.Pid(), "libvulkan"));
    ExpectLauncher(window);
    mX.RequestClose(window);
    ExpectCleanEnd(run);
}

} // namespace

namespace {

bool IsGreen(uint32_t p) {
    return (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) < 60 && (p & 0xFF) < 60;
}

bool IsBlue(uint32_t p) {
    return (p & 0xFF) > 200 && (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) < 60;
}

struct GreenOnBlue {
    size_t green = 0;
    size_t blue = 0;
    size_t total = 0; // 0: the window gave no pixels
};

// Reads the window back until the title overlay's green rectangle on blue shows, for at most 30 s.
GreenOnBlue WaitForGreenOnBlue(XDisplay& x, Window window) {
    GreenOnBlue seen;
    const auto until = std::chrono::steady_clock::now() + 30s;
    do {
        x.Raise(window);
        std::this_thread::sleep_for(100ms);
        int width = 0;
        int height = 0;
        const auto pixels = x.Grab(window, width, height);
        if (pixels.empty()) {
            return GreenOnBlue{};
        }
        seen.total = pixels.size();
        seen.green = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), IsGreen));
        seen.blue = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), IsBlue));
    } while ((seen.green < seen.total / 20 || seen.blue < seen.total / 2) && std::chrono::steady_clock::now() < until);
    return seen;
}

// The program with two overlays of its own boots from the game's entry through the game-state loop to the screen
// its title overlay draws: a green rectangle (a twelfth of the picture) on blue.
TEST_F(Smoke, GameBootsFromItsEntryToTheFirstScreen) {
    Fakes::ProgramRun run = MakeScene({});
    run.Start();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();

    const GreenOnBlue seen = WaitForGreenOnBlue(mX, window);
    ASSERT_GT(seen.total, 0u) << "nothing read back from the window";
    const size_t green = seen.green;
    const size_t blue = seen.blue;
    const size_t total = seen.total;
    EXPECT_GT(green, total / 20) << run.Err();
    EXPECT_LT(green, total / 8);
    EXPECT_GT(blue, total / 2);
    EXPECT_EQ(run.Err().find("no overlay at ROM"), std::string::npos) << run.Err();

    mX.RequestClose(window);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    EXPECT_FALSE(fs::exists(SceneHome() / "launcher-session.txt"));
    EXPECT_TRUE(fs::is_empty(mOutput.Path() / "work")) << "the title screen touches no save";
    // The pad recording is on by default; the lock file stays, unlocked, for the next start.
    const std::set<std::string> kept = {"quenlow.cfg.json", "gamecontrollerdb.txt", "logs",          "saves",
                                        "shadercache",      "quenlow.lock",         "last_input.rec"};
    for (const auto& entry : fs::directory_iterator(SceneHome())) {
        EXPECT_TRUE(kept.contains(entry.path().filename().string())) << entry.path();
    }
}

// The launcher with the scene runner's ROM chosen earlier: a scripted click on PLAY passes the checks, hands the
// ROM over and the game boots to its green-on-blue screen in the same window.
TEST_F(Smoke, LauncherPlayBootsTheChosenRom) {
    const fs::path rom = mOutput.Path() / "scene.rom";
    Fakes::ProgramRun write(QUENLOW_SCENE_RUN_BINARY, {"--write-rom", rom.string()}, {}, mOutput.Path());
    write.Start();
    ASSERT_EQ(write.Wait(30s), 0) << write.Err();
    nlohmann::json config;
    config["CVars"]["gLauncher"]["Rom"] = rom.string();
    fs::create_directories(SceneHome());
    std::ofstream(SceneHome() / "quenlow.cfg.json") << config.dump();
    const fs::path script = mOutput.Path() / "play.txt";
    std::ofstream(script) << "10 move 845 485\n14 click 845 485\n";
    Fakes::ProgramRun run(QUENLOW_SCENE_RUN_BINARY, {"--program"},
                          {{"LUMO_HOME", mHome.Path().string()},
                           {"PORT_NO_MESSAGEBOX", "1"},
                           {"PORT_LANGUAGE", "2"},
                           {"PORT_SKIP_OPENING", "1"},
                           {"PORT_LAUNCHER_SCRIPT", script.string()},
                           {"PORT_SAFE_MODE", std::nullopt},
                           {"PORT_FORCE_LAUNCHER", std::nullopt},
                           {"PORT_HIDDEN_WINDOW", std::nullopt},
                           {"PORT_HEADLESS", std::nullopt},
                           {"PORT_SRAM_FILE", std::nullopt},
                           {"PORT_FLASH_FILE", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt}},
                          mOutput.Path());
    run.Start();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();

    const GreenOnBlue seen = WaitForGreenOnBlue(mX, window);
    ASSERT_GT(seen.total, 0u) << "nothing read back from the window";
    const size_t green = seen.green;
    const size_t blue = seen.blue;
    const size_t total = seen.total;
    EXPECT_GT(green, total / 20) << run.Err();
    EXPECT_GT(blue, total / 2);
    mX.RequestClose(window);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    // The hand-over gave the game the launcher's save path.
    EXPECT_TRUE(fs::is_directory(SceneHome() / "saves"));
    EXPECT_FALSE(fs::exists(SceneHome() / "launcher-session.txt"));
}

// Auto-play with a setup that passes every check goes straight into the game: no launcher is shown.
TEST_F(Smoke, AutoPlayStartsTheChosenRomWithoutTheLauncher) {
    const fs::path rom = mOutput.Path() / "scene.rom";
    Fakes::ProgramRun write(QUENLOW_SCENE_RUN_BINARY, {"--write-rom", rom.string()}, {}, mOutput.Path());
    write.Start();
    ASSERT_EQ(write.Wait(30s), 0) << write.Err();
    nlohmann::json config;
    config["CVars"]["gLauncher"]["Rom"] = rom.string();
    config["CVars"]["gLauncher"]["AutoPlay"] = 1;
    fs::create_directories(SceneHome());
    std::ofstream(SceneHome() / "quenlow.cfg.json") << config.dump();
    Fakes::ProgramRun run(QUENLOW_SCENE_RUN_BINARY, {"--program"},
                          {{"LUMO_HOME", mHome.Path().string()},
                           {"PORT_NO_MESSAGEBOX", "1"},
                           {"PORT_LANGUAGE", "2"},
                           {"PORT_SKIP_OPENING", "1"},
                           {"PORT_SAFE_MODE", std::nullopt},
                           {"PORT_FORCE_LAUNCHER", std::nullopt},
                           {"PORT_LAUNCHER_SCRIPT", std::nullopt},
                           {"PORT_HIDDEN_WINDOW", std::nullopt},
                           {"PORT_HEADLESS", std::nullopt},
                           {"PORT_SRAM_FILE", std::nullopt},
                           {"PORT_FLASH_FILE", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt}},
                          mOutput.Path());
    run.Start();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(mX.Geometry(window, x, y, width, height));
    // The window keeps its configured size: the launcher never sized it for its canvas.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    mX.RequestClose(window);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    std::ifstream log(SceneHome() / "logs" / "quenlow.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Auto-play: starting"), std::string::npos) << text;
}

} // namespace

namespace {

bool IsMagenta(uint32_t p) {
    return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) > 200;
}

bool IsItemYellow(uint32_t p) {
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) < 90;
}

// The menu's background: its pattern at full intensity times the tint (0, 200, 0).
bool IsTintGreen(uint32_t p) {
    const uint32_t g = p >> 8 & 0xFF;
    return g > 180 && g < 220 && (p >> 16 & 0xFF) < 40 && (p & 0xFF) < 40;
}

// Pad 1 of a recording: START pressed on and off over the title, then A on and off from the cartridge check on.
std::string FrontEndReplay() {
    std::string lines;
    auto press = [&](uint64_t from, uint64_t to, int button) {
        for (uint64_t tick = from; tick < to; tick += 8) {
            lines += std::to_string(tick) + " " + std::to_string(button) + " 0 0 0 0 0 0 0 0 0 0 0\n";
            lines += std::to_string(tick + 4) + " 0 0 0 0 0 0 0 0 0 0 0 0\n";
        }
    };
    press(80, 200, 0x1000);
    press(210, 3000, 0x8000);
    return lines + "# end 3000\n";
}

// The game's own front end from its entry: the logo, the title taking START, the check taking A, then the main menu
// with the summary bar's band on top, the tinted background below it and the grid on that, the free-battle item at
// full strength.
TEST_F(Smoke, FrontEndBootsToTheMainMenu) {
    const fs::path replay = mOutput.Path() / "front-end.rec";
    std::ofstream(replay) << FrontEndReplay();
    Fakes::ProgramRun run = MakeScene({"--front-end"}, {{"PORT_REPLAY", replay.string()}});
    run.Start();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();

    size_t band = 0;
    size_t item = 0;
    size_t tinted = 0;
    size_t top = 1;
    size_t bar = 1;
    size_t margin = 1;
    const auto until = std::chrono::steady_clock::now() + 60s;
    do {
        mX.Raise(window);
        std::this_thread::sleep_for(200ms);
        int width = 0;
        int height = 0;
        const auto pixels = mX.Grab(window, width, height);
        ASSERT_FALSE(pixels.empty());
        band = 0;
        item = 0;
        tinted = 0;
        top = 0;
        bar = 0;
        margin = 0;
        // The band: the bar's left part over its first 53 of 480 rows. The item: the top of the free-battle frame's
        // bar, 6 to 14 rows into its rectangle at (280, 292). The margin: background left of the header picture and
        // above the grid.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                if (y < height * 50 / 480 && x < width * 380 / 640) {
                    top++;
                    band += IsMagenta(p) ? 1 : 0;
                } else if (y > height * 299 / 480 && y < height * 305 / 480 && x > width * 290 / 640 &&
                           x < width * 430 / 640) {
                    bar++;
                    item += IsItemYellow(p) ? 1 : 0;
                } else if (y > height * 70 / 480 && y < height * 180 / 480 && x > width * 10 / 640 &&
                           x < width * 90 / 640) {
                    margin++;
                    tinted += IsTintGreen(p) ? 1 : 0;
                }
            }
        }
    } while ((band < top * 8 / 10 || item < bar * 8 / 10 || tinted < margin * 9 / 10) &&
             std::chrono::steady_clock::now() < until);
    EXPECT_GT(band, top * 8 / 10) << run.Err();
    EXPECT_GT(item, bar * 8 / 10) << run.Err();
    EXPECT_GT(tinted, margin * 9 / 10) << run.Err();
    EXPECT_EQ(run.Err().find("no overlay at ROM"), std::string::npos) << run.Err();

    mX.RequestClose(window);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
}

// Without a sound device the terminal tells it in the program's own line, not in the lines ALSA's library prints while
// SDL probes for one: those go to the log. A device name that no configuration defines stands for the missing card,
// whatever cards the machine has.
TEST_F(Smoke, MissingSoundDeviceIsToldInTheProgramsOwnLine) {
    Fakes::ProgramRun run = MakeScene(
        {"--front-end"}, {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "quenlow-no-such-device"}, {"PORT_SOUND", "1"}});
    run.Start();
    ASSERT_TRUE(run.WaitFor([&] { return run.Err().find("[audio] no audio device") != std::string::npos; }, 60s))
        << run.Err();
    const Window window = WaitForPresentedFrames(run);
    ASSERT_NE(window, 0u) << run.Err();
    mX.RequestClose(window);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    EXPECT_EQ(run.Err().find("ALSA lib"), std::string::npos) << run.Err();
    const std::string log = Fakes::TemporaryFolder::Read(SceneHome() / "logs" / "quenlow.log");
    EXPECT_NE(log.find("] [info] ALSA lib "), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown PCM quenlow-no-such-device"), std::string::npos) << log;
    // Each of its lines once: a probe gives several lines more than once, and the device is tried again while the
    // program runs.
    std::set<std::string> alsaLines;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (const size_t at = line.find("] [info] ALSA lib "); at != std::string::npos) {
            EXPECT_TRUE(alsaLines.insert(line.substr(at)).second) << line;
        }
    }
}

} // namespace
