#include "fakes/FlatQuadModel.h"
#include "fakes/GlHarness.h"
#include "fakes/ScreenPictureFixture.h"
#include "fakes/TrigTables.h"

#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/models/model_loader.h"
#include "game/modes/free_battle/entry_screen.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/vorp_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CrinStatusPreviewPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr s32 kSpecies = 25;
// Where the screens open their status windows; the preview's picture lies at (x + 6, y + 38), 120 x 120.
constexpr s32 kX = 105;
constexpr s32 kY = 125;
constexpr s32 kSide = 120;
constexpr s32 kFrames = 24; // the window has opened well before the last
// The preview's fill 0x416D and the quad's colour, as read back.
constexpr GlTest::Rgb5 kFill = {8 << 3, 5 << 3, 22 << 3, 1};
constexpr GlTest::Rgb5 kModel = {FlatQuad::kModelR & 0xF8, FlatQuad::kModelG & 0xF8, FlatQuad::kModelB & 0xF8, 1};

bool Same(const GlTest::Rgb5& a, const GlTest::Rgb5& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A status window on the menu stage, drawn by the real interpreter each frame after the frame is begun, its creature
// preview over the flat quad as the species' loaded model. The context takes no model loads, so choosing the
// creature keeps the quad.
class CrinStatusPreviewDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CrinStatusPreviewDisplay() : ScreenPictureTest("quenlow-status-preview-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        std::memcpy(mSavedRecord.data(), D_80064C5C[kSpecies - 1], mSavedRecord.size());
        const s16 fullSize = 100;
        std::memcpy(&D_80064C5C[kSpecies - 1][2], &fullSize, sizeof fullSize);
        TrigTables::Fill();
        mCrin.species.id = kSpecies;
        mCrin.level = 12;
        mCrin.maxHp = 40;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            std::memcpy(D_80064C5C[kSpecies - 1], mSavedRecord.data(), mSavedRecord.size());
            TrigTables::Clear();
        }
        sDraw = nullptr;
        ScreenPictureTest::TearDown();
    }

    // Opens the window over a new preview, held still so that the quad faces the camera, and draws kFrames frames.
    void Run(const std::function<void(VorpModelPreview*)>& open, const std::function<void()>& draw) {
        for (size_t f = 0; f < kFrames + 8; f++) {
            mWanted.insert(f);
        }
        sDraw = &draw;
        RunScreens(
            [&] {
                UseMenuStage();
                ModelLoadContext* context = VorpIcon_AllocFramebuffers(0);
                FlatQuad::LoadedQuad quad(MainPool_AllocState(0x4000, MAIN_POOL_SIDE_LEFT), kSpecies);
                if (context == nullptr || quad.Root() == nullptr) {
                    return;
                }
                context->loadedModel = quad.Model();
                VorpModelPreview* preview = VorpIcon_CreateModelPreview(context, 128, 120, 0, 0, kSide, kSide, nullptr);
                if (preview == nullptr) {
                    return;
                }
                open(preview);
                preview->flags &= static_cast<u16>(~(VORP_PREVIEW_DPAD | VORP_PREVIEW_IDLE_SPIN));
                BgStage_RunUntilCondition(kFrames, [](u8) -> s32 {
                    BgStage_DrawFrame();
                    (*sDraw)();
                    return 0;
                });
            },
            [](size_t) -> u16 { return 0; });
    }

    // Every pixel of the preview's place on the last picture is the preview's: its fill or the model, a good part
    // of each.
    void ExpectPreviewOnScreen() const {
        ASSERT_FALSE(mPictures.empty());
        const GlTest::Picture& picture = mPictures.rbegin()->second;
        int fill = 0;
        int model = 0;
        int other = 0;
        for (s32 y = kY + 38; y < kY + 38 + kSide; y++) {
            for (s32 x = kX + 6; x < kX + 6 + kSide; x++) {
                const GlTest::Rgb5 p = picture.At(x, y);
                fill += Same(p, kFill) ? 1 : 0;
                model += Same(p, kModel) ? 1 : 0;
                other += !Same(p, kFill) && !Same(p, kModel) ? 1 : 0;
            }
        }
        EXPECT_EQ(other, 0) << "pixels neither the preview's fill nor the model (fill " << fill << ", model " << model
                            << ")";
        EXPECT_GT(model, kSide * kSide / 10) << "the model";
        EXPECT_GT(fill, kSide * kSide / 10) << "the fill around it";
    }

    static inline const std::function<void()>* sDraw = nullptr;
    FlatQuad::RenderTables mTables;
    std::array<u8, sizeof D_80064C5C[0]> mSavedRecord{};
    BattleCrin mCrin{};
};

// The lab's window, as the box storage and sort screens show a creature.
TEST_F(CrinStatusPreviewDisplay, TheLabStatusWindowShowsTheCreaturePreviewOnScreen) {
    PcBoxConfirmWindow win{};
    Run(
        [&](VorpModelPreview* preview) {
            PcBox_InitCrinStatusWindow(&win, kX, kY, &mCrin, nullptr, gPlayer1Controller, preview);
        },
        [&] { PcBox_DrawCrinStatusWindow(&win); });
    ExpectPreviewOnScreen();
}

// The free battle's window, as the entry screen asks whether to keep, replace or rent a creature.
TEST_F(CrinStatusPreviewDisplay, TheFreeBattleStatusWindowShowsTheCreaturePreviewOnScreen) {
    FreeBattleCrinStatusWindow win{};
    Run(
        [&](VorpModelPreview* preview) {
            gFreeBattleSetup.freeBattlePreview = preview;
            FreeBattle_InitConfirmWindow(&win, kX, kY, &mCrin, "KEEP?", gPlayer1Controller);
        },
        [&] { FreeBattle_DrawCrinStatusWindow(&win); });
    ExpectPreviewOnScreen();
}

} // namespace CrinStatusPreviewPicture
