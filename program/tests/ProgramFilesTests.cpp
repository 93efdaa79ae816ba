#include "fakes/TemporaryFolder.h"
#include "program/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

// What the program does with the files of its folder when they are not what it expects.
class ProgramFiles : public ProgramTesting::Program {
protected:
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        return names;
    }
};

// Under `ulimit -f` the import was ended by SIGXFSZ (status 153) before the signal was ignored, and each killed
// import left a truncated save under its final name.
TEST_F(ProgramFiles, AnImportPastTheFileSizeLimitFailsLikeAnyWriteAndLeavesNothing) {
    const fs::path source = mOutput.Path() / "old.sra";
    std::ofstream(source, std::ios::binary) << std::string(32768, '\0');
    auto run = Make({"--import-tarvel-save", source.string()});
    run.LimitFileSize(4096);
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1) << run.Err();
    // The sentence of a short write, after the warning that names the cause.
    EXPECT_TRUE(run.Err().ends_with("(File too large)\nCould not finish writing the imported save.\n")) << run.Err();
    EXPECT_TRUE(Names(Home("saves")).empty()) << ::testing::PrintToString(Names(Home("saves")));

    auto again = Make({"--import-tarvel-save", source.string()});
    EXPECT_EQ(Fakes::ProgramRun::Run(again), 0) << again.Err();
    EXPECT_EQ(fs::file_size(Home("saves/old-imported.sra")), 32768u);
}

// A link at the recovery marker had the file it named emptied to "game\n", and the next start claimed that the last
// launch did not close normally.
TEST_F(ProgramFiles, ALinkAtTheRecoveryMarkerIsNeitherReadNorWrittenThrough) {
    const fs::path notes = mOutput.Path() / "notes.txt";
    std::ofstream(notes) << "my notes\n";
    fs::create_symlink(notes, Home("launcher-session.txt"));
    for (int start = 0; start < 2; start++) {
        auto run = Make({});
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
        EXPECT_EQ(run.Err().find("did not close normally"), std::string::npos) << run.Err();
    }
    EXPECT_EQ(TemporaryFolder::Read(notes), "my notes\n");
    EXPECT_TRUE(fs::is_symlink(Home("launcher-session.txt")));
    EXPECT_NE(TemporaryFolder::Read(Home("logs/quenlow.log"))
                  .find("is a symbolic link: it is neither read nor written, and the file it names is left alone"),
              std::string::npos);
}

// How often `text` is found in the file `path` (0 when it cannot be read).
size_t Count(const fs::path& path, const std::string& text) {
    const std::string whole = TemporaryFolder::Read(path);
    size_t count = 0;
    for (size_t at = whole.find(text); at != std::string::npos; at = whole.find(text, at + text.size())) {
        count++;
    }
    return count;
}

