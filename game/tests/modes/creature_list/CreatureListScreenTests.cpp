#include "fakes/LabDecks.h"

#include "fakes/LogCapture.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureListScreenTesting {

using Steps = std::vector<std::string>;

constexpr s32 kPort = 1;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;
// Frames between two presses: every window and popup has finished opening by then.
constexpr size_t kGap = 16;

std::vector<std::string> sFatalCalls;

s32 CreatureListFatalScreen(s32 port, intptr_t message) {
    sFatalCalls.push_back(std::to_string(port) + "," + std::to_string(message));
    return 0;
}

const PortFragmentEntry kCreatureListOverlayEntries[] = {
    GameState::OverlayEntry(kOverlayFatalError, CreatureListFatalScreen, "fragment025"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kCreatureListOverlayTables{kCreatureListOverlayEntries, nullptr, 0, nullptr, 0};

// Presses at fixed frames, each held for two frames.
ScreenTesting::PadScript Presses(std::vector<std::pair<size_t, u16>> presses) {
    return [presses = std::move(presses)](size_t frame) -> u16 {
        for (const auto& [at, buttons] : presses) {
            if (frame >= at && frame < at + 2) {
                return buttons;
            }
        }
        return 0;
    };
}

// One press every kGap frames from `from` on.
ScreenTesting::PadScript Every(const std::vector<u16>& buttons, size_t from) {
    std::vector<std::pair<size_t, u16>> presses;
    for (size_t i = 0; i < buttons.size(); i++) {
        presses.emplace_back(from + i * kGap, buttons[i]);
    }
    return Presses(std::move(presses));
}

// The creature list overlay as the main menu's dispatch runs it, on the whole frame machinery with player 1's pad
// scripted, over in-memory decks of the active port 1.
class CreatureListScreen : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Port::Fragments::SetTables(&kCreatureListOverlayTables);
        sFatalCalls.clear();
        LinkTrainerCartridge(kPort);
        gLabPCListTexts.sourceNames[0] = "PARTY";
        gLabPCListTexts.sourceNames[1] = "TOBIK";
        gLabPCListTexts.sourceNames[2] = "CONSOLE";
        mDecks.AddCrin(0x20, kPort, 0, 25, "AAA");
        mDecks.AddCrin(0x20, kPort, 0, 26, "BBB");
        mDecks.decks[{0x11, 0, 0}] = {};
    }
    void TearDown() override {
        gLabPCListTexts = LabPCListTexts{};
        ScreenTest::TearDown();
    }
    static s32 RunList() {
        Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
        StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
        return LabPCList_Init(0, 0);
    }
    std::vector<std::string> Printed() const {
        std::vector<std::string> texts;
        for (const std::string& c : mServices.Starting("print ")) {
            texts.push_back(c.substr(c.find(' ', 6) + 1));
        }
        return texts;
    }
    bool WasPrinted(const std::string& text) const {
        const auto texts = Printed();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::string> Nicknames(int type, int port, int index) const {
        std::vector<std::string> names;
        const auto it = mDecks.decks.find({type, port, index});
        if (it != mDecks.decks.end()) {
            for (size_t at = 0; at + sizeof(BattleCrin) <= it->second.size(); at += sizeof(BattleCrin)) {
                names.emplace_back(
                    reinterpret_cast<const char*>(it->second.data() + at + offsetof(BattleCrin, nickname)));
            }
        }
        return names;
    }

    LabTesting::LabDecks mDecks{mServices};
};

TEST_F(CreatureListScreen, LeavingWithoutAChangeAsksNothingAndWritesNothing) {
    s32 result = 0;
    // OK on the source selection, then B on the list.
    RunScreens([&] { result = RunList(); }, Every({kA, kB}, 30));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kOverlayMainMenu.romStart);
    EXPECT_TRUE(mDecks.Steps().empty());
    EXPECT_TRUE(WasPrinted("AAA"));
    EXPECT_EQ(LabPCList_FadeLevel(), 0) << "faded out to the end";
    EXPECT_TRUE(mServices.Has("fontfree"));
}

// A player's visit: OK on the source selection (the party alone), down to the second creature, the creature menu,
// move, console boxes, box 1; the result window; B; the save prompt, save. The creature leaves the shown list, the
// cartridge's party and the console box are written in their order and the console committed last.
TEST_F(CreatureListScreen, APlayerMovesACreatureToTheConsoleAndSaves) {
    s32 result = 0;
    const std::vector<u16> presses = {kA,    kDown, kA, kDown,          kDown,           kA,
                                      kDown, kDown, kA, kA /* box 1 */, kA /* result */, kB /* leave */,
                                      kA /* save */};
    RunScreens([&] { result = RunList(); }, Every(presses, 30));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    // The move's result window shows where the creature was and where it went.
    EXPECT_TRUE(WasPrinted("\xA4\xC6\xA4\xE2\xA4\xC1"));
    EXPECT_TRUE(WasPrinted("\xA3\xD1\xA3\xDA\xA1\xA1\xA3\xB1"));
    EXPECT_EQ(Nicknames(0x20, kPort, 0), (std::vector<std::string>{"AAA"}));
    EXPECT_EQ(Nicknames(0x11, 0, 0), (std::vector<std::string>{"BBB"}));
    EXPECT_EQ(mDecks.Steps(), (Steps{"validate 1", "held 1,25,3", "flush 32,1,0", "rebuild 1", "write 1", "require 1",
                                     "pending 17,0,0", "commit"}));
    // The save prompt's save sound.
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 29), sounds.end());
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 24), sounds.end()) << "the move's sound";
}

