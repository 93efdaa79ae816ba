/*
 * Draws the setup's windows from the state held in FreeBattleScreen. FreeBattle_DrawScreen paints
 * the background and then picks the windows for the current state, back to front. The window
 * functions here first call Window_UpdateAndDrawFrame and draw their contents only when it returns
 * 0. They place everything relative to the window's frame and leave the entries to row callbacks,
 * which receive the item, its flags and an optional argument. Colours, pictures and texts come
 * from the shared art record, so that must be filled before anything useful appears.
 */
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/stage_loader.h"
#include "game/ui/ui_graphics.h"

#include <algorithm>

namespace {

// About 30 percent opacity (76 of 255).
constexpr s32 kFbSetupDrawDisabledAlpha = 76;
constexpr s32 kFbSetupDrawBackgroundTop = 56;
constexpr s32 kFbSetupDrawScreenBottom = 480;
// 7 by 6 cells of 79 x 60 pixels give 42 cells on an area of 553 x 360.
constexpr s32 kFbSetupDrawGridColumns = 7;
constexpr s32 kFbSetupDrawGridRows = 6;
constexpr s32 kFbSetupDrawGridCellW = 79;
constexpr s32 kFbSetupDrawGridCellH = 60;
constexpr s32 kFbSetupDrawIconSize = 40;

// Only bits 0x02 and 0x10 of the flags make a difference, as 0xFFED already sets the other low
// sixteen bits. Flags 2 give 0xFFEF, 16 gives 0xFFFD and 0 gives 0xFFED.
s32 FbSetupDrawMask(s32 flags) {
    return (flags & 0xFF) | 0xFFED;
}

void FbSetupDrawBrightFill(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour) {
    Ui_FillRectHighlighted(x, y, w, h, &colour);
}

} // namespace

extern "C" {

FreeBattleArt gFreeBattleArt = {};

// The highlight goes first so that the picture and label land on top of it.
void FreeBattle_DrawBattleModeCard(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace FreeBattleDraw;
    const auto* card = static_cast<const FreeBattleModeEntry*>(item);
    if (card == nullptr) {
        return;
    }
    if (Highlighted(flags)) {
        FbSetupDrawBrightFill(x + 3, y + 3, 178, 194, Art().menuFill);
    }
    Picture(x + 16, y + 8, 152, 152, card->image);
    FlaggedText(16, x + 22, y + 170, card->label, flags);
}

void FreeBattle_DrawBattleModeWindow(FreeBattleModeWindow* win) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Ui_DrawTexturedFrameDecal(f.x + 14, f.y + 14, 372, 204, &gUiFrameStandard);
    Divider(f.x, f.y + 225, f.width);
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 220, Art().menuFill);
    Gradient(f.x + 6, f.y + 232, f.width - 12, 64, Art().modeGradient);
    // 0xFFEF is the same mask FbSetupDrawMask gives for flags 2.
    GridMenu_DrawInlineItems(&win->menu, f.x + 16, f.y + 16, 0xFFEF, nullptr);
    // Keeps the index on one of the two cards whatever the cursor holds.
    const s32 card = std::clamp(win->menu.cursor, 0, 1);
    if (win->modes != nullptr) {
        UiKit::BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
        TextService_Calls()->fontSetLineHeight(28);
        UiKit::Print(f.x + 20, f.y + 236, win->modes[card].text);
        UiKit::EndText();
    }
}

// The argument points to the row width in pixels, which FreeBattle_DrawMenuWindow passes from a
// local variable. It is needed only for the highlight.
void FreeBattle_DrawMenuRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* arg) {
    using namespace FreeBattleDraw;
    const s32 rowWidth = arg != nullptr ? *static_cast<const s32*>(arg) : 0;
    if (Highlighted(flags)) {
        FbSetupDrawBrightFill(x + 3, y + 3, rowWidth - 6, 26, Art().menuFill);
    }
    FlaggedText(16, x + 8, y + 4, static_cast<const char*>(item), flags);
}

// The layout grows by 32 pixels per item. With three items the fill is 104 high, the divider sits
// at y + 109, the description panel starts at y + 116 and its text at y + 120.
void FreeBattle_DrawMenuWindow(MenuWindow* win, s32 flags) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    const s32 n = win->itemList.count;
    Divider(f.x, f.y + 32 * n + 13, f.width);
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 32 * n + 8, Art().menuFill);
    // 28 pixels per description line matches the line height set for the text below.
    Gradient(f.x + 6, f.y + 32 * n + 20, f.width - 12, 28 * win->descriptionLines, Art().menuGradient);
    s32 rowWidth = f.width - 12;
    Menu_DrawItems(&win->menu, f.x + 6, f.y + 10, FbSetupDrawMask(flags), &rowWidth);
    // With no descriptions, or a cursor outside the list, the panel stays blank.
    if (win->descriptions != nullptr && win->menu.cursor >= 0 && win->menu.cursor < n) {
        UiKit::BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
        TextService_Calls()->fontSetLineHeight(28);
        UiKit::Print(f.x + 14, f.y + 32 * n + 24, win->descriptions[win->menu.cursor]);
        UiKit::EndText();
    }
}

