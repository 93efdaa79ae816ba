#pragma once

// The game's six bitmap font sets over one synthetic glyph file, at their sizes, installed for the benchmark's
// lifetime: the archive they come from is ROM data. Shared by the benchmarks that draw screens with text, with the
// game's text layer below.

#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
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

// The text, colour and panel entries of the game's own tables in place of the fakes' recorders.
inline void UseGameTextLayer(TextServiceCalls& text, UiServiceCalls& ui) {
    const TextServiceCalls& gameText = kTextServiceGameCalls;
    text.fontSetActive = gameText.fontSetActive;
    text.fontSetLineHeight = gameText.fontSetLineHeight;
    text.beginText = gameText.beginText;
    text.endText = gameText.endText;
    text.print = gameText.print;
    text.twoCycleTextOn = gameText.twoCycleTextOn;
    text.twoCycleTextOff = gameText.twoCycleTextOff;
    text.drawChar = gameText.drawChar;
    text.printUtf8 = gameText.printUtf8;
    text.fitNextText = gameText.fitNextText;
    text.textLanguage = gameText.textLanguage;
    text.utf8Of = gameText.utf8Of;
    const UiServiceCalls& gameUi = kUiServiceGameCalls;
    ui.setEnvColor = gameUi.setEnvColor;
    ui.gradientPanel = gameUi.gradientPanel;
    ui.setPrimColor = gameUi.setPrimColor;
    ui.primColorRect = gameUi.primColorRect;
}
