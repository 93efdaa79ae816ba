/*
 * Runs the team registration screen from entry until the game goes back to the main menu.
 * Registration_Init sets up fonts, the icon renderer and assets, then hands callbacks to the stage
 * runner: a fade in, the interactive loop and a fade out. Each interactive frame reads input,
 * draws, then updates, and the screen's state field decides whether the main menu or the team list
 * gets the draw and the update. What the callbacks share lives in the static sReg, which must be
 * reset and filled before the first one runs. The menu, the windows and the timers are small init,
 * draw and update sets that report results as integers.
 */
#include "game/modes/registration/registration.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/model_loader.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/summary_compare.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace RegistrationFragment {

constexpr u32 kRegTagScreen = 0x52454753; // "REGS"
constexpr s32 kRegFontSizes = 60;         // the 16, 20, 24 and 32 pixel sets
constexpr s32 kRegMenuX = 64;
constexpr s32 kRegMenuY = 116;
constexpr s32 kRegMenuWidth = 428;
constexpr s32 kRegMenuHeight = 206;
constexpr s32 kRegWindowStyle = 0x801;
constexpr s32 kRegRowHeight = 32;
constexpr s32 kRegDescriptionLines = 3;
constexpr s32 kRegMenuOption = 0x10000;
constexpr s32 kRegFont20 = 8;
constexpr s32 kRegFont24 = 16;
constexpr s32 kRegLineHeight = 28;
constexpr s32 kRegBackgroundTop = 56;
constexpr s32 kRegBackgroundEnd = 480;
constexpr u16 kRegA = 0x8000;
constexpr u16 kRegB = 0x4000;
constexpr u16 kRegMorphFill = 0xF800;
constexpr s32 kRegIconSize = 40;
// One slot for each of the 24 cached cells plus slot 24, which holds the species 132 icon, so 25
// in all.
constexpr s32 kRegIconSlots = REGISTRATION_ICON_CACHE_SLOTS + 1;

// State that must outlive a single callback. The pointers are null outside a run, and activePort
// is -1 when there is no cartridge to read, in which case summary has not been built.
struct RegOverlayState {
    RegistrationScreen* screen = nullptr;
    ModelLoadContext* iconLoader = nullptr;
    VorpIconRenderer* icons = nullptr;
    s32 iconIds[REGISTRATION_ICON_CACHE_SLOTS] = {};
    RegistrationIconCache cache{};
    s32 activePort = -1;
    TobikSaveSummary summary{};
    s32 fadeCounter = 0;
    s32 fadeOut = 0;
    s32 rowWidth = kRegMenuWidth - 12; // the row callback's width argument
    void* regMenuLabels[16] = {};      // the main menu's item table reads its labels here
    bool operator==(const RegOverlayState&) const = default;
};
RegOverlayState sReg;
// Registers the record during static initialisation, which is why sReg is defined above it. The
// bool exists only to make the call happen.
[[maybe_unused]] const bool kRegistrationRegistered = Lumo::StateRecords::Register("registration", sReg);

// Gives the summary bar null instead of an unbuilt summary when no port is active.
const TobikSaveSummary* RegSummary() {
    return sReg.activePort != -1 ? &sReg.summary : nullptr;
}

void RegLoadAssets() {
    static constexpr s32 kSegments[3] = {1, 4, 5};
    for (s32 i = 0; i < 3; i++) {
        const uintptr_t start = gRegistrationData.assets[i][0];
        const uintptr_t end = gRegistrationData.assets[i][1];
        // An empty range such as {0, 0} fails this test, so its segment is left alone. With the
        // defaults below only segment 1 is loaded.
        if (start < end) {
            Asset_LoadToSegment(kSegments[i], start, end, MAIN_POOL_SIDE_LEFT);
        }
    }
}

void RegDrawBackground(const Color_RGBA8& colour) {
    Ui_DrawTintedScreenBackground(kRegBackgroundTop, kRegBackgroundEnd, colour.r, colour.g, colour.b);
}

