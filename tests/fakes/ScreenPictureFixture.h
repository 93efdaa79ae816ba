#pragma once

// A screen on the whole frame machinery whose every submitted frame the real interpreter draws into an OpenGL
// window; the frames a test names in mWanted are read back into mPictures.

#include "fakes/GlHarness.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TemporaryFolder.h"

#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/text/font.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace ScreenTesting {

// The game font's sizes by set, and the line height a text pass starts with.
inline constexpr std::array<s32, 6> kBlockFontSizes = {10, 12, 16, 20, 24, 32};
inline constexpr s32 kBlockLineHeight = 40;

// What the text calls set for the blocks: the font's size and spacing, the line height and the colour.
struct TextBlocks {
    s32 size = kBlockFontSizes[0];
    s32 spacing = 0;
    s32 lineHeight = kBlockLineHeight;
    Color_RGBA8 colour{};
};

class ScreenPictureTest : public ScreenTest {
protected:
    ScreenPictureTest(const char* folder, u32 width, u32 height)
        : mTemp{folder}, mEnv{mTemp.Path()}, mWidth(width), mHeight(height) {}

    // Opens the window and sends every frame there; the test is skipped when there is no OpenGL (check
    // IsSkipped() after it).
    void OpenPictureWindow() {
        mSession = std::make_unique<GlTest::GlSession>(mWidth, mHeight);
        REQUIRE_GL(*mSession);
        sPictureTest = this;
        Port::OsHooks hooks = FrameTesting::Recorder::Hooks();
        hooks.runGameFrame = [](void* dl, bool) {
            sPictureTest->Draw(static_cast<Rastra::RastraGfx*>(dl));
            FrameTesting::Recorder::Instance().Add(FrameTesting::Event::Draw, dl);
        };
        Port::SetOsHooks(hooks);
    }

    void TearDown() override {
        ScreenTest::TearDown();
        mSession.reset();
        sPictureTest = nullptr;
    }

    // From here on every print and character is drawn too (and still recorded), one block a character in the text
    // colour last set: as wide as the font's advance less 2, and 4 pixels less high than the font, less an eighth of
    // the font's size for each step of the character's code modulo 4; a space only advances. So a text that is lost,
    // moved, recoloured, or changed in its characters changes the picture.
    void ShowTextAsBlocks() {
        sRecordedText = mServices.text.Table();
        sRecordedUi = mServices.ui.Table();
        sBlocks = {};
        TextServiceCalls& text = mServices.text.Table();
        text.beginText = [] {
            sRecordedText.beginText();
            sBlocks.lineHeight = kBlockLineHeight;
        };
        text.fontSetActive = [](s32 mask, s32 spacing) {
            sRecordedText.fontSetActive(mask, spacing);
            sBlocks.size = kBlockFontSizes[Font_GetSetIndexFromMask(mask)];
            sBlocks.spacing = static_cast<s8>(spacing);
        };
        text.fontSetLineHeight = [](s32 pixels) {
            sRecordedText.fontSetLineHeight(pixels);
            sBlocks.lineHeight = pixels;
        };
        text.print = [](s32 x, s32 y, const char* line) {
            sRecordedText.print(x, y, line);
            DrawTextBlocks(x, y, line);
        };
        text.drawChar = [](s32 x, s32 y, s32 code) {
            sRecordedText.drawChar(x, y, code);
            const char line[2] = {static_cast<char>(code), '\0'};
            DrawTextBlocks(x, y, line);
        };
        mServices.ui.Table().setEnvColor = [](s32 r, s32 g, s32 b, s32 a) {
            sRecordedUi.setEnvColor(r, g, b, a);
            sBlocks.colour = {static_cast<u8>(r), static_cast<u8>(g), static_cast<u8>(b), static_cast<u8>(a)};
        };
    }

    // Main thread: the frame drawn and the pictures the test asked for kept.
    void Draw(Rastra::RastraGfx* dl) {
        Rastra::Interpreter& gfx = *mSession->mGfx;
        const size_t frame = mFrames++;
        gfx.StartFrame();
        gfx.Run(dl, mNoReplacements);
        if (mWanted.count(frame) != 0) {
            mPictures.emplace(frame, GlTest::Picture(mSession->mApi, gfx.mTargets.mGameFb, mWidth, mHeight));
        }
        gfx.EndFrame();
    }

    static inline ScreenPictureTest* sPictureTest = nullptr;

private:
    // Game-state thread, inside the frame being built. A byte from 0x80 up starts a two-byte character.
    static void DrawTextBlocks(s32 x, s32 y, const char* line) {
        s32 atX = x;
        s32 atY = y;
        for (const auto* p = reinterpret_cast<const u8*>(line); *p != 0; p++) {
            if (*p == '\n') {
                atX = x;
                atY += sBlocks.lineHeight;
                continue;
            }
            u8 code = *p;
            if (code >= 0x80 && p[1] != 0) {
                code = *++p;
            }
            if (code != ' ') {
                const s32 height = sBlocks.size - 4 - (code % 4) * sBlocks.size / 8;
                Ui_FillRectRgba5551(atX + 1, atY + 2, sBlocks.size - 2, height, &sBlocks.colour);
            }
            atX += sBlocks.size + sBlocks.spacing;
        }
    }

    static inline TextServiceCalls sRecordedText{};
    static inline UiServiceCalls sRecordedUi{};
    static inline TextBlocks sBlocks{};

protected:
    Fakes::TemporaryFolder mTemp;
    GlTest::GlEnvironment mEnv;
    std::unique_ptr<GlTest::GlSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
    std::set<size_t> mWanted;
    std::map<size_t, GlTest::Picture> mPictures;
    size_t mFrames = 0;
    u32 mWidth;
    u32 mHeight;
};

} // namespace ScreenTesting
