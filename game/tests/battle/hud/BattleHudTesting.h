#pragma once

// The battle HUD drawn into a captured display list: a synthetic HUD bank in segment 3 whose glyph table names
// glyphs by their place, the cameras of both thumbnails at rest, and readers of the rectangles, glyphs and words the
// HUD appends.

#include "game/battle/hud/hud_primitives.h"
#include "game/battle/hud/menu_panels.h"
#include "game/battle/hud/status_boxes.h"

#include "fakes/BattleData.h"
#include "fakes/DisplayListWords.h"
#include "game/battle/messages/battle_hud.h"
#include "game/composition/game_modules.h"
#include "game/text/font.h"
#include "port/gfx/memmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace BattleHudListTests {

using namespace BattleTesting;
using UiTesting::ListCapture;
using UiTesting::Word;

constexpr uintptr_t kTextureImageOp = 0xFD;
constexpr uintptr_t kTexRectOp = 0xE4;
constexpr uintptr_t kPrimColorOp = 0xFA;
constexpr uintptr_t kMarkLeft = 0x00520001;
constexpr uintptr_t kMarkRight = 0x00520002;
constexpr uintptr_t kMarkNeutral = 0x00520000;
// Glyph i of the synthetic bank lives at this segment address plus 0x40 x i.
constexpr u32 kGlyphBase = 0x030F0000;
constexpr size_t kBankBytes = 0xD000;
constexpr size_t kGlyphTableOffset = BATTLE_HUD_GLYPH_TABLE & 0xFFFFFF;
constexpr u8 kMpMove = 20;     // base MP 35
constexpr u8 kStrongMove = 21; // base MP 40
constexpr u8 kStatusIconTexel = 0x11;

// A texture rectangle of the list: the texture loaded last before it and its top-left corner.
struct DrawnRect {
    uintptr_t texture;
    int left;
    int top;
};

inline std::vector<DrawnRect> RectsOf(const std::vector<Word>& words) {
    std::vector<DrawnRect> rects;
    uintptr_t texture = 0;
    for (const Word& w : words) {
        if ((w.w0 >> 24) == kTextureImageOp) {
            texture = w.w1;
        } else if ((w.w0 >> 24) == kTexRectOp) {
            rects.push_back({texture, static_cast<int>((w.w1 >> 12) & 0xFFF) / 4, static_cast<int>(w.w1 & 0xFFF) / 4});
        }
    }
    return rects;
}

// The small glyphs among the rectangles, as text ("/" for the separator, "L" for the level mark) by position.
struct GlyphAt {
    char glyph;
    int left;
    int top;
    bool operator==(const GlyphAt&) const = default;
};

inline std::vector<GlyphAt> GlyphsOf(const std::vector<Word>& words) {
    std::vector<GlyphAt> glyphs;
    for (const DrawnRect& r : RectsOf(words)) {
        if (r.texture < kGlyphBase || r.texture >= kGlyphBase + 0x40 * BATTLE_GLYPH_COUNT) {
            continue;
        }
        const int index = static_cast<int>((r.texture - kGlyphBase) / 0x40);
        const char glyph = index < 10 ? static_cast<char>('0' + index) : index == BATTLE_GLYPH_SEPARATOR ? '/' : 'L';
        glyphs.push_back({glyph, r.left, r.top});
    }
    return glyphs;
}

// The glyphs on row `top` from `left` to `right`, left to right, as a string with "." for every 8-pixel gap.
inline std::string RowText(const std::vector<GlyphAt>& glyphs, int top, int left, int right) {
    std::vector<GlyphAt> row;
    for (const GlyphAt& g : glyphs) {
        if (g.top == top && g.left >= left && g.left < right) {
            row.push_back(g);
        }
    }
    std::sort(row.begin(), row.end(), [](const GlyphAt& a, const GlyphAt& b) { return a.left < b.left; });
    std::string text;
    for (size_t i = 0; i < row.size(); i++) {
        if (i > 0) {
            for (int gap = row[i - 1].left + 8; gap < row[i].left; gap += 8) {
                text += '.';
            }
        }
        text += row[i].glyph;
    }
    return text;
}

inline size_t IndexOfWord(const std::vector<Word>& words, uintptr_t w0, size_t from = 0) {
    for (size_t i = from; i < words.size(); i++) {
        if (words[i].w0 == w0) {
            return i;
        }
    }
    return words.size();
}

