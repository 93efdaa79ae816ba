/*
 * Runs the program with given arguments and checks it from outside: exit status, text on both
 * output streams, files left in its home folder. A test first plants files there, such as a
 * configuration, a session marker or a log, then prepares a run with Make, starts it with
 * ProgramRun::Run and reads the results. The home folder lasts for the whole test, so a second run
 * meets what the first one left. Starts that reach the graphics are expected to fail there with
 * status 1, since the tests have no display.
 */
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "program/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

using ProgramTesting::Program;

// The program is built with its launcher: the help names it and the tools of its Files & help.
TEST_F(Program, HelpNamesTheLauncher) {
    // The extra word after the option must not be taken for a ROM or an error: help wins and the
    // status is 0.
    for (const char* option : {"--help", "-h"}) {
        auto run = Make({option, "ignored"});
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 0) << option;
        EXPECT_EQ(run.Out(),
                  "quenlow [ROM.qzb]\n--launcher: bypass Auto-play\n--safe-mode: bypass Auto-play and select "
                  "OpenGL (Metal on macOS)\nLauncher Files & help: check setup, open folders, export saves "
                  "and diagnostics.\n");
        EXPECT_TRUE(run.Err().empty()) << run.Err();
        EXPECT_FALSE(fs::exists(Home("logs"))) << "the help writes no files";
    }
}

TEST_F(Program, UnknownOptionIsRefusedNotTakenForARom) {
    for (const char* option : {"--fullscreen", "-v", "--Help"}) {
        auto run = Make({option});
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 1) << option;
        // rfind from position 0 can match at the start alone, so this asks whether the error
        // stream begins with the message and the usage.
        EXPECT_EQ(run.Err().rfind("quenlow: Unknown option '" + std::string(option) + "'\nquenlow [ROM.qzb]\n", 0), 0u)
            << run.Err();
        EXPECT_EQ(run.Err().find("Could not read ROM"), std::string::npos) << run.Err();
        EXPECT_FALSE(fs::exists(Home("launcher-session.txt")));
    }
}

TEST_F(Program, DiagnosticsWriteARedactedReportAndRefuseArguments) {
    fs::create_directories(Home("logs"));
    // The first line carries a path with a user's name in it, the second nothing to hide. The
    // report has to replace the path up to the end of its line and keep the rest, the plain line
    // included.
    std::ofstream(Home("logs/quenlow.log")) << "[2026-01-02 03:04:05.678] [src/port/x.cpp:9] [warning] opened "
                                               "/home/alice/tarvel.qzb\nplain line\n";
    auto run = Make({"--launcher-diagnostics"});
    ASSERT_EQ(Fakes::ProgramRun::Run(run), 0) << run.Err();
    const std::string out = run.Out();
    ASSERT_EQ(out.rfind("Exported: ", 0), 0u) << out;
    EXPECT_NE(out.find("Review the report before sharing it."), std::string::npos) << out;
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(Home("diagnostics"))) {
        reports.push_back(entry.path());
    }
    ASSERT_EQ(reports.size(), 1u);
    std::ifstream file(reports[0]);
    const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(report.find("Active renderer: Not running (frontend export; see recent log)\n"), std::string::npos);
    EXPECT_NE(report.find("[src/port/x.cpp:9] [warning] opened [path redacted]\nplain line\n"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("alice"), std::string::npos) << report;

    auto extra = Make({"--launcher-diagnostics", "x"});
    EXPECT_EQ(Fakes::ProgramRun::Run(extra), 1);
}

TEST_F(Program, SaveOptionsWithWrongCountsFailWithTheirUsage) {
    struct Case {
        std::vector<std::string> line;
        const char* err;
    };
    // --check-launcher takes ten paths, a ROM and a save followed by four more such pairs, so a
    // single path is refused with the usage. None of the cases may print to the normal output.
    const Case cases[] = {
        {{"--export-tarvel-save"}, ""},
        {{"--export-tarvel-save", "a", "b"}, ""},
        {{"--import-tarvel-save"}, "Usage: quenlow --import-tarvel-save <raw 32 KiB SRAM save (.sra)>\n"},
        {{"--check-launcher", "only-one"}, "Usage: --check-launcher <rom> <save> <rom1> <save1> ... <rom4> <save4>\n"},
    };
    for (const auto& c : cases) {
        auto run = Make(c.line);
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 1) << c.line[0];
        EXPECT_EQ(run.Err(), c.err) << c.line[0];
        EXPECT_TRUE(run.Out().empty());
    }
}

