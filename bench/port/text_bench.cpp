// Speed of the text layer on realistic data: a lookup of a game string (goal: under 2 µs for 40 bytes), loading a
// translation table of about 9,600 lines (goal: under 20 ms), building one Unifont glyph at 24 pixels (goal: under
// 50 µs) and building "CHAMPION!" over seven letter parts (goal: under 10 ms).

#include "fakes/BuiltinResources.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/resourcebridge.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/text/text3d.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"
#include "port/userfiles/digest.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Md5Of(const std::string& s) {
    return Port::Md5Hex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// A game string of n bytes: kana pairs and a few ASCII characters, as the game's texts are.
std::string GameString(std::mt19937& rng, size_t n) {
    std::string s;
    while (s.size() + 2 <= n) {
        if (rng() % 8 == 0) {
            s += static_cast<char>('a' + rng() % 26);
        } else {
            s += static_cast<char>(0xA4);
            s += static_cast<char>(0xA1 + rng() % 80);
        }
    }
    while (s.size() < n) {
        s += ' ';
    }
    return s;
}

// A table shaped like the machine table: 2,100 rows with eight languages, many cells quoted over several lines.
std::string MachineTable(std::vector<std::string>& strings) {
    std::mt19937 rng(5);
    std::string csv = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n";
    for (int row = 0; row < 2100; row++) {
        const std::string game = GameString(rng, 8 + rng() % 40);
        strings.push_back(game);
        csv += "ROW_" + std::to_string(row) + "," + Md5Of(game) + "," + std::to_string(0x80060000 + row * 64) + ",";
        for (const char* lang :
             {"日本語のテキスト", "English text", "Texto", "Text", "Texto", "텍스트", "Texte", "Testo"}) {
            // Multi-line cells: the table holds about 9,300 lines for 2,100 rows.
            csv += "\"" + std::string(lang) + (rng() % 2 == 0 ? "\nsecond line" : "") + "\",";
        }
        csv += "note\n";
    }
    return csv;
}

struct TableHome {
    Fakes::TemporaryFolder home{"quenlow-text-bench"};
    Fakes::ScopedEnv lumoHome{"LUMO_HOME", home.Path().string()};
    Fakes::ScopedEnv language{"PORT_LANGUAGE", std::nullopt};
    std::vector<std::string> strings;

    TableHome() {
        const std::string csv = MachineTable(strings);
        Fakes::TemporaryFolder::Write(home.Path() / "translations/ai.csv", csv);
        Fakes::TemporaryFolder::Write(home.Path() / "translations/human.csv", "id,md5\n");
        Fakes::TemporaryFolder::Write(home.Path() / "translations/localized.csv", "id,md5\n");
        ResourceSetResourceManager(nullptr);
    }
    ~TableHome() { Port::Text::Reset(); }
};

void BM_LookupFortyByteString(benchmark::State& state) {
    TableHome home;
    std::mt19937 rng(9);
    const std::string drawn = GameString(rng, 40);
    Fakes::TemporaryFolder::Write(home.home.Path() / "translations/human.csv",
                                  "id,md5,en\nDRAWN," + Md5Of(drawn) + ",The translated line\n");
    Port::Text::Reset();
    Port_Text_SetLanguage(PORT_LANG_EN);
    const std::string buffer = drawn; // a buffer of its own, as the game draws from
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port_Text_Lookup(buffer.c_str()));
    }
}
BENCHMARK(BM_LookupFortyByteString);

void BM_LoadTables(benchmark::State& state) {
    TableHome home;
    for (auto _ : state) {
        Port::Text::Reset();
        Port_Text_Init();
    }
    state.counters["lines"] = 9312;
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

void BM_UnifontGlyphAt24(benchmark::State& state) {
    Fakes::BuiltinResources resources;
    ResourceSetResourceManager(resources.Manager());
    Fakes::ScopedEnv font("PORT_TEXT_FONT", std::nullopt);
    // Kana and full-width forms of the built-in subset, each built once per run: a fresh set every pass.
    uint32_t cp = 0x3041;
    int tw = 0, dw = 0, adv = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cp > 0x30F6) {
            Port::Font::Reset();
            Port_Font_HasGlyph('A'); // the file is parsed outside the measured part
            cp = 0x3041;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(Port_Font_Glyph(cp++, 24, &tw, &dw, &adv));
    }
    Port::Font::Reset();
    ResourceSetResourceManager(nullptr);
}
BENCHMARK(BM_UnifontGlyphAt24);

// Big-endian console bytes registered as a virtual blob.
struct Blob {
    std::vector<uint8_t> bytes;
    uint32_t addr = 0;
    void Word(uint32_t w) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(w >> shift));
        }
    }
    void Place() { addr = Port_VAlloc(bytes.data(), static_cast<uint32_t>(bytes.size()), 0); }
};

void BM_BuildChampion(benchmark::State& state) {
    Fakes::BuiltinResources resources;
    ResourceSetResourceManager(resources.Manager());
    Fakes::TemporaryFolder home("quenlow-text-bench");
    Fakes::ScopedEnv lumoHome("LUMO_HOME", home.Path().string());
    Fakes::ScopedEnv language("PORT_LANGUAGE", std::nullopt);
    Fakes::TemporaryFolder::Write(home.Path() / "translations/ai.csv",
                                  "id,md5,en\nMODEL_TEXT_CHAMPION," + std::string(32, '0') + ",CHAMPION!\n");
    Port::Text::Reset();
    Port::AddressMap::Reset();
    Port::GfxTranslate::Reset();
    Port_Text_SetLanguage(PORT_LANG_EN);

    // Seven letter parts of the game, each a list of one vertex load: 24 vertices over 0..100 x 0..120, depth 12.
    std::vector<std::unique_ptr<Blob>> blobs;
    std::vector<Port3DTextSlot> slots;
    for (int i = 0; i < 7; i++) {
        auto vertices = std::make_unique<Blob>();
        for (int k = 0; k < 24; k++) {
            vertices->Word(static_cast<uint32_t>((k % 2) * 100) << 16 | static_cast<uint32_t>((k / 2) * 10));
            vertices->Word(static_cast<uint32_t>(k % 3 == 0 ? 12 : k % 3 == 1 ? 10 : 0) << 16);
            vertices->Word(0);
            vertices->Word(0xFFFFFFFF);
        }
        vertices->Place();
        auto list = std::make_unique<Blob>();
        list->Word(0x01000000u | 24 << 12 | 24 << 1);
        list->Word(vertices->addr);
        list->Word(0xDF000000u);
        list->Word(0);
        list->Place();
        slots.push_back({list->addr, i * 110.0f, 0, 0, 1, 1, 1});
        blobs.push_back(std::move(vertices));
        blobs.push_back(std::move(list));
    }
    for (auto _ : state) {
        Port_Text3D_Build("MODEL_TEXT_CHAMPION", slots.data(), 7, 1, nullptr, 0);
        state.PauseTiming();
        Port_Text3D_Clear();
        state.ResumeTiming();
    }
    Port::Text3D::Reset();
    Port::Text::Reset();
    Port::GfxTranslate::Reset();
    Port::AddressMap::Reset();
    ResourceSetResourceManager(nullptr);
}
BENCHMARK(BM_BuildChampion)->Unit(benchmark::kMillisecond);

} // namespace