inline size_t IndexOfPrimColour(const std::vector<Word>& words, size_t from) {
    for (size_t i = from; i < words.size(); i++) {
        if ((words[i].w0 >> 24) == kPrimColorOp) {
            return i;
        }
    }
    return words.size();
}

class BattleHud : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = MakeWorld();
        mBank.assign(kBankBytes, 0);
        for (int i = 0; i < BATTLE_GLYPH_COUNT; i++) {
            SetGlyphEntry(i, kGlyphBase + 0x40 * static_cast<u32>(i));
        }
        Memmap_SetSegmentMap(3, reinterpret_cast<uintptr_t>(mBank.data()), mBank.size());
        gBattleHudPalette[0] = {10, 20, 30};
        gBattleHudPalette[8] = {200, 0, 0};
        gBattleHudPalette[1] = {40, 50, 60};
        gBattleHudPalette[9] = {0, 200, 0};
        gMoveData[kMpMove - 1].mp = 35;
        gMoveData[kStrongMove - 1].mp = 40;
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mCameras[side] = {};
            mCameras[side].viewport.x = static_cast<s16>(side == 0 ? 23 : 259);
            mCameras[side].viewport.y = 80;
            mWorld->P(side).thumbnail.camera = &mCameras[side];
        }
    }

    // The battle the HUD draws; a fixture whose tests drive it with pads makes one that takes them.
    virtual std::unique_ptr<BattleWorld> MakeWorld() { return std::make_unique<BattleWorld>(); }

    void TearDown() override {
        Memmap_ClearSegmentMemmap(3);
        std::memset(gBattleHudPalette, 0, sizeof gBattleHudPalette);
        std::fill(std::begin(gBattleStatusIcons), std::end(gBattleStatusIcons), nullptr);
        std::fill(std::begin(gBattleTypeLabels), std::end(gBattleTypeLabels), nullptr);
        gBitmapFont.D_800AD200 = nullptr;
        mWorld.reset();
        Game::Reset();
    }

    void SetGlyphEntry(int index, u32 address) {
        u8* entry = &mBank[kGlyphTableOffset + 4 * static_cast<size_t>(index)];
        entry[0] = static_cast<u8>(address >> 24);
        entry[1] = static_cast<u8>(address >> 16);
        entry[2] = static_cast<u8>(address >> 8);
        entry[3] = static_cast<u8>(address);
    }

    // Side `side` shows creature 0 of its roster 0: `hp` of `maxHp` at `level`, move slot 0 `kMpMove` with `mp` MP.
    BattleCrin& Show(int side, u16 hp, u16 maxHp, u8 level, u8 mp) {
        BattleWorld::CrinSpec spec;
        spec.hp = hp;
        spec.maxHp = maxHp;
        spec.level = level;
        spec.moves = {kMpMove, kMpMove, kMpMove, kMpMove};
        BattleCrin& crin = mWorld->PutCrin(side, 0, spec);
        std::fill(std::begin(crin.mp), std::end(crin.mp), mp);
        std::copy(std::begin(crin.moves), std::end(crin.moves), mWorld->Rt(side).moves);
        mWorld->P(side).thumbnail.shownTeamMemberIndex = 0;
        mWorld->P(side).thumbnail.shownRosterIndex = 0;
        return crin;
    }

    std::vector<Word> RenderFrame() {
        ListCapture capture(16384);
        Battle_RenderHud();
        return capture.Words();
    }

    std::unique_ptr<BattleWorld> mWorld;
    std::vector<u8> mBank;
    CameraNode mCameras[BATTLE_SIDES]{};
};

// A font whose every glyph is a block 8 pixels apart, so each printed byte is one rectangle.
class BattleHudText : public BattleHud {
protected:
    void SetUp() override {
        BattleHud::SetUp();
        mGlyphs.assign(8 * 8 * 257, 0xFF);
        for (FontGlyphSet8001A3E4& set : mFont.sets) {
            set = {8, 8, 8, mGlyphs.data()};
        }
        mFont.lineHeight = 10;
        gBitmapFont.D_800AD200 = &mFont;
    }
    std::vector<u8> mGlyphs;
    FontContext mFont{};
};

} // namespace BattleHudListTests