TEST_F(Program, ImportThenExportASave) {
    const fs::path source = mOutput.Path() / "old.sra";
    std::ofstream(source, std::ios::binary) << std::string(32768, '\0');
    auto import = Make({"--import-tarvel-save", source.string()});
    EXPECT_EQ(Fakes::ProgramRun::Run(import), 0) << import.Err();
    // The new name is the source's stem with "-imported" added, under saves: old.sra becomes
    // saves/old-imported.sra.
    EXPECT_EQ(import.Out(), "Imported " + Home("saves/old-imported.sra").string() + "\n");
    EXPECT_EQ(fs::file_size(Home("saves/old-imported.sra")), 32768u);

    // Exports the file the import has just made. The printed path is compared at its start alone,
    // since this test does not fix the end of the name.
    auto exportRun = Make({"--export-tarvel-save", Home("saves/old-imported.sra").string()});
    EXPECT_EQ(Fakes::ProgramRun::Run(exportRun), 0) << exportRun.Err();
    EXPECT_EQ(exportRun.Out().rfind("Exported " + Home("exports/tarvel-").string(), 0), 0u) << exportRun.Out();

    auto missing = Make({"--export-tarvel-save", (mOutput.Path() / "none.sra").string()});
    EXPECT_EQ(Fakes::ProgramRun::Run(missing), 1);
    EXPECT_EQ(missing.Err(), "No readable Tarvel cartridge save to export yet.\n");

    // A file that is there but too large: the same sentence, after a warning that says why.
    const fs::path big = mOutput.Path() / "big.sra";
    std::ofstream(big, std::ios::binary) << std::string(32769, '\0');
    auto tooLarge = Make({"--export-tarvel-save", big.string()});
    EXPECT_EQ(Fakes::ProgramRun::Run(tooLarge), 1);
    EXPECT_NE(
        tooLarge.Err().find("Export of " + big.string() + ": it holds 32769 bytes, more than the 32768 allowed\n"),
        std::string::npos)
        << tooLarge.Err();
    // The leading line break in the expected text demands that the sentence stands on a line of
    // its own, last, after the warning.
    EXPECT_TRUE(tooLarge.Err().ends_with("\nNo readable Tarvel cartridge save to export yet.\n")) << tooLarge.Err();
}

TEST_F(Program, LegacyConfigurationIsRenamedFirst) {
    std::ofstream(Home("vorptarvel.cfg.json")) << R"({"old":true})";
    // Even a run that just prints the help renames the file, so the renaming comes before the
    // options are acted on. The contents must pass over unchanged.
    auto run = Make({"--help"});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 0);
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), R"({"old":true})");
    EXPECT_FALSE(fs::exists(Home("vorptarvel.cfg.json")));
}

// Every refusal says why, right after it, on the terminal and in the log; the usage comes last.
TEST_F(Program, UnreadableRomSaysWhyBeforeTheUsage) {
    const fs::path fifo = mHome.Path() / "pipe.qzb";
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    // The program must therefore look at the kind of file before it opens it, or this run would
    // hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(mHome.Path() / "missing.qzb").string(), "it does not exist"},
        {mHome.Path().string(), "it is not a regular file"},
        {fifo.string(), "it is not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        auto run = Make({path});
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 1) << path;
        // The text is cut at the refusal because other lines may come before it. From there to the
        // end it must match exactly, which keeps the reason next to the refusal and the usage
        // last.
        EXPECT_EQ(run.Err().substr(run.Err().find("Could not read ROM")),
                  "Could not read ROM '" + path + "'\nThe ROM was not read: " + reason +
                      ".\nUsage: quenlow [path to Pellaroo Tarvel (Japan) .qzb]\n")
            << path;
        EXPECT_NE(TemporaryFolder::Read(Home("logs/quenlow.log")).find("Could not read ROM " + path + ": " + reason),
                  std::string::npos)
            << path;
    }
}

