/*
 * Runs the species catalogue from start to finish: it sets up memory, stages, fonts and windows,
 * loops through the sub-screens, then tears down and queues the main menu. Each interactive
 * sub-screen is a frame callback that draws, reads input and names the next screen through
 * CatalonAnswer; Catalon_RunScreenLoop dispatches on that value until it is told to leave.
 * Selection, windows and save port live in gCatalon, while timers, the pending screen and the save
 * summary live in sCatalonIndex. Catalon_Main depends on its order: reset first, then the port,
 * then the two stage contexts, then the framebuffers, and the index windows before the first fade.
 */
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/summary_compare.h"

#include "game/audio/audio_manager.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/vorp_icon.h"
#include "lumo/utils/StateRecords.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <cstdarg>
#include <cstdio>

CatalonState gCatalon;
// The bool exists only so that Register runs during static initialization. It stands after
// gCatalon because objects in one source file are initialized in the order they are defined.
[[maybe_unused]] const bool kCatalonRegistered = Lumo::StateRecords::Register("catalon", gCatalon);

namespace CatalonFragment {

constexpr u32 kTagBook = 0x424F4F4B; // "BOOK"
constexpr s32 kFontSizes = 61;
constexpr s32 kSoundCursorConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kCRight = 0x0001;
constexpr s32 kListRows = 8;
constexpr s32 kRowWidth = 260;
constexpr s32 kRowHeight = 36;
constexpr s32 kActionCellWidth = 168;
constexpr s32 kActionCellHeight = 36;
constexpr s32 kListMask = 0xFFED;
constexpr s32 kMenuNoCursorMask = 0xFFED;
// Has only bit 0x10 clear in its low 16 bits, whereas the 0xFFED used by the index screen clears
// 0x02 as well. The row drawers test 0x10 to decide on the highlight.
constexpr s32 kMenuCursorMask = 0xFFEF;
constexpr s32 kBackgroundFirst = 56;
constexpr s32 kBackgroundEnd = 480;
constexpr u32 kScreenBytes = 640 * 480 * 2;
constexpr s32 kAreaMapWidth = 320;
constexpr s32 kAreaMapHeight = 240;
// 320 * 240 * 2 = 153600 bytes, a quarter of the 614400 in kScreenBytes. Catalon_InitFramebuffers
// uses the other three quarters of each menu image for area map memory.
constexpr u32 kAreaMapImageBytes = kAreaMapWidth * kAreaMapHeight * 2;

// The overlay's own state besides the globals the area map shares: reset on every load.
struct CatalonIndexState {
    TobikSaveSummary summary{};
    // Stays -1 until Catalon_InitIndexScreen runs, and with no active port afterwards too;
    // Catalon_PortSummary then answers null instead of an unfilled summary.
    s32 summaryPort = -1;
    s32 fadeTimer = 0;
    s32 fadingOut = 0;
    s32 closing = 0;       // the index windows are closing to leave or to open the entry page
    s32 pendingScreen = 0; // the sub-screen that follows once they have closed
    s32 screenResult = 0;  // a frame loop's answer, + 1 so that 0 can mean "go on"
    s32 cryFrames = 0;     // frames since the cry sub-screen started it
    char numberText[16];
    GfxImage areaMapImages[3]{}; // the area map's two colour images and the depth image they share
    bool operator==(const CatalonIndexState&) const = default;
};
CatalonIndexState sCatalonIndex;
[[maybe_unused]] const bool kCatalonIndexRegistered = Lumo::StateRecords::Register("catalon, index", sCatalonIndex);

void CatalonSound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

// Pairs each asset range with the segment number at the same index. A range whose start is not
// below its end is skipped, so the default {0, 0} second entry loads nothing into segment 4.
void CatalonLoadAssets() {
    static constexpr s32 kSegments[2] = {1, 4};
    for (s32 i = 0; i < 2; i++) {
        const uintptr_t start = gCatalonData.assets[i][0];
        const uintptr_t end = gCatalonData.assets[i][1];
        if (start < end) {
            Asset_LoadToSegment(kSegments[i], start, end, MAIN_POOL_SIDE_LEFT);
        }
    }
}

// Only starts the closing. The windows have to be drawn on further frames before their state
// reaches WINDOW_CLOSED, so callers also set closing and pendingScreen and let the frame callback
// wait.
void CatalonCloseIndexWindows() {
    gCatalon.indexScreen.listWindow.window.animTimer = WINDOW_CLOSE_TIMER;
    gCatalon.indexScreen.countsWindow.animTimer = WINDOW_CLOSE_TIMER;
    gCatalon.indexScreen.menuWindow.window.animTimer = WINDOW_CLOSE_TIMER;
}

void CatalonReopenIndexWindows() {
    gCatalon.indexScreen.listWindow.window.animTimer = 0;
    gCatalon.indexScreen.countsWindow.animTimer = 0;
    gCatalon.indexScreen.menuWindow.window.animTimer = 0;
}

bool CatalonWindowOpen(const Window& window) {
    return window.state == WINDOW_OPEN || window.state == WINDOW_SETTLED;
}

// Runs frames of `frame` until it answers; the answer less one (so a frame may answer 0).
s32 CatalonRunFrames(StageFrameCallback frame) {
    // Cleared first so that an earlier screen's answer can't be returned again: if no frame calls
    // CatalonAnswer, the result is 0 - 1 = -1.
    sCatalonIndex.screenResult = 0;
    BgStage_RunUntilCondition(0, frame);
    return sCatalonIndex.screenResult - 1;
}

// Stores the next screen and returns the nonzero value that ends the frame loop, so callbacks can
// write "return CatalonAnswer(...)". Screen 0 is stored as 1 and comes back from CatalonRunFrames
// as 0.
s32 CatalonAnswer(s32 next) {
    sCatalonIndex.screenResult = next + 1;
    return 1;
}

// One frame of the list screen. It draws before looking at input, and the early returns make sure
// that a frame acts on one thing at most: closing, cursor movement, a change of order, or a
// button.
s32 CatalonIndexFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    CatalonListWindow& list = gCatalon.indexScreen.listWindow;
    Catalon_DrawIndexScreen();
    // Once closing is set, buttons have no effect and only the list window's state is watched. The
    // pending screen is answered when that window is closed.
    if (sCatalonIndex.closing != 0) {
        return list.window.state == WINDOW_CLOSED ? CatalonAnswer(sCatalonIndex.pendingScreen) : 0;
    }
    // While the window is still opening, or when the cursor update reports something, A and B are
    // not looked at. The selection below is then refreshed on a later frame.
    if (!CatalonWindowOpen(list.window) || ScrollList_UpdateCursor(&list.list) != 0) {
        return 0;
    }
    const bool toggled = Cont_Player1Pressed(kCRight);
    if (toggled) {
        CatalonSound(kSoundCursorConfirm);
        // The same row means another species in the other order, so the cursor goes back to row 0
        // instead of keeping its place.
        ScrollList_SetCursorKeepOffset(&list.list, 0);
        list.sortByKana ^= 1;
    }
    // Taken after the order has flipped, so it already follows the new order. The index is
    // zero-based: species 1 gives 0, and an invalid row gives -1, which the progress check below
    // turns into a refusal.
    gCatalon.selectedCatalonIndex = Catalon_SpeciesOfRow(list.list.cursor) - 1;
    if (toggled) {
        return 0;
    }
    if (Cont_Player1Pressed(kB)) {
        CatalonSound(kSoundCancel);
        CatalonCloseIndexWindows();
        sCatalonIndex.closing = 1;
        sCatalonIndex.pendingScreen = CATALON_SCREEN_LEAVE;
    } else if (Cont_Player1Pressed(kA)) {
        // A species with progress level 0 can't be opened. The + 1 turns the stored index back
        // into a species number.
        if (Catalon_GetProgressLevel(gCatalon.selectedCatalonIndex + 1) > 0) {
            CatalonSound(kSoundCursorConfirm);
            // Reset only when coming from the list. Returning from the cry goes straight to the
            // menu screen, so the cursor stays on the row that was chosen.
            gCatalon.indexScreen.menuWindow.menu.cursor = 0;
            return CatalonAnswer(CATALON_SCREEN_MENU);
        }
        CatalonSound(kSoundRefused);
    }
    return 0;
}

