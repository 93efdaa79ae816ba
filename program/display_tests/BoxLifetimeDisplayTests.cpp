#include "fakes/Polling.h"
#include "fakes/ProcessTree.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A box of the program never outlives it: the program ends, and its box goes with it.
class BoxLifetime : public Fakes::XDisplayTest {
protected:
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

    Fakes::ProgramRun Make(std::vector<std::string> args, Fakes::ProgramRun::Env env,
                           const std::string& program = QUENLOW_BINARY) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        for (const char* name : {"PORT_NO_MESSAGEBOX", "PORT_SAFE_MODE", "PORT_FORCE_LAUNCHER", "PORT_HIDDEN_WINDOW",
                                 "PORT_HEADLESS", "PORT_ANY_ROM", "SDL_VIDEODRIVER"}) {
            env.emplace(name, std::nullopt);
        }
        return Fakes::ProgramRun(program, std::move(args), std::move(env), mOutput.Path());
    }

    // A ROM of the wrong size: the program shows its wrong-ROM box, then ends with status 1.
    fs::path ShortRom() {
        const fs::path rom = mHome.Path() / "short-dump.qzb";
        std::ofstream(rom, std::ios::binary) << std::string(4096, '\0');
        return rom;
    }

    // The run's end lines in its log and in its run journal, without their time stamps.
    std::vector<std::string> EndLines() const {
        std::vector<std::string> lines;
        for (const fs::path& file : {mHome.Path() / "logs" / "quenlow.log", mHome.Path() / "saves" / "last_run.log"}) {
            std::istringstream text(Fakes::TemporaryFolder::Read(file));
            for (std::string line; std::getline(text, line);) {
                if (const size_t at = line.find("Quenlow ends with status"); at != std::string::npos) {
                    lines.push_back(line.substr(at));
                }
            }
        }
        return lines;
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

    std::vector<pid_t> mShownBy;
    Fakes::TemporaryFolder mHome{"quenlow-home"};
    Fakes::TemporaryFolder mOutput{"quenlow-output"};
};

// Killed while its wrong-ROM box is up (SIGKILL, which no program can handle), the program leaves nothing of the box:
// no process and no window.
TEST_F(BoxLifetime, GoesWhenTheProgramIsKilled) {
    const fs::path rom = ShortRom();
    auto run = Make({rom.string()}, {});
    run.Start();
    Window box = 0;
    std::vector<pid_t> shownBy;
    ASSERT_TRUE(WaitForBox(run, "Quenlow: wrong ROM", box, shownBy)) << run.Err();
    run.Signal(SIGKILL);
    ASSERT_EQ(run.Wait(10s), 128 + SIGKILL);
    // The box's processes name the ROM in its text, as SDL's own copy of a program drawing its box does.
    EXPECT_TRUE(Fakes::Within(10s, [&] { return Fakes::ProcessesNaming(rom.string()).empty(); }))
        << "the box outlived the program";
    EXPECT_TRUE(Fakes::Within(10s, [&] { return !mX.Exists(box); })) << "the box's window outlived the program";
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
    for (const pid_t pid : shownBy) {
        EXPECT_TRUE(Fakes::Within(10s, [&] { return Fakes::ProcessArguments(pid).empty(); }))
            << "process " << pid << " of the box is left";
    }
    EXPECT_TRUE(Fakes::Within(10s, [&] { return !mX.Exists(box); })) << "the box's window outlived the run";
}

// The box program killed from outside (a user's kill; a logout signals every process) closed its box: the program
// goes on as after any close, draws no box of its own and ends with its own status, once.
TEST_F(BoxLifetime, ABoxProgramKilledFromOutsideClosedItsBox) {
    auto run = Make({ShortRom().string()}, {});
    run.Start();
    Window box = 0;
    std::vector<pid_t> shownBy;
    ASSERT_TRUE(WaitForBox(run, "Quenlow: wrong ROM", box, shownBy)) << run.Err();
    const auto boxProgram = std::find_if(shownBy.begin(), shownBy.end(),
                                         [](pid_t pid) { return Fakes::ProgramName(pid) == "quenlow_box"; });
    ASSERT_NE(boxProgram, shownBy.end());
    ::kill(*boxProgram, SIGTERM);
    EXPECT_EQ(run.Wait(30s), 1) << "the run did not go on after its box was closed\n" << run.Err();
    const std::string log = Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log");
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_EQ(EndLines(), std::vector<std::string>({"Quenlow ends with status 1 (the ROM was refused)",
                                                    "Quenlow ends with status 1 (the ROM was refused)"}))
        << log;
}

// Without its box program the program draws its box itself, in a copy of itself that SDL forks. That copy runs none of
// the program's signal handlers: signals end it as they end any process, and only the program writes its end lines.
TEST_F(BoxLifetime, TheProgramsOwnDrawingCopyNeverWritesItsLines) {
    // The program alone in a folder, without the box program beside it.
    Fakes::TemporaryFolder alone("quenlow-alone");
    const fs::path program = alone.Path() / "quenlow";
    std::error_code error;
    fs::create_hard_link(QUENLOW_BINARY, program, error);
    if (error) {
        fs::copy_file(QUENLOW_BINARY, program);
    }
    auto run = Make({ShortRom().string()}, {}, program.string());
    run.Start();
    Window box = 0;
    std::vector<pid_t> shownBy;
    ASSERT_TRUE(WaitForBox(run, "Quenlow: wrong ROM", box, shownBy)) << run.Err();
    ASSERT_EQ(shownBy.size(), 1u);
    const pid_t copy = shownBy.front();
    ASSERT_EQ(Fakes::ProgramName(copy), "quenlow");
    // A second signal is what ends the program itself at once, with its line.
    for (int signal = 0; signal < 2 && !Fakes::ProcessArguments(copy).empty(); ++signal) {
        ::kill(copy, SIGTERM);
        Fakes::Within(5s, [&] { return Fakes::ProcessArguments(copy).empty(); });
    }
    EXPECT_EQ(run.Wait(30s), 1) << run.Err();
    EXPECT_EQ(EndLines(), std::vector<std::string>({"Quenlow ends with status 1 (the ROM was refused)",
                                                    "Quenlow ends with status 1 (the ROM was refused)"}))
        << Fakes::TemporaryFolder::Read(mHome.Path() / "logs" / "quenlow.log");
}

} // namespace
