/*
 * Runs the lab terminal from load to exit: LabTerminal_Init resets the state, loads fonts and
 * assets, then drives three loops in turn, a fade in, the interactive frames and a fade out,
 * before it frees what it took and queues the main menu. During the middle loop
 * LabTerminal_RunFrame acts on the state number, which a menu choice moves to a hosted screen and
 * a leaving screen moves back. The loops share one static record, so the fade counter left by the
 * first fade is what starts the second one downwards.
 */
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/lab_compare.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/summary_compare.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

namespace LabTerminalFragment {

constexpr u32 kTagTerminal = 0x5445524D; // "TERM"
constexpr s32 kFontSizes = 60;           // the 16, 20, 24 and 32 pixel sets
constexpr s32 kMenuX = 48;
constexpr s32 kMenuY = 92;
constexpr s32 kMenuWidth = 368;
constexpr s32 kMenuHeight = 206;
constexpr s32 kMenuStyle = 0x801;
constexpr s32 kRowHeight = 32;
constexpr s32 kDescriptionLines = 3;
constexpr s32 kRowMask = 0xFFEF;
constexpr s32 kFont20 = 8;
constexpr s32 kFont24 = 16;
constexpr s32 kLineHeight = 28;
constexpr s32 kBackgroundFirst = 56;
constexpr s32 kBackgroundEnd = 480;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kButtonWidth = 54;
constexpr s32 kButtonHeight = 42;
constexpr s32 kButtonImageWidth = 48;

// The fragment's data: reset on every load.
struct TerminalState {
    s32 state = LAB_TERMINAL_MENU;
    // -1 means no active port; the summary is then not built and must not be read as a
    // cartridge's.
    s32 activePort = -1;
    TobikSaveSummary summary{};
    LabTerminalMenuWindow menu{};
    s32 fadeCounter = 0;
    s32 fadeOut = 0;
    s32 menuWidth = kMenuWidth - 12; // the row callback's width argument
    LabItemScreen itemScreen{};
    PcSortScreen sortScreen{};
    PcBoxScreen boxScreen{};

    bool operator==(const TerminalState&) const = default;
};
TerminalState sTerminal;
// The constant exists for the side effect of its initializer, which registers the record during
// static initialization. Nothing here reads its value.
[[maybe_unused]] const bool kLabTerminalRegistered = Lumo::StateRecords::Register("lab terminal", sTerminal);

// Gives the summary bar null when no port is active, so it is not handed a summary that was never
// built.
const TobikSaveSummary* Summary() {
    return sTerminal.activePort != -1 ? &sTerminal.summary : nullptr;
}

void LoadAssets() {
    // Pairs with gLabTerminalData.assets by index: range 0 goes to segment 1, range 1 to segment
    // 4. With the defaults below the second range is {0, 0}, fails start < end and is skipped.
    static constexpr s32 kSegments[2] = {1, 4};
    for (s32 i = 0; i < 2; i++) {
        const uintptr_t start = gLabTerminalData.assets[i][0];
        const uintptr_t end = gLabTerminalData.assets[i][1];
        if (start < end) {
            Asset_LoadToSegment(kSegments[i], start, end, MAIN_POOL_SIDE_LEFT);
        }
    }
}

// Opens the screen of a terminal row; the screens set their records up anew each time.
void EnterScreen(s32 row) {
    // Relies on the menu rows and the state enum having the same order: row 0 gives 0 + 2, the
    // sort state, and row 2 gives 4, the box state. A new or moved row needs the enum, this switch
    // and the one in LabTerminal_RunFrame changed together.
    sTerminal.state = row + LAB_TERMINAL_SORT;
    switch (row) {
    case 0:
        PcSort_Init(&sTerminal.sortScreen, gLabTerminalData.sortTitle);
        break;
    case 1:
        LabItem_Init(&sTerminal.itemScreen);
        break;
    default:
        PcBox_Init(&sTerminal.boxScreen);
        break;
    }
}

void Reset() {
    Lumo::StateRecords::Reset(sTerminal);
}

} // namespace LabTerminalFragment

