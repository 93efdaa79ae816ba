/*
 * Lays out and draws the party screen's windows and reads the action menu's choice.
 * PartyScreen_Draw picks what to show from the screen's state; the list and the action menu first
 * pass their window to Window_UpdateAndDrawFrame and stop there if it returns nonzero. Otherwise
 * Menu_DrawItems calls back into the row functions, whose flags decide between plain, filled and
 * framed rows. Icons are drawn in a pass of their own after the rows.
 */
#include "game/modes/party_screen/party_screen.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/text/print_buffer.h"
#include "game/ui/ui_graphics.h"

#include <cstdio>
#include <cstring>

namespace PartyScreenDraw {

// The cells fit the frame with a margin of 6 on each side: 6 + 533 + 6 = 545 here, and 6 + 168 + 6
// = 180 for the action menu.
constexpr s32 kListWidth = 545;
constexpr s32 kListHeight = 360;
constexpr s32 kListStyle = 0x1001;
constexpr s32 kCellWidth = 533;
constexpr s32 kCellHeight = 51;
constexpr s32 kMenuWidth = 180;
constexpr s32 kMenuHeight = 132;
constexpr s32 kMenuCellWidth = 168;
constexpr s32 kMenuCellHeight = 36;
constexpr s32 kMenuRowMask = 0x0FEF;
constexpr s32 kFont16 = 4;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kHpBarWidth = 148;
constexpr s32 kSoundRefused = 8;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;

// Mode 0 browsing, 1 with the action menu or prompt over it, 2 choosing the swap partner.
s32 RowMask(s32 mode) {
    if (mode == 0 || mode == 2) {
        return 0xFFEF;
    }
    return mode == 1 ? 0xFFFD : 0xFFED;
}

void RowText(s32 font, s32 x, s32 y, const char* text) {
    UiKit::BeginText(font, 0, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

void RowBackgrounds(s32 x, s32 y) {
    const PartyScreenArt& art = gPartyScreenArt;
    // Covers all six rows even for a smaller party, so empty places look like rows too. The bands
    // start at y + 6 and are 51 high; the sixth starts at y + 261 and ends at y + 312.
    for (s32 k = 0; k < PARTY_SCREEN_CRINS; k++) {
        const s32 top = y + 6 + kCellHeight * k;
        UiKit::FlatFill(x + 6, top, kCellWidth, kCellHeight, art.panel);
        UiKit::FlatFill(x + 6, top, kCellWidth, 1, art.separator);
        UiKit::FlatFill(x + 6, top + kCellHeight - 1, kCellWidth, 1, art.separator);
    }
}

void IconBoxes(const PartyListWindow* window, s32 mode) {
    const WindowFrame& f = window->window.frame;
    const Menu& menu = window->menu;
    Color_RGBA8 panel = gPartyScreenArt.panel;
    for (s32 i = 0; i < menu.items->count; i++) {
        const s32 x = f.x + 26;
        const s32 y = f.y + 11 + kCellHeight * i;
        // Lights the box of the swap source while a partner is chosen, or that of the cursor's row
        // while the action menu is open.
        const bool lit =
            (mode == 2 && (window->itemFlags[i] & PARTY_ROW_SWAP_SOURCE) != 0) || (mode == 1 && i == menu.cursor);
        if (lit) {
            Ui_FillRectHighlighted(x, y, 40, 40, &panel);
        } else {
            UiKit::FlatFill(x, y, 40, 40, panel);
        }
        // Row and slot numbers agree because a swap reassigns the icon slots along with the
        // pointers.
        PartyScreen_DrawIcon(x, y, i);
    }
}

} // namespace PartyScreenDraw

extern "C" {

s32 PartyScreen_CanShowSummary(const BattleCrin* crin) {
    return CrinSummary_IsKnownSpecies(crin) != 0 && BattleCrin_CountMoves(crin) > 0 ? 1 : 0;
}

void PartyScreen_InitList(PartyListWindow* window, s32 x, s32 y, ByteMatrix* list) {
    using namespace PartyScreenDraw;
    window->window = Window{};
    Window_SetRect(&window->window.frame, x, y, kListWidth, kListHeight);
    window->window.frame.style = kListStyle;
    window->window.frame.color = gPartyScreenArt.panel;
    // The menu keeps working on this array, so flags set later through itemFlags, such as the swap
    // mark, reach the row callback.
    std::memset(window->itemFlags, 0, sizeof window->itemFlags);
    Menu_Init(&window->menu, list, window->itemFlags, PartyScreen_DrawListRow, kCellWidth, kCellHeight);
}

void PartyScreen_DrawRowText(s32 x, s32 y, BattleCrin* crin, s32 flags) {
    using namespace PartyScreenDraw;
    const PartyScreenArt& art = gPartyScreenArt;
    BattleHud_DrawHpBarTexture(x + 365, y + 9, kHpBarWidth, crin->hp, crin->maxHp);
    // One byte longer than the record's field and zeroed, so a nickname that fills the field
    // completely still ends in a terminator.
    char nickname[sizeof crin->nickname + 1] = {};
    std::memcpy(nickname, crin->nickname, sizeof crin->nickname);
    UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 76, y + 13, nickname);
    UiKit::EndText();
    RowText(kFont16, x + 315, y + 6, art.hpCaption);
    char label[CRIN_SUMMARY_LABEL_BYTES];
    PrintBuffer_FormatNumber(label, sizeof label, art.levelFormat != nullptr ? art.levelFormat : "%d", crin->level);
    RowText(kFont20, x + 283, y + 25, label);
    std::snprintf(label, sizeof label, "%d/%d", static_cast<int>(crin->hp), static_cast<int>(crin->maxHp));
    RowText(kFont20, x + 373, y + 25, label);
    CrinSummary_DrawStatusCondition(x + 212, y + 25, crin);
}

void PartyScreen_DrawListRow(s32 x, s32 y, void* crin, s32 /*index*/, s32 flags, void* mode) {
    const PartyScreenArt& art = gPartyScreenArt;
    if (crin == nullptr) {
        return;
    }
    // 0x18 joins PARTY_ROW_SWAP_SOURCE and PARTY_ROW_HIGHLIGHT: either one fills the row. The fill
    // comes before the text so that it does not cover it.
    if ((flags & 0x18) != 0) {
        Color_RGBA8 panel = art.panel;
        Ui_FillRectHighlighted(x + 3, y + 3, 527, 45, &panel);
    }
    PartyScreen_DrawRowText(x, y, static_cast<BattleCrin*>(crin), flags);
    // 0x12 joins 0x02 with PARTY_ROW_HIGHLIGHT, so a swap source without the cursor is filled but
    // not framed.
    if ((flags & 0x12) != 0) {
        // mode points at the rowMode variable of PartyScreen_DrawList; 2 means a swap partner is
        // being chosen, which changes the frame's colour.
        const bool swapping = mode != nullptr && *static_cast<const s32*>(mode) == 2;
        Color_RGBA8 frame = swapping ? art.swapFrame : D_80073520;
        Ui_DrawRoundedFrame(x + 2, y + 2, 529, 47, &frame);
    }
}

void PartyScreen_DrawList(PartyListWindow* window, s32 mode) {
    using namespace PartyScreenDraw;
    const PartyScreenArt& art = gPartyScreenArt;
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    Ui_DrawTexturedDivider(f.x, f.y + 311, f.width, &gUiFrameStandard);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + 318, f.width - 12, 36, &art.footerPrim, &art.footerEnv);
    RowText(kFont24, f.x + 54, f.y + 324, mode == 2 ? art.swapPrompt : art.browsePrompt);
    // Goes before the menu's rows, which draw their fills, text and frames on top of these bands.
    RowBackgrounds(f.x, f.y);
    s32 rowMode = mode;
    Menu_DrawItems(&window->menu, f.x + 6, f.y + 6, RowMask(mode), &rowMode);
    VorpIconRenderer* icons = PartyScreen_IconRenderer();
    if (icons != nullptr) {
        // The slots are processed before IconBoxes copies their images to the screen.
        VorpIcon_ProcessAllSlots(icons);
    }
    BgStage_DrawFrame();
    IconBoxes(window, mode);
}

// Expects a creature, which UpdateList has checked. The items table and the menu point into this
// same struct, so it has to stay in place while in use; a copy would still refer to the original.
void PartyScreen_InitActionMenu(PartyActionMenuWindow* window, s32 x, s32 y, BattleCrin* crin) {
    using namespace PartyScreenDraw;
    *window = PartyActionMenuWindow{};
    Window_SetRect(&window->window.frame, x, y, kMenuWidth, kMenuHeight);
    window->window.frame.style = 0;
    window->window.frame.color = gPartyScreenArt.panel;
    for (s32 i = 0; i < 3; i++) {
        window->labels[i] = const_cast<char*>(gPartyScreenArt.actionLabels[i]);
    }
    TableView_Initialize(&window->items, window->labels, sizeof(void*), 3, 3);
    Menu_Init(&window->menu, &window->items, window->itemFlags, PartyScreen_DrawActionMenuRow, kMenuCellWidth,
              kMenuCellHeight);
    window->menu.options |= MENU_OPTION_CURSOR_FRAME;
    // A species outside the tables or a creature without moves has nothing for the summary to show.
    if (PartyScreen_CanShowSummary(crin) == 0) {
        // The row stays in the menu, and PartyScreen_UpdateActionMenu refuses it with a sound.
        window->itemFlags[0] |= MENU_ITEM_DISABLED;
    }
}

void PartyScreen_DrawActionMenuRow(s32 x, s32 y, void* label, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace PartyScreenDraw;
    if ((flags & 0x10) != 0) {
        Color_RGBA8 panel = gPartyScreenArt.panel;
        Ui_FillRectHighlighted(x + 3, y + 3, 162, 30, &panel);
    }
    UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 12, y + 6, static_cast<const char*>(label));
    UiKit::EndText();
}

