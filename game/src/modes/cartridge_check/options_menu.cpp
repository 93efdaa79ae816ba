/*
 * Runs the options menu over the cartridge check scene, editing copies of the settings that take
 * effect only when A is pressed on the exit row. Options_RunMenu loads the option flags into a
 * local and the text settings into sCheck, then on each pass handles one button, draws scene and
 * menu, and advances the stage. The exit row hands the copies to ApplyAndSave, while B drops them.
 * The clear row asks twice through a prompt that redraws the menu beneath itself, and
 * Save_ResetAll then acts at once, however the menu is left afterwards.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/texture_words.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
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
// Both option bits clear means output mode 1 and commentary on, the state Save_ResetAll sets.
constexpr u8 kMono = 0x01;
constexpr u8 kCommentaryOff = 0x02;
constexpr const char* kSubtitlesFallback = "Subtitles       %s";
constexpr const char* kNamesFallback = "Names           %s";

// Extra rows for the text layer: none for the game's own text, subtitles for Japanese, names too otherwise.
s32 ExtraRows(s32 language) {
    // Input and drawing both rely on this count: the clear row is extra + 2 and the exit row extra
    // + 3, so 2 and 3 for language 0 but 4 and 5 for language 2.
    return language == 0 ? 0 : (language == 1 ? 1 : 2);
}

void CallList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

void Panel(s32 x, s32 y, s32 w, s32 h) {
    Color_RGB8 top = kPanelTop;
    Color_RGB8 bottom = kPanelBottom;
    UiService_Calls()->gradientPanel(x, y, w, h, &top, &bottom);
}

void Arrow(s32 x, s32 y) {
    CallList(gCartridgeCheckImageSetupDL);
    Gfx_DrawTextureRgba16(x, y, 24, 14, gCartridgeCheckData.cursorArrow, 24, 0);
    CallList(gCartridgeCheckImageRestoreDL);
}

void RowColour(bool current) {
    if (current) {
        UiService_Calls()->setEnvColor(255, 255, 0, 255);
    } else {
        UiService_Calls()->setEnvColor(255, 255, 255, 255);
    }
}

void PrintFormatted(s32 x, s32 y, s32 offset, const char* word) {
    char line[kOptionLineBytes];
    // A null word becomes an empty string, since %s must not be given a null pointer.
    PrintBuffer_FormatText(line, kOptionLineBytes, CartridgeCheck_Text(offset), word != nullptr ? word : "");
    TextService_Calls()->print(x, y, line);
}

void PrintText(s32 x, s32 y, s32 offset) {
    if (const char* text = CartridgeCheck_Text(offset)) {
        TextService_Calls()->print(x, y, text);
    }
}

// A row of the text layer: the translated format (or the program's own) filled with a UTF-8 value.
void PrintUtf8Row(s32 x, s32 y, const char* format, const char* fallback, const char* value) {
    char line[kOptionLineBytes];
    // Only one value is passed, so a translated format may hold a single %s and no other
    // conversion that takes an argument.
    PrintBuffer_FormatText(line, kOptionLineBytes, format != nullptr ? format : fallback,
                           value != nullptr ? value : "");
    TextService_Calls()->printUtf8(x, y, line);
}

const char* Utf8Word(const char* word) {
    return word != nullptr ? TextService_Calls()->utf8Of(word) : nullptr;
}

void ApplyAndSave(s32 language, u8 flags) {
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    // The text settings are handled before the early return below because they are not part of
    // flags; a language that does not show a row leaves its setting alone.
    if (language != 0 && sCheck.optionsSubtitles != textCalls.subtitlesEnabled()) {
        textCalls.setSubtitles(sCheck.optionsSubtitles);
    }
    if (language != 0 && language != 1 && sCheck.optionsNameStyle != textCalls.nameStyle()) {
        textCalls.setNameStyle(sCheck.optionsNameStyle);
    }
    const u8 saved = saveCalls.getOptionFlags();
    if (flags == saved) {
        return;
    }
    // XOR leaves the bits that changed: saved 1 and flags 3 give 2, so the output mode is left as
    // it is and only the announcer is switched off.
    if (((flags ^ saved) & kMono) != 0) {
        // The service counts the other way round: kMono set gives mode 0, clear gives mode 1.
        audioCalls.setOutputMode(1 - (flags & kMono));
    }
    if (((flags ^ saved) & kCommentaryOff) != 0) {
        audioCalls.announcerSetEnabled((flags & kCommentaryOff) == 0 ? 1 : 0);
    }
    saveCalls.setOptionFlags(flags);
    // Committed after setOptionFlags, or the record would be written with the old flags.
    saveCalls.commitTypedRecord(SAVE_KIND_OPTIONS, 0);
}

extern "C" {

void Save_ResetAll(void) {
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    for (s32 i = 0; i < kTeamRecords; i++) {
        saveCalls.resetAndCommitTypedRecord(SAVE_KIND_TEAM, i);
    }
    for (s32 i = 0; i < kBoxRecords; i++) {
        saveCalls.resetAndCommitTypedRecord(SAVE_KIND_BOX, i);
    }
    for (s32 i = 0; i < kBoxRecords; i++) {
        saveCalls.resetAndCommitTypedRecord(SAVE_KIND_ITEM_BOX, i);
    }
    saveCalls.resetAndCommitTypedRecord(SAVE_KIND_LIST, 0);
    saveCalls.resetAndCommitTypedRecord(SAVE_KIND_OPTIONS, 0);
    saveCalls.resetAndCommitTypedRecord(SAVE_KIND_CONTINUE, 0);
    // Brings the running audio in line with flags of 0, which the menu takes on after this call.
    audioCalls.setOutputMode(1);
    audioCalls.announcerSetEnabled(1);
}

void Options_DrawMenu(s32 row, s32 flags) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    const CartridgeCheckData& d = gCartridgeCheckData;
    const s32 language = textCalls.textLanguage();
    const s32 extra = ExtraRows(language);
    if (language >= 2) {
        Panel(30, 60, 260, 165);
    } else {
        // The panel grows by 20 with each extra row: 125, 145, then 165 in the wider panel for
        // language 2 and up.
        Panel(50, 60, 220, language == 0 ? 125 : 145);
    }
    // Rows are 20 apart, with text from y 98: row 4 has its arrow at 99 + 80 = 179, beside text at
    // 178.
    Arrow(58, 99 + 20 * row);
    textCalls.beginText();
    textCalls.fontSetActive(8, -2);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(100, 255, 150, 255);
    PrintText(110, 68, CHECK_TEXT_OPTIONS_TITLE);
    textCalls.twoCycleTextOff();
    textCalls.fontSetActive(4, -2);
    RowColour(row == 0);
    PrintFormatted(82, 98, CHECK_TEXT_OPTIONS_OUTPUT, d.outputWords[(flags & kMono) != 0 ? 1 : 0]);
    RowColour(row == 1);
    PrintFormatted(82, 118, CHECK_TEXT_OPTIONS_COMMENTARY, d.onOffWords[(flags & kCommentaryOff) != 0 ? 1 : 0]);
    if (language >= 1) {
        RowColour(row == 2);
        // The word table has on at 0 and off at 1, so a set subtitle value picks index 0.
        PrintUtf8Row(82, 138, textCalls.lookupTextId("PORT_OPTIONS_SUBTITLES"), kSubtitlesFallback,
                     Utf8Word(d.onOffWords[sCheck.optionsSubtitles != 0 ? 0 : 1]));
    }
    if (language >= 2) {
        RowColour(row == 3);
        const char* style = sCheck.optionsNameStyle != 0 ? textCalls.lookupTextId("PORT_OPTIONS_NAMES_TRANSLITERATED")
                                                         : textCalls.lookupTextId("PORT_OPTIONS_NAMES_LOCALIZED");
        // 82 is the row's x, and 282 lies 8 short of the panel's right edge at 290. The call
        // belongs directly before the print it is for.
        textCalls.fitNextText(82, 282, 0);
        PrintUtf8Row(82, 158, textCalls.lookupTextId("PORT_OPTIONS_NAMES"), kNamesFallback, style);
    }
    RowColour(row == extra + 2);
    PrintText(82, 98 + 20 * (extra + 2), CHECK_TEXT_OPTIONS_CLEAR);
    RowColour(row == extra + 3);
    PrintText(82, 118 + 20 * (extra + 2), CHECK_TEXT_OPTIONS_EXIT);
    textCalls.endText();
}

void Options_DrawClearSavePrompt(s32 secondAsk, s32 choice) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    Panel(40, 130, 240, 90);
    Arrow(choice == 0 ? 80 : 150, 197);
    textCalls.beginText();
    textCalls.fontSetActive(4, -2);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(100, 255, 150, 255);
    PrintText(48, 138, CHECK_TEXT_CLEAR_TITLE);
    textCalls.twoCycleTextOff();
    textCalls.fontSetActive(8, -2);
    uiCalls.setEnvColor(255, 255, 100, 255);
    if (secondAsk != 0) {
        PrintText(50, 162, CHECK_TEXT_CLEAR_QUESTION2);
    } else {
        PrintText(90, 162, CHECK_TEXT_CLEAR_QUESTION1);
    }
    textCalls.fontSetActive(4, -1);
    RowColour(choice == 0);
    PrintText(100, 196, CHECK_TEXT_YES);
    RowColour(choice == 1);
    PrintText(170, 196, CHECK_TEXT_NO);
    textCalls.endText();
}

s32 Options_RunClearSavePrompt(s32 secondAsk, s32 row, s32 flags) {
    // Starts on no, so a stray A clears nothing.
    s32 choice = 1;
    // Ending by a flag and not a break lets the deciding frame still be drawn and advanced.
    for (bool done = false; !done;) {
        CartridgeCheck_DrawFrame(0);
        Options_DrawMenu(row, flags);
        const u16 pressed = Pressed();
        if ((pressed & (kLeft | kRight)) != 0) {
            AudioService_Calls()->playSystemSound(1);
            // With two choices, left and right do the same; either takes precedence over A or B
            // pressed in the same frame.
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
        AudioService_Calls()->playSystemSound(3);
        return 0;
    }
    AudioService_Calls()->playSystemSound(secondAsk != 0 ? 31 : 2);
    return 1;
}

void Options_RunMenu(void) {
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    u8 flags = saveCalls.getOptionFlags();
    const s32 language = textCalls.textLanguage();
    const s32 extra = ExtraRows(language);
    const s32 last = extra + 3;
    // Made exactly 0 or 1 because the rows toggle them with ^= 1: a 2 would turn into 3 and still
    // count as on.
    sCheck.optionsSubtitles = textCalls.subtitlesEnabled() != 0 ? 1 : 0;
    sCheck.optionsNameStyle = textCalls.nameStyle() != 0 ? 1 : 0;
    s32 row = 0;
    for (;;) {
        const u16 pressed = Pressed();
        if ((pressed & kUp) != 0) {
            audioCalls.playSystemSound(1);
            row = row == 0 ? last : row - 1;
        } else if ((pressed & kDown) != 0) {
            audioCalls.playSystemSound(1);
            row = row == last ? 0 : row + 1;
        } else if ((pressed & kA) != 0) {
            if (row == last) {
                audioCalls.playSystemSound(29);
                ApplyAndSave(language, flags);
                return;
            }
            audioCalls.playSystemSound(2);
            if (row == 0) {
                flags ^= kMono;
            } else if (row == 1) {
                flags ^= kCommentaryOff;
            } else if (row == 2 && extra >= 1) {
                // The test of extra matters: without these rows, row 2 in language 0 and row 3 in
                // language 1 are the clear row and must fall through to the prompt.
                sCheck.optionsSubtitles ^= 1;
            } else if (row == 3 && extra >= 2) {
                sCheck.optionsNameStyle ^= 1;
            } else if (Options_RunClearSavePrompt(0, row, flags) != 0 &&
                       Options_RunClearSavePrompt(1, row, flags) != 0) {
                // Reached only when both questions were answered yes; after a no to the first, the
                // second is not asked.
                Save_ResetAll();
                // Keeps the edited copy in line with the cleared save; otherwise the exit row
                // could write the old flags back.
                flags = 0;
            }
        } else if ((pressed & kB) != 0) {
            audioCalls.playSystemSound(3);
            // Leaves the edits unapplied, though a completed clear stands.
            return;
        }
        CartridgeCheck_DrawFrame(0);
        Options_DrawMenu(row, flags);
        BgStage_AdvanceFrame();
    }
}

} // extern "C"

} // namespace CheckScreen::Options