// The size alone refuses an image, before any talk of digests; with the right size, a build that knows no
// supported dump says so, and never asks for the digest of the user's own file.
TEST_F(Program, WrongRomGetsTheIdentityReportAndIsNeverWritten) {
    const fs::path small = mHome.Path() / "other.qzb";
    std::ofstream(small, std::ios::binary) << "hello";
    const fs::path big = mHome.Path() / "big.qzb";
    { std::ofstream file(big, std::ios::binary); }
    // 64 MiB, 67,108,864 bytes, is over the expected size, while zeros.qzb gets exactly 16 MiB,
    // 16,777,216 bytes, and so gets past the size check. resize_file needs an existing file, hence
    // the empty ones created first.
    fs::resize_file(big, 64u << 20);
    const fs::path zeros = mHome.Path() / "zeros.qzb";
    { std::ofstream file(zeros, std::ios::binary); }
    fs::resize_file(zeros, 16u << 20);
    // Taken before the runs and compared at the end: the contents alone would not show a rewrite
    // with the same bytes.
    const auto before = fs::last_write_time(small);
    struct Case {
        fs::path rom;
        std::string report;
    };
    // The outcome for zeros.qzb depends on the build. With a known digest the report gives the
    // file's own and then the expected one; without it no ROM can be accepted, and the report must
    // say so.
    const std::vector<Case> cases = {
        {small, " is not the original Pellaroo Tarvel (Japan) ROM.\n\nThe file holds 5 bytes; the supported dump "
                "holds 16,777,216 bytes (.qzb).\n\nA different revision"},
        {big, " is not the original Pellaroo Tarvel (Japan) ROM.\n\nThe file holds 67,108,864 bytes; the supported "
              "dump holds 16,777,216 bytes (.qzb).\n\nA different revision"},
        {zeros, QUENLOW_ROM_SHA1_CONFIGURED ? " is not the original Pellaroo Tarvel (Japan) ROM.\n\nSHA-1 "
                                              "3b4417fc421cee30a9ad0fd9319220a8dae32da2 (16777216 bytes)\nexpected "
                                            : " cannot be checked: this build cannot tell the supported dump from any "
                                              "other, so it accepts no ROM.\n"},
    };
    for (const Case& c : cases) {
        // The self-test option must not get an image past the check, so each ROM is run with and
        // without it, and no "selftest" text may appear.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.rom.string()}, std::vector<std::string>{c.rom.string(), "--text-selftest"}}) {
            auto run = Make(args);
            EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
            const std::string err = run.Err();
            EXPECT_NE(err.find(c.rom.string() + c.report), std::string::npos) << err;
            EXPECT_EQ(err.find("QUENLOW_ROM_SHA1"), std::string::npos) << err;
            EXPECT_EQ(err.find("your dump"), std::string::npos) << err;
            EXPECT_EQ(run.Out().find("selftest"), std::string::npos) << run.Out();
        }
    }
    // The log file has the start, the folder and the verdict, with source files named within the checkout.
    const std::string log = TemporaryFolder::Read(Home("logs/quenlow.log"));
    EXPECT_NE(log.find("[info] Quenlow 0.0.1 (Linux, "), std::string::npos) << log;
    EXPECT_NE(log.find("application directory " + mHome.Path().string()), std::string::npos) << log;
    EXPECT_NE(log.find("[error] ROM " + small.string() + ": Not the original dump: the file holds 5 bytes"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] [src/port/entry/entry.cpp:"), std::string::npos) << log;
    EXPECT_EQ(log.find("] [/"), std::string::npos) << log;
    EXPECT_EQ(TemporaryFolder::Read(small), "hello");
    EXPECT_EQ(fs::last_write_time(small), before);
    EXPECT_FALSE(fs::exists(Home("launcher-session.txt"))) << "runs with a ROM never touch the marker";
}

// With the check off, the self-test runs on any image: the empty tables give FAIL lines, no address of the game's
// data is followed as a pointer, and the run ends with the self-test's own status.
TEST_F(Program, TextSelfTestOnASyntheticRomEndsWithItsOwnStatus) {
    const fs::path rom = mHome.Path() / "synthetic.qzb";
    {
        std::ofstream file(rom, std::ios::binary);
        // Fills 16 MiB with 4,194,304 words, each 0x80000000 plus its own offset, from 0x80000000
        // up to 0x80FFFFFC. Any word read as a table entry thus looks like an address: the one at
        // offset 0x7A240 is 0x8007A240.
        for (uint32_t i = 0; i < (16u << 20) / 4; ++i) {
            const uint32_t word = 0x80000000u + i * 4;
            file.write(reinterpret_cast<const char*>(&word), 4);
        }
    }
    auto run = Make({rom.string(), "--text-selftest"}, {{"PORT_ANY_ROM", "1"}, {"PORT_LANGUAGE", std::nullopt}});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1) << run.Err();
    const std::string out = run.Out();
    EXPECT_NE(out.find("FAIL addr 8007A240: (null)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL SPECIES001_CATALON_ENTRY: (null)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("text selftest FAILED\n"), std::string::npos) << out;
    const std::string err = run.Err();
    EXPECT_NE(err.find("[rom] PORT_ANY_ROM is set: the ROM check is off"), std::string::npos) << err;
    EXPECT_NE(err.find("[lift] pointer 0x8007A240 is not in any image's data; it reads as null\n"), std::string::npos)
        << err;

    // The log holds what the terminal showed with a tag, the command line and how the run ended.
    const std::string log = TemporaryFolder::Read(Home("logs/quenlow.log"));
    EXPECT_NE(log.find("] [info] [rom] PORT_ANY_ROM is set: the ROM check is off"), std::string::npos) << log;
    EXPECT_NE(log.find("] [info] [lift] pointer 0x8007A240 is not in any image's data; it reads as null\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Command line: " + std::string(QUENLOW_BINARY) + " " + rom.string() + " --text-selftest\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[info] Quenlow ends with status 1 (the text self-test's result)\n"), std::string::npos) << log;
    // Searches again from one character past the first hit, so a second end line anywhere later in
    // the log would be found.
    EXPECT_EQ(log.find("ends with status", log.find("ends with status") + 1), std::string::npos) << "one end line";
    // The framework's components are made and dropped without a line each: those are for a log at warning.
    EXPECT_EQ(log.find("Constructing component"), std::string::npos) << log;
    EXPECT_EQ(log.find("Destructing component"), std::string::npos) << log;
}

TEST_F(Program, InvalidConfigurationIsPreservedAndEndsTheRun) {
    // Valid JSON, but a list where an object is needed, so parsing succeeds and the check on the
    // shape has to refuse it.
    std::ofstream(Home("quenlow.cfg.json")) << "[1, 2]";
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), "[1, 2]");
    EXPECT_FALSE(fs::exists(Home("launcher-session.txt")));
    EXPECT_NE(TemporaryFolder::Read(Home("logs/quenlow.log")).find("Config must be an object"), std::string::npos);
}