// A link in the place of a file the program keeps for itself was written through: the journal cut the file a link
// named back to its last 32 KiB (or to one line when it was larger than 256 KiB), a dangling lock or controller
// database made a file where it pointed, the log took lines, and a hard-linked session marker was emptied in place to
// one word. The journal and the log, appended to, gave a hard-linked file their lines too. Each file outside the
// folder now keeps its bytes, and nothing is made where a link points.
TEST_F(ProgramFiles, ALinkInThePlaceOfAFileOfTheProgramsOwnLeavesTheFileItNamesAlone) {
    enum class Link { Symbolic, Dangling, Hard };
    struct Case {
        const char* name; // in the application folder
        Link link;
        size_t victimBytes;
        std::vector<std::string> args;
        std::string line; // the one warning of the refusal; empty where nothing is refused
    };
    const std::string refused = " is a symbolic link, which is not written through";
    const std::string hardRefused = " is a hard link to a file with other names, which is not written through";
    // The journal and the log go on in a file of their own under their name: a copy of the journal, a new log.
    const std::string journalReplaced =
        "The run journal <place> had other names (a hard link): a copy of its own took its name, and the other names "
        "keep their bytes.";
    const std::string logReplaced = "The log file <place> had other names (a hard link): a new file took its name, "
                                    "and the other names keep their bytes.";
    const Case cases[] = {
        {"saves/last_run.log", Link::Symbolic, 105000, {"missing.qzb"}, "No run journal: <place>" + refused},
        {"saves/last_run.log", Link::Symbolic, 420000, {"missing.qzb"}, "No run journal: <place>" + refused},
        {"saves/last_run.log", Link::Dangling, 0, {"missing.qzb"}, "No run journal: <place>" + refused},
        {"saves/last_run.log", Link::Hard, 105000, {"missing.qzb"}, journalReplaced},
        {"saves/last_run.log", Link::Hard, 5000, {"missing.qzb"}, journalReplaced},
        {"logs/quenlow.log", Link::Symbolic, 5000, {}, "Cannot write the log file <place> (it" + refused},
        {"logs/quenlow.log", Link::Hard, 5000, {}, logReplaced},
        {"quenlow.lock", Link::Dangling, 0, {}, "the run lock <place>" + refused + "; this copy ends."},
        {"quenlow.lock", Link::Hard, 5000, {}, "The run lock <place> is locked for reading only: it" + hardRefused},
        {"gamecontrollerdb.txt", Link::Dangling, 0, {}, "No controller database is made at \"<place>\": it" + refused},
        {"launcher-session.txt", Link::Hard, 5250, {}, ""},
    };
    for (const Case& c : cases) {
        const char* kinds[] = {"a symbolic link", "a dangling link", "a hard link"};
        const std::string label = std::string(c.name) + " as " + kinds[static_cast<int>(c.link)];
        TemporaryFolder home("quenlow-home");
        TemporaryFolder elsewhere("quenlow-victim");
        const fs::path place = home.Path() / c.name;
        const fs::path victim = elsewhere.Path() / "mine.txt";
        std::string bytes;
        for (size_t i = 0; bytes.size() < c.victimBytes; i++) {
            bytes += "line " + std::to_string(i) + " of a file of the user's own\n";
        }
        bytes.resize(c.victimBytes);
        if (c.link != Link::Dangling) {
            TemporaryFolder::Write(victim, bytes);
        }
        fs::create_directories(place.parent_path());
        if (c.link == Link::Hard) {
            fs::create_hard_link(victim, place);
        } else {
            fs::create_symlink(victim, place);
        }

        auto run = Make(c.args, {{"LUMO_HOME", home.Path().string()}});
        EXPECT_EQ(Fakes::ProgramRun::Run(run), 1) << label << run.Err();

        if (c.link == Link::Dangling) {
            EXPECT_FALSE(fs::exists(victim)) << label;
        } else {
            const std::string after = TemporaryFolder::Read(victim);
            EXPECT_TRUE(after == bytes) << label << ": " << after.size() << " bytes, " << bytes.size() << " before";
        }
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(place)), c.link != Link::Hard) << label;
        if (c.link == Link::Hard && std::string_view(c.name).ends_with(".log")) {
            EXPECT_EQ(fs::hard_link_count(place), 1u) << label;
            // The run's start line ("starts" in the journal, "starting" in the log) went to the file of its own.
            EXPECT_NE(TemporaryFolder::Read(place).find(" start"), std::string::npos) << label;
        }
        if (!c.line.empty()) {
            std::string line = c.line;
            line.replace(line.find("<place>"), 7, place.string());
            // The log's own refusal is told on the terminal; every other line once in the log.
            if (std::string_view(c.name) == "logs/quenlow.log" && c.link != Link::Hard) {
                EXPECT_NE(run.Err().find(line), std::string::npos) << label << ": " << line;
            } else {
                EXPECT_EQ(Count(home.Path() / "logs/quenlow.log", line), 1u) << label << ": " << line;
            }
        }
    }
}

// A folder named like the run lock let two copies run at once; the second then claimed an unclean last launch.
TEST_F(ProgramFiles, SomethingOtherThanAFileAtTheRunLockEndsTheRun) {
    fs::create_directories(Home("quenlow.lock"));
    auto run = Make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("Quenlow cannot make sure that it runs alone with the folder " + mHome.Path().string() +
                             ": the run lock " + Home("quenlow.lock").string() +
                             " is a folder, not a regular file; this copy ends.\n"),
              std::string::npos)
        << run.Err();
    EXPECT_FALSE(fs::exists(Home("launcher-session.txt")));
    EXPECT_TRUE(fs::is_directory(Home("quenlow.lock")));
}

