#include "game/gfx/gfx_buffer.h"
#include "game/gfx/texture_words.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/stage_loader.h"
#include "game/save/save_data.h"
#include "game/text/print_buffer.h"
#include "game/ui/ui_graphics.h"
#include "port/gfx/gfx_translate.h"

namespace CheckScreen::Options {

constexpr Color_RGB8 kPanelTop = {0, 0, 50};
constexpr Color_RGB8 kPanelBottom = {0, 0, 200};
constexpr s32 kOptionLineBytes = 160;
constexpr s32 kTeamRecords = 16;
constexpr s32 kBoxRecords = 4;
constexpr u8 kMono = 0x01;
constexpr u8 kCommentaryOff = 0x02;
constexpr const char* kSubtitlesFallback = "Subtitles       %s";
constexpr const char* kNamesFallback = "Names           %s";

// Extra rows for the text layer: none for the game's own text, subtitles for Japanese, names too otherwise.
s32 ExtraRows(s32 language) {
    return language == 0 ? 0 : (language == 1 ? 1 : 2);
}

void CallList(Gfx* list) {
    TextureWords::AppendGameListCall(&gDisplayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

void Panel(s32 x, s32 y, s32 w, s32 h) {
    Color_RGB8 top = kPanelTop;
    Color_RGB8 bottom = kPanelBottom;
    Calls().gradientPanel(x, y, w, h, &top, &bottom);
}

void Arrow(s32 x, s32 y) {
    CallList(gCartridgeCheckImageSetupDL);
    Gfx_DrawTextureRgba16(x, y, 24, 14, gCartridgeCheckData.cursorArrow, 24, 0);
    CallList(gCartridgeCheckImageRestoreDL);
}

void RowColour(bool current) {
    if (current) {
        Calls().setEnvColor(255, 255, 0, 255);
    } else {
        Calls().setEnvColor(255, 255, 255, 255);
    }
}

void PrintFormatted(s32 x, s32 y, s32 offset, const char* word) {
    char line[kOptionLineBytes];
    PrintBuffer_FormatText(line, kOptionLineBytes, CartridgeCheck_Text(offset), word != nullptr ? word : "");
    Calls().print(x, y, line);
}

void PrintText(s32 x, s32 y, s32 offset) {
    if (const char* text = CartridgeCheck_Text(offset)) {
        Calls().print(x, y, text);
    }
}

// A row of the text layer: the translated format (or the program's own) filled with a UTF-8 value.
void PrintUtf8Row(s32 x, s32 y, const char* format, const char* fallback, const char* value) {
    char line[kOptionLineBytes];
    PrintBuffer_FormatText(line, kOptionLineBytes, format != nullptr ? format : fallback,
                           value != nullptr ? value : "");
    Calls().printUtf8(x, y, line);
}

const char* Utf8Word(const char* word) {
    return word != nullptr ? Calls().utf8Of(word) : nullptr;
}

void ApplyAndSave(s32 language, u8 flags) {
    const GameServiceCalls& calls = Calls();
    if (language != 0 && sCheck.optionsSubtitles != calls.subtitlesEnabled()) {
        calls.setSubtitles(sCheck.optionsSubtitles);
    }
    if (language != 0 && language != 1 && sCheck.optionsNameStyle != calls.nameStyle()) {
        calls.setNameStyle(sCheck.optionsNameStyle);
    }
    const u8 saved = calls.getOptionFlags();
    if (flags == saved) {
        return;
    }
    if (((flags ^ saved) & kMono) != 0) {
        calls.setOutputMode(1 - (flags & kMono));
    }
    if (((flags ^ saved) & kCommentaryOff) != 0) {
        calls.announcerSetEnabled((flags & kCommentaryOff) == 0 ? 1 : 0);
    }
    calls.setOptionFlags(flags);
    calls.commitTypedRecord(SAVE_KIND_OPTIONS, 0);
}

extern "C" {

void Save_ResetAll(void) {
    const GameServiceCalls& calls = Calls();
    for (s32 i = 0; i < kTeamRecords; i++) {
        calls.resetAndCommitTypedRecord(SAVE_KIND_TEAM, i);
    }
    for (s32 i = 0; i < kBoxRecords; i++) {
        calls.resetAndCommitTypedRecord(SAVE_KIND_BOX, i);
    }
    for (s32 i = 0; i < kBoxRecords; i++) {
        calls.resetAndCommitTypedRecord(SAVE_KIND_ITEM_BOX, i);
    }
    calls.resetAndCommitTypedRecord(SAVE_KIND_LIST, 0);
    calls.resetAndCommitTypedRecord(SAVE_KIND_OPTIONS, 0);
    calls.resetAndCommitTypedRecord(SAVE_KIND_CONTINUE, 0);
    calls.setOutputMode(1);
    calls.announcerSetEnabled(1);
}

void Options_DrawMenu(s32 row, s32 flags) {
    const GameServiceCalls& calls = Calls();
    const CartridgeCheckData& d = gCartridgeCheckData;
    const s32 language = calls.textLanguage();
    const s32 extra = ExtraRows(language);
    if (language >= 2) {
        Panel(30, 60, 260, 165);
    } else {
        Panel(50, 60, 220, language == 0 ? 125 : 145);
    }
    Arrow(58, 99 + 20 * row);
    calls.beginText();
    calls.fontSetActive(8, -2);
    calls.twoCycleTextOn();
    calls.setPrimColor(100, 255, 150, 255);
    PrintText(110, 68, CHECK_TEXT_OPTIONS_TITLE);
    calls.twoCycleTextOff();
    calls.fontSetActive(4, -2);
    RowColour(row == 0);
    PrintFormatted(82, 98, CHECK_TEXT_OPTIONS_OUTPUT, d.outputWords[(flags & kMono) != 0 ? 1 : 0]);
    RowColour(row == 1);
    PrintFormatted(82, 118, CHECK_TEXT_OPTIONS_COMMENTARY, d.onOffWords[(flags & kCommentaryOff) != 0 ? 1 : 0]);
    if (language >= 1) {
        RowColour(row == 2);
        PrintUtf8Row(82, 138, calls.lookupTextId("PORT_OPTIONS_SUBTITLES"), kSubtitlesFallback,
                     Utf8Word(d.onOffWords[sCheck.optionsSubtitles != 0 ? 0 : 1]));
    }
    if (language >= 2) {
        RowColour(row == 3);
        const char* style = sCheck.optionsNameStyle != 0 ? calls.lookupTextId("PORT_OPTIONS_NAMES_TRANSLITERATED")
                                                         : calls.lookupTextId("PORT_OPTIONS_NAMES_LOCALIZED");
        calls.fitNextText(82, 282, 0);
        PrintUtf8Row(82, 158, calls.lookupTextId("PORT_OPTIONS_NAMES"), kNamesFallback, style);
    }
    RowColour(row == extra + 2);
    PrintText(82, 98 + 20 * (extra + 2), CHECK_TEXT_OPTIONS_CLEAR);
    RowColour(row == extra + 3);
    PrintText(82, 118 + 20 * (extra + 2), CHECK_TEXT_OPTIONS_EXIT);
    calls.endText();
}

void Options_DrawClearSavePrompt(s32 secondAsk, s32 choice) {
    const GameServiceCalls& calls = Calls();
    Panel(40, 130, 240, 90);
    Arrow(choice == 0 ? 80 : 150, 197);
    calls.beginText();
    calls.fontSetActive(4, -2);
    calls.twoCycleTextOn();
    calls.setPrimColor(100, 255, 150, 255);
    PrintText(48, 138, CHECK_TEXT_CLEAR_TITLE);
    calls.twoCycleTextOff();
    calls.fontSetActive(8, -2);
    calls.setEnvColor(255, 255, 100, 255);
    if (secondAsk != 0) {
        PrintText(50, 162, CHECK_TEXT_CLEAR_QUESTION2);
    } else {
        PrintText(90, 162, CHECK_TEXT_CLEAR_QUESTION1);
    }
    calls.fontSetActive(4, -1);
    RowColour(choice == 0);
    PrintText(100, 196, CHECK_TEXT_YES);
    RowColour(choice == 1);
    PrintText(170, 196, CHECK_TEXT_NO);
    calls.endText();
}

s32 Options_RunClearSavePrompt(s32 secondAsk, s32 row, s32 flags) {
    s32 choice = 1;
    for (bool done = false; !done;) {
        CartridgeCheck_DrawFrame(0);
        Options_DrawMenu(row, flags);
        const u16 pressed = Pressed();
        if ((pressed & (kLeft | kRight)) != 0) {
            Calls().playSystemSound(1);
            choice ^= 1;
        } else if ((pressed & kA) != 0) {
            done = true;
        } else if ((pressed & kB) != 0) {
            choice = 1;
            done = true;
        }
        Options_DrawClearSavePrompt(secondAsk, choice);
        BgStage_AdvanceFrame();
    }
    if (choice != 0) {
        Calls().playSystemSound(3);
        return 0;
    }
    Calls().playSystemSound(secondAsk != 0 ? 31 : 2);
    return 1;
}

void Options_RunMenu(void) {
    const GameServiceCalls& calls = Calls();
    u8 flags = calls.getOptionFlags();
    const s32 language = calls.textLanguage();
    const s32 extra = ExtraRows(language);
    const s32 last = extra + 3;
    sCheck.optionsSubtitles = calls.subtitlesEnabled() != 0 ? 1 : 0;
    sCheck.optionsNameStyle = calls.nameStyle() != 0 ? 1 : 0;
    s32 row = 0;
    for (;;) {
        const u16 pressed = Pressed();
        if ((pressed & kUp) != 0) {
            calls.playSystemSound(1);
            row = row == 0 ? last : row - 1;
        } else if ((pressed & kDown) != 0) {
            calls.playSystemSound(1);
            row = row == last ? 0 : row + 1;
        } else if ((pressed & kA) != 0) {
            if (row == last) {
                calls.playSystemSound(29);
                ApplyAndSave(language, flags);
                return;
            }
            calls.playSystemSound(2);
            if (row == 0) {
                flags ^= kMono;
            } else if (row == 1) {
                flags ^= kCommentaryOff;
            } else if (row == 2 && extra >= 1) {
                sCheck.optionsSubtitles ^= 1;
            } else if (row == 3 && extra >= 2) {
                sCheck.optionsNameStyle ^= 1;
            } else if (Options_RunClearSavePrompt(0, row, flags) != 0 &&
                       Options_RunClearSavePrompt(1, row, flags) != 0) {
                Save_ResetAll();
                flags = 0;
            }
        } else if ((pressed & kB) != 0) {
            calls.playSystemSound(3);
            return;
        }
        CartridgeCheck_DrawFrame(0);
        Options_DrawMenu(row, flags);
        BgStage_AdvanceFrame();
    }
}

} // extern "C"

} // namespace CheckScreen::Options