TEST_F(CreatureListScreen, ChoosingNotToSaveLeavesEverySourceAsLoaded) {
    const auto before = mDecks.decks;
    const std::vector<u16> presses = {
        kA, kDown, kA, kDown, kDown, kA, kDown, kDown, kA, kA, kA, kB, kDown /* do not save */, kA};
    RunScreens([&] { RunList(); }, Every(presses, 30));
    EXPECT_TRUE(mDecks.Steps().empty());
    const LabTesting::LabDecks::Key party{0x20, kPort, 0};
    const LabTesting::LabDecks::Key console{0x11, 0, 0};
    EXPECT_EQ(mDecks.decks[party], before.at(party));
    EXPECT_EQ(Nicknames(0x20, kPort, 0), (std::vector<std::string>{"AAA", "BBB"}));
    EXPECT_TRUE(mDecks.decks[console].empty());
}

// When the cartridge is finally not written, the console's half of the move is neither written nor committed, so
// both stay as they were loaded and no creature is doubled or lost.
class CreatureListSaveFailure : public FrameTesting::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        mRom.assign(0x2C0000, 0);
        LoadRom();
        Port::Fragments::SetTables(&kCreatureListOverlayTables);
        sFatalCalls.clear();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.link.ports[kPort] = {
            .saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = kPort;
        mDecks.AddCrin(0x20, kPort, 0, 25, "AAA");
        mDecks.AddCrin(0x20, kPort, 0, 26, "BBB");
        mScreen = std::make_unique<LabPCListScreen>();
    }
    s32 Save() {
        s32 saved = -1;
        RunGame([&] {
            MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
            Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
            StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
            LabPCList_ReadActivePort();
            LabPCList_InitListWindow(mScreen.get(), 38, 72, &mResult);
            LabPCSource* party = LabPCList_GetSource(&mScreen->sourceMatrix, 0);
            auto* entry = static_cast<LabPCEntry*>(LabPCList_GetBox(party, 0)->entries.items[1]);
            LabPCList_MoveCrinTo(mScreen.get(), entry, LAB_PC_SOURCE_CART, 0, &mResult);
            saved = LabPCList_SaveChanges(mScreen.get());
        });
        return saved;
    }

    Fakes::ScreenServices mServices;
    LabTesting::LabDecks mDecks{mServices};
    LabItemResult mResult{};
    std::unique_ptr<LabPCListScreen> mScreen;
};

TEST_F(CreatureListSaveFailure, ACartridgeThatIsNeverWrittenLeavesTheConsoleUncommitted) {
    mDecks.writeResults = {0, 0, 0, 0, 0, 0, 0, 0};
    Fakes::LogCapture log;
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(sFatalCalls.size(), 1u);
    EXPECT_FALSE(mDecks.HasStep("pending"));
    EXPECT_FALSE(mDecks.HasStep("commit"));
    const auto console = mDecks.decks.find(LabTesting::LabDecks::Key{0x11, 0, 0});
    EXPECT_TRUE(console == mDecks.decks.end() || console->second.empty());
    EXPECT_EQ(log.Count("console records were not committed"), 1u);
}

TEST_F(CreatureListSaveFailure, ARewriteThatSucceedsGoesOnToTheConsole) {
    mDecks.writeResults = {0, 1};
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(sFatalCalls.empty());
    const Steps steps = mDecks.Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[steps.size() - 3], "require 1");
    EXPECT_EQ(steps[steps.size() - 2], "pending 17,0,0");
    EXPECT_EQ(steps.back(), "commit");
}

// The fade shows levels 0 to 7 on the way in and 7 down to 0 on the way out: eight frames each.
class CreatureListFade : public FrameTesting::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        mRom.assign(0x2C0000, 0);
        LoadRom();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
    }
    Fakes::ScreenServices mServices;
};

TEST_F(CreatureListFade, EightFramesInAndEightOut) {
    std::vector<s32> levels;
    RunGame([&] {
        MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
        Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
        StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
        LabPCList_ResetOverlay();
        for (s32 i = 0; i < 16; i++) {
            LabPCList_UpdateFade(0);
            levels.push_back(LabPCList_FadeLevel());
        }
    });
    EXPECT_EQ(levels, (std::vector<s32>{1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

// A session that ends inside the list: the next one starts without its cartridge port, fade or learning row.
TEST(CreatureListReset, TheGamesResetForgetsTheLastSessionsPortFadeAndLearningRow) {
    gLabPCListState.overlay.labPCListPort = kPort;
    gLabPCListState.overlay.labPCListFadeLevel = 5;
    gLabPCListState.itemUseLearnAlpha = 40;

    Game::Reset();
    EXPECT_EQ(LabPCList_GetPort(), -1);
    EXPECT_EQ(LabPCList_GetPortSummary(), nullptr);
    EXPECT_EQ(LabPCList_FadeLevel(), 0);
    EXPECT_EQ(gLabPCListState.itemUseLearnAlpha, 255);
}

} // namespace CreatureListScreenTesting