// The first menu of the screen, with the title of entering or of coming back from a list.
void RegInitMenu(RegistrationScreen* screen, s32 title) {
    // Builds the menu from nothing each time, so the cursor returns to the top and the disabled
    // items are worked out again after a team has been registered or deleted.
    Registration_InitMainMenu(&screen->mainMenu, kRegMenuX, kRegMenuY, kRegMenuWidth, kRegMenuHeight,
                              gRegistrationData.menuLabels, REGISTRATION_MENU_ITEMS, gRegistrationData.descriptions,
                              kRegDescriptionLines, gRegistrationData.titles[title]);
}

void Reset() {
    sReg = {};
}

} // namespace RegistrationFragment

extern "C" {

// Only colours and the first asset range have values here; the text and picture pointers start out
// null, so code that uses them has to cope with null.
RegistrationData gRegistrationData = {
    .background = {48, 56, 96, 255},
    .highlight = {24, 32, 72, 255},
    .trainerPanel = {40, 56, 120, 255},
    .teamPanel = {24, 40, 88, 255},
    .border = {200, 200, 232, 255},
    .descriptionColors = {{16, 24, 48, 255}, {48, 72, 120, 255}},
    .button = {64, 88, 160, 255},
    .messageColors = {{32, 48, 104, 255}, {16, 24, 56, 255}},
    .assets = {{kCommonMenu1Ui.romStart, kCommonMenu1Ui.romEnd}, {0, 0}, {0, 0}},
};

RegistrationScreen* Registration_CurrentScreen(void) {
    return RegistrationFragment::sReg.screen;
}

VorpIconRenderer* Registration_IconRenderer(void) {
    return RegistrationFragment::sReg.icons;
}

RegistrationIconCache* Registration_IconCache(void) {
    using namespace RegistrationFragment;
    // The fields are set on every call because Reset zeroes the whole cache. Slot 24 stays outside
    // count, so cell icons cannot take the species 132 slot.
    sReg.cache.slots = sReg.iconIds;
    sReg.cache.base = 0;
    sReg.cache.count = REGISTRATION_ICON_CACHE_SLOTS;
    return &sReg.cache;
}

// ---- Timers ----

void Registration_InitTimer(RegistrationTimer* timer, s32 steps) {
    timer->frame = 0;
    timer->steps = steps;
    timer->framesPerStep = REGISTRATION_FRAMES_PER_STEP;
}

// Starts at the end, for counting down with Registration_StepTimerDown: 6 steps begin at frame 90.
void Registration_InitTimerFull(RegistrationTimer* timer, s32 steps) {
    Registration_InitTimer(timer, steps);
    timer->frame = steps * REGISTRATION_FRAMES_PER_STEP;
}

// Advances one frame and stops at the end, so the count cannot run past it. For 6 steps the 90th
// call returns 1, as does each later call; a timer with 0 steps is done at once.
s32 Registration_StepTimer(RegistrationTimer* timer) {
    if (timer->frame < timer->steps * timer->framesPerStep) {
        timer->frame++;
    }
    return Registration_IsTimerDone(timer);
}

// The mirror of Registration_StepTimer: counts towards zero, holds there and returns 1 once it has
// arrived.
s32 Registration_StepTimerDown(RegistrationTimer* timer) {
    if (timer->frame > 0) {
        timer->frame--;
    }
    return Registration_IsTimerZero(timer);
}

s32 Registration_IsTimerDone(const RegistrationTimer* timer) {
    return timer->frame >= timer->steps * timer->framesPerStep ? 1 : 0;
}

s32 Registration_IsTimerZero(const RegistrationTimer* timer) {
    return timer->frame <= 0 ? 1 : 0;
}

s32 Registration_GetTimer(const RegistrationTimer* timer) {
    return timer->frame;
}

// ---- Main menu ----

void Registration_InitMainMenu(MenuWindow* menu, s32 x, s32 y, s32 width, s32 height, const char* const* labels,
                               s32 labelCount, const char* const* descriptions, s32 descriptionLines,
                               const char* title) {
    using namespace RegistrationFragment;
    *menu = MenuWindow{};
    FreeBattleText::OpenWindow(&menu->window, x, y, width, height, kRegWindowStyle, title);
    menu->window.frame.color = gRegistrationData.highlight;
    // sReg.regMenuLabels has 16 entries, so the count is clamped before the copy.
    labelCount = labelCount < 0 ? 0 : (labelCount > 16 ? 16 : labelCount);
    for (s32 i = 0; i < labelCount; i++) {
        sReg.regMenuLabels[i] = const_cast<char*>(labels[i]);
    }
    // The table reads its labels from sReg, not from the caller's array. Building a second menu
    // would therefore replace the labels of the first.
    TableView_Initialize(&menu->itemList, sReg.regMenuLabels, sizeof(void*), 16, labelCount);
    Menu_Init(&menu->menu, &menu->itemList, menu->itemFlags, Registration_DrawMenuRow, width - 12, kRegRowHeight);
    menu->menu.options |= kRegMenuOption;
    menu->descriptions = descriptions;
    menu->descriptionLines = descriptionLines;
    // The item flags are set after Menu_Init has been given the array, and they are not refreshed
    // while the menu is open. sReg.activePort must already hold the current port.
    const s32 free = Registration_FindFreeSlot();
    const s32 count =
        sReg.activePort != -1 ? LinkService_Calls()->deckGetCount(DECK_TOBIK_PARTY, sReg.activePort, 0) : 0;
    // Registering needs both a party to copy and a free record; -1 means that no record is free.
    if (count <= 0 || free == -1) {
        menu->itemFlags[0] |= UI_ITEM_DISABLED;
    }
    // A first free record of 0 is taken to mean that nothing is stored, so viewing and deleting
    // are disabled. This relies on teams filling the records from the front without gaps.
    if (free == 0) {
        menu->itemFlags[1] |= UI_ITEM_DISABLED;
        menu->itemFlags[2] |= UI_ITEM_DISABLED;
    }
}

void Registration_DrawMainMenu(MenuWindow* menu, s32 flags) {
    using namespace RegistrationFragment;
    if (Window_UpdateAndDrawFrame(&menu->window) != 0) {
        return;
    }
    const WindowFrame& f = menu->window.frame;
    // The whole layout hangs on this height. Three rows give 96: the item area is 96 | 8 = 104
    // high, the divider sits at 109, and three description lines of 28 fill 116 to 200, which
    // leaves a 6 pixel edge in the 206 pixel window.
    const s32 h = menu->menu.items->count * kRegRowHeight;
    Ui_DrawTexturedDivider(f.x, f.y + h + 13, f.width, &gUiFrameStandard);
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, h | 8, gRegistrationData.highlight);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + h + 20, f.width - 12, kRegLineHeight * menu->descriptionLines,
                            &gRegistrationData.descriptionColors[1], &gRegistrationData.descriptionColors[0]);
    // The row callback receives the width through a pointer, so it is kept in sReg rather than in
    // a local.
    sReg.rowWidth = f.width - 12;
    // The mask 0xFFED leaves bits 0x2 and 0x10 clear. Registration_DrawScreen passes 2, which
    // makes it 0xFFEF, so only 0x10 of the low 16 bits stays clear.
    Menu_DrawItems(&menu->menu, f.x + 6, f.y + 10, flags | 0xFFED, &sReg.rowWidth);
    const s32 cursor = menu->menu.cursor;
    // An empty menu, a cursor out of range or a missing text leaves the description area blank.
    if (menu->descriptions != nullptr && cursor >= 0 && cursor < menu->menu.items->count &&
        menu->descriptions[cursor] != nullptr) {
        UiKit::BeginText(kRegFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
        TextService_Calls()->fontSetLineHeight(kRegLineHeight);
        UiKit::Print(f.x + 14, f.y + h + 24, menu->descriptions[cursor]);
        UiKit::EndText();
    }
}