void PartyScreen_DrawActionMenu(PartyActionMenuWindow* window) {
    using namespace PartyScreenDraw;
    if (Window_UpdateAndDrawFrame(&window->window) != 0) {
        return;
    }
    const WindowFrame& f = window->window.frame;
    // Three rows of 36 from an offset of 12 end at 120, which leaves the same 12 below in the
    // height of 132.
    Menu_DrawItems(&window->menu, f.x + 6, f.y + 12, kMenuRowMask, nullptr);
}

// Cancel is tested before confirm, so pressing both cancels. A cursor move or a window not yet
// open gives 0, as does a disabled row.
s32 PartyScreen_UpdateActionMenu(PartyActionMenuWindow* window) {
    using namespace PartyScreenDraw;
    if (window->window.state != WINDOW_OPEN && window->window.state != WINDOW_SETTLED) {
        return 0;
    }
    if (Menu_UpdateCursor(&window->menu) != 0) {
        return 0;
    }
    const u16 pressed = gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
    if ((pressed & kB) != 0) {
        return -1;
    }
    if ((pressed & kA) == 0) {
        return 0;
    }
    if ((window->itemFlags[window->menu.cursor] & MENU_ITEM_DISABLED) != 0) {
        AudioService_Calls()->playSystemSound(kSoundRefused);
        return 0;
    }
    // The cursor counts from 0 and the answers from 1, which leaves 0 free for undecided: the swap
    // row, cursor 1, returns 2.
    return window->menu.cursor + 1;
}

void PartyScreen_Draw(PartyScreen* screen) {
    PartyScreen_DrawBackground();
    switch (screen->state) {
    case PARTY_STATE_LIST:
    case PARTY_STATE_SWAP:
        PartyScreen_DrawList(&screen->listWindow, screen->state == PARTY_STATE_SWAP ? 2 : 0);
        break;
    case PARTY_STATE_SUMMARY_STATS:
    case PARTY_STATE_SUMMARY_MOVES:
        // Turns the state into a page number: the stats state, 4, gives page 0 and the moves
        // state, 5, gives page 1.
        CrinSummary_DrawPage(&screen->summaryWindow, screen->state - PARTY_STATE_SUMMARY_STATS);
        break;
    case PARTY_STATE_ACTION_MENU:
        // The list is drawn first so that the menu lies over it.
        PartyScreen_DrawList(&screen->listWindow, 1);
        PartyScreen_DrawActionMenu(&screen->actionMenu);
        break;
    case PARTY_STATE_SAVE_PROMPT:
        PartyScreen_DrawList(&screen->listWindow, 0);
        SavePrompt_Draw(&screen->savePrompt);
        break;
    // PARTY_STATE_LEAVING ends up here and shows the background alone.
    default:
        break;
    }
}

} // extern "C"
