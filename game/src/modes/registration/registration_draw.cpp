/*
 * Draws one registration team as a 532 by 100 row: trainer panel on the left, a grid of up to six
 * creature cells on the right, border lines last. The plain row and the morph row share the
 * trainer panel, the cell layout and the panel colours in gRegistrationData; they differ in which
 * cells show the real creature. Creature icons live in renderer slots shared through an icon
 * cache, which remembers the icon id each slot was last given. The plain cell is the one that
 * assigns a creature to a slot, and the revealed cell reuses what the slot already holds.
 */
#include "game/modes/registration/registration.h"
#include "game/modes/services/link_calls.h"

#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <algorithm>

namespace {

// The widths and heights must stay in step: 136 + 396 = 532 across, three 132-wide cells fill the
// 396 of the team panel, and two 50-high cells fill the row's 100.
constexpr s32 kRegDrawRowWidth = 532;
constexpr s32 kRegDrawRowHeight = 100;
constexpr s32 kRegDrawTrainerWidth = 136;
constexpr s32 kRegDrawTeamWidth = 396;
constexpr s32 kRegDrawCellWidth = 132;
constexpr s32 kRegDrawCellHeight = 50;
constexpr s32 kRegDrawIconSize = 40;
constexpr s32 kRegDrawFont16 = 4;
constexpr s32 kRegDrawFont20 = 8;
constexpr Color_RGBA8 kRegDrawNameLabel = {255, 200, 200, 255};

bool RegDrawIsTableSpecies(s32 species) {
    return species >= 1 && species <= 151;
}

const RegisteredTeam* RegDrawTeamOf(void* item) {
    return static_cast<const RegisteredTeam*>(item);
}

// The cell and icon calls take a non-const creature, so the const is cast away here; the code in
// this file only reads through the pointer or passes it on.
BattleCrin* RegDrawCrinOf(const RegisteredTeam* team, s32 i) {
    return const_cast<BattleCrin*>(&team->team.slots[i].crin);
}

void RegDrawIcon(s32 x, s32 y, s32 slot) {
    VorpIconRenderer* icons = Registration_IconRenderer();
    FreeBattleDraw::Picture(x, y, kRegDrawIconSize, kRegDrawIconSize,
                            icons != nullptr ? VorpIcon_GetImage(icons, slot) : nullptr);
}

// The cell's text and level; a creature whose species no table holds shows the overlay's placeholder name.
void RegDrawCellText(s32 x, s32 y, const BattleCrin* crin, s32 textFlags) {
    const FreeBattleDraw::Nickname nickname(*crin);
    // The species check comes before the nickname is chosen, so an id of 0 or 152 shows the
    // placeholder even if the creature carries a nickname.
    const char* name = RegDrawIsTableSpecies(crin->species.id) ? nickname.text : gRegistrationData.unknownName;
    FreeBattleDraw::FlaggedText(kRegDrawFont16, x + 4, y + 4, name, textFlags);
    if (gRegistrationData.levelLabel != nullptr) {
        UiKit::DrawBlockIa8(reinterpret_cast<uintptr_t>(gRegistrationData.levelLabel), 8, 10, x + 44, y + 25);
    }
    Ui_DrawNumber(x + 56, y + 23, crin->level, 3);
}

} // namespace