s32 CatalonActionFrame(u8 /*fadeMode*/);

void CatalonDrawActionScreen() {
    BgStage_DrawFrame();
    Catalon_DrawBackground();
    // Catalon_DrawListWindow combines this with 0xFFED to give 0xFFFD, which keeps the highlight
    // bit 0x10 set and 0x02 clear while the menu has the input.
    Catalon_DrawListWindow(&gCatalon.indexScreen.listWindow, 0x10);
    Catalon_DrawCounts(&gCatalon.indexScreen.countsWindow);
    Catalon_DrawActionMenu(&gCatalon.indexScreen.menuWindow, kMenuCursorMask);
}

// Turns a button press in the menu into the next step. A negative value goes back to the list with
// the windows still open; otherwise the row under the cursor decides. Returning 0 keeps the menu's
// frame loop running.
s32 CatalonHandleActionResult(s32 chosen) {
    CatalonMenuWindow& menu = gCatalon.indexScreen.menuWindow;
    if (chosen < 0) {
        CatalonSound(kSoundCancel);
        return CatalonAnswer(CATALON_SCREEN_INDEX);
    }
    const s32 row = menu.menu.cursor;
    // The range test comes first because the row then indexes itemFlags.
    if (row < 0 || row >= CATALON_ACTION_ROWS || (menu.itemFlags[row] & UI_ITEM_DISABLED) != 0) {
        CatalonSound(kSoundRefused);
        return 0;
    }
    switch (row) {
    case CATALON_ACTION_ENTRY:
        // The cry starts while the windows are still closing, and the entry window is set up
        // before the entry screen is reached.
        Cry_PlayFromCatalon(gCatalon.selectedCatalonIndex + 1);
        Catalon_InitEntryWindow(&gCatalon.indexScreen.entryWindow, 44, 84);
        CatalonCloseIndexWindows();
        sCatalonIndex.closing = 1;
        sCatalonIndex.pendingScreen = CATALON_SCREEN_ENTRY;
        return 0;
    case CATALON_ACTION_CRY:
        // No confirm sound here, because Catalon_PlayCry starts the cry straight away.
        return CatalonAnswer(CATALON_SCREEN_CRY);
    case CATALON_ACTION_AREA_MAP:
        CatalonSound(kSoundCursorConfirm);
        return CatalonAnswer(CATALON_SCREEN_AREA_MAP);
    // Every row without a case of its own leaves the whole catalogue, not just the menu, going
    // through the closing animation like B on the list does.
    default:
        CatalonSound(kSoundCancel);
        CatalonCloseIndexWindows();
        sCatalonIndex.closing = 1;
        sCatalonIndex.pendingScreen = CATALON_SCREEN_LEAVE;
        return 0;
    }
}

