#pragma once

// A screen on the whole frame machinery whose every submitted frame the real interpreter draws into an OpenGL
// window; the frames a test names in mWanted are read back into mPictures.

#include "fakes/GlHarness.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TemporaryFolder.h"

#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/text/font.h"
#include "rastra/interpreter/PortServices.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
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

// The kit's frame textures, which the game's data fills: our own while they are installed, each kind of frame an 8 x 8
// picture of one opaque colour of its own, so that every window, button and divider frame draws from a source and a
// frame that is lost or drawn from the wrong kind shows. Without a source a frame's texture image is refused and the
// frame drawn with whatever texture was loaded before it.
class KitFrameArt {
public:
    KitFrameArt()
        : mSaved{gUiFrameStandard,      gUiFrameButton, gUiFrameFilled,
                 gUiFramePromptDivider, gUiFrameStyle8, gUiFrameStyle16} {
        for (size_t kind = 0; kind < kKinds; kind++) {
            const Color_RGBA8 c = kColours[kind];
            const u16 texel = static_cast<u16>((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | 1);
            for (size_t i = 0; i < kTexels; i++) {
                mTextures[kind][2 * i] = static_cast<u8>(texel >> 8);
                mTextures[kind][2 * i + 1] = static_cast<u8>(texel);
            }
            u8* side = mTextures[kind].data();
            *Frames()[kind] = {0, 0, side, side, side, side}; // 16-bit RGBA
        }
    }
    ~KitFrameArt() {
        for (size_t kind = 0; kind < kKinds; kind++) {
            *Frames()[kind] = mSaved[kind];
        }
    }
    KitFrameArt(const KitFrameArt&) = delete;
    KitFrameArt& operator=(const KitFrameArt&) = delete;

    // Standard, button, filled, prompt divider, style 8, style 16.
    static constexpr size_t kKinds = 6;
    static constexpr std::array<Color_RGBA8, kKinds> kColours = {{{248, 184, 96, 255},
                                                                  {184, 96, 248, 255},
                                                                  {96, 248, 184, 255},
                                                                  {248, 96, 184, 255},
                                                                  {184, 248, 96, 255},
                                                                  {96, 184, 248, 255}}};

private:
    static constexpr size_t kTexels = 8 * 8;
    static std::array<FrameTextures*, kKinds> Frames() {
        return {&gUiFrameStandard,      &gUiFrameButton, &gUiFrameFilled,
                &gUiFramePromptDivider, &gUiFrameStyle8, &gUiFrameStyle16};
    }
    std::array<FrameTextures, kKinds> mSaved;
    std::array<std::array<u8, kTexels * 2>, kKinds> mTextures{};
};

class ScreenPictureTest : public ScreenTest {
protected:
    ScreenPictureTest(const char* folder, u32 width, u32 height)
        : mTemp{folder}, mEnv{mTemp.Path()}, mWidth(width), mHeight(height) {}

    // Opens the window and sends every frame there; the test is skipped when there is no OpenGL (check
    // IsSkipped() after it). Until tear-down the kit's frames have our own textures (KitFrameArt), and the renderer
    // has a resolver (GlTest::BlankKitSegments): segment addresses then resolve through the list's segment table, as
    // in the game, and the kit's images in a segment that the screen has not loaded draw blank. Without a resolver
    // a segment address is taken as it stands and refused, and the texture loaded before it drawn in its place.
    void OpenPictureWindow() {
        if (!mResolverSet) {
            mSavedResolver = Rastra::gPortServices.addressResolver;
            mResolverSet = true;
        }
        Rastra::gPortServices.addressResolver = GlTest::BlankKitSegments;
        mFrameArt.emplace();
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
        mFrameArt.reset();
        if (mResolverSet) {
            Rastra::gPortServices.addressResolver = mSavedResolver;
            mResolverSet = false;
        }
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

    Rastra::AddressResolver mSavedResolver = nullptr;
    bool mResolverSet = false;
    std::optional<KitFrameArt> mFrameArt;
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
