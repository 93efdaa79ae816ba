/*
 * Exercises the cross-check harness through the hooks that the game calls: forced random streams,
 * the rule, creature, trainer and action lines of a case file, the event log, the frame dumps and
 * the reference schedule. The fixture clears the switches, records reseeds in a vector, describes
 * a small creature record and replaces the process exit with a throw of the status. A test can
 * therefore catch the end of a run as an int. Where a test changes a switch or a file after a hook
 * has already read it, it resets the harness first, so that the new value is picked up.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include "port/engine/runtime.h"
#include "port/harness/xcheck_hooks.h"
#include "port/os/os_hooks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A creature record of the test's own: the harness only knows the fields' places.
struct TestCrin {
    uint8_t species;
    // Filler that keeps hp at offset 2 and level at offset 4, the places given in kTestFields.
    uint8_t pad;
    uint16_t hp;
    uint8_t level;
};

// Name, offset and size in bytes. The numbers must follow TestCrin's layout, or the harness would
// patch the wrong bytes.
const std::vector<Port::Xcheck::CrinField> kTestFields = {{"species", 0, 1}, {"hp", 2, 2}, {"level", 4, 1}};

// The reseed seam captures nothing and writes through this pointer, which is set only while a test
// runs.
std::vector<uint32_t>* sReseeds = nullptr;

[[noreturn]] void ThrowRunEnd(int status) {
    // The throw unwinds out of the hook call, so harness code after the exit does not run, just as
    // with a real exit.
    throw status;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Xcheck : public ::testing::Test {
protected:
    // Switches left over from the shell would change what the hooks answer, so SetUp unsets these
    // for each test. A new switch belongs in this list too.
    static constexpr const char* kSwitches[] = {
        "PORT_XCHECK",        "PORT_XCHECK_RNG",         "PORT_XCHECK_CASE",      "PORT_BATTLE",
        "PORT_BATTLE_FRAMES", "PORT_BATTLE_EVERY",       "PORT_BATTLE_RES",       "PORT_BATTLE_MAX_FRAMES",
        "PORT_BATTLE_INTRO",  "PORT_XCHECK_COM",         "PORT_XCHECK_GURANDOM",  "PORT_XCHECK_SFX",
        "PORT_XCHECK_ANIM",   "PORT_XCHECK_ANIM_FRAMES", "PORT_XCHECK_VI_TIMING", "PORT_XCHECK_LOAD_WAIT"};

    void SetUp() override {
        Port::ResetRuntime();
        for (const char* name : kSwitches) {
            mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, std::nullopt));
        }
        sReseeds = &mReseeds;
        Port::Xcheck::SetGameSeams(
            {.guRandomSeed = [](uint32_t seed) { sReseeds->push_back(seed); }, .crinFields = kTestFields});
        // The present hooks are copied and put back with one member changed, which leaves the
        // others as they were.
        Port::OsHooks hooks = Port::Hooks();
        hooks.exitProcess = &ThrowRunEnd;
        Port::SetOsHooks(hooks);
    }

    void TearDown() override {
        Port::ResetRuntime();
        Port::Xcheck::SetGameSeams({});
        sReseeds = nullptr;
    }

    void Env(const char* name, const std::string& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }

    fs::path CaseFile(const std::string& text) {
        const fs::path path = mFolder.Path() / "case.txt";
        // The path is the same for each call, so a second call replaces the first text. The stream
        // is a temporary that closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(path) << text;
        return path;
    }

    static int Draw(int fn, const void* caller = nullptr) {
        int value = -1;
        // An answer of 1 means that the harness supplied the value. With 0 the caller's variable
        // is left alone, as the test without switches shows.
        EXPECT_EQ(Port_XcheckRandom(fn, 0, &value, caller), 1);
        return value;
    }

    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
    std::vector<uint32_t> mReseeds;
    Fakes::TemporaryFolder mFolder;
};

TEST_F(Xcheck, WithNoSwitchEveryHookAnswersOffAndNoFileAppears) {
    // Relative paths land in the folder; the working directory is given back at the end.
    const fs::path previous = fs::current_path();
    fs::current_path(mFolder.Path());
    int value = 1234;
    EXPECT_EQ(Port_XcheckRandom(0, 5, &value, nullptr), 0);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(Port_XcheckEnabled(), 0);
    EXPECT_EQ(Port_XcheckForcingRandom(), 0);
    EXPECT_EQ(Port_XcheckBattleStart(), 0);
    EXPECT_EQ(Port_XcheckHasCase(), 0);
    EXPECT_EQ(Port_XcheckAnimActive(), 0);
    EXPECT_EQ(Port_BattleBootActive(), 0);
    EXPECT_EQ(Port_BattleBootArena(), -1);
    // These calls give nothing to compare; the empty reseed list and the empty folder below show
    // that they did nothing.
    Port_XcheckMoveAnim(0, 33);
    Port_XcheckGameFrame();
    Port_BattleBootPhase(1);
    int w = 0;
    int h = 0;
    EXPECT_EQ(Port_XcheckFramePath(), nullptr);
    EXPECT_EQ(Port_BattleFramePath(&w, &h), nullptr);
    EXPECT_EQ(Port_XcheckWantDraw(), 0);
    EXPECT_TRUE(mReseeds.empty());
    EXPECT_TRUE(fs::is_empty(mFolder.Path()));
    fs::current_path(previous);
}

TEST_F(Xcheck, ForcedStreamsRepeatFromTheSeed) {
    Env("PORT_XCHECK_RNG", "7");
    const int first = Draw(0);
    EXPECT_EQ(static_cast<uint32_t>(first), Port::Xcheck::StreamValue(7, 0, 0));
    // SplitMix64's output for 7 << 32, low half.
    uint64_t z = (7ull << 32) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    EXPECT_EQ(static_cast<uint32_t>(first), static_cast<uint32_t>(z ^ (z >> 31)));
    const int second = Draw(0);
    const int other = Draw(1);
    // The start of a battle rewinds the streams and reseeds the game's generator once. The draws
    // below therefore repeat from the beginning, and the draws of function 0 have not moved the
    // stream of function 1.
    EXPECT_EQ(Port_XcheckBattleStart(), 1);
    EXPECT_EQ(mReseeds, std::vector<uint32_t>{174823885});
    EXPECT_EQ(Draw(0), first);
    EXPECT_EQ(Draw(0), second);
    EXPECT_EQ(Draw(1), other);
    EXPECT_NE(first, second);
}

TEST_F(Xcheck, RulesCycleAndACallerRuleWinsForItsCaller) {
    // Only the first line can serve the draws below: the second is bound to a caller that these
    // draws do not name, the third names an unknown function and the last has no values.
    Env("PORT_XCHECK_CASE", CaseFile("rule Battle_Random 1,2,3\n"
                                     "rule Battle_Random@Caller 9\n"
                                     "rule Nobody_Random 5\n"
                                     "rule BattleAi_StirRandom\n")
                                .string());
    // Rules alone do not force anything. The random switch has to be set as well, and the harness
    // reset so that it reads it.
    EXPECT_EQ(Port_XcheckForcingRandom(), 0);
    Env("PORT_XCHECK_RNG", "3");
    Port::Xcheck::Reset();
    std::vector<int> drawn;
    for (int i = 0; i < 4; i++) {
        drawn.push_back(Draw(0));
    }
    // Three values and four draws: after 3 the rule starts again at 1.
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 1}));
    // No rule serves function 1, so its draw comes from the seeded stream. Its stream number is 1
    // * 65536, where function 0 has 0.
    EXPECT_EQ(static_cast<uint32_t>(Draw(1)), Port::Xcheck::StreamValue(3, 65536, 0));

    // A function of the C library stands in for the game's calling function, one that the dynamic linker names as
    // itself (a sanitizer puts functions of its own in the place of some): its rule wins for its draws wherever it
    // stands in the file, and the rule for every caller serves the rest.
    const char* callerName = nullptr;
    const void* caller = nullptr;
    for (const char* name : {"qsort", "labs", "ldiv", "abs"}) {
        const void* function = dlsym(RTLD_DEFAULT, name);
        Dl_info info{};
        if (function != nullptr && dladdr(function, &info) != 0 && info.dli_sname != nullptr &&
            std::strcmp(info.dli_sname, name) == 0) {
            callerName = name;
            caller = function;
            break;
        }
    }
    ASSERT_NE(caller, nullptr) << "no function of the C library is named as itself";
    const std::string callerRule = std::string("rule Battle_Random@") + callerName + " 9,8\n";
    const std::pair<const char*, std::string> orders[] = {
        {"after", "rule Battle_Random 1,2,3\n" + callerRule},
        {"before", callerRule + "rule Battle_Random 1,2,3\n"},
    };
    for (const auto& [where, rules] : orders) {
        Env("PORT_XCHECK_CASE", CaseFile(rules).string());
        Port::Xcheck::Reset();
        std::vector<int> fromBoth;
        // Draws alternate between the named caller and an unknown one. Both rules keep their own
        // position, so the caller gets 9 and 8 while the others get 1 and 2, with no value
        // skipped.
        for (const void* from :
             {caller, static_cast<const void*>(nullptr), caller, static_cast<const void*>(nullptr)}) {
            fromBoth.push_back(Draw(0, from));
        }
        EXPECT_EQ(fromBoth, (std::vector<int>{9, 1, 8, 2})) << "the caller's rule " << where << " the other";
    }
}

using XcheckDeathTest = Xcheck;

// A rule with no value would leave nothing to hand out; the draw runs in a child, so that a crash fails this test
// rather than the whole binary.
TEST_F(XcheckDeathTest, ARuleWithoutValuesIsDropped) {
    // The lone comma separates two empty entries, so the list holds no number.
    Env("PORT_XCHECK_CASE", CaseFile("rule Battle_Random ,\n").string());
    Env("PORT_XCHECK_RNG", "3");
    // The child leaves with 0 only if the draw equals the first stream value for seed 3, which
    // means that the empty rule was passed over and not served. _Exit skips the destructors and
    // exit handlers that belong to the parent's test run.
    EXPECT_EXIT(std::_Exit(static_cast<uint32_t>(Draw(0)) == Port::Xcheck::StreamValue(3, 0, 0) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(Xcheck, CreatureLinesPatchInFileOrder) {
    // The first line covers side 0's slots and gives hp in hexadecimal; the word without a value
    // and the unknown field are skipped. The second line changes slot 2 alone, and the third is
    // for side 1, so it must not touch these slots.
    Env("PORT_XCHECK_CASE", CaseFile("crin 0 * hp=0x20 junk bogus=4\n"
                                     "crin 0 2 hp=5 species=25 nick=Sparky\n"
                                     "crin 1 * hp=7\n")
                                .string());
    EXPECT_EQ(Port_XcheckHasCase(), 1);
    EXPECT_EQ(Port_XcheckEnabled(), 1);
    TestCrin slots[3]{};
    for (int slot = 0; slot < 3; slot++) {
        Port_XcheckPatchCrin(0, slot, &slots[slot]);
    }
    EXPECT_EQ(slots[0].hp, 0x20);
    EXPECT_EQ(slots[1].hp, 0x20);
    // Slot 2 first gets 0x20 from the line for all slots and then 5 from its own, so the later
    // line wins.
    EXPECT_EQ(slots[2].hp, 5);
    EXPECT_EQ(slots[2].species, 25);
    EXPECT_EQ(slots[0].species, 0);

    int species = -1;
    int level = -1;
    char nick[12] = "x";
    // Slot 1 is reached only by the line for all slots, which names no species, and it answers 0.
    // Slot 2 has its own line with a species and answers 1.
    EXPECT_EQ(Port_BattleBootCrin(0, 1, &species, &level, nick), 0);
    EXPECT_EQ(Port_BattleBootCrin(0, 2, &species, &level, nick), 1);
    EXPECT_EQ(species, 25);
    // No line gives a level, so 50 is the default.
    EXPECT_EQ(level, 50);
    EXPECT_STREQ(nick, "Sparky");
    // A field set through the line for all slots counts for slot 0 as well; the species was given
    // to slot 2 alone.
    EXPECT_EQ(Port_BattleBootHasField(0, 0, "hp"), 1);
    EXPECT_EQ(Port_BattleBootHasField(0, 0, "species"), 0);
}

TEST_F(Xcheck, TrainerAndActionLinesForOtherSidesAreIgnored) {
    // Sides are 0 and 1. The number 4294967296 is 2 to the power of 32 and would become 0 if it
    // were cut to 32 bits, so side 0 keeping its default name shows that it was refused.
    Env("PORT_BATTLE", CaseFile("trainer 1 Rival\n"
                                "trainer 2 Ghost\n"
                                "trainer -1 Ghost\n"
                                "trainer 4294967296 Ghost\n"
                                "act 0 m3 s1 2\n"
                                "act 7 m9\n"
                                "act -2 s9\n")
                           .string());
    ASSERT_EQ(Port_BattleBootActive(), 1);
    EXPECT_STREQ(Port_BattleBootTrainer(0), "1P");
    EXPECT_STREQ(Port_BattleBootTrainer(1), "Rival");
    EXPECT_EQ(Port_BattleBootScripted(0), 1);
    EXPECT_EQ(Port_BattleBootScripted(1), 0);
    int arg = 0;
    EXPECT_EQ(Port_BattleBootNextAction(0, 0, &arg), 1);
    EXPECT_EQ(arg, 3);
    // Each second argument reads the list from its own start, so the m3 already taken with 0 is
    // still there for 1. The answers then go m3 (1), s1 (2, argument 1), the bare 2 (1, argument
    // 2) and 0 once the list is used up.
    EXPECT_EQ(Port_BattleBootNextAction(0, 1, &arg), 1);
    EXPECT_EQ(Port_BattleBootNextAction(0, 1, &arg), 2);
    EXPECT_EQ(arg, 1);
    EXPECT_EQ(Port_BattleBootNextAction(0, 1, &arg), 1);
    EXPECT_EQ(arg, 2);
    EXPECT_EQ(Port_BattleBootNextAction(0, 1, &arg), 0);
    EXPECT_EQ(Port_BattleBootNextAction(1, 1, &arg), 0);
}

TEST_F(Xcheck, StopAfterTurnsEndsTheRunAtTheNextTurn) {
    const fs::path log = mFolder.Path() / "xcheck.log";
    Env("PORT_XCHECK", log.string());
    Env("PORT_XCHECK_CASE", CaseFile("stop 3\n").string());
    const std::vector<uint8_t> state(220, 0xAB);
    // Three turns are logged, numbered from 0, so the last of them is E 2. The run does not end at
    // the third turn but when a fourth one begins.
    for (int turn = 0; turn < 3; turn++) {
        Port_XcheckWriteEvent("turn", state.data(), state.data(), state.data(), 0, nullptr);
    }
    EXPECT_THROW(Port_XcheckWriteEvent("turn", state.data(), state.data(), state.data(), 0, nullptr), int);
    const std::string text = Slurp(log);
    EXPECT_NE(text.find("E 2 turn frame=0 gf=0 st0=abab"), std::string::npos);
    // The closing line must already be in the file when the exit hook is called, because the throw
    // leaves no later step to write it.
    EXPECT_NE(text.find("S turns=3 frame=0 gf=0\n"), std::string::npos) << text;
}

TEST_F(Xcheck, BattleDumpsEveryNthFrameAndStopsAtTheLimit) {
    const fs::path dumps = mFolder.Path() / "dumps";
    Env("PORT_BATTLE", CaseFile("dump_every 5\nintro 0\n").string());
    Env("PORT_BATTLE_FRAMES", dumps.string());
    // The environment takes precedence over the file's dump_every 5, and 0 does not switch dumps
    // off. One dump in five frames would give two paths in the ten frames below, not three.
    Env("PORT_BATTLE_EVERY", "0");
    Env("PORT_BATTLE_RES", "wide");
    Env("PORT_BATTLE_MAX_FRAMES", "3");
    ASSERT_EQ(Port_BattleBootActive(), 1);
    EXPECT_TRUE(fs::is_directory(dumps));
    Port_BattleBootPhase(0);
    // The sizes start at -1, so the 0 checked at the end must have been written by the call.
    int w = -1;
    int h = -1;
    Port_XcheckGameFrame();
    EXPECT_EQ(Port_BattleFramePath(&w, &h), nullptr) << "no dump before the battle proper";
    Port_BattleBootPhase(2);
    std::vector<std::string> paths;
    int status = -1;
    // The exit comes from inside the loop once three dumps are reported as written. Status 0 marks
    // that as a normal end, and a loop that ran to its end would leave -1.
    try {
        for (int frame = 0; frame < 10; frame++) {
            if (const char* path = Port_BattleFramePath(&w, &h)) {
                paths.push_back(fs::path(path).filename().string());
                EXPECT_EQ(Port_BattleFramePath(&w, &h), nullptr) << "one path per frame";
                Port_BattleFrameWritten();
            }
            Port_XcheckGameFrame();
        }
    } catch (int exitStatus) {
        status = exitStatus;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(paths, (std::vector<std::string>{"f_00000.ppm", "f_00001.ppm", "f_00002.ppm"}));
    EXPECT_EQ(w, 0) << "a size that is not two numbers keeps the picture's own";
}

struct ScheduleCase {
    const char* name;
    const char* text;
    // No value means that the schedule was accepted; 2 is the status that the run ends with when
    // it is refused.
    std::optional<int> status;
};

TEST_F(Xcheck, ReferenceScheduleMustCountFramesAndRetracesUpward) {
    // Frame numbers must count 1, 2, 3 without a gap. Retraces may repeat, as 12 does in the good
    // case, but must not fall.
    const std::vector<ScheduleCase> cases = {
        {"good", "1 10\n2 12\n3 12\n", std::nullopt},
        {"second line is frame 3", "1 10\n3 12\n", 2},
        {"third retrace below the second", "1 10\n2 12\n3 11\n", 2},
        {"negative retrace", "1 -1\n", 2},
        {"trailing text", "1 10 x\n", 2},
        {"empty", "", 2},
    };
    for (const ScheduleCase& c : cases) {
        // The schedule is read once, so the harness has to forget the previous case before it sees
        // the new file.
        Port::Xcheck::Reset();
        const fs::path path = mFolder.Path() / "vi.txt";
        std::ofstream(path) << c.text;
        Fakes::ScopedEnv timing("PORT_XCHECK_VI_TIMING", path.string());
        std::optional<int> status;
        testing::internal::CaptureStderr();
        try {
            // The answer does not matter here: the first hook called makes the harness read its
            // switches, and a bad schedule ends the run from there.
            Port_XcheckEnabled();
        } catch (int exitStatus) {
            status = exitStatus;
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.name;
    }
}

} // namespace