s32 CatalonActionFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    CatalonDrawActionScreen();
    if (sCatalonIndex.closing != 0) {
        return gCatalon.indexScreen.listWindow.window.state == WINDOW_CLOSED
                   ? CatalonAnswer(sCatalonIndex.pendingScreen)
                   : 0;
    }
    CatalonMenuWindow& menu = gCatalon.indexScreen.menuWindow;
    if (!CatalonWindowOpen(menu.window) || Menu_UpdateCursor(&menu.menu) != 0) {
        return 0;
    }
    // B is tested first, so pressing both buttons in one frame cancels.
    const s32 chosen = Cont_Player1Pressed(kB) ? -1 : Cont_Player1Pressed(kA) ? 1 : 0;
    return chosen != 0 ? CatalonHandleActionResult(chosen) : 0;
}

// Reads no input, so the player can't move or cancel until the cry ends or the frame bound is
// reached. The counter is passed before it is incremented: the first frame passes 0, the second 1.
s32 CatalonCryFrame(u8 /*fadeMode*/) {
    BgStage_DrawFrame();
    Catalon_DrawActionMenu(&gCatalon.indexScreen.menuWindow, 0xFFFD);
    return Catalon_CryPlaying(sCatalonIndex.cryFrames++) == 0 ? CatalonAnswer(CATALON_SCREEN_MENU) : 0;
}