s32 Registration_UpdateMainMenu(MenuWindow* menu) {
    using namespace RegistrationFragment;
    // Buttons are ignored while the window is in any other state, so a press during its opening
    // cannot choose an item.
    if (menu->window.state != WINDOW_OPEN && menu->window.state != WINDOW_SETTLED) {
        return 0;
    }
    // A frame that moves the cursor does nothing else, so A cannot confirm an item in the same
    // frame the cursor reaches it.
    if (Menu_UpdateCursor(&menu->menu) != 0) {
        return 0;
    }
    if (Cont_Player1Pressed(kRegA)) {
        const s32 cursor = menu->menu.cursor;
        if ((menu->itemFlags[cursor] & UI_ITEM_DISABLED) != 0) {
            AudioService_Calls()->playSystemSound(FreeBattleText::kSoundRefused);
            return 0;
        }
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        // Shifted by one so that item 0 differs from the 0 that means no choice.
        // Registration_UpdateScreen switches on these values. A is tested before B, so A wins if
        // both are pressed.
        return cursor + 1;
    }
    if (Cont_Player1Pressed(kRegB)) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        return -1;
    }
    return 0;
}

void Registration_DrawMenuRow(s32 x, s32 y, void* label, s32 /*spare*/, s32 flags, void* width) {
    using namespace RegistrationFragment;
    // Without a width pointer the row falls back to 428 - 12 = 416, the width of the standard
    // menu.
    const s32 w = width != nullptr ? *static_cast<const s32*>(width) : kRegMenuWidth - 12;
    if ((flags & 0x10) != 0) {
        // The bar is inset by 3 pixels on every side, so its height of 26 fits the 32 pixel row.
        Ui_FillRectHighlighted(x + 3, y + 3, w - 6, 26, &gRegistrationData.highlight);
    }
    FreeBattleDraw::FlaggedText(kRegFont24, x + 8, y + 4, static_cast<const char*>(label), flags);
}

