#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/LabDecks.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/party_screen/party_screen.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/records/battle_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace PartyScreenPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;
constexpr u32 kMenuArenaUnits = 0x10000;
// One press every 24 frames: every window has opened or closed before the next.
constexpr size_t kFirstPress = 30;
constexpr size_t kPressEvery = 24;
constexpr Color_RGBA8 kPromptBody = {200, 40, 40, 255};
constexpr Color_RGBA8 kMoveFrame = {40, 200, 40, 255};

// The party screen on the whole frame machinery, each submitted frame drawn by the real interpreter into an OpenGL
// window and read back; player 1's pad follows a script in lockstep with the frames.
class PartyScreenDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    PartyScreenDisplay() : ScreenPictureTest("quenlow-party-screen-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
        mSavedPrompt = gUiPromptColors[UI_PROMPT_BODY];
        gUiPromptColors[UI_PROMPT_BODY] = kPromptBody;
        mSavedFrame = gCrinSummaryArt.moveInfoFrame;
        gCrinSummaryArt.moveInfoFrame = kMoveFrame;
        mSavedMove = gMoveData[0];
        gMoveData[0] = {1, 0, 40, 0, 255, 35};
        std::vector<u8>& bytes = mDecks.decks[{0x20, 1, 0}];
        const u8 species[3] = {25, 26, 27};
        bytes.assign(sizeof(BattleCrin) * 3, 0);
        for (size_t i = 0; i < 3; i++) {
            BattleCrin crin{};
            crin.species.id = species[i];
            crin.level = static_cast<u8>(10 + i);
            crin.hp = static_cast<u16>(10 + 5 * i);
            crin.maxHp = 30;
            crin.moves[0] = 1;
            crin.mp[0] = 20;
            std::memcpy(bytes.data() + i * sizeof(BattleCrin), &crin, sizeof crin);
        }
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gUiPromptColors[UI_PROMPT_BODY] = mSavedPrompt;
            gCrinSummaryArt.moveInfoFrame = mSavedFrame;
            gMoveData[0] = mSavedMove;
        }
        ScreenPictureTest::TearDown();
    }
    static size_t PressFrame(size_t press) { return kFirstPress + kPressEvery * press; }
    // Runs the screen through the presses, keeping a picture two frames before each press named.
    s32 Run(const std::vector<u16>& presses, const std::vector<size_t>& picturesBefore) {
        for (size_t p : picturesBefore) {
            mWanted.insert(PressFrame(p) - 2);
        }
        s32 result = 0;
        RunScreens(
            [&] {
                VorpIcon_StartThread(); // the icons' model loads, as the game starts it at boot
                Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
                StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
                menuStage->fadeMode = STAGE_FADE_CLEAR;
                StageContext_Activate(menuStage);
                result = PartyScreen_Init(0, 0);
            },
            [&presses](size_t frame) -> u16 {
                if (frame < kFirstPress) {
                    return 0;
                }
                const size_t step = (frame - kFirstPress) / kPressEvery;
                return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
            });
        return result;
    }
    const GlTest::Picture* Picture(size_t before) const {
        const auto it = mPictures.find(PressFrame(before) - 2);
        return it == mPictures.end() ? nullptr : &it->second;
    }
    std::vector<int> PartySpecies() {
        std::vector<int> species;
        const std::vector<u8>& bytes = mDecks.decks[{0x20, 1, 0}];
        for (size_t at = 0; at + sizeof(BattleCrin) <= bytes.size(); at += sizeof(BattleCrin)) {
            species.push_back(bytes[at]);
        }
        return species;
    }

    LabTesting::LabDecks mDecks{mServices};
    Color_RGBA8 mSavedPrompt{};
    Color_RGBA8 mSavedFrame{};
    MoveData mSavedMove{};
};

// The player swaps the first and third creatures, leaves with B, sees the save prompt and saves: the party is
// written in the order shown.
TEST_F(PartyScreenDisplay, SwappingAndLeavingSavesThePartyInListOrder) {
    // Row 0's menu, down to swap, choose it, down twice to row 2, swap. Leave: the prompt; save.
    const std::vector<u16> presses = {kA, kDown, kA, kDown, kDown, kA, kB, kA};
    EXPECT_EQ(Run(presses, {6, 7}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(PartySpecies(), (std::vector<int>{27, 26, 25}));
    EXPECT_EQ(mDecks.Steps(), (std::vector<std::string>{"validate 1", "flush 32,1,0", "write 1", "require 1"}));
    const GlTest::Picture* swapped = Picture(6);
    ASSERT_NE(swapped, nullptr);
    const Color_RGBA8 panel = gPartyScreenArt.panel;
    // The list at (47, 77): a row's panel fill right of its text.
    EXPECT_TRUE(GlTest::Near(swapped->At(47 + 6 + 520, 77 + 6 + 30), panel.r, panel.g, panel.b)) << "row fill";
    EXPECT_TRUE(Fakes::MatchesGolden("PartyScreenSwapped", swapped->Rgba(), GlTest::PictureTolerance(kW, kH)));
    const GlTest::Picture* prompt = Picture(7);
    ASSERT_NE(prompt, nullptr);
    // The prompt at (202, 173): its body below the header.
    EXPECT_TRUE(GlTest::Near(prompt->At(202 + 20, 173 + 160), kPromptBody.r, kPromptBody.g, kPromptBody.b))
        << "save prompt body";
}

// The summary's moves page: the header panel, and the move information's frame bars in their colour.
TEST_F(PartyScreenDisplay, TheSummaryMovesPageShowsItsPanels) {
    // Row 0's menu, summary, the moves page; then back and out.
    const std::vector<u16> presses = {kA, kA, kA, kA, kB};
    EXPECT_EQ(Run(presses, {3}), GAME_STATE_MAIN_MENU);
    const GlTest::Picture* page = Picture(3);
    ASSERT_NE(page, nullptr);
    const Color_RGBA8 panel = gCrinSummaryArt.panel;
    // The window at (44, 84): the moves header at (+256, +6), the move info at (+256, +84).
    EXPECT_TRUE(GlTest::Near(page->At(44 + 256 + 280, 84 + 6 + 70), panel.r, panel.g, panel.b)) << "header fill";
    EXPECT_TRUE(GlTest::Near(page->At(44 + 256 + 1, 84 + 84 + 60), kMoveFrame.r, kMoveFrame.g, kMoveFrame.b))
        << "move info frame";
    EXPECT_TRUE(Fakes::MatchesGolden("PartySummaryMoves", page->Rgba(), GlTest::PictureTolerance(kW, kH)));
    EXPECT_TRUE(mDecks.Steps().empty());
}

} // namespace PartyScreenPicture