s32 CatalonFadeFrame(u8 /*fadeMode*/) {
    Catalon_DrawFadeFrame();
    return 0;
}

// Fading in counts the timer up from 0 and fading out counts it down from CATALON_FADE_FRAMES. The
// callback always returns 0, so the frame count passed here is what ends the fade;
// Catalon_DrawFadeFrame moves the timer.
void CatalonFade(bool out) {
    sCatalonIndex.fadingOut = out ? 1 : 0;
    sCatalonIndex.fadeTimer = out ? CATALON_FADE_FRAMES : 0;
    BgStage_RunUntilCondition(CATALON_FADE_FRAMES, CatalonFadeFrame);
}

// Clears gCatalon and sCatalonIndex, including the port and the area map images. It therefore has
// to run before Catalon_Main stores the port or attaches those images to a stage. gCatalonData is
// left alone.
void Reset() {
    ResetEntryPage();
    ResetIndexTexts();
    CatalonAreaMapFragment::ResetScene();
    CatalonAreaMapFragment::Reset();
    CatalonAreaMapFragment::ResetFrames();
    sCatalonIndex = {};
    gCatalon = {};
}

} // namespace CatalonFragment

extern "C" {

// Colours of our own until the game's data replaces them: the texts stay empty without it.
CatalonData gCatalonData = {
    .screenTint = {40, 88, 120, 255},
    .panel = {24, 48, 88, 255},
    .rowLine = {120, 160, 200, 255},
    .listFooter = {16, 32, 64, 255},
    .countsFill = {32, 64, 96, 255},
    .countsSecond = {16, 32, 48, 255},
    .descriptionTop = {32, 48, 96, 255},
    .descriptionBottom = {16, 24, 48, 255},
    .assets = {{kCommonMenu1Ui.romStart, kCommonMenu1Ui.romEnd}, {0, 0}},
};

// Species numbers start at 1 and the table at 0, so species 1 reads element 0. Anything outside 1
// to SPECIES_RECORD_COUNT gives null, which callers must check.
const SpeciesInfo* Catalon_SpeciesInfo(s32 species) {
    return species >= 1 && species <= SPECIES_RECORD_COUNT ? &gSpeciesInfoTable[species - 1] : nullptr;
}

// Formats into dst and returns dst so the call can sit inside a print call. With a usable buffer
// the result is always terminated: a null format or a formatting error leaves it empty, and text
// that is too long is cut to cap - 1 characters.
char* Catalon_FormatLabel(char* dst, size_t cap, const char* fmt, ...) {
    if (dst == nullptr || cap == 0) {
        return dst;
    }
    dst[0] = '\0';
    if (fmt == nullptr) {
        return dst;
    }
    va_list ap;
    va_start(ap, fmt);
    va_list note;
    // vsnprintf uses up ap, so the later note needs its own copy, made before that call.
    va_copy(note, ap);
    if (std::vsnprintf(dst, cap, fmt, ap) < 0) {
        dst[0] = '\0';
    }
    va_end(ap);
    Port_Text_NoteFormatted(dst, fmt, note);
    va_end(note);
    return dst;
}

// Answers 1 while the cry should still be waited for. After CATALON_CRY_FRAME_BOUND frames it
// answers 0 even if the sound is still playing, so a cry that never ends can't hold the screen.
s32 Catalon_CryPlaying(s32 framesWaited) {
    if (Cry_IsPlaying() == 0) {
        return 0;
    }
    if (framesWaited >= CATALON_CRY_FRAME_BOUND) {
        // Equality keeps the warning to one line per wait, provided that the caller counts up from
        // 0 in steps of one.
        if (framesWaited == CATALON_CRY_FRAME_BOUND) {
            SPDLOG_WARN("catalon: the cry has not ended after {} frames; going on", framesWaited);
        }
        return 0;
    }
    return 1;
}

// Gives 0 for an invalid species or when there is no port, so callers need no checks of their own.
// The list drawing shows the name from level 1, a mark from level 2 and the held mark at level 3.
s32 Catalon_GetProgressLevel(s32 species) {
    if (species < 1 || species > SPECIES_RECORD_COUNT || gCatalon.tobikPort < 0) {
        return 0;
    }
    return TobikSave_GetSpeciesProgressLevel(gCatalon.tobikPort, species);
}

// Searches downwards and stops at the first species with progress. It returns a one-based number,
// or 0 if there is none: with 25 as the highest it returns 25, and Catalon_Main stores 24.
s32 Catalon_GetHighestSeenSpeciesIndex(void) {
    for (s32 species = SPECIES_RECORD_COUNT; species >= 1; species--) {
        if (Catalon_GetProgressLevel(species) > 0) {
            return species;
        }
    }
    return 0;
}

// Maps a zero-based list row to a species number, or 0 if there is none. In number order row 0 is
// species 1; in the other order row 0 asks for entry 1 of the kana table, and an entry out of
// range also becomes 0.
s32 Catalon_SpeciesOfRow(s32 row) {
    if (row < 0 || row >= SPECIES_RECORD_COUNT) {
        return 0;
    }
    if (gCatalon.indexScreen.listWindow.sortByKana == 0) {
        return row + 1;
    }
    const s32 species = Species_GetKanaOrderEntry(row + 1);
    return species >= 1 && species <= SPECIES_RECORD_COUNT ? species : 0;
}

// Needs both stage contexts to be set already. The first menu image holds a colour image and then
// the pool; the second holds a colour image, the load buffer and then the depth image. Using the
// area map therefore overwrites the menu stage's pictures.
void Catalon_InitFramebuffers(void) {
    using namespace CatalonFragment;
    // The area map draws at 320 x 240 inside the menu stage's two 640 x 480 images; without them it has no memory.
    StageContext* menuStage = gCatalon.menuStageContext;
    if (menuStage == nullptr || menuStage->renderTargetCount < 2 || menuStage->renderTargets[0] == nullptr ||
        menuStage->renderTargets[1] == nullptr) {
        SPDLOG_WARN("catalon: the menu stage has no two images; the area map gets no memory");
        return;
    }
    u8* first = static_cast<u8*>(menuStage->renderTargets[0]->img_p);
    u8* second = static_cast<u8*>(menuStage->renderTargets[1]->img_p);
    // These two checks stop the build if a larger pool or load buffer would run past the end of a
    // 614400-byte menu image.
    static_assert(kAreaMapImageBytes + CATALON_AREA_MAP_POOL_SIZE <= kScreenBytes);
    static_assert(kAreaMapImageBytes + CATALON_AREA_MAP_LOAD_SIZE + kAreaMapImageBytes <= kScreenBytes);
    gCatalon.areaMapPool = first + kAreaMapImageBytes;
    gCatalon.areaMapLoadBuffer = second + kAreaMapImageBytes;
    // Without images of its own the area map's frames would draw on into whatever image the list chose last: the
    // icon rendered before them would be cleared by the stage, and never read back.
    StageContext* mapStage = gCatalon.areaMapStageContext;
    if (mapStage == nullptr) {
        return;
    }
    GfxImage* images = sCatalonIndex.areaMapImages;
    GfxImage_Initialize(&images[0], 0, IMAGE_SIZE_BITS_16, kAreaMapWidth, kAreaMapHeight, first);
    GfxImage_Initialize(&images[1], 0, IMAGE_SIZE_BITS_16, kAreaMapWidth, kAreaMapHeight, second);
    // Placed directly after the load buffer and attached to both colour images below, so one depth
    // image serves the two.
    GfxImage_Initialize(&images[2], 0, IMAGE_SIZE_BITS_16, kAreaMapWidth, kAreaMapHeight,
                        second + kAreaMapImageBytes + CATALON_AREA_MAP_LOAD_SIZE);
    for (s32 i = 0; i < 2; i++) {
        GfxImage_AttachDepthBuffer(&images[i], &images[2]);
        mapStage->renderTargets[i] = &images[i];
    }
}

void Catalon_InitIndexScreen(void) {
    using namespace CatalonFragment;
    sCatalonIndex.summaryPort = gCatalon.tobikPort;
    if (gCatalon.tobikPort != -1) {
        TobikSave_BuildPortSummary(&sCatalonIndex.summary, gCatalon.tobikPort);
    }
    Catalon_InitIndexWindows(&gCatalon.indexScreen);
}

// Sets up the three index windows at their screen positions. The entry window is only cleared
// here; choosing the entry action initializes it.
void Catalon_InitIndexWindows(CatalonIndexScreen* screen) {
    Catalon_InitListWindow(&screen->listWindow, 54, 85);
    Catalon_InitCountsWindow(&screen->countsWindow, 342, 114);
    Catalon_InitActionMenuWindow(&screen->menuWindow, 390, 262);
    screen->entryWindow = Window{};
}

void Catalon_InitListWindow(CatalonListWindow* window, s32 x, s32 y) {
    using namespace CatalonFragment;
    *window = CatalonListWindow{};
    Window_SetRect(&window->window.frame, x, y, 272, 366);
    window->window.frame.style = 0x801;
    window->window.frame.color = gCatalonData.panel;
    window->window.title = gCatalonData.title;
    // The view stays in table order whichever order is shown. Rows are drawn from their row number
    // through Catalon_SpeciesOfRow, so changing the order needs no rebuilt table.
    TableView_Initialize(&window->entries, gSpeciesInfoTable, SPECIES_RECORD_SIZE, SPECIES_RECORD_COUNT,
                         SPECIES_RECORD_COUNT);
    // Eight rows of 36 take 288 pixels. Drawn from y + 22 they end at y + 310, above the divider
    // at y + 325.
    ScrollList_Init(&window->list, &window->entries, window->itemFlags, kListRows, Catalon_DrawListRow, kRowWidth,
                    kRowHeight);
    window->list.options |= MENU_OPTION_CURSOR_FRAME;
    window->sortByKana = 0;
}

void Catalon_InitCountsWindow(Window* window, s32 x, s32 y) {
    *window = Window{};
    Window_SetRect(&window->frame, x, y, 248, 104);
    window->frame.style = 0x1006;
    window->frame.color = gCatalonData.countsFill;
    window->frame.color2 = gCatalonData.countsSecond;
}

void Catalon_InitActionMenuWindow(CatalonMenuWindow* window, s32 x, s32 y) {
    using namespace CatalonFragment;
    *window = CatalonMenuWindow{};
    // A width of 180 less 6 on each side gives the 168-pixel cells, and a height of 168 less 12
    // above and below leaves room for 144 / 36 = 4 rows.
    Window_SetRect(&window->window.frame, x, y, 180, 168);
    window->window.frame.style = 0x1000;
    window->window.frame.color = gCatalonData.panel;
    for (s32 i = 0; i < CATALON_ACTION_ROWS; i++) {
        // The cast only fits the slot's type; Catalon_DrawActionMenuRow reads the label as const
        // text again.
        window->itemSlots[i] = const_cast<char*>(gCatalonData.actionLabels[i]);
    }
    TableView_Initialize(&window->items, window->itemSlots, sizeof(void*), CATALON_ACTION_ROWS, CATALON_ACTION_ROWS);
    Menu_Init(&window->menu, &window->items, window->itemFlags, Catalon_DrawActionMenuRow, kActionCellWidth,
              kActionCellHeight);
    window->menu.options |= MENU_OPTION_CURSOR_FRAME;
}

s32 Catalon_RunIndexScreen(void) {
    // An earlier pass may have left this at 1, for example on the way to the entry page. Without
    // the reset the first frames would ignore input and wait for the window to close.
    CatalonFragment::sCatalonIndex.closing = 0;
    return CatalonFragment::CatalonRunFrames(CatalonFragment::CatalonIndexFrame);
}

s32 Catalon_RunActionMenu(void) {
    CatalonFragment::sCatalonIndex.closing = 0;
    return CatalonFragment::CatalonRunFrames(CatalonFragment::CatalonActionFrame);
}

// The frame loop's answer is dropped because a cry always leads back to the menu.
s32 Catalon_PlayCry(void) {
    Cry_PlayFromCatalon(gCatalon.selectedCatalonIndex + 1);
    CatalonFragment::sCatalonIndex.cryFrames = 0;
    CatalonFragment::CatalonRunFrames(CatalonFragment::CatalonCryFrame);
    return CATALON_SCREEN_MENU;
}

void Catalon_ReopenIndexWindows(void) {
    CatalonFragment::CatalonReopenIndexWindows();
}

const TobikSaveSummary* Catalon_PortSummary(void) {
    using namespace CatalonFragment;
    return sCatalonIndex.summaryPort != -1 ? &sCatalonIndex.summary : nullptr;
}

// Hands out the address and not the value, because Catalon_DrawFadeFrame steps the timer through
// it.
s32* Catalon_FadeTimer(void) {
    return &CatalonFragment::sCatalonIndex.fadeTimer;
}

s32* Catalon_FadingOut(void) {
    return &CatalonFragment::sCatalonIndex.fadingOut;
}

s32 Catalon_RunScreenLoop(void) {
    // Each sub-screen names the next; a bound keeps a broken chain from spinning forever without frames.
    s32 screen = CATALON_SCREEN_INDEX;
    while (screen != CATALON_SCREEN_LEAVE) {
        switch (screen) {
        case CATALON_SCREEN_INDEX:
            screen = Catalon_RunIndexScreen();
            break;
        case CATALON_SCREEN_MENU:
            screen = Catalon_RunActionMenu();
            break;
        case CATALON_SCREEN_ENTRY:
            Catalon_ShowEntry();
            screen = CATALON_SCREEN_INDEX;
            break;
        case CATALON_SCREEN_CRY:
            screen = Catalon_PlayCry();
            break;
        case CATALON_SCREEN_AREA_MAP:
            Catalon_ShowAreaMapScreen();
            Catalon_ReopenIndexWindows();
            screen = CATALON_SCREEN_INDEX;
            break;
        default:
            SPDLOG_ERROR("catalon: unknown sub-screen {}; leaving", screen);
            screen = CATALON_SCREEN_LEAVE;
            break;
        }
    }
    return 0;
}

s32 Catalon_Main(s32 /*unused0*/, intptr_t /*unused1*/) {
    using namespace CatalonFragment;
    Reset();
    gCatalon.tobikPort = TobikSave_GetActivePort();
    // Has to follow the port assignment, since progress reads as 0 without a port. The value is -1
    // when nothing has been seen.
    gCatalon.highestSeenIndex = Catalon_GetHighestSeenSpeciesIndex() - 1;
    gCatalon.selectedCatalonIndex = 0;
    // The font and assets are loaded after this push, and the pop below must use the same tag.
    MainPool_PushState(kTagBook);
    gCatalon.menuStageContext = StageContext_GetCurrent();
    gCatalon.areaMapStageContext = StageContext_Allocate(0, 1, 2, 1, 2, 0);
    Catalon_InitFramebuffers();
    if (gCatalon.tobikPort != -1) {
        // Done before the index screen builds its summary and before the held count is first
        // drawn.
        TobikSave_RebuildHeldSpecies(gCatalon.tobikPort);
    }
    TextService_Calls()->fontInit(kFontSizes, MAIN_POOL_SIDE_LEFT);
    Catalon_PrepareModels();
    CatalonLoadAssets();
    StageLoader_UpdateSegments();
    // Comes before the fade because the fade frames already draw the summary bar from the summary
    // built here.
    Catalon_InitIndexScreen();
    CatalonFade(false);
    Catalon_RunScreenLoop();
    CatalonFade(true);
    // Waits after the last fade frame before the font is freed and the pool state popped.
    StageLoader_WaitForRetrace();
    TextService_Calls()->fontFree();
    MainPool_PopState(kTagBook);
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
                       reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 0, 0);
    return GAME_STATE_MAIN_MENU;
}

} // extern "C"