// ---- Windows ----

void Registration_InitConfirmWindow(RegistrationConfirmWindow* confirm, s32 x, s32 y, const char* text) {
    *confirm = RegistrationConfirmWindow{};
    FreeBattleText::OpenWindow(&confirm->window, x, y, 372, 102, 0x1001, nullptr);
    confirm->window.frame.color = gRegistrationData.highlight;
    // The buttons are centred as a pair: 98 + 72 = 170, a gap of 32, then 202 + 72 = 274, which
    // leaves 98 of the 372 pixels on the right.
    Window_InitLabeled(&confirm->yesButton, x + 98, y + 66, 72, &gRegistrationData.button, gRegistrationData.yesLabel);
    Window_InitLabeled(&confirm->noButton, x + 202, y + 66, 72, &gRegistrationData.button, gRegistrationData.noLabel);
    for (LabeledButton* b : {&confirm->yesButton, &confirm->noButton}) {
        b->labelX = 10;
        b->fontSpacing = 12;
    }
    confirm->choice.controller = gPlayer1Controller;
    // The cursor starts on yes, so confirming without moving it accepts the question.
    confirm->choice.index = 0;
    confirm->choice.count = 2;
    Input_SetRepeatController(gPlayer1Controller);
    confirm->text = text;
}

void Registration_DrawConfirmWindow(RegistrationConfirmWindow* confirm) {
    using namespace RegistrationFragment;
    // A nonzero result means the contents are not to be drawn this frame; the other windows here
    // follow the same rule.
    if (Window_UpdateAndDrawFrame(&confirm->window) != 0) {
        return;
    }
    const WindowFrame& f = confirm->window.frame;
    Ui_DrawTexturedDivider(f.x, f.y + 53, f.width, &gUiFramePromptDivider);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + 6, f.width - 12, 48, &gRegistrationData.descriptionColors[1],
                            &gRegistrationData.descriptionColors[0]);
    UiKit::FlatFill(f.x + 6, f.y + 60, f.width - 12, 36, gRegistrationData.highlight);
    FreeBattleDraw::Text(kRegFont24, f.x + 18, f.y + 18, confirm->text, gUiTextColors[UI_TEXT_NORMAL]);
    Window_DrawLabeled(&confirm->yesButton, confirm->choice.index == 0 ? UI_ITEM_CURSOR : 0);
    Window_DrawLabeled(&confirm->noButton, confirm->choice.index == 1 ? UI_ITEM_CURSOR : 0);
}

