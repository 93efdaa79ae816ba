#include "fakes/FlatQuadModel.h"
#include "fakes/GlHarness.h"
#include "fakes/ScreenPictureFixture.h"
#include "fakes/TrigTables.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/ByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CatalonIconPicture {

constexpr s32 kIconSpecies = 25;
constexpr s32 kIconSide = 80;
constexpr size_t kIconBytes = kIconSide * kIconSide * 2;
constexpr u16 kIconFillPixel = 0x9530; // the icon's fill, read back without its coverage bit
constexpr u8 kIconUntouched = 0xAB;

// The species' icon rendered as the area map renders it, by the real interpreter: on the area map's stage, inside
// the memory of the index's 640 x 480 stage, with the flat quad as the species' loaded model.
class CatalonIconDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CatalonIconDisplay() : ScreenPictureTest("quenlow-catalon-icon-gl", 320, 240) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        std::memcpy(mSavedRecord.data(), D_80064C5C[kIconSpecies - 1], mSavedRecord.size());
        const s16 fullSize = 100;
        std::memcpy(&D_80064C5C[kIconSpecies - 1][2], &fullSize, sizeof fullSize);
        TrigTables::Fill();
    }
    void TearDown() override {
        if (!IsSkipped()) {
            std::memcpy(D_80064C5C[kIconSpecies - 1], mSavedRecord.data(), mSavedRecord.size());
            TrigTables::Clear();
        }
        ScreenPictureTest::TearDown();
    }

    // The icon in a buffer with room past its 12,800 bytes, which must stay untouched.
    std::vector<u8> LoadIcon() {
        std::vector<u8> icon(kIconBytes + 64, kIconUntouched);
        RunScreens(
            [&] {
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext* menu = StageContext_Allocate(1, 1, 2, 0, 2, 1);
                menu->fadeMode = STAGE_FADE_CLEAR;
                StageContext_Activate(menu);
                gCatalon.menuStageContext = menu;
                gCatalon.areaMapStageContext = StageContext_Allocate(0, 1, 2, 1, 2, 0);
                Catalon_InitFramebuffers();
                StageContext_SaveAndSwitch(gCatalon.areaMapStageContext);
                StageLoader_RunFrames(2);
                FlatQuad::LoadedQuad quad(MainPool_AllocState(0x4000, MAIN_POOL_SIDE_LEFT), kIconSpecies);
                Catalon_PrepareModels();
                if (quad.Root() != nullptr && gCatalon.iconFramebuffers != nullptr) {
                    gCatalon.iconFramebuffers->loadedModel = quad.Model();
                    Catalon_LoadIcon(icon.data(), kIconSpecies);
                }
                StageContext_SaveAndSwitch(menu);
                StageLoader_RunFrames(2);
            },
            [](size_t) -> u16 { return 0; });
        return icon;
    }

    FlatQuad::RenderTables mTables;
    std::array<u8, sizeof D_80064C5C[0]> mSavedRecord{};
};

// The model's pixels with the fill around them, and nothing else: no black left over from a read of the image taken
// before the frame that draws it, and no stage drawn over it.
TEST_F(CatalonIconDisplay, LoadIconCopiesTheModelOverItsFill) {
    const std::vector<u8> icon = LoadIcon();
    size_t fill = 0;
    size_t model = 0;
    for (size_t i = 0; i < kIconBytes; i += 2) {
        const u16 p = Lumo::LoadBe16(icon.data() + i);
        fill += p == kIconFillPixel ? 1 : 0;
        model += p == FlatQuad::kModelPixel ? 1 : 0;
    }
    const size_t pixels = kIconBytes / 2;
    EXPECT_EQ(fill + model, pixels) << "fill " << fill << ", model " << model << ", first pixel " << std::hex
                                    << Lumo::LoadBe16(icon.data());
    EXPECT_GT(model, pixels / 10) << "the model";
    EXPECT_GT(fill, pixels / 10) << "the fill around it";
    EXPECT_EQ(Lumo::LoadBe16(icon.data()), kIconFillPixel) << "the top left corner is outside the model";
    EXPECT_TRUE(std::all_of(icon.begin() + kIconBytes, icon.end(), [](u8 b) { return b == kIconUntouched; }))
        << "nothing past the icon's 12,800 bytes";
}

} // namespace CatalonIconPicture