extern "C" {

// Members not named here start zeroed, so the texts are null and the pictures empty until
// something fills them in.
LabTerminalData gLabTerminalData = {
    .background = {40, 64, 96, 255},
    .fade = {40, 64, 96, 255},
    .fill = {24, 40, 72, 255},
    .panelPrim = {16, 24, 48, 255},
    .panelEnv = {48, 72, 120, 255},
    .selection = {200, 120, 40, 255},
    .cursor = {255, 200, 80, 255},
    .quantitylessText = {{200, 240, 255, 255}, {160, 220, 255, 255}},
    .emptyListText = {{240, 160, 160, 255}, {200, 120, 120, 255}},
    .emptyBoxText = {{190, 190, 210, 255}, {150, 150, 170, 255}},
    .refusedRowText = {{240, 160, 160, 255}, {200, 120, 120, 255}},
    .fullRowText = {{240, 240, 160, 255}, {200, 200, 120, 255}},
    .assets = {{kCommonMenu1Ui.romStart, kCommonMenu1Ui.romEnd}, {0, 0}},
};

s32 LabTerminal_ActivePort(void) {
    return LabTerminalFragment::sTerminal.activePort;
}

s32 LabTerminal_State(void) {
    return LabTerminalFragment::sTerminal.state;
}

// Never null, unlike Summary above. The contents mean something only while LabTerminal_ActivePort
// is not -1, because LabTerminal_InitScreen skips the build otherwise.
const TobikSaveSummary* LabTerminal_PortSummary(void) {
    return &LabTerminalFragment::sTerminal.summary;
}

void LabItem_DrawBackground(void) {
    const Color_RGBA8& c = gLabTerminalData.background;
    Ui_DrawTintedScreenBackground(LabTerminalFragment::kBackgroundFirst, LabTerminalFragment::kBackgroundEnd, c.r, c.g,
                                  c.b);
}

void LabTerminal_InitImageButton(ImageButton* button, s32 x, s32 y, const LabButtonArt* art) {
    ImageButton_Init(button, x, y, LabTerminalFragment::kButtonWidth, LabTerminalFragment::kButtonHeight,
                     LabTerminalFragment::kButtonImageWidth, art->image);
    button->selectedColor = art->selected;
    button->color = gLabTerminalData.fill;
}

void LabTerminal_DrawCartridgeIcon(s32 x, s32 y) {
    const s32 category = TobikSave_GameToCategoryIndex(LabTerminalFragment::sTerminal.summary.game);
    // An index outside the icon array draws nothing instead of reading past it.
    if (category >= 0 && category < TOBIK_CATEGORIES) {
        Ui_DrawImageInStrips(&gLabTerminalData.cartridgeIcons[category], x, y);
    }
}

// The menu and its name table are handed pointers into the window itself, so set a window up where
// it will stay and do not copy it afterwards. The name and description arrays are not copied as
// text either, so they must outlive the window, and descriptions, if given, needs an entry for
// each row.
void LabTerminal_InitMenuWindow(LabTerminalMenuWindow* win, s32 x, s32 y, s32 width, s32 height, const char** names,
                                s32 count, const char* const* descriptions, s32 descriptionLines, const char* title) {
    using namespace LabTerminalFragment;
    *win = LabTerminalMenuWindow{};
    Window_SetRect(&win->window.frame, x, y, width, height);
    win->window.frame.style = kMenuStyle;
    win->window.frame.color = gLabTerminalData.fill;
    win->window.title = title;
    // 16 is the size of both nameItems and itemFlags; a longer list is cut and a negative count
    // becomes an empty menu.
    count = count < 0 ? 0 : (count > 16 ? 16 : count);
    for (s32 i = 0; i < count; i++) {
        win->nameItems[i] = const_cast<char*>(names[i]);
    }
    TableView_Initialize(&win->names, win->nameItems, sizeof(void*), 16, count);
    // The 12 pixels taken off the width are the 6 pixel border on each side, the same inset
    // LabTerminal_DrawMenuWindow uses.
    Menu_Init(&win->menu, &win->names, win->itemFlags, LabTerminal_DrawMenuRow, width - 12, kRowHeight);
    win->descriptions = descriptions;
    win->descriptionLines = descriptionLines;
}

void LabTerminal_DrawMenuWindow(LabTerminalMenuWindow* win) {
    using namespace LabTerminalFragment;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    // The layout follows the row count, not the window's height, so the caller must pass a height
    // that matches. For the main menu, 3 rows give h = 96, the description panel starts at 96 + 20
    // = 116 and is 3 * 28 = 84 high, ending at 200; the height of 206 leaves the 6 pixel lower
    // border.
    const s32 h = win->menu.items->count * kRowHeight;
    Ui_DrawTexturedDivider(f.x, f.y + h + 13, f.width, &gUiFrameStandard);
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, h + 8, gLabTerminalData.fill);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + h + 20, f.width - 12, win->descriptionLines * kLineHeight,
                            &gLabTerminalData.panelPrim, &gLabTerminalData.panelEnv);
    // Passed by address because the row callback takes a void pointer and reads an s32 through it.
    s32 rowWidth = f.width - 12;
    Menu_DrawItems(&win->menu, f.x + 6, f.y + 10, kRowMask, &rowWidth);
    const s32 cursor = win->menu.cursor;
    // The cursor is checked against the count before it indexes the descriptions, which covers an
    // empty menu as well.
    if (win->descriptions != nullptr && cursor >= 0 && cursor < win->menu.items->count) {
        UiKit::BeginText(kFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
        TextService_Calls()->fontSetLineHeight(kLineHeight);
        UiKit::Print(f.x + 14, f.y + h + 24, win->descriptions[cursor]);
        UiKit::EndText();
    }
}