s32 Registration_UpdateConfirmWindow(RegistrationConfirmWindow* confirm) {
    // Moving between the buttons uses up the frame, so an answer is read only when the selection
    // did not change.
    if ((Ui_HandleHorizontalSelectionInput(&confirm->choice) & (MENU_DPAD_LEFT | MENU_DPAD_RIGHT)) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(confirm->choice.controller);
    // A positive direction confirms the marked button, so with no marked it also gives -1. A
    // negative direction is a no whichever button is marked.
    if (direction > 0) {
        return confirm->choice.index == 0 ? 1 : -1;
    }
    return direction < 0 ? -1 : 0;
}

void Registration_InitMessageWindow(RegistrationMessageWindow* message, s32 x, s32 y, const char* text) {
    *message = RegistrationMessageWindow{};
    FreeBattleText::OpenWindow(&message->window, x, y, 368, 104, 0x1006, nullptr);
    message->window.frame.color = gRegistrationData.messageColors[0];
    message->window.frame.color2 = gRegistrationData.messageColors[1];
    message->text = text;
}

void Registration_DrawMessageWindow(RegistrationMessageWindow* message) {
    using namespace RegistrationFragment;
    if (Window_UpdateAndDrawFrame(&message->window) != 0) {
        return;
    }
    // The frame has already been drawn, so a window without text still appears, only empty.
    if (message->text == nullptr || message->text[0] == '\0') {
        return;
    }
    const WindowFrame& f = message->window.frame;
    UiKit::BeginText(kRegFont20, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(kRegLineHeight);
    UiKit::Print(f.x + 14, f.y + 14, message->text);
    UiKit::EndText();
}

// Passes the direction through unchanged: any nonzero value is an answer, and its sign tells
// confirm from cancel.
s32 Registration_UpdateMessageWindow(RegistrationMessageWindow* /*message*/) {
    return Ui_GetSelectionDirection(gPlayer1Controller);
}

// ---- Screen ----

void Registration_InitScreen(RegistrationScreen* screen) {
    using namespace RegistrationFragment;
    // The port has to be known before RegInitMenu, which uses it to decide whether registering is
    // possible.
    sReg.activePort = TobikSave_GetActivePort();
    if (sReg.activePort != -1) {
        TobikSave_BuildPortSummary(&sReg.summary, sReg.activePort);
    }
    RegInitMenu(screen, 0);
    screen->state = REGISTRATION_MAIN_MENU;
}

// Returns null when memory runs out, and Registration_Init then skips the fades and the loop but
// still cleans up. The icon renderer must exist before this call, or the species 132 icon is not
// set.
RegistrationScreen* Registration_AllocScreen(void) {
    using namespace RegistrationFragment;
    auto* screen = static_cast<RegistrationScreen*>(Util_Malloc(static_cast<s32>(sizeof(RegistrationScreen))));
    if (screen == nullptr) {
        SPDLOG_ERROR("registration: no room for the screen's {}-byte record; back to the main menu",
                     sizeof(RegistrationScreen));
        return nullptr;
    }
    std::memset(static_cast<void*>(screen), 0, sizeof *screen);
    // Published before Registration_InitScreen so that Registration_CurrentScreen already gives
    // the new record during setup.
    sReg.screen = screen;
    Registration_InitScreen(screen);
    if (sReg.icons != nullptr) {
        VorpIcon_SetSpeciesSlot(sReg.icons, REGISTRATION_SPECIES132_SLOT, REGISTRATION_MORPH_SPECIES, kRegMorphFill);
    }
    return screen;
}

void Registration_FreeScreen(void) {
    using namespace RegistrationFragment;
    if (sReg.screen != nullptr) {
        Util_Free(sReg.screen);
        // Cleared so that a second call does nothing and Registration_RunFrame ends its loop
        // instead of using freed memory.
        sReg.screen = nullptr;
    }
}

// One callback serves both fades. The counter climbs from 0 to 8 in the first; the next call finds
// 8, sets fadeOut and counts back down. Calls in the first fade draw with 0 to 7, those in the
// second with 7 to 0. It returns 0 throughout, so its length comes from the frame count given to
// the runner.
s32 Registration_UpdateFade(u8 /*fadeMode*/) {
    using namespace RegistrationFragment;
    if (sReg.fadeCounter >= REGISTRATION_FADE_FRAMES) {
        sReg.fadeOut = 1;
        sReg.fadeCounter--;
    } else if (sReg.fadeOut != 0) {
        sReg.fadeCounter--;
    }
    if (sReg.icons != nullptr) {
        VorpIcon_ProcessAllSlots(sReg.icons);
    }
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, RegSummary(), gRegistrationData.barLabel, sReg.activePort);
    // Each count is an eighth of the way from gray to the background colour, so 4 gives 0.5.
    RegDrawBackground(Color_InterpolateFromGray(gRegistrationData.background, sReg.fadeCounter * 0.125f));
    // Counting up comes after drawing, so the first frame uses 0.
    if (sReg.fadeOut == 0) {
        sReg.fadeCounter++;
    }
    return 0;
}

void Registration_DrawScreen(RegistrationScreen* screen) {
    using namespace RegistrationFragment;
    BgStage_DrawFrame();
    RegDrawBackground(gRegistrationData.background);
    if (screen->state == REGISTRATION_TEAM_LIST) {
        Registration_DrawTeamList(&screen->teamList);
    } else {
        Registration_DrawMainMenu(&screen->mainMenu, 2);
    }
}

// Returns 1 only when B is pressed in the main menu, which ends the loop. Leaving the team list
// just goes back to the menu, rebuilt with the second title.
s32 Registration_UpdateScreen(RegistrationScreen* screen) {
    using namespace RegistrationFragment;
    if (screen->state == REGISTRATION_TEAM_LIST) {
        if (Registration_UpdateTeamList(&screen->teamList) == -1) {
            RegInitMenu(screen, 1);
            screen->state = REGISTRATION_MAIN_MENU;
        }
        return 0;
    }
    switch (Registration_UpdateMainMenu(&screen->mainMenu)) {
    case 1:
        Registration_OpenRegisterList(screen);
        break;
    case 2:
        Registration_OpenViewList(screen);
        break;
    case 3:
        Registration_OpenDeleteList(screen);
        break;
    case -1:
        return 1;
    default:
        return 0;
    }
    // Reached only after one of the three lists has been opened, so the state never points at a
    // list that has not been set up.
    screen->state = REGISTRATION_TEAM_LIST;
    return 0;
}

s32 Registration_RunFrame(u8 /*fadeMode*/) {
    using namespace RegistrationFragment;
    if (sReg.screen == nullptr) {
        return 1;
    }
    Cont_StartReadInputs();
    Cont_ReadInputs();
    // Drawing comes before the update, so a change of state or cursor made in this frame shows in
    // the next one.
    Registration_DrawScreen(sReg.screen);
    return Registration_UpdateScreen(sReg.screen);
}

s32 Registration_Init(s32 /*unused0*/, intptr_t /*unused1*/) {
    using namespace RegistrationFragment;
    // sReg is static and keeps values from an earlier visit. Without this, fadeOut would still be
    // set and the fade in would not count up.
    Reset();
    // The tag must match the one given to MainPool_PopState at the end, and both the success and
    // the failure path reach that call.
    MainPool_PushState(kRegTagScreen);
    TextService_Calls()->fontInit(kRegFontSizes, MAIN_POOL_SIDE_LEFT);
    sReg.iconLoader = VorpIcon_AllocFramebuffers(1);
    sReg.icons = VorpIcon_CreateRenderList(sReg.iconLoader, kRegIconSlots, kRegIconSize, kRegIconSize);
    VorpIcon_OpenModelArchives();
    Fragment_Load(kOverlayFragment001.slot, kOverlayFragment001.romStart, kOverlayFragment001.romEnd);
    RegLoadAssets();
    // Reset leaves the ids at 0, which is the real id of the first cell. They must become -1, or
    // the cache would seem to hold that icon already.
    Registration_ClearIconCacheSlots(sReg.iconIds, 0, REGISTRATION_ICON_CACHE_SLOTS);
    if (Registration_AllocScreen() != nullptr) {
        StageLoader_UpdateSegments();
        BgStage_RunUntilCondition(REGISTRATION_FADE_FRAMES, Registration_UpdateFade);
        BgStage_RunUntilCondition(0, Registration_RunFrame);
        BgStage_RunUntilCondition(REGISTRATION_FADE_FRAMES, Registration_UpdateFade);
        StageLoader_WaitForRetrace();
        Registration_FreeScreen();
    }
    // Cleared before the pool state is popped, so Registration_IconRenderer gives null after the
    // run.
    sReg.icons = nullptr;
    sReg.iconLoader = nullptr;
    TextService_Calls()->fontFree();
    MainPool_PopState(kRegTagScreen);
    // The main menu overlay is queued on both paths, so the returned state has its overlay even if
    // the screen could not be allocated.
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
                       reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 0, 0);
    return GAME_STATE_MAIN_MENU;
}

} // extern "C"