// The argument is the popup window itself, which supplies the highlight's width and colour. If it
// is null the row is drawn without a highlight. Unlike the other rows, this one tests
// UI_ITEM_SELECTED directly.
void FreeBattle_DrawPopupRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* arg) {
    using namespace FreeBattleDraw;
    const auto* win = static_cast<const FreeBattlePopupMenu*>(arg);
    if ((flags & UI_ITEM_SELECTED) != 0 && win != nullptr) {
        FbSetupDrawBrightFill(x + 3, y + 3, win->window.frame.width - 18, 30, win->window.frame.color);
    }
    FlaggedText(16, x + 12, y + 6, static_cast<const char*>(item), flags);
}

void FreeBattle_DrawPopupMenu(FreeBattlePopupMenu* win, s32 flags) {
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Menu_DrawItems(&win->menu, f.x + 6, f.y + 12, FbSetupDrawMask(flags), win);
}

void FreeBattle_DrawOpponentOption(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace FreeBattleDraw;
    if (Highlighted(flags)) {
        FbSetupDrawBrightFill(x + 3, y + 3, 70, 22, Art().menuFill);
    }
    // This is a copy, so lowering the alpha for a disabled option does not alter the shared text
    // colours.
    Color_RGBA8 colour = gUiTextColors[(flags & UI_ITEM_CURSOR) != 0 ? 0 : 1];
    if ((flags & UI_ITEM_DISABLED) != 0) {
        colour.a = kFbSetupDrawDisabledAlpha;
    }
    Text(8, x + 8, y + 4, static_cast<const char*>(item), colour);
}

// The four masks hold one bit per port, bit 0 for port 0. With present 3 and active 1, port 0 gets
// the loaded-cartridge picture, port 1 the plain one, and ports 2 and 3 no picture.
void FreeBattle_DrawControllerPanel(s32 x, s32 y, s32 present, s32 active, s32 markA, s32 markB) {
    using namespace FreeBattleDraw;
    const FreeBattleArt& art = Art();
    Gradient(x, y, 390, 141, art.panelGradient);
    Picture(x + 136, y + 5, 120, 16, art.panelHeading);
    for (s32 port = 0; port < 4; port++) {
        const s32 px = x + art.panelPositions[port][0];
        const s32 py = y + art.panelPositions[port][1];
        if ((present >> port & 1) != 0) {
            if ((active >> port & 1) != 0) {
                Picture(px, py, 48, 44, art.controllerPicture);
            } else {
                // The plain picture sits 12 pixels lower in the same place.
                Picture(px, py + 12, 48, 44, art.plainControllerPicture);
            }
        }
        Color_RGBA8 mark = {};
        // markA wins when a port is in both masks, and a port in neither gets no frame. Marks do
        // not depend on whether a controller is present.
        if ((markA >> port & 1) != 0) {
            mark = art.markColors[0];
        } else if ((markB >> port & 1) != 0) {
            mark = art.markColors[1];
        } else {
            continue;
        }
        // Tall enough for either picture: the frame ends at py + 62, the lowered picture at py +
        // 56.
        Ui_DrawRoundedFrame(px - 5, py - 5, 58, 67, &mark);
    }
}

void FreeBattle_DrawOpponentSelect(FreeBattleOpponentWindow* win) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Divider(f.x, f.y + 146, f.width);
    UiKit::FlatFill(f.x + 6, f.y + 153, f.width - 12, 112, Art().menuFill);
    Picture(f.x + 169, f.y + 193, 96, 48, Art().opponentPicture);
    Text(8, f.x + 54, f.y + 195, Art().opponentCaption, gUiTextColors[UI_TEXT_NORMAL]);
    Menu_DrawItems(&win->menu, f.x + 272, f.y + 153, 0xFEF, nullptr);
    const s32 option = win->menu.cursor;
    // Options 0, 1 and 2 mark ports 1, 2 and 3 through the bits 2, 4 and 8. Any other cursor marks
    // none. Port 0 gets the first mark through the fixed 1 passed as markA.
    const s32 markB = option >= 0 && option < 3 ? 2 << option : 0;
    FreeBattle_DrawControllerPanel(f.x + 6, f.y + 6, win->controllerMask, win->tobikSaveReadyMask, 1, markB);
}

void FreeBattle_DrawCupRow(s32 x, s32 y, void* item, s32 /*index*/, s32 flags, void* /*arg*/) {
    using namespace FreeBattleDraw;
    const auto* cup = static_cast<const FreeBattleCupEntry*>(item);
    if (Highlighted(flags)) {
        FbSetupDrawBrightFill(x + 3, y + 3, 330, 30, Art().menuFill);
    }
    // Checked after the highlight, so a null entry can still show as a highlighted empty row.
    if (cup == nullptr) {
        return;
    }
    // The icon appears only on cups flagged as cleared.
    if ((flags & CUP_ITEM_CLEARED) != 0) {
        Picture(x + 300, y + 6, 24, 24, cup->icon);
    }
    FlaggedText(16, x + 12, y + 6, cup->text, flags, true);
}

