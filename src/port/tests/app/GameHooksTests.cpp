/*
 * Exercises the hooks the game calls into the port: the phase and sound logs, the HUD anchor
 * cameras, the weak COM switch, address resolution and access to the ROM image. The hooks keep
 * state in globals, so the fixture resets the runtime before and after each test and installs
 * fresh console variables backed by a config in a temporary folder. Time is the retrace counter
 * gTick, which the tests set by hand. Environment switches go through Env and last until the
 * fixture is destroyed.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/app/game_hooks.h"
#include "port/cvar_keys.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "port/os/os_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    // Streaming the whole buffer keeps line ends, so the log comparisons below also check that
    // each line is finished.
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class GameHooks : public ::testing::Test {
protected:
    void SetUp() override {
        Port::ResetRuntime();
        mConfig = std::make_shared<Lumo::Config>(mFolder.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        // The bridge functions such as CVarSet work on this global, so it has to be in place
        // before a test sets a variable.
        CVarSetConsoleVariable(mCvars);
    }
    void TearDown() override {
        Port::ResetRuntime();
        CVarSetConsoleVariable(nullptr);
    }
    void Env(const char* name, const std::optional<std::string>& value) {
        // ScopedEnv puts the old value back when destroyed. Keeping it in the vector makes the
        // setting outlast this call and end with the test.
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }

    Fakes::TemporaryFolder mFolder;
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

TEST_F(GameHooks, PhaseLogWritesALineOnlyWhenAValueChanges) {
    Env("PORT_PHASELOG", mFolder.File("phase.log"));
    // The tick is the first number of each line, so 7 and 9 show which call wrote it. The repeated
    // call at each tick adds nothing, and a change in the fifth value alone (0 to 1) is enough for
    // a new line.
    Port::Os::gTick.store(7);
    Port_PhaseLog(-9, 0, 0, 0, 0, 0); // the values before the first call
    Port_PhaseLog(1, 2, 3, 4, 0, 5);
    Port_PhaseLog(1, 2, 3, 4, 0, 5);
    Port::Os::gTick.store(9);
    Port_PhaseLog(1, 2, 3, 4, 1, 5);
    Port_PhaseLog(1, 2, 3, 4, 1, 5);
    EXPECT_EQ(FileText(mFolder.File("phase.log")), "P 7 1 2 3 4 0 5\nP 9 1 2 3 4 1 5\n");
}

TEST_F(GameHooks, SoundLogWritesEveryCall) {
    Env("PORT_SOUNDLOG", mFolder.File("sound.log"));
    Port::Os::gTick.store(3);
    // Unlike the phase log, two equal calls in the same retrace give two lines, because each call
    // stands for a sound of its own.
    Port_SoundLog("cry", 25, -1);
    Port_SoundLog("cry", 25, -1);
    EXPECT_EQ(FileText(mFolder.File("sound.log")), "S 3 cry 25 -1\nS 3 cry 25 -1\n");
}

TEST_F(GameHooks, LogsWithoutTheirSwitchesWriteNothing) {
    Env("PORT_PHASELOG", std::nullopt);
    Env("PORT_SOUNDLOG", std::nullopt);
    Port_PhaseLog(1, 2, 3, 4, 5, 6);
    Port_SoundLog("se", 1, 2);
    EXPECT_TRUE(std::filesystem::is_empty(mFolder.Path()));
}

TEST_F(GameHooks, HudAnchorsAnswerForFourRetraces) {
    int left = 0;
    int right = 0;
    int other = 0;
    Port::Os::gTick.store(100);
    Port_SetHudAnchorCameras(&left, &right);
    // The anchors were set at tick 100 and hold up to an age of 4, tick 104 included. At 105 both
    // cameras answer 0, the same as a camera that was not registered.
    for (uint64_t tick = 100; tick <= 104; tick++) {
        Port::Os::gTick.store(tick);
        EXPECT_EQ(Port_HudAnchorSide(&left), -1) << tick;
        EXPECT_EQ(Port_HudAnchorSide(&right), 1) << tick;
        EXPECT_EQ(Port_HudAnchorSide(&other), 0) << tick;
        EXPECT_EQ(Port_HudAnchorSide(nullptr), 0) << tick;
    }
    Port::Os::gTick.store(105);
    EXPECT_EQ(Port_HudAnchorSide(&right), 0);
    EXPECT_EQ(Port_HudAnchorSide(&left), 0);
}

struct WeakComCase {
    const char* name;
    std::optional<std::string> env;
    int debug;
    int weakCom;
    // The expected answer of Port_DebugWeakCom. A set environment switch wins by its presence, so
    // even "0" turns it on. Without it, both settings must be 1.
    int on;
};

std::string WeakComName(const ::testing::TestParamInfo<WeakComCase>& param) {
    return param.param.name;
}

// Inherits the fixture's reset and console variables, and adds one parameter set for each run.
class WeakCom : public GameHooks, public ::testing::WithParamInterface<WeakComCase> {};

TEST_P(WeakCom, FollowsItsSwitchOrBothSettings) {
    Env("PORT_DEBUG_WEAK_COM", GetParam().env);
    CVarSet(Port::kCVarLauncherDebug, GetParam().debug);
    CVarSet(Port::kCVarLauncherDebugWeakCom, GetParam().weakCom);
    EXPECT_EQ(Port_DebugWeakCom(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeakCom,
                         ::testing::Values(WeakComCase{"Nothing", std::nullopt, 0, 0, 0},
                                           WeakComCase{"SwitchEmpty", "", 0, 0, 1},
                                           WeakComCase{"SwitchZero", "0", 0, 0, 1},
                                           WeakComCase{"BothSettings", std::nullopt, 1, 1, 1},
                                           WeakComCase{"DebugOnly", std::nullopt, 1, 0, 0},
                                           WeakComCase{"WeakComOnly", std::nullopt, 0, 1, 0}),
                         WeakComName);

TEST_F(GameHooks, ResolverAnswersHostPointersOrNull) {
    // The maps hold these arrays by raw address, so static storage keeps the addresses good after
    // the test body returns.
    static uint8_t segmentData[256];
    static uint8_t fragmentData[256];
    Memmap_SetSegmentMap(6, reinterpret_cast<uintptr_t>(segmentData), sizeof segmentData);
    Memmap_SetSegmentMap(7, 0x80100000u, 0x1000); // maps back into console memory
    Memmap_SetFragmentMap(3, reinterpret_cast<uintptr_t>(fragmentData), sizeof fragmentData);
    Memmap_SetFragmentMap(4, 0x80200000u, 0x1000);
    // The top byte picks the segment and the rest is the offset: 0x06000010 is segment 6, offset
    // 0x10. Slots sit 0x100000 apart from 0x81000000, so 0x81300020 is slot 3, offset 0x20.
    EXPECT_EQ(Port_ResolveQZXAddress(0x06000010), segmentData + 0x10);
    EXPECT_EQ(Port_ResolveQZXAddress(0x81300020), fragmentData + 0x20);
    struct Case {
        uintptr_t address;
        const char* why;
    };
    // Both arrays hold 256 bytes, so offset 0x100 is the first one outside them and must answer
    // null rather than a pointer past the end.
    for (const Case c :
         {Case{0x07000010, "segment in console memory, nothing lifted there"}, Case{0x05000010, "segment not mapped"},
          Case{0x81400010, "slot in console memory"}, Case{0x81500010, "slot not loaded"},
          Case{0x80000400, "plain console address"}, Case{0x30000000, "no blob"},
          Case{0x50000000, "outside every range"}, Case{0x06000100, "offset past the segment's data"},
          Case{0x81300100, "offset past the slot's data"}}) {
        EXPECT_EQ(Port_ResolveQZXAddress(c.address), nullptr) << c.why;
    }
}

TEST_F(GameHooks, RomBytesAreNullWithoutAnImage) {
    EXPECT_EQ(Port_RomBytes(), nullptr);
    EXPECT_EQ(Port_RomLength(), 0u);
}

TEST_F(GameHooks, FailedLoadLeavesNoImage) {
    const std::string good = mFolder.File("good.qzb");
    std::ofstream(good, std::ios::binary) << std::string(4096, '\x37');
    // An image is loaded first, so the null checks below prove that a failed load drops the
    // earlier image instead of keeping it.
    ASSERT_TRUE(Port::LoadRom(good.c_str()));
    ASSERT_NE(Port_RomBytes(), nullptr);
    EXPECT_EQ(Port_RomLength(), 4096u);

    // A file whose size says more than it holds (as sysfs files do): the read comes up short.
    const char* shortRead = "/sys/devices/system/cpu/online";
    if (std::filesystem::exists(shortRead)) {
        EXPECT_FALSE(Port::LoadRom(shortRead));
        EXPECT_EQ(Port_RomBytes(), nullptr);
        EXPECT_EQ(Port_RomLength(), 0u);
        // The good image is loaded again, so that the missing file also has something to drop.
        ASSERT_TRUE(Port::LoadRom(good.c_str()));
    }
    EXPECT_FALSE(Port::LoadRom(mFolder.File("missing.qzb").c_str()));
    EXPECT_EQ(Port_RomBytes(), nullptr);
    EXPECT_EQ(Port_RomLength(), 0u);
}

} // namespace
