/*
 * Checks the fatal error screen in two ways. The FatalErrorScreen tests call one drawing function
 * at a time, with the display list head pointed at a local buffer and the texture, panel and text
 * calls replaced by fakes, and then read back the list words and the recorded calls. The
 * FatalErrorRun test starts the whole screen with its storage, scheduler and display set-up and
 * reads the fade from the drawn frames. The fakes append to file-scope vectors, so a test that
 * draws in rounds must clear the ones it reads and rewind the list head.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/screens/fatal_error_screen.h"
#include "game/ui/ui_graphics.h"
#include "port/gfx/gfx_translate.h"

#include "fakes/LiftedBytes.h"
#include "fakes/ScreenFrameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TextureDraw {
    s32 x, y, w, h;
    uintptr_t texture;
};
// At file scope because the fakes that fill it are lambdas without captures and cannot reach the
// fixture's members.
std::vector<TextureDraw> sTextureDraws;

struct Printed {
    s32 x, y;
    std::string text;
};
std::vector<Printed> sPrinted;

class FatalErrorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        sTextureDraws.clear();
        sPrinted.clear();
        // The tables start as copies of the game's own calls, so an entry that is not replaced
        // below keeps its usual function.
        mUiCalls = kUiServiceGameCalls;
        mTextCalls = kTextServiceGameCalls;
        mUiCalls.drawTextureRgba16 = [](s32 x, s32 y, s32 w, s32 h, u8* texture, s32, s32) {
            sTextureDraws.push_back({x, y, w, h, reinterpret_cast<uintptr_t>(texture)});
        };
        mUiCalls.borderedPanel = [](s32, s32, s32, s32, u16) {};
        mTextCalls.beginText = [] {};
        mTextCalls.endText = [] {};
        mTextCalls.fontSetActive = [](s32, s32) {};
        mTextCalls.fontSetLineHeight = [](s32) {};
        mTextCalls.print = [](s32 x, s32 y, const char* text) { sPrinted.push_back({x, y, text}); };
        UiService_SetCallsForTesting(&mUiCalls);
        TextService_SetCallsForTesting(&mTextCalls);
        mList.assign(256, Gfx{});
        // The drawing code writes commands at this global head and advances it, so the span from
        // mList's start to the head is what was drawn. The old head is kept for TearDown.
        mSavedHead = gGfxBuffer.displayListHead;
        gGfxBuffer.displayListHead = mList.data();
    }
    // The head has to leave mList before the fixture destroys it, and the message table is zeroed
    // so that no console address from one test reaches the next.
    void TearDown() override {
        gGfxBuffer.displayListHead = mSavedHead;
        UiService_SetCallsForTesting(nullptr);
        TextService_SetCallsForTesting(nullptr);
        std::fill(std::begin(sFatalErrorMessages), std::end(sFatalErrorMessages), 0u);
    }
    std::vector<Gfx> Words() const {
        return std::vector<Gfx>(mList.data(), static_cast<const Gfx*>(gGfxBuffer.displayListHead));
    }
    // List addresses go through the port's translation before they are compared, because a called
    // list is recorded by its prepared address.
    static uintptr_t ListAddress(Gfx* list) {
        return reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
    }
    // The texture rectangles written, as (left, top, right, bottom).
    std::vector<std::array<s32, 4>> Rectangles() const {
        std::vector<std::array<s32, 4>> rects;
        for (const Gfx* g = mList.data(); g < gGfxBuffer.displayListHead; g++) {
            // 0xE4 is the texture rectangle command. Its first word holds the lower right corner
            // and its second the upper left, in 12-bit fields with two fraction bits. Shifting by
            // 14 and 2 drops the fractions, so x = 188, stored as 752 << 12, reads back as 188.
            if ((g->w0 >> 24) == 0xE4) {
                rects.push_back({static_cast<s32>(g->w1 >> 14 & 0x3FF), static_cast<s32>(g->w1 >> 2 & 0x3FF),
                                 static_cast<s32>(g->w0 >> 14 & 0x3FF), static_cast<s32>(g->w0 >> 2 & 0x3FF)});
            }
        }
        return rects;
    }
    // The texture coordinates of each texture rectangle (s in the upper half, t in the lower).
    std::vector<uintptr_t> TextureStarts() const {
        std::vector<uintptr_t> starts;
        for (const Gfx* g = mList.data(); g < gGfxBuffer.displayListHead; g++) {
            // The 0xE1 word follows a texture rectangle and carries its start coordinates.
            if ((g->w0 >> 24) == 0xE1) {
                starts.push_back(g->w1);
            }
        }
        return starts;
    }
    UiServiceCalls mUiCalls{};
    TextServiceCalls mTextCalls{};
    std::vector<Gfx> mList;
    Gfx* mSavedHead = nullptr;
};

TEST_F(FatalErrorScreen, LineRunsToTheGivenPort) {
    struct Case {
        s32 port;
        s32 x;
    };
    // Port 3 puts the stem 45 pixels right of port 0. Ports 7 and -1 are out of range and must
    // land on port 0's x.
    for (const Case c : {Case{0, 188}, Case{3, 233}, Case{7, 188}, Case{-1, 188}}) {
        sTextureDraws.clear();
        gGfxBuffer.displayListHead = mList.data();
        FatalError_DrawPortDiagram(c.port);
        const auto rects = Rectangles();
        ASSERT_EQ(rects.size(), 4u);
        // The horizontal bar ends at the x where the stem begins, and the 8 pixel wide stem ends
        // at row 212 where the bar starts, so the two meet at a corner for each port tried.
        EXPECT_EQ(rects[2], (std::array<s32, 4>{163, 212, c.x, 220})) << c.port;
        EXPECT_EQ(rects[3], (std::array<s32, 4>{c.x, 200, c.x + 8, 212})) << c.port;
        // Bars stretch the first texel row or column; the stem stretches row 7 (t in 10.5 fixed point).
        EXPECT_EQ(TextureStarts(), (std::vector<uintptr_t>{0, 0, 0, 7 * 32})) << c.port;
        // The last two pictures share the stem's x, one at its lower end in row 212 and one at
        // 192, above its top in row 200.
        ASSERT_EQ(sTextureDraws.size(), 10u);
        EXPECT_EQ(sTextureDraws[8].x, c.x);
        EXPECT_EQ(sTextureDraws[8].y, 212);
        EXPECT_EQ(sTextureDraws[8].texture, 0x02006920u);
        EXPECT_EQ(sTextureDraws[9].x, c.x);
        EXPECT_EQ(sTextureDraws[9].y, 192);
    }
}

TEST_F(FatalErrorScreen, BackgroundTilesFourStripsDownTheScreen) {
    FatalError_DrawBackground();
    // 5 columns by 15 rows. The last tile starts at x = 4 x 64 = 256 and y = 14 x 16 = 224, and a
    // 64 x 16 tile of 16-bit texels takes 0x800 bytes, the distance between the strip addresses.
    // Rows 5 and 14 fit a cycle of four strips: 5 % 4 = 1 and 14 % 4 = 2.
    ASSERT_EQ(sTextureDraws.size(), 75u);
    EXPECT_EQ(sTextureDraws[0].texture, 0x02000000u);
    EXPECT_EQ(sTextureDraws[5 * 5].texture, 0x02000800u) << "row 5 uses strip 1";
    EXPECT_EQ(sTextureDraws[5 * 14 + 4].x, 256);
    EXPECT_EQ(sTextureDraws[5 * 14 + 4].y, 224);
    EXPECT_EQ(sTextureDraws[5 * 14].texture, 0x02001000u) << "row 14 uses strip 2";
}

TEST_F(FatalErrorScreen, CopyModeStateHasPerspectiveOffAndEndsOnTheRestoreList) {
    // Pipe sync; copy mode; texture perspective off (other-mode high, shift 19, one bit); texel 0 colour and alpha in
    // both cycles; render mode 0; then, after the textures, the game's restore list.
    const std::vector<std::pair<uintptr_t, uintptr_t>> expected = {
        {0xE7000000, 0},          {0xE3000A01, 0x00200000}, {0xE3000C00, 0},
        {0xFCFFFFFF, 0xFFFCF279}, {0xE200001C, 0},          {0xDE000000, ListAddress(D_80060398)}};
    // Both functions must write the same words. The pictures themselves leave none, since the
    // faked texture call only records its arguments, so what remains is the state set before and
    // restored after them.
    for (const bool icon : {false, true}) {
        gGfxBuffer.displayListHead = mList.data();
        if (icon) {
            FatalError_DrawWarningIcon(39, 34);
        } else {
            FatalError_DrawBackground();
        }
        std::vector<std::pair<uintptr_t, uintptr_t>> words;
        for (const Gfx& g : Words()) {
            words.emplace_back(g.w0, g.w1);
        }
        EXPECT_EQ(words, expected) << (icon ? "icon" : "background");
    }
}

TEST_F(FatalErrorScreen, PortDrawingRunsBetweenTheGamesStateLists) {
    FatalError_DrawPortDiagram(2);
    std::vector<uintptr_t> calls;
    for (const Gfx& g : Words()) {
        // The whole first word is compared, so only calls that return are collected, not branches
        // (0xDE010000).
        if (g.w0 == 0xDE000000) {
            calls.push_back(g.w1);
        }
    }
    // Line pieces as textured rectangles, the pictures in copy mode, the line again, then the restore.
    EXPECT_EQ(calls, (std::vector<uintptr_t>{ListAddress(D_800602C8), ListAddress(D_80060290), ListAddress(D_800602C8),
                                             ListAddress(D_80060398)}));
}

TEST_F(FatalErrorScreen, MessagePanelShowsTheLiftedTextOfTheMessageId) {
    // Texts of the overlay's data at console addresses in its link window; message 3 names an address that nothing
    // lifts.
    const std::array<std::string, 3> texts = {"ACCESSORY", "CARTRIDGE\nPULLED", "SAVE"};
    Fakes::LiftedBytes lifted;
    for (size_t i = 0; i < texts.size(); i++) {
        // The texts lie 0x40 bytes apart, enough for the longest, 16 characters and its
        // terminator. The last begins at 0x81600480, well below the unlifted address used for
        // message 3.
        const u32 address = 0x81600400u + 0x40u * static_cast<u32>(i);
        std::vector<uint8_t> bytes(texts[i].begin(), texts[i].end());
        // The lifted bytes need their own terminator, because the string's iterators leave it out.
        bytes.push_back(0);
        lifted.Add(address, std::move(bytes));
        sFatalErrorMessages[i] = address;
    }
    sFatalErrorMessages[3] = 0x81600800u;
    lifted.Install();
    struct Case {
        s32 id;
        const char* text; // null: nothing printed
    };
    for (const Case c : {Case{0, "ACCESSORY"}, Case{1, "CARTRIDGE\nPULLED"}, Case{2, "SAVE"}, Case{3, nullptr}}) {
        sPrinted.clear();
        gGfxBuffer.displayListHead = mList.data();
        FatalError_DrawMessagePanel(c.id);
        if (c.text == nullptr) {
            EXPECT_TRUE(sPrinted.empty()) << c.id;
            continue;
        }
        ASSERT_EQ(sPrinted.size(), 1u) << c.id;
        EXPECT_EQ(sPrinted[0].x, 82);
        EXPECT_EQ(sPrinted[0].y, 33);
        EXPECT_EQ(sPrinted[0].text, c.text) << c.id;
    }
}

// The whole screen on the frame machinery: it fades in from the clear colour over 8 frames and then stays.
class FatalErrorRun : public ScreenTesting::ScreenTest {};

TEST_F(FatalErrorRun, FadesInOverEightFramesThenStays) {
    Start(6, 20, [] {
        Storage_StartThread();
        Sched_Init();
        DisplayWorker_Initialize();
        port_osCreateViManager(254);
        FatalError_Main(3, 1);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Pumping also ends after 20 seconds, so a screen that stops drawing fails the frame count
    // below instead of hanging the test run.
    PumpUntil([&] { return DrawnFrames().size() >= 12 || std::chrono::steady_clock::now() > deadline; });
    StopGame();
    const std::vector<ScreenTesting::Frame> frames = DrawnFrames();
    ASSERT_GE(frames.size(), 12u);
    const uintptr_t fadeQuad =
        reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(gStageFadeQuadDL)));
    std::vector<int> alphas; // the fade quad's alpha in each frame, -1 without one
    for (const ScreenTesting::Frame& f : frames) {
        int alpha = -1;
        for (size_t i = 0; i + 1 < f.size(); i++) {
            // The fade is recognised by an environment colour (0xFB) directly followed by a call
            // of the fade quad's list. The alpha is the low byte of that colour, and frames
            // without the pair keep -1.
            if ((f[i].w0 >> 24) == 0xFB && f[i + 1].w0 == 0xDE000000 && f[i + 1].w1 == fadeQuad) {
                alpha = static_cast<int>(f[i].w1 & 0xFF);
            }
        }
        alphas.push_back(alpha);
    }
    // More than 12 frames may have been drawn before the game stopped, so the extra ones are cut
    // off.
    alphas.resize(12);
    // After the opaque first frame the alpha is 256 - 32n, so frame 1 has 224 and frame 7 has 32.
    // From frame 8 on the quad is not drawn at all.
    EXPECT_EQ(alphas, (std::vector<int>{255, 224, 192, 160, 128, 96, 64, 32, -1, -1, -1, -1}));
}

} // namespace
