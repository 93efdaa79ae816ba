#pragma once

// The game's six bitmap font sets over one synthetic glyph file, at their sizes, installed for the benchmark's
// lifetime: the archive they come from is ROM data. Shared by the benchmarks that draw screens with text, with the
// game's text layer below.

#include "game/modes/game_service_calls.h"
#include "game/text/font.h"

#include <cstddef>
#include <vector>

struct BenchFontSets {
    static constexpr u8 kMetrics[6][3] = {{10, 10, 16}, {12, 12, 16}, {16, 16, 16},
                                          {20, 20, 24}, {24, 24, 24}, {32, 32, 32}};
    std::vector<u8> glyphs = std::vector<u8>(32 * 32 * 300, 0x5A);
    FontContext context{};
    BenchFontSets() {
        BitmapFont::Reset();
        for (std::size_t n = 0; n < 6; n++) {
            context.sets[n] = {kMetrics[n][0], kMetrics[n][1], kMetrics[n][2], glyphs.data()};
        }
        context.lineHeight = 20;
        gBitmapFont.D_800AD200 = &context;
    }
    ~BenchFontSets() {
        gBitmapFont.D_800AD200 = nullptr;
        BitmapFont::Reset();
    }
    BenchFontSets(const BenchFontSets&) = delete;
    BenchFontSets& operator=(const BenchFontSets&) = delete;
};

// The text, colour and panel entries of the game's own table in place of the fake's recorders.
inline void UseGameTextLayer(GameServiceCalls& table) {
    const GameServiceCalls& game = kGameServiceGameCalls;
    table.fontSetActive = game.fontSetActive;
    table.fontSetLineHeight = game.fontSetLineHeight;
    table.beginText = game.beginText;
    table.endText = game.endText;
    table.setEnvColor = game.setEnvColor;
    table.print = game.print;
    table.gradientPanel = game.gradientPanel;
    table.setPrimColor = game.setPrimColor;
    table.twoCycleTextOn = game.twoCycleTextOn;
    table.twoCycleTextOff = game.twoCycleTextOff;
    table.drawChar = game.drawChar;
    table.printUtf8 = game.printUtf8;
    table.fitNextText = game.fitNextText;
    table.primColorRect = game.primColorRect;
    table.textLanguage = game.textLanguage;
    table.utf8Of = game.utf8Of;
}
