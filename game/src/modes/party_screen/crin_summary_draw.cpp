/*
 * Draws the pieces of the two summary pages at positions their caller passes in. Small helpers
 * wrap one text run each and look up move and type rows in gCrinSummaryArt with bounds checks; the
 * exported functions build the headers, stats, trainer panel, move list and move information from
 * them. Panels are filled before their text, so the order of calls inside a piece is also its
 * layering. Creature values come from the BattleCrin, captions and colours mostly from
 * gCrinSummaryArt, base MP, power and accuracy from gMoveData, and backdrops from gCrinSummary,
 * which must already be loaded.
 */
#include "game/modes/party_screen/crin_summary.h"

#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "game/text/print_buffer.h"
#include "game/ui/menu.h"
#include "game/ui/ui_graphics.h"

#include <cstdio>
#include <cstring>

namespace CrinSummaryDraw {

constexpr s32 kFont16 = 4;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
// The same limit as in crin_summary.cpp, where the backdrops are chosen; the two have to change
// together.
constexpr s32 kFirstUnknownMove = 166;
constexpr s32 kHpBarWidth = 148;
// Index into gCrinSummaryArt.statusRows, so the fainted text has to stay in row 1.
constexpr s32 kFaintedRow = 1;
constexpr Color_RGBA8 kWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kNamePrim = {90, 107, 255, 255};
constexpr Color_RGBA8 kStatusCaption = {255, 199, 199, 255};
constexpr Color_RGBA8 kStatCaption = {255, 200, 200, 255};
constexpr Color_RGBA8 kTypeCaption = {255, 218, 199, 255};
constexpr Color_RGBA8 kTrainerIdCaption = {255, 255, 199, 255};
constexpr Color_RGBA8 kTrainerNameCaption = {237, 255, 199, 255};
constexpr Color_RGBA8 kExpCaption = {218, 255, 199, 255};
constexpr Color_RGBA8 kToNextCaption = {199, 255, 218, 255};
// The moves header's own texts; "タイプ" in the console's code.
constexpr const char* kMovesNumberFormat = "No.%03d";
constexpr const char* kMovesLevelFormat = "L%d";
constexpr const char* kTypeWord = "\xA5\xBF\xA5\xA4\xA5\xD7";
constexpr const char* kFirstTypeMark = "1/";
constexpr const char* kSecondTypeMark = "2/";

const Color_RGBA8& Normal() {
    return gUiTextColors[UI_TEXT_NORMAL];
}

// One complete text run: the colour is given at the start, and the run is closed again before
// returning, so it must not be called between another BeginText and EndText.
void Text(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& colour) {
    UiKit::BeginText(font, 0, colour);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

// A format of the game's data filled into a fixed buffer: cut at its end, and noted for translation.
void Number(s32 font, s32 x, s32 y, const char* format, s32 value) {
    char label[CRIN_SUMMARY_LABEL_BYTES];
    PrintBuffer_FormatNumber(label, sizeof label, format != nullptr ? format : "%d", value);
    Text(font, x, y, label, Normal());
}

// "current/maximum" of HP or MP.
void Pair(s32 font, s32 x, s32 y, s32 current, s32 maximum, const Color_RGBA8& colour) {
    char label[CRIN_SUMMARY_LABEL_BYTES];
    std::snprintf(label, sizeof label, "%d/%d", static_cast<int>(current), static_cast<int>(maximum));
    Text(font, x, y, label, colour);
}

// The copy is one byte longer than the record's field and starts zeroed, so a name that fills the
// whole field still ends in a terminator.
void Nickname(s32 x, s32 y, const BattleCrin& crin) {
    char nickname[sizeof crin.nickname + 1] = {};
    std::memcpy(nickname, crin.nickname, sizeof crin.nickname);
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kFont24, 0, kWhite);
    // Switched on after the run begins and off before it ends, with the second colour set in
    // between, so that the two-colour style does not carry over into later text.
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(kNamePrim.r, kNamePrim.g, kNamePrim.b, kNamePrim.a);
    UiKit::Print(x, y, nickname);
    textCalls.twoCycleTextOff();
    UiKit::EndText();
}

// The move-text row and type row of a known move, or null.
const FreeBattleMoveRecord* MoveText(s32 move) {
    const CrinSummaryArt& art = gCrinSummaryArt;
    // Two limits apply: the fixed id range 1 to 165 and the number of rows the art really has.
    // With a moveCount of 100, move 101 gives null, and callers have to cope with that.
    if (move < 1 || move >= kFirstUnknownMove || art.moves == nullptr || move > art.moveCount) {
        return nullptr;
    }
    return &art.moves[move - 1];
}

const FreeBattleTypeRecord* TypeRow(s32 typeIndex) {
    const CrinSummaryArt& art = gCrinSummaryArt;
    if (art.types == nullptr || typeIndex < 0 || typeIndex >= art.typeCount) {
        return nullptr;
    }
    return &art.types[typeIndex];
}

// Falls back to the normal text colour when either the move row or its type row is missing.
Color_RGBA8 MoveColour(const FreeBattleMoveRecord* text) {
    const FreeBattleTypeRecord* type = text != nullptr ? TypeRow(text->type) : nullptr;
    return type != nullptr ? type->color : Normal();
}

// Ids from 166 up share one placeholder name in the normal colour. A known id takes its name and
// its type's colour from the art tables.
void MoveName(s32 x, s32 y, const CrinSummaryMoveSlot& slot, s32 move) {
    const CrinSummaryArt& art = gCrinSummaryArt;
    const FreeBattleMoveRecord* text = MoveText(move);
    const char* name = move >= kFirstUnknownMove ? art.unknownMoveName : (text != nullptr ? text->name : nullptr);
    const Color_RGBA8 colour = move >= kFirstUnknownMove ? Normal() : MoveColour(text);
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kFont20, 0, colour);
    s32 start = x + slot.nameX;
    if (slot.nameRightAligned != 0) {
        const s32 right = x + slot.nameX + 140;
        const s32 bytes = name != nullptr ? static_cast<s32>(std::strlen(name)) : 0;
        // The width is estimated from the byte count at 10 pixels a byte, or 20 for a two-byte
        // character, with an odd last byte dropped. A name of 10 bytes gives 5 * 20 = 100, so it
        // starts 100 pixels left of the right edge; 7 bytes give 5 * 12 = 60, the same as 6.
        start = right - 5 * ((2 * bytes) & ~3);
        textCalls.fitNextText(x + slot.cellX + 8, right, 2);
    } else {
        // The right limit lies 8 pixels inside the 208-pixel frame that marks a selected cell; the
        // branch above keeps the same 8 pixels on the left.
        textCalls.fitNextText(start, x + slot.cellX + 200, 0);
    }
    UiKit::Print(start, y + slot.nameY, name);
    UiKit::EndText();
}

} // namespace CrinSummaryDraw