TEST_F(Program, BrokenConfigurationBytesAreNotEchoedRaw) {
    // A byte that is no UTF-8 and a terminal escape where a value should be.
    const std::string bytes = "{\"Window\": \xff\x1b]0;owned\x07}";
    std::ofstream(Home("quenlow.cfg.json"), std::ios::binary) << bytes;
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    const std::string log = TemporaryFolder::Read(Home("logs/quenlow.log"));
    // Raw, these bytes could change the terminal's title or break the UTF-8 of the log, so none
    // may appear in either stream or in the log.
    for (const std::string& text : {run.Out(), run.Err(), log}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
        EXPECT_EQ(text.find('\xff'), std::string::npos) << text;
    }
    EXPECT_NE(run.Err().find("Cannot read launcher settings: "), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find("\\xff"), std::string::npos) << run.Err();
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), bytes);
}

TEST_F(Program, SafeModeCopiesEvenAnInvalidConfigurationInsteadOfCheckingIt) {
    std::ofstream(Home("quenlow.cfg.json")) << "[1, 2]";
    auto run = Make({"--safe-mode"});
    // No display here: composition fails after the copy, and the marker stays for the next start.
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    // An ordinary start refuses this configuration, as
    // InvalidConfigurationIsPreservedAndEndsTheRun shows; safe mode copies it to the first free
    // recovery name and goes on to the graphics, as the marker below proves.
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json.before-recovery-1")), "[1, 2]");
    EXPECT_EQ(TemporaryFolder::Read(Home("launcher-session.txt")), "graphics\n");
}