extern "C" {

// Maps an icon id onto a renderer slot by wrapping it into the cache's range and adding the base.
// With a count of 24 and a base of 2, id 25 wraps to 1 and gives slot 3. The second modulo keeps a
// negative id in range: -1 becomes 23, slot 25. Different ids can share a slot, which is why the
// cache stores the id as well.
s32 Registration_IconSlotOf(const RegistrationIconCache* cache, s32 iconId) {
    const s32 count = cache != nullptr && cache->count > 0 ? cache->count : REGISTRATION_ICON_CACHE_SLOTS;
    const s32 base = cache != nullptr ? cache->base : 0;
    return base + (iconId % count + count) % count;
}

void Registration_ClearIconCacheSlots(s32* slots, s32 start, s32 count) {
    if (slots == nullptr) {
        return;
    }
    // Both ends are clipped to the array: start -2 with count 5 clears entries 0, 1 and 2. The
    // value -1 matches no id built from a row and cell number, so the next draw of a cleared entry
    // assigns its icon again.
    for (s32 i = std::max(start, 0); i < start + count && i < REGISTRATION_ICON_CACHE_SLOTS; i++) {
        slots[i] = -1;
    }
}

void Registration_FillTrainerPanel(s32 x, s32 y, const Color_RGBA8* colour) {
    UiKit::FlatFill(x, y, kRegDrawTrainerWidth, kRegDrawRowHeight, *colour);
}

void Registration_FillTeamPanel(s32 x, s32 y, const Color_RGBA8* colour) {
    UiKit::FlatFill(x + kRegDrawTrainerWidth, y, kRegDrawTeamWidth, kRegDrawRowHeight, *colour);
}

// Draws just the top and bottom lines, inside the row's 100 pixels. It has to follow the panels
// and cells, whose fills cover the same pixels.
void Registration_DrawRowBorders(s32 x, s32 y, const Color_RGBA8* colour) {
    UiKit::FlatFill(x, y, kRegDrawRowWidth, 1, *colour);
    UiKit::FlatFill(x, y + kRegDrawRowHeight - 1, kRegDrawRowWidth, 1, *colour);
}

void Registration_FillRowBackground(s32 x, s32 y, s32 height) {
    UiKit::FlatFill(x, y, kRegDrawTrainerWidth, height, gRegistrationData.trainerPanel);
    UiKit::FlatFill(x + kRegDrawTrainerWidth, y, kRegDrawTeamWidth, height, gRegistrationData.teamPanel);
}

void Registration_DrawTrainerPanel(s32 x, s32 y, s32 textFlags, const RegisteredTeam* team) {
    using namespace FreeBattleDraw;
    Registration_FillTrainerPanel(x, y, &gRegistrationData.trainerPanel);
    const FreeBattleTeam& t = team->team;
    // The picture depends on where the team came from: a registered team shows its record number
    // counted from 1 (index 0 prints as 1), a cartridge team the icon of the game in its port.
    if (t.flags == 0) {
        if (t.source == TEAM_SOURCE_REGISTERED) {
            Picture(x + 4, y + 4, 20, 20, gRegistrationData.savePicture);
            char number[16];
            Text(kRegDrawFont20, x + 27, y + 26, Formatted(number, gRegistrationData.numberFormat, t.index + 1),
                 gUiTextColors[UI_TEXT_NORMAL]);
        } else if (t.source == TEAM_SOURCE_CARTRIDGE) {
            TobikSave_DrawCartridgeIcon(x + 5, y + 4, t.port, LinkService_Calls()->tobikGetPortGame(t.port));
        }
    }
    if (gRegistrationData.nameLabel != nullptr && gRegistrationData.nameLabel[0] != '\0') {
        UiKit::BeginText(kRegDrawFont16, -1, kRegDrawNameLabel);
        UiKit::Print(x + 4, y + 65, gRegistrationData.nameLabel);
        UiKit::EndText();
    }
    // The stored name may fill all TEAM_NAME_BYTES without a terminator. The zeroed buffer is one
    // byte longer, so the copy is terminated at full length too.
    char name[TEAM_NAME_BYTES + 1] = {};
    std::memcpy(name, t.name, strnlen(t.name, TEAM_NAME_BYTES));
    FlaggedText(kRegDrawFont16, x + 56, y + 65, name, textFlags);
    // An id of 0 hides both the label and the number. The mask keeps the low 16 bits, so the value
    // is at most 65535 and fits the five digits; 42 prints as 00042.
    if (t.trainerId != 0) {
        if (gRegistrationData.idLabel != nullptr) {
            UiKit::DrawBlockIa8(reinterpret_cast<uintptr_t>(gRegistrationData.idLabel), 40, 10, x + 37, y + 86);
        }
        Ui_DrawNumberZeroPadded(x + 81, y + 84, t.trainerId & 0xFFFF, 5);
    }
}

void Registration_DrawCrinCell(s32 x, s32 y, BattleCrin* crin, s32 iconId, s32 textFlags,
                               RegistrationIconCache* cache) {
    UiKit::FlatFill(x, y, kRegDrawCellWidth, kRegDrawCellHeight, gRegistrationData.teamPanel);
    if (crin == nullptr) {
        return;
    }
    RegDrawCellText(x, y, crin, textFlags);
    const s32 slot = Registration_IconSlotOf(cache, iconId);
    // The cache is indexed from 0 while the slot includes the base, hence the subtraction. The
    // creature is handed to the renderer only when the slot holds another id, not on every frame.
    // The id names a row and cell rather than a creature, so the cache must be cleared when the
    // list's contents are replaced.
    if (cache != nullptr && cache->slots != nullptr && cache->slots[slot - cache->base] != iconId) {
        cache->slots[slot - cache->base] = iconId;
        if (VorpIconRenderer* icons = Registration_IconRenderer()) {
            VorpIcon_SetCrinSlot(icons, slot, crin, UiKit::To5551(gRegistrationData.teamPanel));
        }
    }
    RegDrawIcon(x + 86, y + 6, slot);
}

// Unlike Registration_DrawCrinCell, this neither checks nor updates the cache. It relies on the
// same icon id having been drawn by a plain row earlier, so that the slot already belongs to this
// creature.
void Registration_DrawRevealedCrinCell(s32 x, s32 y, BattleCrin* crin, s32 iconId, s32 textFlags,
                                       RegistrationIconCache* cache) {
    UiKit::FlatFill(x, y, kRegDrawCellWidth, kRegDrawCellHeight, gRegistrationData.teamPanel);
    if (crin == nullptr) {
        return;
    }
    RegDrawCellText(x, y, crin, textFlags);
    RegDrawIcon(x + 86, y + 6, Registration_IconSlotOf(cache, iconId));
}

// Uses one fixed slot for every hidden creature and shows no name or level, so the cell gives
// nothing away before its reveal.
void Registration_DrawSpecies132Cell(s32 x, s32 y) {
    UiKit::FlatFill(x, y, kRegDrawCellWidth, kRegDrawCellHeight, gRegistrationData.teamPanel);
    RegDrawIcon(x + 86, y + 6, REGISTRATION_SPECIES132_SLOT);
}

// Has the signature the scroll list expects of its row callback, and is also called directly for
// the row under the cursor. A null item still paints both panels and the border, leaving a blank
// row.
void Registration_DrawTeamRow(s32 x, s32 y, void* item, s32 row, s32 flags, void* /*spare*/) {
    const RegisteredTeam* team = RegDrawTeamOf(item);
    if (team == nullptr) {
        Registration_FillTrainerPanel(x, y, &gRegistrationData.trainerPanel);
        Registration_FillTeamPanel(x, y, &gRegistrationData.teamPanel);
    } else {
        Registration_DrawTrainerPanel(x, y, flags, team);
        const s32 count = Registration_TeamCount(team);
        for (s32 j = 0; j < TEAM_SLOT_COUNT; j++) {
            // Cells run left to right, then down: j = 4 is column 1 of the second line, at x +
            // 268, y + 50.
            const s32 cx = x + kRegDrawTrainerWidth + kRegDrawCellWidth * (j % 3);
            const s32 cy = y + kRegDrawCellHeight * (j / 3);
            if (j < count) {
                // Six ids are set aside per row whatever the team's size, so cells of different
                // rows never share an id: row 2 uses 12 to 17.
                Registration_DrawCrinCell(cx, cy, RegDrawCrinOf(team, j), 6 * row + j, flags, Registration_IconCache());
            } else {
                UiKit::FlatFill(cx, cy, kRegDrawCellWidth, kRegDrawCellHeight, gRegistrationData.teamPanel);
            }
        }
    }
    Registration_DrawRowBorders(x, y, &gRegistrationData.border);
}

// Timer values 0 and 1 are reserved for the still pictures, none and all revealed. A running morph
// passes 2 or more, and the 2 is taken off before dividing into steps: with 15-frame steps, 47
// gives 45 / 15 = 3. The clamp holds the result at the team's size once the timer runs past the
// last step.
s32 Registration_RevealedCount(s32 revealTimer, s32 count) {
    if (revealTimer == 0) {
        return 0;
    }
    if (revealTimer == 1) {
        return count;
    }
    return std::clamp((revealTimer - 2) / REGISTRATION_FRAMES_PER_STEP, 0, count);
}

void Registration_DrawSpecies132MorphRow(s32 x, s32 y, const RegisteredTeam* team, s32 row, s32 revealTimer) {
    Registration_DrawTrainerPanel(x, y, 0, team);
    const s32 count = Registration_TeamCount(team);
    const s32 revealed = Registration_RevealedCount(revealTimer, count);
    for (s32 j = 0; j < TEAM_SLOT_COUNT; j++) {
        const s32 cx = x + kRegDrawTrainerWidth + kRegDrawCellWidth * (j % 3);
        const s32 cy = y + kRegDrawCellHeight * (j / 3);
        // Cells split into three runs: revealed creatures, creatures still hidden, and blanks
        // beyond the team's size. With 5 creatures and 2 revealed, cells 0 and 1 are real, 2 to 4
        // are hidden and 5 is blank.
        if (j < revealed) {
            Registration_DrawRevealedCrinCell(cx, cy, RegDrawCrinOf(team, j), 6 * row + j, 0, Registration_IconCache());
        } else if (j < count) {
            Registration_DrawSpecies132Cell(cx, cy);
        } else {
            UiKit::FlatFill(cx, cy, kRegDrawCellWidth, kRegDrawCellHeight, gRegistrationData.teamPanel);
        }
    }
    Registration_DrawRowBorders(x, y, &gRegistrationData.border);
}

} // extern "C"