extern "C" {

// Draws nothing for a null creature or a type index outside the table, so callers can ask for the
// second type without first checking that there is one.
void CrinSummary_DrawTypeName(s32 x, s32 y, s32 fontSize, BattleCrin* crin, s32 typeSlot) {
    using namespace CrinSummaryDraw;
    const FreeBattleTypeRecord* type = crin != nullptr ? TypeRow(Vorplin_GetTypeIndex(crin, typeSlot)) : nullptr;
    if (type != nullptr) {
        Text(fontSize, x, y, type->name, type->color);
    }
}

void CrinSummary_DrawStatusCondition(s32 x, s32 y, BattleCrin* crin) {
    using namespace CrinSummaryDraw;
    if (crin == nullptr) {
        return;
    }
    // hp 0 wins over the status byte, so a fainted creature shows as fainted even with a status
    // still set. Otherwise the converted byte indexes the table directly, so statusRows has to
    // follow the order that LabPC_StatusToIconIndex returns.
    const s32 row = crin->hp == 0 ? kFaintedRow : LabPC_StatusToIconIndex(crin->statusCondition);
    const CrinSummaryStatusRow& status = gCrinSummaryArt.statusRows[row];
    Color_RGBA8 colour = status.color;
    // Works on a copy: the text is always opaque, and the alpha in the art table stays untouched.
    colour.a = 255;
    Text(kFont20, x, y, status.text, colour);
}

// Reads crin without a null check, as the other panel pieces do; SummaryDrawContents returns
// before calling them when there is no creature.
void CrinSummary_DrawHeader(s32 x, s32 y, BattleCrin* crin) {
    using namespace CrinSummaryDraw;
    const CrinSummaryArt& art = gCrinSummaryArt;
    UiKit::FlatFill(x, y, 290, 144, art.panel);
    Nickname(x + 37, y + 30, *crin);
    Number(kFont20, x + 9, y + 6, art.numberFormat, crin->species.id);
    Number(kFont20, x + 201, y + 33, art.levelFormat, crin->level);
    Text(kFont20, x + 69, y + 68, art.hpCaption, Normal());
    Pair(kFont20, x + 141, y + 88, crin->hp, crin->maxHp, Normal());
    Text(kFont20, x + 35, y + 116, art.statusCaption, kStatusCaption);
    CrinSummary_DrawStatusCondition(x + 175, y + 116, crin);
    // Drawn after the fill and the text. The bar runs from x + 133 to x + 281, inside the
    // 290-pixel panel.
    BattleHud_DrawHpBarTexture(x + 133, y + 72, kHpBarWidth, crin->hp, crin->maxHp);
}

void CrinSummary_DrawStats(s32 x, s32 y, BattleCrin* crin) {
    using namespace CrinSummaryDraw;
    const CrinSummaryArt& art = gCrinSummaryArt;
    UiKit::FlatFill(x, y, 244, 134, art.panel);
    // The order has to match statCaptions: attack, defense, speed, special. Rows are 32 pixels
    // apart, so the last one sits at y + 7 + 96 = y + 103.
    const s32 values[4] = {crin->attack, crin->defense, crin->speed, crin->special};
    for (s32 k = 0; k < 4; k++) {
        Text(kFont24, x + 14, y + 7 + 32 * k, art.statCaptions[k], kStatCaption);
        Number(kFont24, x + 158, y + 7 + 32 * k, art.statFormat, values[k]);
    }
}

void CrinSummary_DrawTrainerInfo(s32 x, s32 y, BattleCrin* crin) {
    using namespace CrinSummaryDraw;
    const CrinSummaryArt& art = gCrinSummaryArt;
    const s32 target = CrinSummary_TargetLevel(crin->level);
    Ui_FillRectPrimEnvColor(x, y, 290, 200, &art.panelGradients[0][0], &art.panelGradients[0][1]);
    Text(kFont20, x + 55, y + 12, art.typeCaptions[0], kTypeCaption);
    // The second caption appears when the creature reports a second type; -1 means it has none.
    if (Vorplin_GetTypeIndex(crin, 1) != -1) {
        Text(kFont20, x + 55, y + 40, art.typeCaptions[1], kTypeCaption);
    }
    Text(kFont20, x + 15, y + 76, art.trainerIdCaption, kTrainerIdCaption);
    Text(kFont20, x + 15, y + 104, art.trainerNameCaption, kTrainerNameCaption);
    Text(kFont20, x + 15, y + 140, art.expCaption, kExpCaption);
    // The three captions leave gaps for two numbers: the experience still needed goes at x + 64,
    // between the first and second, and the target level at x + 215, after the third.
    Text(kFont20, x + 15, y + 168, art.toNextCaptions[0], kToNextCaption);
    Text(kFont20, x + 165, y + 168, art.toNextCaptions[1], kToNextCaption);
    Text(kFont20, x + 195, y + 168, art.toNextCaptions[2], kToNextCaption);
    Number(kFont20, x + 175, y + 76, art.valueFormat, crin->otId);
    char otName[sizeof crin->otName + 1] = {};
    std::memcpy(otName, crin->otName, sizeof crin->otName);
    Text(kFont20, x + 175, y + 104, otName, Normal());
    // Clearing the top bit keeps the signed value from going negative: 0x80000001 is shown as 1.
    Number(kFont20, x + 135, y + 140, art.valueFormat, static_cast<s32>(crin->exp & 0x7FFFFFFF));
    Number(kFont20, x + 64, y + 168, art.valueFormat, CrinSummary_ExpToNext(crin->species.id, crin->level, crin->exp));
    Number(kFont20, x + 215, y + 168, "%d", target);
    CrinSummary_DrawTypeName(x + 175, y + 12, kFont20, crin, 0);
    CrinSummary_DrawTypeName(x + 175, y + 40, kFont20, crin, 1);
}

// Unlike the header of page 0, it prints the species name instead of the nickname, and it takes
// its number and level formats from the constants above, not from the art.
void CrinSummary_DrawMovesHeader(s32 x, s32 y, BattleCrin* crin) {
    using namespace CrinSummaryDraw;
    const CrinSummaryArt& art = gCrinSummaryArt;
    UiKit::FlatFill(x, y, 290, 78, art.panel);
    // A save may hold any species byte: only 1-151 have a name in the species records.
    char name[32] = {};
    if (CrinSummary_IsKnownSpecies(crin) != 0) {
        Text_CopySpeciesName(name, crin->species.id);
    } else {
        // The replacement text is cut to the 32-byte buffer, and a missing one becomes an empty
        // name.
        PrintBuffer_CopyText(name, sizeof name, art.unknownSpeciesName != nullptr ? art.unknownSpeciesName : "");
    }
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kFont24, 0, kWhite);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(kNamePrim.r, kNamePrim.g, kNamePrim.b, kNamePrim.a);
    UiKit::Print(x + 37, y + 30, name);
    textCalls.twoCycleTextOff();
    UiKit::EndText();
    Number(kFont20, x + 9, y + 6, kMovesNumberFormat, crin->species.id);
    Number(kFont20, x + 201, y + 33, kMovesLevelFormat, crin->level);
    const bool second = Vorplin_GetTypeIndex(crin, 1) != -1;
    Text(kFont16, x + 9, y + 60, kTypeWord, Normal());
    Text(kFont16, x + 79, y + 60, kFirstTypeMark, Normal());
    // The mark has to be held back here because Text would print it regardless; the type name
    // below takes care of a missing second type itself.
    if (second) {
        Text(kFont16, x + 185, y + 60, kSecondTypeMark, Normal());
    }
    CrinSummary_DrawTypeName(x + 111, y + 60, kFont16, crin, 0);
    CrinSummary_DrawTypeName(x + 217, y + 60, kFont16, crin, 1);
}

