#include "fakes/BattleData.h"
#include "fakes/GlHarness.h"
#include "fakes/SceneGraphFixture.h"

#include "game/battle/messages/battle_hud.h"
#include "game/battle/messages/battle_message.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/texture_words.h"
#include "game/modes/stage_loader.h"
#include "game/text/font.h"

#include <memory>
#include <vector>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace BattleHudPicture {

constexpr uint32_t kW = 320;
constexpr uint32_t kH = 240;
constexpr u16 kBackground = 0x2109; // (33, 33, 33)
// Glyphs are solid 6 x 7 blocks 8 pixels apart; a box's text starts 10 right of and 5 below the box.
constexpr s32 kGlyphAdvance = 8;
constexpr s32 kTextX = 10;
constexpr s32 kTextY = 5;

class BattleHudDisplay : public SceneTesting::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        mSession = std::make_unique<GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
        mColour = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kW, kH, MAIN_POOL_SIDE_LEFT);
        ASSERT_NE(mColour, nullptr);
        mStage.width = kW;
        mStage.height = kH;
        mStage.clearRight = kW - 1;
        mStage.clearBottom = kH - 1;
        stage = &mStage;
        mSavedResolver = Rastra::gPortAddressResolver;
        Rastra::gPortAddressResolver = [](uint32_t) -> void* { return nullptr; };
        MakeFont();
        mWorld = std::make_unique<BattleTesting::BattleWorld>();
    }

    void TearDown() override {
        mWorld.reset();
        Rastra::gPortAddressResolver = mSavedResolver;
        BitmapFont::Reset();
        mSession.reset();
        SceneTest::TearDown();
    }

    // Every size of the font draws the same 8 x 8 blocks, so the message font is whichever the HUD picks.
    void MakeFont() {
        mGlyphs.assign(8 * 8 * 257, 0);
        for (int g = 0; g < 257; g++) {
            for (int row = 0; row < 7; row++) {
                for (int column = 0; column < 6; column++) {
                    mGlyphs[g * 64 + row * 8 + column] = 0xFF;
                }
            }
        }
        for (FontGlyphSet8001A3E4& set : mFont.sets) {
            set = {8, 8, 8, mGlyphs.data()};
        }
        mFont.lineHeight = 10;
        D_800AD200 = &mFont;
    }

    // `frames` frames of the HUD into one picture; the text state before it is what the boxes' panels leave.
    GlTest::Picture Draw(int frames) {
        Gfx* const start = gDisplayListHead;
        GfxImage_SetRenderTarget(&gDisplayListHead, mColour);
        GfxImage_FillRectangle(&gDisplayListHead, 0, 0, kW, kH, kBackground);
        Gfx_Append(&gDisplayListHead, GfxWords::kPipeSync, 0);
        Gfx_Append(&gDisplayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
        Gfx_Append(&gDisplayListHead, GfxWords::kRenderMode, 0x00504240);
        Gfx_Append(&gDisplayListHead, TextureWords::kCombineTexelEnv[0], TextureWords::kCombineTexelEnv[1]);
        Gfx_Append(&gDisplayListHead, TextureWords::kTexturePersp, 0);
        Gfx_SetEnvColor(255, 255, 255, 255);
        for (int frame = 0; frame < frames; frame++) {
            Battle_RenderHud();
        }
        Gfx_Append(&gDisplayListHead, GfxWords::kEndList, 0);
        EXPECT_GE(Gfx_GetDisplayListRemaining(), 0);
        return GlTest::DrawFrame(*mSession, reinterpret_cast<Rastra::RastraGfx*>(start), kW, kH);
    }

    // How many glyph blocks stand in a row from the text start of the box at (x, y), up to `most`.
    static int GlyphsShown(const GlTest::Picture& picture, s32 x, s32 y, int most) {
        int shown = 0;
        while (shown < most &&
               Near(picture.At(x + kTextX + kGlyphAdvance * shown + 3, y + kTextY + 3), 255, 255, 255)) {
            shown++;
        }
        return shown;
    }

    Fakes::TemporaryFolder mTemp{"quenlow-battle-hud-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    GfxImage* mColour = nullptr;
    StageContext mStage{};
    decltype(Rastra::gPortAddressResolver) mSavedResolver = nullptr;
    std::vector<u8> mGlyphs;
    FontContext mFont{};
    std::unique_ptr<BattleTesting::BattleWorld> mWorld;
};

TEST_F(BattleHudDisplay, TheMessageIsRevealedOneCharacterAFrameInTheModesThatShowIt) {
    struct Case {
        const char* what;
        s32 mode;
        s32 transitionStep;
        int frames;
        int glyphs;
    };
    const Case cases[] = {
        {"a turn, three frames", SCENE_MODE_TURN, 0, 3, 3},
        {"a turn, the whole message", SCENE_MODE_TURN, 0, 8, 5},
        {"a turn during a transition", SCENE_MODE_TURN, 1, 3, 0},
        {"the opening", SCENE_MODE_OPENING, 0, 2, 2},
        {"the showcase draws no message", SCENE_MODE_SHOWCASE, 0, 3, 0},
    };
    for (const Case& c : cases) {
        BattleMessage_Format(0, 41, "12345");
        BattleMessage_ShowForSide(0, 0);
        mWorld->Scene().mode = c.mode;
        mWorld->Scene().transitionStep = c.transitionStep;
        const GlTest::Picture picture = Draw(c.frames);
        EXPECT_EQ(GlyphsShown(picture, BATTLE_MESSAGE_BOX_X, BATTLE_MESSAGE_BOX_Y, 8), c.glyphs) << c.what;
        EXPECT_TRUE(Near(picture.At(5, 5), 33, 33, 33)) << c.what;
    }
}

TEST_F(BattleHudDisplay, CaptionsStandAtTheirSidesBoxWhileChoosing) {
    mWorld->Scene().mode = SCENE_MODE_CHOOSE;
    ActiveVorplin_ShowCaption(&mWorld->P(0), "1234");
    ActiveVorplin_ShowCaption(&mWorld->P(1), "12");
    const GlTest::Picture picture = Draw(6);
    EXPECT_EQ(GlyphsShown(picture, BATTLE_CAPTION_SIDE0_X, BATTLE_CAPTION_SIDE0_Y, 8), 4);
    EXPECT_EQ(GlyphsShown(picture, BATTLE_CAPTION_SIDE1_X, BATTLE_CAPTION_SIDE1_Y, 8), 2);
    EXPECT_EQ(GlyphsShown(picture, BATTLE_MESSAGE_BOX_X, BATTLE_MESSAGE_BOX_Y, 8), 0) << "no message while choosing";
}

} // namespace BattleHudPicture