void FreeBattle_DrawCupSelect(FreeBattleCupWindow* win, s32 flags) {
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Menu_DrawInlineItems(&win->menu, f.x + 6, f.y + 12, FbSetupDrawMask(flags), nullptr);
}

// Draws in passes: cell backgrounds first, then the icon slots are processed, then names and icons
// go on top. Without an icon renderer the names are still drawn.
void FreeBattle_DrawUsableCrinGrid(FreeBattleCrinGridWindow* win, s32 /*flags*/) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    for (s32 i = 0; i < kFbSetupDrawGridColumns * kFbSetupDrawGridRows; i++) {
        // Alternating by index gives a checkerboard because the column count is odd: cell 7, right
        // below cell 0, gets the other colour.
        UiKit::FlatFill(f.x + 6 + kFbSetupDrawGridCellW * (i % kFbSetupDrawGridColumns),
                        f.y + 6 + kFbSetupDrawGridCellH * (i / kFbSetupDrawGridColumns), kFbSetupDrawGridCellW,
                        kFbSetupDrawGridCellH, Art().gridCellColors[i % 2]);
    }
    if (win->icons != nullptr) {
        VorpIcon_ProcessAllSlots(win->icons);
    }
    BgStage_DrawFrame();
    const auto* crins = reinterpret_cast<const BattleCrin*>(win->crins.rows);
    // Creature 9 lands in column 2 of row 1, at 158 pixels right and 60 down from the frame's
    // corner. Null rows draw no creatures.
    for (s32 i = 0; i < win->crins.count && crins != nullptr; i++) {
        const s32 cx = f.x + kFbSetupDrawGridCellW * (i % kFbSetupDrawGridColumns);
        const s32 cy = f.y + kFbSetupDrawGridCellH * (i / kFbSetupDrawGridColumns);
        UiKit::BeginText(16, 255, gUiTextColors[UI_TEXT_NORMAL]);
        UiKit::Print(cx + 8, cy + 48, Nickname(crins[i]).text);
        UiKit::EndText();
        if (win->icons != nullptr) {
            Picture(cx + 44, cy + 8, kFbSetupDrawIconSize, kFbSetupDrawIconSize, VorpIcon_GetImage(win->icons, i));
        }
    }
}

// Menus behind the front window are drawn with flags 16, and earlier calls end up underneath later
// ones. A state without a case shows just the background.
void FreeBattle_DrawScreen(FreeBattleScreen* screen) {
    using namespace FreeBattleDraw;
    BgStage_DrawFrame();
    const Color_RGBA8& tint = Art().colors[FREE_BATTLE_COLOR_BACKGROUND];
    Ui_DrawTintedScreenBackground(kFbSetupDrawBackgroundTop, kFbSetupDrawScreenBottom, tint.r, tint.g, tint.b);
    switch (screen->state) {
    case SETUP_STATE_MODE:
        FreeBattle_DrawBattleModeWindow(&screen->modeWindow);
        break;
    case SETUP_STATE_RULE_SETS:
    case SETUP_STATE_TOURNAMENTS:
        FreeBattle_DrawMenuWindow(&screen->menuWindow, 2);
        break;
    case SETUP_STATE_FREE_BATTLE:
    case SETUP_STATE_LV50_ENTRY:
    case SETUP_STATE_CUPS:
        FreeBattle_DrawMenuWindow(&screen->menuWindow, 16);
        FreeBattle_DrawMenuWindow(&screen->ruleMenuWindow, 2);
        break;
    case SETUP_STATE_OPPONENT:
        FreeBattle_DrawMenuWindow(&screen->menuWindow, 16);
        FreeBattle_DrawMenuWindow(&screen->ruleMenuWindow, 16);
        FreeBattle_DrawOpponentSelect(&screen->opponentWindow);
        break;
    case SETUP_STATE_CUP:
        FreeBattle_DrawMenuWindow(&screen->menuWindow, 16);
        FreeBattle_DrawMenuWindow(&screen->ruleMenuWindow, 16);
        FreeBattle_DrawCupSelect(&screen->cupWindow, 2);
        break;
    case SETUP_STATE_ENTRY:
        FreeBattle_DrawRentalScreen(&screen->entry);
        break;
    case SETUP_STATE_READY:
        FreeBattle_DrawRentalScreen(&screen->entry);
        // Drawn after the entry screen so that the text box lies over it.
        BlinkingTextBox_Draw(&screen->textBox);
        break;
    case SETUP_STATE_RULES_POPUP:
        FreeBattle_DrawPopupMenu(&screen->popupMenu, 2);
        break;
    case SETUP_STATE_TOPIC_POPUP:
        FreeBattle_DrawPopupMenu(&screen->popupMenu, 16);
        FreeBattle_DrawPopupMenu(&screen->popupMenu2, 0);
        break;
    case SETUP_STATE_CRIN_GRID:
        FreeBattle_DrawUsableCrinGrid(&screen->crinGridWindow, 0);
        break;
    default:
        break;
    }
}

} // extern "C"