void CrinSummary_DrawMoveList(s32 x, s32 y, BattleCrin* crin, s32 selectedSlot) {
    using namespace CrinSummaryDraw;
    const CrinSummaryArt& art = gCrinSummaryArt;
    Ui_FillRectPrimEnvColor(x, y, 540, 134, &art.panelGradients[1][0], &art.panelGradients[1][1]);
    // The count also indexes art.slots and the creature's moves, so it must not exceed
    // CRIN_SUMMARY_MOVE_SLOTS.
    const s32 moves = BattleCrin_CountMoves(crin);
    for (s32 i = 0; i < moves; i++) {
        const CrinSummaryMoveSlot& slot = art.slots[i];
        s32 flags = 0;
        // The selected move gets a frame under its picture and text, and the cursor flag, which
        // further down also decides the colour of its MP.
        if (i == selectedSlot) {
            Ui_DrawRoundedFrame(x + slot.cellX, y + slot.cellY, 208, 48, &D_80073520);
            flags = UI_ITEM_CURSOR;
        }
        Ui_DrawImageInStrips(&slot.image, x + slot.imageX, y + slot.imageY);
        const s32 move = crin->moves[i];
        MoveName(x, y, slot, move);
        // An unknown move keeps its picture and name but shows no MP, as there is no base value to
        // work out a maximum from.
        if (move >= kFirstUnknownMove) {
            continue;
        }
        const s32 base = move <= MOVE_COUNT ? gMoveData[move - 1].mp : 0;
        UiKit::BeginText(kFont16, 0, Normal());
        // Comes after BeginText, which has already set the normal colour, so that the colour for
        // the flags takes effect.
        Font_SetColorForFlags(flags);
        char label[CRIN_SUMMARY_LABEL_BYTES];
        // One byte holds both parts: the low six bits are the MP left, the top two the boosts.
        // 0x8F with base 15 prints "15/21".
        std::snprintf(label, sizeof label, "%d/%d", crin->mp[i] & 0x3F, CrinSummary_MaxMp(base, crin->mp[i]));
        UiKit::Print(x + slot.mpX, y + slot.mpY, label);
        UiKit::EndText();
    }
}