TEST_F(Program, SafeModeWithoutAFreeRecoveryNameChangesNothing) {
    std::ofstream(Home("quenlow.cfg.json")) << "{}";
    // Takes every recovery name from 1 to 10000, after which the program gives up its search. With
    // no copy made, safe mode must stop before it alters the configuration or writes the marker.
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
    // A marker that still says "graphics" means the last run ended while the graphics were being
    // set up, so this start copies the configuration without being given --safe-mode. Recovery
    // name 1 is taken and must stay as it is, so the copy goes to 2.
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
    // The marker stays because the start failed; the next run then finds it and starts in safe
    // mode, as in StartAfterARunKilledDuringCompositionIsASafeModeStart.
    EXPECT_EQ(TemporaryFolder::Read(Home("launcher-session.txt")), "graphics\n");
    EXPECT_EQ(TemporaryFolder::Read(Home("gamecontrollerdb.txt")).size(), 190u);
    // The error that ended the start-up is in the log file too.
    EXPECT_NE(TemporaryFolder::Read(Home("logs/quenlow.log")).find("[critical] Quenlow could not start: "),
              std::string::npos);
}

TEST_F(Program, AfterAnUncleanGameEndTheLauncherSettingsReopen) {
    // With "game" in the marker instead of "graphics", the settings reopen but there must be no
    // talk of safe mode.
    std::ofstream(Home("launcher-session.txt")) << "game\n";
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("[launcher] Previous launch did not close normally; reopening settings.\n"),
              std::string::npos)
        << run.Err();
    EXPECT_EQ(run.Err().find("safe mode"), std::string::npos) << run.Err();
}

