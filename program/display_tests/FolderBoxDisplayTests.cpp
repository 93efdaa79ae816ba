#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "Files & help", then "Open settings folder" on a machine where nothing can show a folder (no opener on PATH): the
// box that names the folder comes up, with its text, and the log says why no file browser opened.
TEST(LauncherFolderBox, ShowsWhenNoFileBrowserCanOpenTheFolder) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    Fakes::XDisplay x;
    if (!x.Open()) {
        GTEST_SKIP() << "cannot open the display";
    }
    Fakes::TemporaryFolder home("quenlow-home");
    Fakes::TemporaryFolder output("quenlow-output");
    Fakes::TemporaryFolder bin("quenlow-empty-bin");
    const fs::path script = output.Path() / "folder.txt";
    std::ofstream(script) << "10 move 155 134\n"
                             "14 click 155 134\n";
    Fakes::ProgramRun::Env env{{"LUMO_HOME", home.Path().string()},
                               {"PATH", bin.Path().string()},
                               {"PORT_LAUNCHER_OPEN_TOOLS", "1"},
                               {"PORT_LAUNCHER_SCRIPT", script.string()}};
    for (const char* name : {"PORT_NO_MESSAGEBOX", "PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW",
                             "PORT_HEADLESS", "PORT_LAUNCHER_PLAY_AFTER", "PORT_LAUNCHER_SHOT",
                             "PORT_LAUNCHER_HANDHELD", "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
        env.emplace(name, std::nullopt);
    }
    Fakes::ProgramRun run(QUENLOW_BINARY, {}, std::move(env), output.Path());
    run.Start();
    Window box = 0;
    ASSERT_TRUE(run.WaitFor(
        [&] {
            box = x.FindByTitlePrefix("Launcher files", 0);
            return box != 0;
        },
        60s))
        << run.Err();
    // The text of SDL's message boxes, drawn without smoothing.
    std::set<int> textRows;
    const auto until = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(100ms);
        int width = 0;
        int height = 0;
        const std::vector<uint32_t> pixels = x.Grab(box, width, height);
        textRows.clear();
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                if (pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] ==
                    0xD1CFCD) {
                    textRows.insert(row);
                    break;
                }
            }
        }
    } while (textRows.size() < 20 && std::chrono::steady_clock::now() < until);
    // Two lines of text at least: the folder and what to do.
    EXPECT_GE(textRows.size(), 20u);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30s), 0) << run.Err();
    const std::string log = Fakes::TemporaryFolder::Read(home.Path() / "logs" / "quenlow.log");
    EXPECT_NE(log.find("No file browser opened file://" + home.Path().string() + ": xdg-open was not found on PATH"),
              std::string::npos)
        << log;
}

} // namespace