void CrinSummary_DrawMoveBackdrop(s32 x, s32 y, u8* image) {
    if (image == nullptr) {
        return;
    }
    for (s32 row = 0; row < CRIN_BACKDROP_TILE_ROWS; row++) {
        for (s32 column = 0; column < CRIN_BACKDROP_TILE_COLUMNS; column++) {
            // The last column and row are cut to the picture's size: 17 * 16 + 10 = 282 and 8 * 16
            // + 2 = 130.
            const s32 w = column == CRIN_BACKDROP_TILE_COLUMNS - 1 ? 10 : 16;
            const s32 h = row == CRIN_BACKDROP_TILE_ROWS - 1 ? 2 : 16;
            // Tiles are stored row after row, and the cut ones still take their full 512 bytes.
            // Row 1, column 0 is therefore tile 18, at byte 9216.
            u8* tile = image + (row * CRIN_BACKDROP_TILE_COLUMNS + column) * CRIN_BACKDROP_TILE_BYTES;
            Gfx_DrawTextureRgba16(x + 16 * column, y + 16 * row, w, h, tile, 16, 0);
        }
    }
}

void CrinSummary_DrawMoveInfo(s32 x, s32 y, BattleCrin* crin, s32 slot) {
    using namespace CrinSummaryDraw;
    const CrinSummaryArt& art = gCrinSummaryArt;
    if (slot < 0 || slot >= CRIN_SUMMARY_MOVE_SLOTS) {
        return;
    }
    // The picture fills the inside of the frame: it starts at x + 4 and is 282 wide, so it meets
    // the right bar at x + 286. No bar is drawn below it; on the page it ends at the horizontal
    // divider.
    CrinSummary_DrawMoveBackdrop(x + 4, y + 2, gCrinSummary.moveBackdrops[slot]);
    UiKit::FlatFill(x, y, 290, 2, art.moveInfoFrame);
    UiKit::FlatFill(x, y + 2, 4, 130, art.moveInfoFrame);
    UiKit::FlatFill(x + 286, y + 2, 4, 130, art.moveInfoFrame);
    // An empty slot keeps its frame and gets no text. The same goes for an unknown move below,
    // whose id must not reach gMoveData.
    if (slot >= BattleCrin_CountMoves(crin)) {
        return;
    }
    const s32 move = crin->moves[slot];
    if (move >= kFirstUnknownMove || move > MOVE_COUNT) {
        return;
    }
    const MoveData& data = gMoveData[move - 1];
    const FreeBattleMoveRecord* text = MoveText(move);
    Text(kFont16, x + 9, y + 4, art.infoCaptions[0], kStatCaption);
    Text(kFont16, x + 153, y + 4, art.infoCaptions[1], kStatCaption);
    Text(kFont16, x + 9, y + 23, art.infoCaptions[2], kStatCaption);
    // The type name follows the art's move row, while the backdrop was picked from gMoveData, so
    // the two tables have to agree for the word and the picture to match.
    const FreeBattleTypeRecord* type = text != nullptr ? TypeRow(text->type) : nullptr;
    if (type != nullptr) {
        Text(kFont16, x + 73, y + 4, type->name, type->color);
    }
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(kFont16, 0, Normal());
    textCalls.fontSetLineHeight(20);
    char label[CRIN_SUMMARY_LABEL_BYTES];
    // Power 0 and 1 both show the replacement text; numbers start at 2.
    if (data.power < 2) {
        UiKit::Print(x + 233, y + 4, art.noPowerText);
    } else {
        PrintBuffer_FormatNumber(label, sizeof label, art.powerFormat != nullptr ? art.powerFormat : "%d", data.power);
        UiKit::Print(x + 233, y + 4, label);
    }
    PrintBuffer_FormatNumber(label, sizeof label, art.accuracyFormat != nullptr ? art.accuracyFormat : "%d",
                             CrinSummary_AccuracyPercent(data.accuracy));
    UiKit::Print(x + 105, y + 23, label);
    // The values above are printed with a line height of 20; it goes to 24 before the description,
    // which may take several lines.
    textCalls.fontSetLineHeight(24);
    if (text != nullptr) {
        // Keeps the description between x + 9 and x + 282, short of the right bar. Without an art
        // row for the move there is no description, but the numbers are still shown.
        textCalls.fitNextText(x + 9, x + 282, 0);
        UiKit::Print(x + 9, y + 58, text->description);
    }
    UiKit::EndText();
}

} // extern "C"
