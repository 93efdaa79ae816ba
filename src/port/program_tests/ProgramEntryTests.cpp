/*
 * Runs the built quenlow binary from start to exit and checks its exit code, its printed text and
 * the files it leaves in its home folder. A test first writes the files it needs there, then
 * builds the run with Make, calls Run and after that reads the output. Much of it turns on
 * launcher-session.txt: runs refused early leave no such file, runs that fail in composition leave
 * it with the word graphics, and a start that finds it so takes the safe-mode path.
 */
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

// quenlow in a temporary application folder; no display, no message boxes.
class Program : public ::testing::Test {
protected:
    Fakes::ProgramRun Make(std::vector<std::string> args, Fakes::ProgramRun::Env env = {}) {
        env.emplace("LUMO_HOME", mHome.Path().string());
        env.emplace("DISPLAY", std::nullopt);
        env.emplace("WAYLAND_DISPLAY", std::nullopt);
        // No video driver at all, so that composition fails the way it does without a display.
        env.emplace("SDL_VIDEODRIVER", "quenlow-test-none");
        env.emplace("PORT_NO_MESSAGEBOX", "1");
        env.emplace("PORT_SAFE_MODE", std::nullopt);
        env.emplace("PORT_FORCE_LAUNCHER", std::nullopt);
        return Fakes::ProgramRun(QUENLOW_BINARY, std::move(args), std::move(env), mOutput.Path());
    }

    fs::path Home(const std::string& name) const { return mHome.Path() / name; }

    // googletest builds a new fixture for each test, so files and markers from one test do not
    // reach the next. Run output has its own folder and does not mix with the files a test looks
    // for at home.
    TemporaryFolder mHome{"quenlow-home"};
    TemporaryFolder mOutput{"quenlow-output"};
};

TEST_F(Program, HelpPrintsTheHelpText) {
    auto run = Make({"--help"});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 0);
    EXPECT_EQ(run.Out(), "quenlow [ROM.qzb]\n--launcher: bypass Auto-play\n--safe-mode: bypass Auto-play and select "
                         "OpenGL\nLauncher Files & help: check setup, open folders, export saves and diagnostics.\n");
}

TEST_F(Program, LegacyConfigurationIsRenamedFirst) {
    std::ofstream(Home("vorptarvel.cfg.json")) << R"({"old":true})";
    auto run = Make({"--help"});
    // Asking for the help is enough here: the rename has to happen even on a run that prints and
    // leaves.
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 0);
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), R"({"old":true})");
    EXPECT_FALSE(fs::exists(Home("vorptarvel.cfg.json")));
}

TEST_F(Program, UnreadableRomEndsWithItsUsage) {
    const std::string missing = (mHome.Path() / "missing.qzb").string();
    auto run = Make({missing});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    // The text before the message is skipped, but everything after it must match to the end. If
    // the message is missing, find gives npos and substr throws std::out_of_range, which
    // googletest reports as a failure.
    EXPECT_EQ(run.Err().substr(run.Err().find("Could not read ROM")),
              "Could not read ROM '" + missing + "'\nUsage: quenlow [path to Pellaroo Tarvel (Japan) .qzb]\n");
}

TEST_F(Program, WrongRomGetsTheIdentityReportAndIsNeverWritten) {
    const fs::path rom = mHome.Path() / "other.qzb";
    std::ofstream(rom, std::ios::binary) << "hello";
    const auto before = fs::last_write_time(rom);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{rom.string()}, std::vector<std::string>{rom.string(), "--text-selftest"}}) {
        auto run = Make(args);
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
        const std::string err = run.Err();
        EXPECT_NE(err.find(rom.string() + " is not the original Pellaroo Tarvel (Japan) ROM.\n\n"
                                          "SHA-1 aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d (5 bytes)\nexpected "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("(16777216 bytes, .qzb)\n\nA different revision, a patched or translated ROM or a damaged "
                           "dump does not work with the port.\n"),
                  std::string::npos)
            << err;
    }
    EXPECT_EQ(TemporaryFolder::Read(rom), "hello");
    // A rewrite with the same bytes would pass the content check, so the time of the last write is
    // compared too.
    EXPECT_EQ(fs::last_write_time(rom), before);
    EXPECT_FALSE(fs::exists(Home("launcher-session.txt"))) << "runs with a ROM never touch the marker";
}

