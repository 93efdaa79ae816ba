#include "fakes/ProcessTree.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>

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

// A box of the program never outlives it: the program ends, and its box goes with it.
class BoxLifetime : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        if (!mX.Open()) {
            GTEST_SKIP() << "cannot open the display";
        }
    }

    // A box that outlived its program (the rule broken) is taken away here, so that it covers no later test's
    // window: the processes that showed it, and any that names this test's folder.
    void TearDown() override {
        std::vector<pid_t> left = Fakes::ProcessesNaming(mHome.Path().string());
        for (const pid_t pid : mShownBy) {
            if (Fakes::ProgramName(pid) == "quenlow_box") {
                left.push_back(pid);
            }
        }
        for (const pid_t pid : left) {
            ::kill(pid, SIGKILL);
        }
    }

    Fakes::ProgramRun Make(std::vector<std::string> args, Fakes::ProgramRun::Env env) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        for (const char* name : {"PORT_NO_MESSAGEBOX", "PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW",
                                 "PORT_HEADLESS", "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        return Fakes::ProgramRun(QUENLOW_BINARY, std::move(args), std::move(env), mOutput.Path());
    }

    // Waits for the box with the title and the processes that show it.
    bool WaitForBox(Fakes::ProgramRun& run, const std::string& title, Window& box, std::vector<pid_t>& shownBy) {
        return run.WaitFor(
            [&] {
                box = mX.FindByTitlePrefix(title, 0);
                shownBy = Fakes::Descendants(run.Pid());
                mShownBy = shownBy;
                return box != 0 && !shownBy.empty();
            },
            60s);
    }

    Fakes::XDisplay mX;
    std::vector<pid_t> mShownBy;
    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// Killed while its wrong-ROM box is up (SIGKILL, which no program can handle), the program leaves nothing of the box
// a second later: no process and no window.
TEST_F(BoxLifetime, GoesWhenTheProgramIsKilled) {
    const fs::path rom = mHome.Path() / "short-dump.qzb";
    std::ofstream(rom, std::ios::binary) << std::string(4096, '\0');
    auto run = Make({rom.string()}, {});
    run.Start();
    Window box = 0;
    std::vector<pid_t> shownBy;
    ASSERT_TRUE(WaitForBox(run, "Quenlow: wrong ROM", box, shownBy)) << run.Err();
    run.Signal(SIGKILL);
    ASSERT_EQ(run.Wait(10s), 128 + SIGKILL);
    std::this_thread::sleep_for(1s);
    // The box's processes name the ROM in its text, as SDL's own copy of a program drawing its box does.
    EXPECT_EQ(Fakes::ProcessesNaming(rom.string()), std::vector<pid_t>{}) << "the box outlived the program";
    EXPECT_FALSE(mX.Exists(box)) << "the box's window outlived the program";
}

// The window cannot have the OpenGL version it asks for, and the graphics error box comes up through the plain box
// call while the program starts. One SIGTERM takes the box away and ends the run, which keeps its failure's status.
TEST_F(BoxLifetime, FirstSignalTakesAPlainErrorBoxAndEndsTheRun) {
    auto run = Make({}, {{"MESA_GL_VERSION_OVERRIDE", "2.0"}, {"MESA_GLSL_VERSION_OVERRIDE", "110"}});
    run.Start();
    Window box = 0;
    std::vector<pid_t> shownBy;
    ASSERT_TRUE(WaitForBox(run, "Quenlow: graphics error", box, shownBy)) << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(10s), 1) << run.Err();
    std::this_thread::sleep_for(1s);
    for (const pid_t pid : shownBy) {
        EXPECT_TRUE(Fakes::ProcessArguments(pid).empty()) << "process " << pid << " of the box is left";
    }
    EXPECT_FALSE(mX.Exists(box)) << "the box's window outlived the run";
}

} // namespace
