#pragma once

#include "game/handheld/player/tobik_emu_screen.h"
#include "game/handheld/player/tobik_player_text.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace PlayerTextTesting {

constexpr u16 kInk = 0x07C1;    // palette 1, entry 1
constexpr u16 kAltInk = 0xF801; // palette 2, entry 1
constexpr u16 kBlank = 0x5555;  // what the picture held before

// Glyph fonts of the game made up for the tests: every cell has ink in columns 0-4 of rows 2-8 (value 1), except
// cell 0 (the space, empty) and "!" (52, one column). Cells past `cells` are filled with ink too, so that a glyph
// read past the font's end would show.
inline std::vector<u8> MakeFont(s32 size, u32 cells, u32 extraCells = 64) {
    const u32 cellBytes = size == 12 ? TOBIK_FONT2_CELL_BYTES : TOBIK_FONT1_CELL_BYTES;
    std::vector<u8> font((cells + extraCells) * cellBytes, 0);
    for (u32 c = 1; c < cells + extraCells; c++) {
        u8* cell = font.data() + c * cellBytes;
        const s32 width = c == 52 ? 1 : c >= cells ? size : 5;
        for (s32 row = 2; row <= size - 2; row++) {
            for (s32 col = 0; col < width; col++) {
                cell[row * 16 + col] = 1;
            }
        }
    }
    return font;
}

// One glyph command: flags, x, y, font, palette and the glyph indices.
inline std::vector<u8> Command(u8 flags, u8 x, u8 y, u8 font, u8 palette, const std::vector<u8>& glyphs) {
    std::vector<u8> c = {flags, x, y, font, palette, static_cast<u8>(glyphs.size())};
    c.insert(c.end(), glyphs.begin(), glyphs.end());
    return c;
}

inline std::vector<u8> List(const std::vector<std::vector<u8>>& commands) {
    std::vector<u8> list;
    for (const auto& c : commands) {
        list.insert(list.end(), c.begin(), c.end());
    }
    list.push_back(0);
    return list;
}

// The overlay text over made-up fonts, palettes and translation rows (English column), with Unifont glyphs for the
// host font: ASCII 8 wide, the CJK and Hangul test characters 16 wide.
class PlayerText : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        std::string hex;
        char line[80];
        for (unsigned cp = 0x20; cp < 0x7F; cp++) {
            std::snprintf(line, sizeof line, "%04X:%s\n", cp, std::string(32, 'F').c_str());
            hex += line;
        }
        for (const unsigned cp : {0x4E00u, 0xAC00u}) {
            std::snprintf(line, sizeof line, "%04X:%s\n", cp, std::string(64, 'F').c_str());
            hex += line;
        }
        Port::Font::UseUnifontText(hex);
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
        mFont1 = MakeFont(10, 200);
        mFont2 = MakeFont(12, 200);
        TobikPlayerText_SetFonts(mFont1.data(), 200 * TOBIK_FONT1_CELL_BYTES, mFont2.data(),
                                 200 * TOBIK_FONT2_CELL_BYTES);
        u16 palettes[TOBIK_TEXT_PALETTES][16] = {};
        for (s32 p = 0; p < TOBIK_TEXT_PALETTES; p++) {
            for (s32 e = 1; e < 16; e++) {
                palettes[p][e] = static_cast<u16>(0x0800 * p + 0x0040 * e + 1);
            }
        }
        palettes[0][1] = kInk;
        palettes[1][1] = kAltInk;
        TobikPlayerText_SetPalettes(palettes, nullptr);
        mFb.assign(320 * 256, kBlank);
    }
    void TearDown() override {
        Reset();
        CVarSetConsoleVariable(nullptr);
    }
    static void Reset() {
        TobikPlayerText::Reset();
        Port::Text::Reset();
        Port::Font::Reset();
    }

    // Translation rows: id and English text.
    void Translations(const std::vector<std::pair<std::string, std::string>>& rows, s32 language = PORT_LANG_EN) {
        std::string csv = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n";
        s32 n = 0;
        for (const auto& [id, text] : rows) {
            char md5[40];
            std::snprintf(md5, sizeof md5, "%032d", ++n);
            std::string cells[8];
            cells[language - 1] = "\"" + text + "\"";
            csv += id + "," + md5 + ",";
            for (const auto& cell : cells) {
                csv += "," + cell;
            }
            csv += ",\n";
        }
        Fakes::TemporaryFolder::Write(mHome.Path() / "translations/ai.csv", csv);
        Port_Text_SetLanguage(language);
    }
    void UseList(s32 row, const std::vector<u8>& list) {
        mLists[row] = list;
        const u8* lists[TOBIK_TEXT_LIST_COUNT] = {};
        for (s32 i = 0; i < TOBIK_TEXT_LIST_COUNT; i++) {
            lists[i] = mLists[i].empty() ? nullptr : mLists[i].data();
        }
        TobikPlayerText_SetLists(lists);
    }
    u16 At(s32 x, s32 y) const {
        const u16 v = mFb[y * 320 + x];
        return static_cast<u16>((v >> 8) | (v << 8));
    }
    // Columns of row y that hold something other than the blank picture.
    std::vector<s32> InkedColumns(s32 y) const {
        std::vector<s32> cols;
        for (s32 x = 0; x < 320; x++) {
            if (mFb[y * 320 + x] != kBlank) {
                cols.push_back(x);
            }
        }
        return cols;
    }
    std::string Overflows() const {
        const auto path = mHome.Path() / "text_overflows.csv";
        return std::filesystem::exists(path) ? Fakes::TemporaryFolder::Read(path) : std::string();
    }

    Fakes::TemporaryFolder mHome{"quenlow-tobik-text"};
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mLanguage{"PORT_LANGUAGE", std::nullopt};
    Fakes::ScopedEnv mTextFont{"PORT_TEXT_FONT", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
    std::vector<u8> mFont1;
    std::vector<u8> mFont2;
    std::vector<u8> mLists[TOBIK_TEXT_LIST_COUNT];
    std::vector<u16> mFb;
};

} // namespace PlayerTextTesting