TEST_F(Program, InvalidConfigurationIsPreservedAndEndsTheRun) {
    // This is well-formed JSON, but an array where the other tests use an object, so a parser
    // alone would accept it.
    std::ofstream(Home("quenlow.cfg.json")) << "[1, 2]";
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), "[1, 2]");
    EXPECT_FALSE(fs::exists(Home("launcher-session.txt")));
}

TEST_F(Program, SafeModeCopiesEvenAnInvalidConfigurationInsteadOfCheckingIt) {
    std::ofstream(Home("quenlow.cfg.json")) << "[1, 2]";
    auto run = Make({"--safe-mode"});
    // No display here: composition fails after the copy, and the marker stays for the next start.
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json.before-recovery-1")), "[1, 2]");
    EXPECT_EQ(TemporaryFolder::Read(Home("launcher-session.txt")), "graphics\n");
}

TEST_F(Program, SafeModeWithoutAFreeRecoveryNameChangesNothing) {
    std::ofstream(Home("quenlow.cfg.json")) << "{}";
    // With every number from 1 to 10000 taken, the run is expected to give up with a message and
    // leave the configuration as it was.
    for (int n = 1; n <= 10000; ++n) {
        std::ofstream(Home("quenlow.cfg.json.before-recovery-" + std::to_string(n)));
    }
    auto run = Make({"--safe-mode"});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("Cannot preserve config before recovery. No settings changed.\n"), std::string::npos);
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), "{}");
    EXPECT_FALSE(fs::exists(Home("launcher-session.txt")));
}

TEST_F(Program, StartAfterARunKilledDuringCompositionIsASafeModeStart) {
    std::ofstream(Home("quenlow.cfg.json")) << R"({"Window":{"Width":800}})";
    std::ofstream(Home("quenlow.cfg.json.before-recovery-1")) << "older";
    // The leftover marker plays the part of the killed run. No option asks for safe mode, yet the
    // configuration is copied, and to number 2 because number 1 is taken and must keep its
    // content.
    std::ofstream(Home("launcher-session.txt")) << "graphics\n";
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("[launcher] Previous launch did not close normally; reopening settings.\n"),
              std::string::npos)
        << run.Err();
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json.before-recovery-2")), R"({"Window":{"Width":800}})");
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json.before-recovery-1")), "older");
}

TEST_F(Program, FailedCompositionKeepsTheGraphicsMarker) {
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("Quenlow could not start: "), std::string::npos) << run.Err();
    EXPECT_EQ(TemporaryFolder::Read(Home("launcher-session.txt")), "graphics\n");
    // The home folder starts empty, so the run itself wrote this file before it failed. The exact
    // size has to follow any change to the file's text.
    EXPECT_EQ(TemporaryFolder::Read(Home("gamecontrollerdb.txt")).size(), 190u);
}

TEST_F(Program, ToolOptionsWithoutTheirLauncherSaySoAndFail) {
    // The option and ten paths, five pairs of ROM and save, pass the count check; one more
    // argument below gets the usage text instead.
    std::vector<std::string> check(11, "x");
    check[0] = "--check-launcher";
    auto run = Make(check);
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("--check-launcher is not available yet"), std::string::npos) << run.Err();

    check.push_back("eleventh");
    auto tooMany = Make(check);
    EXPECT_EQ(Fakes::ProgramRun::Run(tooMany), 1);
    EXPECT_EQ(tooMany.Err(), "Usage: --check-launcher <rom> <save> <rom1> <save1> ... <rom4> <save4>\n");
}

} // namespace
