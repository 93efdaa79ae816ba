/*
 * Checks the path from the program's arguments to the environment switches the rest of the program
 * reads. ParseCommandLine turns the arguments into a CommandLine value, which most directly
 * decides the action, and ApplyCommandLineSwitches then writes its switches out as a separate
 * step. The parsing tests therefore look at the returned value alone, while the test that applies
 * it has to guard the variables it changes. The help texts are checked at the end.
 */
#include "fakes/ScopedEnv.h"
#include "lumo_box/Env.h"
#include "port/engine/composition.h"
#include "port/entry/command_line.h"
#include "port/harness/xcheck_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts the program name in front, as argv has it, so callers list only what the user types;
// Parse({}) stands for a start without arguments. The vector is taken by value because it is
// changed here.
Port::CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quenlow");
    return Port::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

using Switches = std::vector<std::pair<std::string, std::string>>;

// For a known option toolArguments holds the words after it; for an unknown one it holds the
// rejected word itself, so {"--hlep", "rom.qzb"} gives {"--hlep"} and the ROM is dropped. Matching
// is case-sensitive.
TEST(CommandLine, FirstArgumentAloneNamesTheOption) {
    struct Case {
        std::vector<const char*> args;
        Port::EntryAction action;
        std::vector<std::string> toolArguments;
    };
    const Case cases[] = {
        {{"--help", "ignored"}, Port::EntryAction::Help, {"ignored"}},
        {{"--check-launcher", "a", "b"}, Port::EntryAction::CheckLauncher, {"a", "b"}},
        {{"--export-tarvel-save", "save.sra"}, Port::EntryAction::ExportSave, {"save.sra"}},
        {{"--import-tarvel-save", "save.sra"}, Port::EntryAction::ImportSave, {"save.sra"}},
        {{"--launcher-diagnostics"}, Port::EntryAction::Diagnostics, {}},
        {{"-h"}, Port::EntryAction::Help, {}},
        // A word that looks like an option is never taken for a ROM path.
        {{"--hlep", "rom.qzb"}, Port::EntryAction::UnknownOption, {"--hlep"}},
        {{"-v"}, Port::EntryAction::UnknownOption, {"-v"}},
        {{"-"}, Port::EntryAction::UnknownOption, {"-"}},
        {{"--Help"}, Port::EntryAction::UnknownOption, {"--Help"}},
        // Options later on the line are a ROM's battle pairs or nothing at all.
        {{"rom.qzb", "--help"}, Port::EntryAction::Run, {}},
    };
    for (const auto& c : cases) {
        const auto line = Parse(c.args);
        // The first argument labels a failure, so every case needs at least one.
        EXPECT_EQ(line.action, c.action) << c.args[0];
        EXPECT_EQ(line.toolArguments, c.toolArguments) << c.args[0];
    }
}

TEST(CommandLine, LauncherAndSafeModeIgnoreEverythingAfterThem) {
    // Both options open the launcher and drop the ROM path, even when one follows. Safe mode
    // implies forceLauncher, but the launcher option doesn't imply safe mode.
    const auto launcher = Parse({"--launcher", "rom.qzb", "--battle", "3"});
    EXPECT_EQ(launcher.action, Port::EntryAction::Run);
    EXPECT_TRUE(launcher.romPath.empty());
    EXPECT_TRUE(launcher.forceLauncher);
    EXPECT_FALSE(launcher.safeMode);
    EXPECT_TRUE(launcher.battleSwitches.empty());

    const auto safe = Parse({"--safe-mode", "rom.qzb", "--text-selftest"});
    EXPECT_TRUE(safe.romPath.empty());
    EXPECT_TRUE(safe.forceLauncher);
    EXPECT_TRUE(safe.safeMode);
    EXPECT_FALSE(safe.textSelfTest);
}

