#include "fakes/LabDecks.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/records/battle_data.h"
#include "game/runtime/asset_archive.h"

#include "game/gfx/gfx_buffer.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/party_screen/party_screen.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace PartyScreenTesting {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;
// One press every 16 frames: every window has opened or closed before the next.
constexpr size_t kFirstPress = 20;
constexpr size_t kPressEvery = 16;

ScreenTesting::PadScript Presses(std::vector<u16> presses) {
    return [presses = std::move(presses)](size_t frame) -> u16 {
        if (frame < kFirstPress) {
            return 0;
        }
        const size_t step = (frame - kFirstPress) / kPressEvery;
        return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
    };
}

// The party screen on the whole frame machinery, the cartridge of port 1 holding the party; player 1's pad scripted.
class PartyScreenRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
        gPartyScreenArt.actionLabels[0] = "SUMMARY";
        gPartyScreenArt.actionLabels[1] = "SWAP";
        gPartyScreenArt.actionLabels[2] = "QUIT";
    }
    void TearDown() override {
        gPartyScreenArt.actionLabels[0] = gPartyScreenArt.actionLabels[1] = gPartyScreenArt.actionLabels[2] = nullptr;
        ScreenTest::TearDown();
    }
    void SetParty(const std::vector<u8>& species) {
        std::vector<u8>& bytes = mDecks.decks[{0x20, 1, 0}];
        bytes.assign(sizeof(BattleCrin) * species.size(), 0);
        for (size_t i = 0; i < species.size(); i++) {
            BattleCrin crin{};
            crin.species.id = species[i];
            crin.level = 10;
            crin.hp = crin.maxHp = 20;
            crin.moves[0] = 1;
            std::memcpy(bytes.data() + i * sizeof(BattleCrin), &crin, sizeof crin);
        }
    }
    std::vector<int> PartySpecies() {
        std::vector<int> species;
        const std::vector<u8>& bytes = mDecks.decks[{0x20, 1, 0}];
        for (size_t at = 0; at + sizeof(BattleCrin) <= bytes.size(); at += sizeof(BattleCrin)) {
            species.push_back(bytes[at]);
        }
        return species;
    }
    s32 Run(std::vector<u16> presses) {
        s32 result = 0;
        RunScreens(
            [&] {
                VorpIcon_StartThread(); // the icons' model loads, as the game starts it at boot
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
                result = PartyScreen_Init(0, 0);
            },
            Presses(std::move(presses)));
        return result;
    }

    LabTesting::LabDecks mDecks{mServices};
};

TEST_F(PartyScreenRun, AnEmptyPartyLeavesWithoutAPrompt) {
    SetParty({});
    EXPECT_EQ(Run({kA, kB}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kOverlayMainMenu.romStart);
    // The list opens; A on no creature is refused; B leaves with the list closing, no prompt opening.
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{4, 8, 3}));
    EXPECT_EQ(PartyScreen_Get()->dirty, 0);
    EXPECT_TRUE(mDecks.Steps().empty()) << "nothing written";
}

TEST_F(PartyScreenRun, LeavingUnchangedWritesNothing) {
    SetParty({25, 26});
    EXPECT_EQ(Run({kDown, kB}), GAME_STATE_MAIN_MENU);
    EXPECT_TRUE(mDecks.Steps().empty());
    EXPECT_EQ(PartySpecies(), (std::vector<int>{25, 26}));
}

// Swapping a creature with itself still counts as a change: B from the list asks to save at (202, 173).
TEST_F(PartyScreenRun, ASwapWithItselfAsksToSaveOnLeaving) {
    SetParty({25, 26, 27});
    // Action menu, down to swap, choose it, the same row again, leave, keep "do not save" (down once), confirm.
    EXPECT_EQ(Run({kA, kDown, kA, kA, kB, kDown, kA}), GAME_STATE_MAIN_MENU);
    const PartyScreen* screen = PartyScreen_Get();
    EXPECT_EQ(screen->dirty, 1);
    EXPECT_EQ(screen->savePrompt.window.frame.x, 202);
    EXPECT_EQ(screen->savePrompt.window.frame.y, 173);
    EXPECT_TRUE(mDecks.Steps().empty()) << "not saved";
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 24), sounds.end()) << "the swap sound";
}

// Quit from the action menu after a swap asks at (212, 173); saving writes the party in the order shown.
TEST_F(PartyScreenRun, QuitAfterASwapAsksAndSavesTheNewOrder) {
    SetParty({25, 26, 27});
    // Row 0: swap with row 2. Then row 2's action menu: down twice to quit. Save.
    EXPECT_EQ(Run({kA, kDown, kA, kDown, kDown, kA, kA, kDown, kDown, kA, kA}), GAME_STATE_MAIN_MENU);
    const PartyScreen* screen = PartyScreen_Get();
    EXPECT_EQ(screen->savePrompt.window.frame.x, 212);
    EXPECT_EQ(screen->savePrompt.window.frame.y, 173);
    EXPECT_EQ(PartySpecies(), (std::vector<int>{27, 26, 25}));
    EXPECT_EQ(mDecks.Steps(), (std::vector<std::string>{"validate 1", "flush 32,1,0", "write 1", "require 1"}));
}