// Safe mode on a full disk left a part of the configuration as its recovery copy.
TEST_F(ProgramFiles, SafeModeOnAFullDiskLeavesNoPartOfARecoveryCopy) {
    const std::string config = "{\"Old\": \"" + std::string(16384, 'x') + "\"}";
    std::ofstream(Home("quenlow.cfg.json")) << config;
    auto run = Make({"--safe-mode"});
    run.LimitFileSize(8192);
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(run.Err().find("Cannot preserve config before recovery. No settings changed.\n"), std::string::npos)
        << run.Err();
    EXPECT_FALSE(fs::exists(Home("quenlow.cfg.json.before-recovery-1")));
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), config);
}

// A LUMO_HOME that does not exist was called "not writable", on standard output before the log existed, and
// never in the log of the folder used instead.
TEST_F(ProgramFiles, AMissingApplicationFolderIsNamedOnTheTerminalAndInTheLog) {
    const fs::path missing = mOutput.Path() / "no-such-folder";
    const fs::path xdg = mOutput.Path() / "xdg";
    const std::string line =
        missing.string() + " does not exist; using " + (xdg / "quenlow").string() + " for logs, config and saves";
    auto help = Make({"--help"}, {{"LUMO_HOME", missing.string()}, {"XDG_DATA_HOME", xdg.string()}});
    EXPECT_EQ(Fakes::ProgramRun::Run(help), 0);
    EXPECT_NE(help.Err().find("[warning] " + line), std::string::npos) << help.Err();
    EXPECT_EQ(help.Out().rfind("quenlow [ROM.qzb]\n", 0), 0u) << help.Out();

    auto run = Make({}, {{"LUMO_HOME", missing.string()}, {"XDG_DATA_HOME", xdg.string()}});
    EXPECT_EQ(Fakes::ProgramRun::Run(run), 1);
    EXPECT_NE(TemporaryFolder::Read(xdg / "quenlow/logs/quenlow.log").find("[warning] " + line), std::string::npos);
    EXPECT_FALSE(fs::exists(missing));
}

// A relative LUMO_HOME while the current folder is deleted: the application folder cannot be told, and the program
// says so in a sentence and ends with status 1, never with an uncaught error.
TEST_F(ProgramFiles, ARelativeApplicationFolderWithoutACurrentFolderEndsWithASentence) {
    const fs::path gone = mOutput.Path() / "gone";
    fs::create_directories(gone);
    // The program starts in a folder deleted just before.
    Fakes::ProgramRun inGone(
        "/bin/sh", {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" --help", "sh", gone.string(), QUENLOW_BINARY},
        {{"LUMO_HOME", "relative/home"},
         {"XDG_DATA_HOME", (mOutput.Path() / "xdg").string()},
         {"DISPLAY", std::nullopt},
         {"PORT_NO_MESSAGEBOX", "1"}},
        mOutput.Path());
    EXPECT_EQ(Fakes::ProgramRun::Run(inGone), 1) << inGone.Err();
    EXPECT_EQ(inGone.Err(),
              "quenlow: Cannot locate the launcher folder: relative/home cannot be made absolute, as the current "
              "folder cannot be read (No such file or directory); set LUMO_HOME to an absolute folder.\n");
    EXPECT_EQ(inGone.Out(), "");
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(mOutput.Path() / "xdg"));
}

