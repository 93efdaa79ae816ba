// Speed of the bitmap fonts on a realistic line: Font_Printf of 40 characters of game text, kana and digits
// (goal: under 20 µs), and Port_Font_PrintUtf8 of 40 code points of translated text (goal: under 40 µs), each
// drawn into the current display list with its glyphs already built.

#include "game/gfx/gfx_buffer.h"
#include "game/text/font.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A context over a synthetic 16 x 16 glyph file, drawing into a list of its own.
struct FontBenchRuntime {
    std::vector<u8> glyphs = std::vector<u8>(16 * 16 * 257, 0x5A);
    std::vector<Gfx> list = std::vector<Gfx>(4096);
    FontContext context{};
    Gfx* savedHead = gGfxBuffer.displayListHead;

    FontBenchRuntime() {
        BitmapFont::Reset();
        context.sets[2] = {16, 16, 16, glyphs.data()};
        context.set = 2;
        context.lineHeight = 20;
        gBitmapFont.D_800AD200 = &context;
    }
    ~FontBenchRuntime() {
        BitmapFont::Reset();
        gGfxBuffer.displayListHead = savedHead;
    }
    void Rewind() { gGfxBuffer.displayListHead = list.data(); }
};

// Letters, digits and punctuation with the rows of real glyphs (a diamond of set bits per letter).
std::string PrintableGlyphs() {
    std::string hex;
    char line[80];
    for (unsigned cp = 0x20; cp < 0x7F; cp++) {
        std::snprintf(line, sizeof line, "%04X:", cp);
        hex += line;
        for (int row = 0; row < 16; row++) {
            const int half = row < 8 ? row : 15 - row;
            const unsigned bits = cp == ' ' ? 0u : ((0xFFu >> (7 - half / 2)) << (3 - half / 4)) & 0xFF;
            std::snprintf(line, sizeof line, "%02X", bits ^ (cp & 0x0F));
            hex += line;
        }
        hex += "\n";
    }
    return hex;
}

void BM_FontPrintfGameText(benchmark::State& state) {
    FontBenchRuntime runtime;
    std::string kana;
    for (int i = 0; i < 34; i++) {
        kana += static_cast<char>(0xA4);
        kana += static_cast<char>(0xA2 + (i * 7) % 80);
    }
    for (auto _ : state) {
        runtime.Rewind();
        Font_Printf(16, 32, "%s %05d", kana.c_str(), 12345); // 34 + 1 + 5 = 40 characters
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["characters"] = 40;
}
BENCHMARK(BM_FontPrintfGameText);

void BM_FontPrintUtf8(benchmark::State& state) {
    Fakes::TemporaryFolder home("quenlow-font-bench");
    Fakes::TemporaryFolder::Write(home.Path() / "assets/font/unifont_subset.hex", PrintableGlyphs());
    Fakes::ScopedEnv lumoHome("LUMO_HOME", home.Path().string());
    Fakes::ScopedEnv language("PORT_LANGUAGE", std::nullopt);
    Fakes::ScopedEnv font("PORT_TEXT_FONT", std::nullopt);
    auto config = std::make_shared<Lumo::Config>(home.File("quenlow.cfg.json"), nullptr);
    CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(config));
    ResourceSetResourceManager(nullptr);
    Port::Text::Reset();
    Port::Font::Reset();
    Port_Text_SetLanguage(PORT_LANG_EN);
    FontBenchRuntime runtime;
    const char* text = "The wild creature used Thunder Wave: 12%"; // 40 code points
    runtime.Rewind();
    Port_Font_PrintUtf8(0, 0, text); // builds the glyphs outside the measured part
    for (auto _ : state) {
        runtime.Rewind();
        Port_Font_PrintUtf8(16, 32, text);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["code points"] = 40;
    Port::Text::Reset();
    Port::Font::Reset();
    CVarSetConsoleVariable(nullptr);
}
BENCHMARK(BM_FontPrintUtf8);

} // namespace