// A cartridge write that fails once goes through the kit's report loop, is written again, and the screen then leaves
// as after a first-time write.
TEST_F(PartyScreenRun, AFailedWriteIsReportedAndWrittenAgain) {
    SetParty({25, 26});
    mDecks.writeResults = {0, 1};
    // Row 0 swaps with row 1; leave from the list; save.
    EXPECT_EQ(Run({kA, kDown, kA, kDown, kA, kB, kA}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(PartySpecies(), (std::vector<int>{26, 25}));
    EXPECT_EQ(mDecks.Steps(),
              (std::vector<std::string>{"validate 1", "flush 32,1,0", "write 1", "write 1", "require 1"}));
}

// A creature of species 152 or above cannot open its summary: A on the summary row buzzes and the menu stays.
TEST_F(PartyScreenRun, AnUnknownSpeciesCannotOpenItsSummary) {
    SetParty({200});
    EXPECT_EQ(Run({kA, kA, kB, kB}), GAME_STATE_MAIN_MENU);
    const std::vector<int> sounds = mServices.Sounds();
    // List opens, A (menu opens), A refused, B back to the list, B leaves.
    EXPECT_EQ(sounds, (std::vector<int>{4, 2, 4, 8, 3, 3}));
}

TEST_F(PartyScreenRun, TheSummaryOpensAndTurnsItsPages) {
    SetParty({25});
    // Action menu, summary, moves page, back to the stats page, close, leave.
    EXPECT_EQ(Run({kA, kA, kA, kB, kB, kB}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{4, 2, 4, 2, 4, 2, 3, 3, 4, 3}));
}

// The summary's backdrops from a file archive in the ROM: type 0's file lands in slot 0's pool, a type without a
// file leaves its slot empty, and opening the summary again and again takes no more of the main pool.
class SummaryBackdropLoad : public FrameTesting::FrameTest {
protected:
    static constexpr u32 kArchive = 0x10000;
    static constexpr u32 kHeader = 32; // the table's head and its one file entry

    void SetUp() override {
        FrameTest::SetUp();
        mRom.assign(kArchive + kHeader + CRIN_BACKDROP_BYTES + 16, 0);
        auto be32 = [this](u32 at, u32 value) {
            for (u32 i = 0; i < 4; i++) {
                mRom[at + i] = static_cast<u8>(value >> (24 - 8 * i));
            }
        };
        be32(kArchive + 12, 1);
        be32(kArchive + 16, kHeader);
        be32(kArchive + 20, CRIN_BACKDROP_BYTES);
        for (u32 i = 0; i < CRIN_BACKDROP_BYTES; i++) {
            mRom[kArchive + kHeader + i] = static_cast<u8>(i * 7 + (i >> 9));
        }
        LoadRom();
        std::copy(gMoveData, gMoveData + 2, mSavedMoves);
        gMoveData[0].type = 0;
        gMoveData[1].type = 5;
    }
    void TearDown() override {
        std::copy(mSavedMoves, mSavedMoves + 2, gMoveData);
        CrinSummary::Reset();
        FrameTest::TearDown();
    }

    MoveData mSavedMoves[2]{};
};

TEST_F(SummaryBackdropLoad, EachMoveGetsItsTypesBackdropAndOpeningsTakeNoMorePool) {
    bool slot0 = false;
    bool slot1Empty = false;
    s32 availableAfterFirst = 0;
    s32 availableAfterMany = 0;
    RunGame([&] {
        MainPool_PushState(0x56494557); // "VIEW"
        gCrinSummary.moveBackdropArchive = BinArchive_Open(kArchive, kArchive + kHeader + CRIN_BACKDROP_BYTES, 1, 1);
        for (u8*& pool : gCrinSummary.moveBackdropPools) {
            pool = static_cast<u8*>(MainPool_Alloc(CRIN_BACKDROP_POOL_BYTES, MAIN_POOL_SIDE_LEFT));
        }
        BattleCrin crin{};
        crin.species.id = 1;
        crin.moves[0] = 1;
        crin.moves[1] = 2;
        CrinSummaryWindow window{};
        CrinSummary_InitPageWindow(&window, 44, 84, &crin);
        availableAfterFirst = MainPool_GetAvailable();
        const u8* pool = gCrinSummary.moveBackdropPools[0];
        slot0 = gCrinSummary.moveBackdrops[0] == pool && pool[0] == 0 && pool[1] == 7 &&
                pool[CRIN_BACKDROP_BYTES - 1] ==
                    static_cast<u8>((CRIN_BACKDROP_BYTES - 1) * 7 + ((CRIN_BACKDROP_BYTES - 1) >> 9));
        slot1Empty = gCrinSummary.moveBackdrops[1] == nullptr;
        for (int i = 0; i < 20; i++) {
            CrinSummary_InitPageWindow(&window, 44, 84, &crin);
        }
        availableAfterMany = MainPool_GetAvailable();
        CrinSummary::Reset();
        MainPool_PopState(0x56494557);
    });
    EXPECT_TRUE(slot0);
    EXPECT_TRUE(slot1Empty);
    EXPECT_EQ(availableAfterMany, availableAfterFirst);
}

} // namespace PartyScreenTesting