s32 LabTerminal_UpdateMenuWindow(LabTerminalMenuWindow* win) {
    using namespace LabTerminalFragment;
    // Buttons are ignored in all other window states, so a press cannot choose a row before the
    // window is open.
    if (win->window.state != WINDOW_OPEN && win->window.state != WINDOW_SETTLED) {
        return 0;
    }
    // A frame in which this call reports something ends here, so A and B are not looked at in that
    // frame. Below, B is tested before A, so pressing both cancels.
    if (Menu_UpdateCursor(&win->menu) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        return -1;
    }
    if (Cont_Player1Pressed(kA)) {
        // One is added so that choosing row 0 can be told from 0, which stands for no choice.
        return win->menu.cursor + 1;
    }
    return 0;
}

void LabTerminal_DrawMenuRow(s32 x, s32 y, void* text, s32 /*index*/, s32 flags, void* width) {
    using namespace LabTerminalFragment;
    const s32 w = width != nullptr ? *static_cast<const s32*>(width) : kMenuWidth - 12;
    // Bit 0x08 takes precedence over 0x02: a row carrying both gets the filled bar and no outline.
    if ((flags & 0x08) != 0) {
        Ui_DrawFilledFrame(x + 3, y + 3, w - 6, 26, &gLabTerminalData.selection);
    } else if ((flags & 0x02) != 0) {
        Ui_DrawRoundedFrame(x + 2, y + 2, w - 4, 28, &gLabTerminalData.cursor);
    }
    UiKit::BeginText(kFont24, 0, gUiTextColors[UI_TEXT_NORMAL]);
    Font_SetColorForFlags(flags);
    UiKit::Print(x + 8, y + 4, static_cast<const char*>(text));
    UiKit::EndText();
}

void LabTerminal_InitMainMenu(void) {
    using namespace LabTerminalFragment;
    LabTerminal_InitMenuWindow(&sTerminal.menu, kMenuX, kMenuY, kMenuWidth, kMenuHeight, gLabTerminalData.rowNames,
                               LAB_TERMINAL_ROWS, gLabTerminalData.descriptions, kDescriptionLines,
                               gLabTerminalData.title);
}

void LabTerminal_DrawMainScreen(void) {
    LabTerminal_DrawMenuWindow(&LabTerminalFragment::sTerminal.menu);
}

s32 LabTerminal_UpdateMainMenu(void) {
    return LabTerminal_UpdateMenuWindow(&LabTerminalFragment::sTerminal.menu);
}

void LabTerminal_InitScreen(void) {
    using namespace LabTerminalFragment;
    sTerminal.activePort = TobikSave_GetActivePort();
    if (sTerminal.activePort != -1) {
        TobikSave_BuildPortSummary(&sTerminal.summary, sTerminal.activePort);
    }
    LabTerminal_InitMainMenu();
    sTerminal.state = LAB_TERMINAL_MENU;
}

// Serves both fades by counting calls. From a fresh reset, calls 1 to 8 draw with the counter at 0
// to 7 and leave it at 8; call 9 finds 8, turns the direction and draws with 7, and call 16 draws
// with 0. A further call would go below zero, so the two runs must be equally long.
s32 LabTerminal_UpdateFade(u8 /*fadeMode*/) {
    using namespace LabTerminalFragment;
    if (sTerminal.fadeCounter >= LAB_TERMINAL_FADE_FRAMES) {
        sTerminal.fadeOut = 1;
        sTerminal.fadeCounter--;
    } else if (sTerminal.fadeOut != 0) {
        sTerminal.fadeCounter--;
    }
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, Summary(), gLabTerminalData.fadeLabel, sTerminal.activePort);
    // The factor 0.125 is one over LAB_TERMINAL_FADE_FRAMES and must change with it. The counter
    // is at most 7 when drawn, so the strongest tint factor is 0.875.
    const Color_RGBA8 tint = Color_InterpolateFromGray(gLabTerminalData.fade, sTerminal.fadeCounter * 0.125f);
    Ui_DrawTintedScreenBackground(kBackgroundFirst, kBackgroundEnd, tint.r, tint.g, tint.b);
    if (sTerminal.fadeOut == 0) {
        sTerminal.fadeCounter++;
    }
    return 0;
}

