#include "fakes/BattleData.h"
#include "fakes/GamePictureTest.h"

#include "game/battle/messages/battle_hud.h"
#include "game/battle/messages/battle_message.h"

#include <memory>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace BattleHudPicture {

constexpr u16 kBackground = 0x2109; // (33, 33, 33)
// Glyphs are solid 6 x 7 blocks 8 pixels apart; a box's text starts 10 right of and 5 below the box.
constexpr s32 kGlyphAdvance = 8;
constexpr s32 kTextX = 10;
constexpr s32 kTextY = 5;

class BattleHudDisplay : public GamePictureTest {
protected:
    void SetUp() override {
        GamePictureTest::SetUp();
        mWorld = std::make_unique<BattleTesting::BattleWorld>();
    }

    void TearDown() override {
        mWorld.reset();
        GamePictureTest::TearDown();
    }

    // `frames` frames of the HUD into one picture; the text state before it is what the boxes' panels leave.
    GlTest::Picture Draw(int frames) {
        Gfx* const start = BeginFrame(kBackground);
        UseWhiteText();
        // The frames before the last only advance the typewriter: their commands are dropped, so the picture is the
        // last frame's and the list never holds more than one frame of the HUD.
        for (int frame = 0; frame + 1 < frames; frame++) {
            Gfx* const before = gGfxBuffer.displayListHead;
            Battle_RenderHud();
            gGfxBuffer.displayListHead = before;
        }
        if (frames > 0) {
            Battle_RenderHud();
        }
        return EndFrame(start);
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