TEST(CommandLine, BattlePairsAreReadUntilTheFirstUnknownName) {
    struct Case {
        std::vector<const char*> args;
        Switches expected;
    };
    // Pairs start right after the ROM. A name without a value, like the last --frames in the first
    // case, is dropped and the pairs before it stay. In the second case --other ends the reading
    // at once, so the valid --battle after it is not seen.
    const Case cases[] = {
        {{"rom.qzb", "--battle", "3", "--frames"}, {{"PORT_BATTLE", "3"}}},
        {{"rom.qzb", "--other", "x", "--battle", "3"}, {}},
        {{"rom.qzb", "--battle", "1", "--frames", "20", "--every", "5", "--res", "800x600", "--max-frames", "90"},
         {{"PORT_BATTLE", "1"},
          {"PORT_BATTLE_FRAMES", "20"},
          {"PORT_BATTLE_EVERY", "5"},
          {"PORT_BATTLE_RES", "800x600"},
          {"PORT_BATTLE_MAX_FRAMES", "90"}}},
        {{"rom.qzb"}, {}},
    };
    for (const auto& c : cases) {
        const auto line = Parse(c.args);
        EXPECT_EQ(line.romPath, "rom.qzb");
        // The cases have 4, 5, 11 and 1 arguments, so the count is enough to tell which one
        // failed.
        EXPECT_EQ(line.battleSwitches, c.expected) << c.args.size();
    }
}

TEST(CommandLine, TextSelfTestIsOnlyTheSecondArgument) {
    EXPECT_TRUE(Parse({"rom.qzb", "--text-selftest"}).textSelfTest);
    // Here the word stands third, in the place of --battle's value, and so doesn't switch the
    // self-test on.
    EXPECT_FALSE(Parse({"rom.qzb", "--battle", "--text-selftest"}).textSelfTest);
    EXPECT_FALSE(Parse({}).textSelfTest);
    EXPECT_TRUE(Parse({}).romPath.empty());
}

TEST(CommandLine, AppliesItsSwitchesToTheEnvironment) {
    // All three are unset first, so a value found below can only come from
    // ApplyCommandLineSwitches and not from the environment the tests were started in.
    Fakes::ScopedEnv launcher(Port::sForceLauncherSwitch.Name(), std::nullopt);
    Fakes::ScopedEnv safe(Port::sSafeModeSwitch.Name(), std::nullopt);
    Fakes::ScopedEnv battle(Port::Xcheck::sBattleSwitch.Name(), std::nullopt);
    Port::ApplyCommandLineSwitches(Parse({"--safe-mode"}));
    // One option sets two switches, because parsing --safe-mode raises forceLauncher as well.
    EXPECT_STREQ(Port::sForceLauncherSwitch.CString(), "1");
    EXPECT_STREQ(Port::sSafeModeSwitch.CString(), "1");
    Port::ApplyCommandLineSwitches(Parse({"rom.qzb", "--battle", "7"}));
    EXPECT_STREQ(Port::Xcheck::sBattleSwitch.CString(), "7");
}

TEST(CommandLine, HelpIsTheLaunchersText) {
    // The text is compared as a whole, so any change of its wording or line breaks has to be made
    // here too.
    EXPECT_STREQ(Port::kHelpText, "quenlow [ROM.qzb]\n--launcher: bypass Auto-play\n--safe-mode: bypass Auto-play and "
                                  "select OpenGL (Metal on macOS)\nLauncher Files & help: check setup, open folders, "
                                  "export saves and diagnostics.");
}

TEST(CommandLine, HelpWithoutTheLauncherNamesNoLauncherOption) {
    const std::string help = Port::kHelpTextWithoutLauncher;
    for (const char* option :
         {"--launcher", "--check-launcher", "--export-tarvel-save", "--import-tarvel-save", "Auto-play", "Launcher"}) {
        // The search is case-sensitive, which is why "--launcher" and "Launcher" are both listed.
        EXPECT_EQ(help.find(option), std::string::npos) << option;
    }
    for (const char* option : {"--safe-mode", "--text-selftest", "-h, --help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

} // namespace