s32 LabTerminal_RunFrame(u8 /*fadeMode*/) {
    using namespace LabTerminalFragment;
    // Inputs are read once, before the state is handled, so the menu or hosted screen sees this
    // frame's presses.
    Cont_StartReadInputs();
    Cont_ReadInputs();
    switch (sTerminal.state) {
    case LAB_TERMINAL_MENU: {
        BgStage_DrawFrame();
        TobikSave_DrawSummaryBar(0, Summary(), gLabTerminalData.menuLabel, sTerminal.activePort);
        LabItem_DrawBackground();
        LabTerminal_DrawMainScreen();
        const s32 chosen = LabTerminal_UpdateMainMenu();
        if (chosen < 0) {
            AudioService_Calls()->playSystemSound(kSoundCancel);
            return 1;
        }
        if (chosen > 0) {
            AudioService_Calls()->playSystemSound(kSoundConfirm);
            // The chosen screen is only set up here; its first draw and update come on the next
            // frame.
            EnterScreen(chosen - 1);
        }
        break;
    }
    case LAB_TERMINAL_SORT:
        // Each hosted screen is drawn before it is updated, so the frame in which it asks to leave
        // still has a picture. The menu then appears one frame later.
        PcSort_DrawScreen(&sTerminal.sortScreen);
        if (PcSort_UpdateScreen(&sTerminal.sortScreen) != 0) {
            sTerminal.state = LAB_TERMINAL_MENU;
            PcSort_Free(&sTerminal.sortScreen);
        }
        break;
    case LAB_TERMINAL_ITEMS:
        LabItem_DrawScreen(&sTerminal.itemScreen);
        if (LabItem_UpdateScreen(&sTerminal.itemScreen) != 0) {
            sTerminal.state = LAB_TERMINAL_MENU;
        }
        break;
    case LAB_TERMINAL_BOXES:
        PcBox_DrawScreen(&sTerminal.boxScreen);
        if (PcBox_UpdateScreen(&sTerminal.boxScreen) != 0) {
            sTerminal.state = LAB_TERMINAL_MENU;
            PcBox_Free(&sTerminal.boxScreen);
        }
        break;
    // Recovers from a bad state number, which would otherwise match no case again on the next
    // frame and leave no way out of the loop.
    default:
        SPDLOG_ERROR("lab terminal: unknown state {}; back to its menu", sTerminal.state);
        sTerminal.state = LAB_TERMINAL_MENU;
        break;
    }
    return 0;
}

s32 LabTerminal_Init(s32 /*mode*/, intptr_t /*context*/) {
    using namespace LabTerminalFragment;
    // Must come before the first fade, which counts on fadeCounter and fadeOut being 0.
    Reset();
    // Pushed before the fonts and assets are loaded into the pool's left side, so that the pop
    // with the same tag at the end gives that memory back.
    MainPool_PushState(kTagTerminal);
    TextService_Calls()->fontInit(kFontSizes, MAIN_POOL_SIDE_LEFT);
    LoadAssets();
    LabTerminal_InitScreen();
    StageLoader_UpdateSegments();
    BgStage_RunUntilCondition(LAB_TERMINAL_FADE_FRAMES, LabTerminal_UpdateFade);
    BgStage_RunUntilCondition(0, LabTerminal_RunFrame);
    // Works as a fade out only because the interactive loop leaves fadeCounter at the 8 that the
    // first run reached.
    BgStage_RunUntilCondition(LAB_TERMINAL_FADE_FRAMES, LabTerminal_UpdateFade);
    // The last frame may still use the fonts and assets, so the wait comes before they are
    // released.
    StageLoader_WaitForRetrace();
    TextService_Calls()->fontFree();
    MainPool_PopState(kTagTerminal);
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
                       reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 0, 0);
    return GAME_STATE_MAIN_MENU;
}

} // extern "C"