TEST_F(Program, SecondCopyIsToldThatOneIsRunning) {
    std::ofstream(Home("launcher-session.txt")) << "game\n";
    // This process holds the lock as a running copy would.
    const int held = ::open(Home("quenlow.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    auto second = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(second), 1);
    EXPECT_NE(second.Err().find("Quenlow is already running with the folder " + mHome.Path().string()),
              std::string::npos)
        << second.Err();
    // The lock must be tried before the marker is acted on: the "game" in it belongs to the
    // running copy and is no sign of an unclean end.
    EXPECT_EQ(second.Err().find("did not close normally"), std::string::npos) << second.Err();
    EXPECT_EQ(TemporaryFolder::Read(Home("launcher-session.txt")), "game\n") << "the running copy's marker stays";
    ::close(held);

    // The file left behind holds no lock: the next start goes on (and meets the unclean end).
    auto next = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(next), 1);
    EXPECT_EQ(next.Err().find("already running"), std::string::npos) << next.Err();
    EXPECT_NE(next.Err().find("did not close normally"), std::string::npos) << next.Err();
}

// Without a display the program ends at once: no driver that draws nowhere, no marker for the next start.
TEST_F(Program, WithoutADisplayEndsAtOnceWithOneLine) {
    struct Case {
        const char* name;
        Fakes::ProgramRun::Env env;
    };
    // Each case takes away the video driver setting; the last two then name an X display and a
    // Wayland socket that nobody serves, so it is not enough for the program to see that the
    // variables are set.
    const Case cases[] = {
        {"nothing set", {{"SDL_VIDEODRIVER", std::nullopt}}},
        {"no server on the display", {{"SDL_VIDEODRIVER", std::nullopt}, {"DISPLAY", ":299"}}},
        {"no Wayland socket",
         {{"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", "quenlow-none"}, {"XDG_RUNTIME_DIR", "/nonexistent"}}},
    };
    for (const auto& c : cases) {
        auto run = Make({}, c.env);
        const auto start = std::chrono::steady_clock::now();
        // The limit for the run is above the 10 seconds allowed below, so a run that ends late can
        // still return and fail on the measured time.
        EXPECT_EQ(Fakes::ProgramRun::Run(run, std::chrono::seconds(20)), 1) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
        const std::string err = run.Err();
        EXPECT_EQ(err.rfind("quenlow: no display: ", 0), 0u) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_FALSE(fs::exists(Home("launcher-session.txt"))) << c.name;
        EXPECT_NE(TemporaryFolder::Read(Home("logs/quenlow.log")).find("[error] quenlow: no display: "),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(Program, CheckLauncherReportsTheRomAndTheFiles) {
    // The option and its ten paths make 11 entries. The paths not set below stay empty, so just
    // the main ROM and save are named.
    std::vector<std::string> check(11, "");
    check[0] = "--check-launcher";
    check[1] = (mOutput.Path() / "missing.qzb").string();
    check[2] = Home("saves/tarvel.sra").string();
    auto run = Make(check);
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_EQ(run.Out().rfind("Error: Tarvel ROM: ", 0), 0u) << run.Out();
    // The save's folder is ready for the game afterwards.
    EXPECT_TRUE(fs::is_directory(Home("saves")));

    check.push_back("eleventh");
    auto tooMany = Make(check);
    EXPECT_EQ(Fakes::ProgramRun::Run(tooMany), 1);
    EXPECT_EQ(tooMany.Err().rfind("Usage: --check-launcher", 0), 0u) << tooMany.Err();
}

// Each run leaves a line when it starts and one when it ends in the run journal, which the diagnostics report carries
// as well: a report covers many runs, and says why each of them ended.
TEST_F(Program, TheRunJournalSaysWhenEachRunStartedAndWhyItEnded) {
    // The three runs share one home, so the journal must grow by a pair of lines each time and not
    // be started afresh.
    for (int run = 0; run < 3; ++run) {
        auto failing = Make({});
        EXPECT_EQ(Fakes::ProgramRun::Run(failing), 1);
    }
    const std::string journal = TemporaryFolder::Read(Home("saves/last_run.log"));
    // One start line and one end line, three times over. regex_match covers the whole text, so a
    // stray line anywhere fails. The 19 characters in brackets are a time such as "2026-01-02
    // 03:04:05", and the revision has 40 hexadecimal digits.
    const std::regex lines("(\\[[-0-9 :]{19}\\] Quenlow 0\\.0\\.1 \\(Linux, [^\n]*\\) revision [0-9a-f]{40} starts\n"
                           "\\[[-0-9 :]{19}\\] Quenlow ends with status 1 \\(the framework could not start\\)\n){3}");
    EXPECT_TRUE(std::regex_match(journal, lines)) << journal;
    // The log says it too, although the framework that keeps it came apart before the run ended.
    const std::string log = TemporaryFolder::Read(Home("logs/quenlow.log"));
    EXPECT_NE(log.find("] Quenlow ends with status 1 (the framework could not start)\n"), std::string::npos) << log;

    auto diagnostics = Make({"--launcher-diagnostics"});
    ASSERT_EQ(Fakes::ProgramRun::Run(diagnostics), 0) << diagnostics.Err();
    const std::string out = diagnostics.Out();
    // The output starts with "Exported: ", which is 10 characters, so the path runs from index 10
    // to the line break; its length is the break's position minus 10.
    const std::string report = TemporaryFolder::Read(out.substr(10, out.find('\n') - 10));
    // The journal was read before the diagnostics run and must stand whole right under the
    // heading, so no line of the three runs may be dropped or changed.
    EXPECT_NE(report.find("\nRecent log (paths redacted):\n" + journal + "\n"), std::string::npos) << report;
}

} // namespace