// The scene runner's demo left its save, its settings and its input recording in the program's own folder, where
// the launcher took them for the user's; with no arguments it opened the launcher on the user's settings.
TEST_F(ProgramFiles, TheSceneRunnerKeepsItsFilesInAFolderOfItsOwn) {
    // The runner in a program folder of the test's own, as the build puts it beside quenlow.
    const fs::path bin = mOutput.Path() / "bin";
    fs::create_directories(bin);
    const fs::path runner = bin / "quenlow_scene_run";
    std::error_code linked;
    fs::create_hard_link(QUENLOW_SCENE_RUN_BINARY, runner, linked);
    if (linked) {
        fs::copy_file(QUENLOW_SCENE_RUN_BINARY, runner);
    }
    const fs::path xdg = mOutput.Path() / "xdg";
    const auto make = [&](std::vector<std::string> args, std::optional<std::string> lumoHome = std::nullopt) {
        return Fakes::ProgramRun(runner.string(), std::move(args),
                                 {{"LUMO_HOME", lumoHome},
                                  {"XDG_DATA_HOME", xdg.string()},
                                  {"APPIMAGE", std::nullopt},
                                  {"DISPLAY", std::nullopt},
                                  {"WAYLAND_DISPLAY", std::nullopt},
                                  {"SDL_VIDEODRIVER", "quenlow-test-none"},
                                  {"PORT_NO_MESSAGEBOX", "1"}},
                                 mOutput.Path());
    };
    const fs::path rom = mOutput.Path() / "scene.qzb";
    auto write = make({"--write-rom", rom.string()});
    ASSERT_EQ(Fakes::ProgramRun::Run(write), 0) << write.Err();

    // As the program names its own folder: through the link the system keeps to the running binary.
    const fs::path own = fs::canonical(bin) / "scene-run";
    auto help = make({"--help"});
    EXPECT_EQ(Fakes::ProgramRun::Run(help), 0);
    EXPECT_EQ(help.Out().rfind("quenlow_scene_run: ", 0), 0u) << help.Out();
    for (const std::string& text :
         std::vector<std::string>{"--write-rom PATH\n", "--front-end ROM\n", " go to " + own.string() + ", "}) {
        EXPECT_NE(help.Out().find(text), std::string::npos) << text << "\n" << help.Out();
    }
    auto bare = make({});
    EXPECT_EQ(Fakes::ProgramRun::Run(bare), 1);
    EXPECT_NE(bare.Err().find("--front-end ROM\n"), std::string::npos) << bare.Err();
    // The help only prints: the folder it names is made by a run.
    EXPECT_FALSE(fs::exists(own));

    // No display: the run ends after its log and journal are written.
    auto demo = make({"--front-end", rom.string()});
    EXPECT_EQ(Fakes::ProgramRun::Run(demo), 1) << demo.Err();
    EXPECT_NE(TemporaryFolder::Read(own / "logs/quenlow.log").find("application directory " + own.string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(own / "saves/last_run.log"));
    std::vector<std::string> besideRunner = Names(bin);
    std::sort(besideRunner.begin(), besideRunner.end());
    EXPECT_EQ(besideRunner, (std::vector<std::string>{"quenlow_scene_run", "scene-run"}));
    EXPECT_FALSE(fs::exists(xdg));

    // LUMO_HOME moves the program's folder, and the demo's with it: a "scene-run" folder of its own inside, never the
    // program's files (its log, journal and settings took the demo's run).
    const std::string settings = R"({"CVars": {"gLauncher": {"Rom": "mine.qzb"}}})";
    TemporaryFolder::Write(Home("quenlow.cfg.json"), settings);
    auto moved = make({"--front-end", rom.string()}, mHome.Path().string());
    EXPECT_EQ(Fakes::ProgramRun::Run(moved), 1) << moved.Err();
    EXPECT_NE(TemporaryFolder::Read(Home("scene-run/logs/quenlow.log"))
                  .find("application directory " + Home("scene-run").string()),
              std::string::npos);
    std::vector<std::string> inHome = Names(mHome.Path());
    std::sort(inHome.begin(), inHome.end());
    EXPECT_EQ(inHome, (std::vector<std::string>{"quenlow.cfg.json", "scene-run"}));
    EXPECT_EQ(TemporaryFolder::Read(Home("quenlow.cfg.json")), settings);
}

// `--write-rom PATH` wrote over whatever PATH named and ended with status 0: a user who named their ROM lost it. It
// writes a new file only.
TEST_F(ProgramFiles, TheSceneRunnerWritesItsRomOnlyWhereNothingIs) {
    const fs::path mine = mOutput.Path() / "tarvel.qzb";
    TemporaryFolder::Write(mine, "the user's own dump");
    Fakes::ProgramRun write(QUENLOW_SCENE_RUN_BINARY, {"--write-rom", mine.string()}, {}, mOutput.Path());
    EXPECT_EQ(Fakes::ProgramRun::Run(write), 1);
    EXPECT_EQ(write.Err(),
              "quenlow_scene_run: " + mine.string() + " is there already; --write-rom writes a new file only.\n");
    EXPECT_EQ(TemporaryFolder::Read(mine), "the user's own dump");
}

} // namespace
