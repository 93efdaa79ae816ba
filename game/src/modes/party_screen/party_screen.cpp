/*
 * Runs the party screen from its setup to the return to the main menu. PartyScreen_Init builds the
 * renderers inside a pool of its own, loads the party, fades in, runs frames until the update
 * reports the end, fades out and tears down. Each frame draws first and then updates, and the
 * update gives input to the active window once that window is open. A change that closes a window
 * is two steps: PartyScreen_CloseWindow records the next state and window, and PartyScreen_Update
 * adopts them when the window has closed. Swaps reorder pointers in memory, and the cartridge
 * changes when the save prompt is answered with yes.
 */
#include "game/modes/party_screen/party_screen.h"

#include "game/handheld/link/decks.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/party_screen/party_compare.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/summary_compare.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace PartyScreenFragment {

constexpr u32 kTagView = 0x56494557; // "VIEW"
constexpr s32 kFontSizes = 28;
constexpr s32 kListX = 47;
constexpr s32 kListY = 77;
constexpr s32 kMenuX = 404;
constexpr s32 kMenuY = 291;
constexpr s32 kSummaryX = 44;
constexpr s32 kSummaryY = 84;
constexpr s32 kListPromptX = 202;
constexpr s32 kQuitPromptX = 212;
constexpr s32 kPromptY = 173;
constexpr s32 kPreviewWidth = 256;
constexpr s32 kPreviewHeight = 210;
constexpr s32 kPreviewViewWidth = 244;
constexpr s32 kIconSize = 40;
// Has to stay below WINDOW_CLOSE_TIMER, or PartyScreen_Update would take a redraw for a closing
// window and ignore its input.
constexpr s32 kRedrawTimer = 4;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
constexpr s32 kSoundSwap = 24;

// The fragment's data: reset on every load.
struct PartyFragmentState {
    PartyScreen screen{};
    // -1 means no active cartridge: PartyScreen_ReadParty then leaves the list empty and
    // PartyScreen_WriteParty returns 0 without touching a deck.
    s32 tobikPort = -1;
    s32 summaryPort = -1;
    // Filled when summaryPort is not -1; PartySummary hides it behind null otherwise.
    TobikSaveSummary portSummary{};
    // Created after PartyScreen_Init pushes its pool state and set back to null once that state is
    // popped, so its users test it first.
    VorpIconRenderer* iconList = nullptr;
    // Runs from 0 up to 8 during the fade in and back down to 0 during the fade out.
    s32 fadeStep = 0;
    // Set by the first frame of the fade out and cleared by Reset.
    s32 fadeOut = 0;

    bool operator==(const PartyFragmentState&) const = default;
};
PartyFragmentState sParty;
// The variable exists for its initializer, which registers the record during static
// initialization; nothing reads the value.
[[maybe_unused]] const bool kPartyScreenRegistered = Lumo::StateRecords::Register("party screen", sParty);

const TobikSaveSummary* PartySummary() {
    return sParty.summaryPort != -1 ? &sParty.portSummary : nullptr;
}

// The bound is the number of creatures read, not the six slots: with three in the party, index 3
// gives null. The lookup goes through crinPointers, so the index is a position on screen, after
// swaps.
BattleCrin* CrinAt(PartyScreen* screen, s32 i) {
    return i >= 0 && i < screen->crinList.count ? screen->crinPointers[i] : nullptr;
}

// A window that is still opening or closed keeps its timer, so a redraw request cannot disturb the
// opening.
void RedrawWindow(Window* window) {
    if (window->state > WINDOW_OPENING) {
        window->animTimer = kRedrawTimer;
    }
}

void ClearListFlags(PartyScreen* screen) {
    std::fill(std::begin(screen->listWindow.itemFlags), std::end(screen->listWindow.itemFlags), u16{0});
}

// Changes state at once, without PartyScreen_CloseWindow, because the swap takes place in the list
// window itself and nothing has to close. Clearing the flags removes the mark on the swap source.
void BackToList(PartyScreen* screen) {
    screen->state = PARTY_STATE_LIST;
    screen->activeWindow = &screen->listWindow.window;
    RedrawWindow(&screen->listWindow.window);
    ClearListFlags(screen);
}

void LoadAssets() {
    static constexpr s32 kSegments[2] = {1, 4};
    for (s32 i = 0; i < 2; i++) {
        const uintptr_t start = gPartyScreenArt.assets[i][0];
        const uintptr_t end = gPartyScreenArt.assets[i][1];
        // An empty range fails this test: the second default range is {0, 0}, so segment 4 is left
        // alone.
        if (start < end) {
            Asset_LoadToSegment(kSegments[i], start, end, MAIN_POOL_SIDE_LEFT);
        }
    }
}

// The preview and the icons share one model-load context; the summary's backdrops get pools of their own.
void CreateRenderers() {
    const uintptr_t* archive = gCrinSummaryArt.backdropArchive;
    if (archive[0] < archive[1]) {
        gCrinSummary.moveBackdropArchive = BinArchive_Open(archive[0], archive[1], 1, 1);
    } else {
        SPDLOG_INFO("party screen: no move backdrop archive; the move pages show none");
    }
    ModelLoadContext* context = VorpIcon_AllocFramebuffers(1);
    gCrinSummary.partyModelPreview = VorpIcon_CreateModelPreview(context, kPreviewWidth, kPreviewHeight, 0, 0,
                                                                 kPreviewViewWidth, kPreviewHeight, nullptr);
    sParty.iconList = VorpIcon_CreateRenderList(context, PARTY_SCREEN_CRINS, kIconSize, kIconSize);
    VorpIcon_OpenModelArchives();
    Fragment_Load(kOverlayFragment001.slot, kOverlayFragment001.romStart, kOverlayFragment001.romEnd);
    LoadAssets();
    // These buffers come from the pool state pushed by PartyScreen_Init and go away with it;
    // CrinSummary::Reset follows the pop there so that no pointers to them remain.
    gCrinSummary.moveBackdropWorkBuffer =
        static_cast<u8*>(MainPool_Alloc(CRIN_BACKDROP_WORK_BYTES, MAIN_POOL_SIDE_LEFT));
    for (s32 i = 0; i < CRIN_SUMMARY_MOVE_SLOTS; i++) {
        gCrinSummary.moveBackdropPools[i] =
            static_cast<u8*>(MainPool_Alloc(CRIN_BACKDROP_POOL_BYTES, MAIN_POOL_SIDE_LEFT));
    }
}

void OpenSavePrompt(PartyScreen* screen, s32 x) {
    SavePrompt_Init(&screen->savePrompt, x, kPromptY);
}

// A cursor move uses up the frame, so a button pressed together with it is not looked at. After
// that, a positive direction confirms and a negative one cancels.
void UpdateList(PartyScreen* screen) {
    PartyListWindow& list = screen->listWindow;
    if (Menu_UpdateCursor(&list.menu) != 0) {
        RedrawWindow(&list.window);
        return;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    if (direction > 0) {
        BattleCrin* crin = CrinAt(screen, list.menu.cursor);
        if (crin == nullptr) {
            // An empty party has no creature to act on.
            AudioService_Calls()->playSystemSound(kSoundRefused);
            return;
        }
        AudioService_Calls()->playSystemSound(kSoundConfirm);
        PartyScreen_InitActionMenu(&screen->actionMenu, kMenuX, kMenuY, crin);
        // The list is not closed here: it stays drawn behind the menu, and input moves to the menu
        // through activeWindow.
        screen->state = PARTY_STATE_ACTION_MENU;
        screen->activeWindow = &screen->actionMenu.window;
    } else if (direction < 0) {
        AudioService_Calls()->playSystemSound(kSoundCancel);
        // With an unsaved order the prompt opens over the list, which stays open. Without one, the
        // list closes first and the screen leaves when it has closed.
        if (screen->dirty != 0) {
            OpenSavePrompt(screen, kListPromptX);
            screen->state = PARTY_STATE_SAVE_PROMPT;
            screen->activeWindow = &screen->savePrompt.window;
        } else {
            PartyScreen_CloseWindow(screen, PARTY_STATE_LEAVING, nullptr);
        }
    }
}

// Acts on the menu's answer: 1 opens the summary, 2 starts a swap, 3 quits and -1 goes back to the
// list; 0 leaves things as they are. The creature meant is the one under the list's cursor, which
// cannot move while the menu is active.
void UpdateActionMenu(PartyScreen* screen) {
    const s32 cursor = screen->listWindow.menu.cursor;
    switch (PartyScreen_UpdateActionMenu(&screen->actionMenu)) {
    case 1: {
        AudioService_Calls()->playSystemSound(kSoundConfirm);
        PartyScreen_CloseWindow(screen, PARTY_STATE_SUMMARY_STATS, &screen->summaryWindow.window);
        screen->summaryWindow.moveSlot = 0;
        // PartyScreen_CloseWindow acts on the active window, here the action menu, so the list
        // behind it needs its own closing timer.
        screen->listWindow.window.animTimer = WINDOW_CLOSE_TIMER;
        CrinSummary_InitPageWindow(&screen->summaryWindow, kSummaryX, kSummaryY, CrinAt(screen, cursor));
        break;
    }
    case 2:
        AudioService_Calls()->playSystemSound(kSoundConfirm);
        PartyScreen_CloseWindow(screen, PARTY_STATE_SWAP, &screen->listWindow.window);
        // The mark makes the source row stand out while the partner is chosen; BackToList clears
        // it when the swap ends either way.
        screen->listWindow.itemFlags[cursor] |= PARTY_ROW_SWAP_SOURCE;
        screen->swapIndex = cursor;
        break;
    case 3:
        AudioService_Calls()->playSystemSound(kSoundCancel);
        if (screen->dirty != 0) {
            // The prompt is set up now but gets input after the action menu has closed, when
            // PartyScreen_Update makes it the active window.
            OpenSavePrompt(screen, kQuitPromptX);
            PartyScreen_CloseWindow(screen, PARTY_STATE_SAVE_PROMPT, &screen->savePrompt.window);
        } else {
            PartyScreen_CloseWindow(screen, PARTY_STATE_LEAVING, nullptr);
            screen->listWindow.window.animTimer = WINDOW_CLOSE_TIMER;
        }
        break;
    case -1:
        AudioService_Calls()->playSystemSound(kSoundCancel);
        PartyScreen_CloseWindow(screen, PARTY_STATE_LIST, &screen->listWindow.window);
        break;
    default:
        break;
    }
}

// Completes or cancels a swap begun in the action menu. swapIndex holds the source row and the
// list's cursor the target; cancelling leaves both the order and dirty as they were.
void UpdateSwap(PartyScreen* screen) {
    PartyListWindow& list = screen->listWindow;
    if (Menu_UpdateCursor(&list.menu) != 0) {
        RedrawWindow(&list.window);
        return;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    if (direction > 0) {
        AudioService_Calls()->playSystemSound(kSoundSwap);
        const s32 from = screen->swapIndex;
        const s32 to = list.menu.cursor;
        if (CrinAt(screen, from) != nullptr && CrinAt(screen, to) != nullptr) {
            // Exchanges pointers, not records: in a party A, B, C, swapping rows 0 and 2 shows C,
            // B, A while crins still holds A, B, C. Icon slots follow screen positions, so both
            // have to be assigned again.
            std::swap(screen->crinPointers[from], screen->crinPointers[to]);
            PartyScreen_SetIconSlot(from, screen->crinPointers[from], 0);
            PartyScreen_SetIconSlot(to, screen->crinPointers[to], 0);
        }
        // Even a creature swapped with itself counts as a change: leaving asks to save.
        screen->dirty = 1;
        BackToList(screen);
    } else if (direction < 0) {
        AudioService_Calls()->playSystemSound(kSoundCancel);
        BackToList(screen);
    }
}

void ReopenListFrom(PartyScreen* screen) {
    PartyScreen_CloseWindow(screen, PARTY_STATE_LIST, &screen->listWindow.window);
    // Opening the summary put the closing timer on the list. While that value stands,
    // PartyScreen_Update passes no input to the list, so it is cleared here.
    screen->listWindow.window.animTimer = 0;
}

// Confirm moves forward and cancel moves back through list, stats and moves, with confirm on the
// moves page returning to the list. On the moves page, a cursor move takes the frame before
// buttons are read.
void UpdateSummary(PartyScreen* screen) {
    CrinSummaryWindow& summary = screen->summaryWindow;
    if (screen->state == PARTY_STATE_SUMMARY_MOVES && CrinSummary_UpdateMoveCursor(&summary) != 0) {
        return;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    if (direction == 0) {
        return;
    }
    const bool statsPage = screen->state == PARTY_STATE_SUMMARY_STATS;
    // True for confirm on the stats page and for cancel on the moves page, the two cases that
    // switch pages. Cancel on stats and confirm on moves fall through and leave the summary.
    if ((direction > 0) == statsPage) {
        AudioService_Calls()->playSystemSound(direction > 0 ? kSoundConfirm : kSoundCancel);
        // Both pages share one window, so the state changes directly and a redraw is enough.
        screen->state = statsPage ? PARTY_STATE_SUMMARY_MOVES : PARTY_STATE_SUMMARY_STATS;
        RedrawWindow(&summary.window);
        return;
    }
    AudioService_Calls()->playSystemSound(direction > 0 ? kSoundConfirm : kSoundCancel);
    ReopenListFrom(screen);
}

// Answer 1 saves and leaves, 2 leaves without saving, and -1 returns to the list with dirty still
// set, so the next attempt to leave asks again. Other values keep the prompt open.
void UpdateSavePrompt(PartyScreen* screen) {
    const s32 answer = SavePrompt_Update(&screen->savePrompt);
    if (answer == 1 || answer == 2) {
        if (answer == 1) {
            // Drawn before the write, because the write runs to its end inside this same call and
            // no ordinary frame is drawn meanwhile.
            Save_DrawReportingWindow(&screen->savePrompt);
            PartyScreen_WriteParty(&screen->crinList, screen);
        }
        PartyScreen_CloseWindow(screen, PARTY_STATE_LEAVING, nullptr);
        screen->listWindow.window.animTimer = WINDOW_CLOSE_TIMER;
    } else if (answer == -1) {
        PartyScreen_CloseWindow(screen, PARTY_STATE_LIST, &screen->listWindow.window);
    }
}

void Reset() {
    sParty = PartyFragmentState{};
    CrinSummary::Reset();
}

} // namespace PartyScreenFragment

extern "C" {

// The text pointers not named here start as null; PartyScreen_DrawRowText has a fallback format
// for a null levelFormat.
PartyScreenArt gPartyScreenArt = {
    .tint = {40, 64, 96, 255},
    .panel = {24, 40, 72, 255},
    .swapFrame = {255, 120, 80, 255},
    .separator = {16, 24, 48, 255},
    .footerPrim = {16, 24, 48, 255},
    .footerEnv = {48, 72, 120, 255},
    .assets = {{kCommonMenu1Ui.romStart, kCommonMenu1Ui.romEnd}, {0, 0}},
};

PartyScreen* PartyScreen_Get(void) {
    return &PartyScreenFragment::sParty.screen;
}

VorpIconRenderer* PartyScreen_IconRenderer(void) {
    return PartyScreenFragment::sParty.iconList;
}

s32 PartyScreen_ActivePort(void) {
    return PartyScreenFragment::sParty.tobikPort;
}

// Requests without a renderer, outside the six slots or without a creature are ignored, so callers
// need not check first.
void PartyScreen_SetIconSlot(s32 slot, BattleCrin* crin, u16 fill) {
    VorpIconRenderer* icons = PartyScreenFragment::sParty.iconList;
    if (icons != nullptr && slot >= 0 && slot < PARTY_SCREEN_CRINS && crin != nullptr) {
        VorpIcon_SetCrinSlot(icons, slot, crin, fill);
    }
}

void PartyScreen_DrawIcon(s32 x, s32 y, s32 slot) {
    VorpIconRenderer* icons = PartyScreenFragment::sParty.iconList;
    u8* image = icons != nullptr ? VorpIcon_GetImage(icons, slot) : nullptr;
    if (image != nullptr) {
        UiService_Calls()->drawTextureRgba16(x, y, 40, 40, image, 40, UiKit::kCopyMode);
    }
}

// Expects table->rows to have room for six creature records. The count is zeroed before anything
// can fail, so each early return leaves a valid empty table.
void PartyScreen_ReadParty(ByteMatrix* table) {
    using namespace PartyScreenFragment;
    table->count = 0;
    if (sParty.tobikPort == -1) {
        return;
    }
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    DeckHandle* deck = linkCalls.deckOpen(DECK_TOBIK_PARTY, sParty.tobikPort, 0, DECK_MODE_READ);
    if (deck == nullptr) {
        SPDLOG_ERROR("party screen: the party of port {} could not be opened; an empty list is shown",
                     sParty.tobikPort);
        return;
    }
    const s32 read = linkCalls.deckReadEntries(table->rows, PARTY_SCREEN_CRINS, deck);
    // Keeps the count usable as an index limit: a negative result such as -1 becomes 0, and
    // nothing above 6 gets through.
    table->count = std::clamp(read, 0, PARTY_SCREEN_CRINS);
    linkCalls.deckCloseAndFlush(deck);
}

// The order of steps matters: pointers return to cartridge order, the records are read through
// crinTable, and crinList then takes the count found. The list window comes last because its menu
// is built on crinList.
void PartyScreen_SetupList(PartyScreen* screen) {
    using namespace PartyScreenFragment;
    screen->state = PARTY_STATE_LIST;
    screen->nextState = 0;
    screen->activeWindow = &screen->listWindow.window;
    screen->nextWindow = nullptr;
    screen->dirty = 0;
    for (s32 i = 0; i < PARTY_SCREEN_CRINS; i++) {
        screen->crinPointers[i] = &screen->crins[i];
    }
    TableView_Initialize(&screen->crinTable, screen->crins, sizeof(BattleCrin), PARTY_SCREEN_CRINS, 0);
    PartyScreen_ReadParty(&screen->crinTable);
    TableView_Initialize(&screen->crinList, screen->crinPointers, sizeof(BattleCrin*), PARTY_SCREEN_CRINS,
                         screen->crinTable.count);
    if (sParty.iconList != nullptr) {
        VorpIcon_ResetSlots(sParty.iconList);
    }
    for (s32 i = 0; i < screen->crinTable.count; i++) {
        // The fill is the row colour in 16-bit form, so an icon's background matches the box drawn
        // behind it.
        PartyScreen_SetIconSlot(i, &screen->crins[i], UiKit::To5551(gPartyScreenArt.panel));
    }
    PartyScreen_InitList(&screen->listWindow, kListX, kListY, &screen->crinList);
}

void PartyScreen_Load(void) {
    using namespace PartyScreenFragment;
    sParty.tobikPort = sParty.summaryPort = TobikSave_GetActivePort();
    if (sParty.tobikPort != -1) {
        TobikSave_BuildPortSummary(&sParty.portSummary, sParty.tobikPort);
    }
    PartyScreen_SetupList(&sParty.screen);
}

// Returns 1 as soon as the save is written, at the first attempt or through the error loop, and 0
// without a cartridge, without a deck or when the loop gives up. The list must be one whose rows
// are creature pointers, such as crinList; crinTable holds whole records and would be misread by
// the cast below.
s32 PartyScreen_WriteParty(ByteMatrix* list, PartyScreen* screen) {
    using namespace PartyScreenFragment;
    const s32 port = sParty.tobikPort;
    if (port == -1) {
        return 0;
    }
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    linkCalls.tobikValidateBeforeWrite(port);
    DeckHandle* deck = linkCalls.deckOpen(DECK_TOBIK_PARTY, port, 0, DECK_MODE_REWRITE);
    if (deck == nullptr) {
        SPDLOG_ERROR("party screen: the party of port {} could not be opened for writing; the cartridge keeps its "
                     "order",
                     port);
        return 0;
    }
    auto* const* order = reinterpret_cast<BattleCrin* const*>(list->rows);
    for (s32 i = 0; i < list->count; i++) {
        // Entries go out singly because the records do not lie in screen order. After a swap of
        // rows 0 and 2, order[0] points at crins[2], so the third record read is the first one
        // written.
        linkCalls.deckWriteEntries(order[i], 1, deck);
    }
    linkCalls.deckCloseAndFlush(deck);
    // 0 means the save failed. The error loop can still bring it to success, in which case the
    // function goes on to return 1.
    if (linkCalls.tobikRebuildAndWriteSave(port) == 0) {
        const s32 written = TobikSave_RunReportErrorLoop(port);
        PartyScreen_Draw(screen);
        BgStage_AdvanceFrame();
        if (written == 0) {
            SPDLOG_ERROR("party screen: the cartridge save on port {} could not be written", port);
            return 0;
        }
    }
    linkCalls.tobikRequireBrelPresent(port);
    return 1;
}

// Starts the closing and changes neither state nor activeWindow, so the old state goes on being
// drawn until PartyScreen_Update sees the window closed. Leaving passes a null window, as nothing
// opens after it.
void PartyScreen_CloseWindow(PartyScreen* screen, s32 nextState, Window* nextWindow) {
    if (screen->activeWindow != nullptr) {
        screen->activeWindow->animTimer = WINDOW_CLOSE_TIMER;
    }
    screen->nextState = nextState;
    screen->nextWindow = nextWindow;
}

// Returns 1 once the state is PARTY_STATE_LEAVING and 0 otherwise. Input reaches a state's handler
// when the active window is open or settled and not on its way to closing, which keeps a press
// from being handled twice during a transition.
s32 PartyScreen_Update(PartyScreen* screen) {
    using namespace PartyScreenFragment;
    if (screen->state == PARTY_STATE_LEAVING) {
        return 1;
    }
    // No active window counts as a closed one, so the pending state is adopted right away.
    const s32 windowState = screen->activeWindow != nullptr ? screen->activeWindow->state : WINDOW_CLOSED;
    if (windowState == WINDOW_CLOSED) {
        // The handover takes a frame of its own: the new state gets no input until a later call,
        // after its window has been drawn.
        screen->state = screen->nextState;
        if (screen->state == PARTY_STATE_LEAVING) {
            return 1;
        }
        screen->nextState = 0;
        screen->activeWindow = screen->nextWindow;
        return 0;
    }
    if (windowState != WINDOW_OPEN && windowState != WINDOW_SETTLED) {
        return 0;
    }
    // A window already closing waits for the gate above.
    if (screen->activeWindow->animTimer >= WINDOW_CLOSE_TIMER) {
        return 0;
    }
    switch (screen->state) {
    case PARTY_STATE_LIST:
        UpdateList(screen);
        break;
    case PARTY_STATE_ACTION_MENU:
        UpdateActionMenu(screen);
        break;
    case PARTY_STATE_SWAP:
        UpdateSwap(screen);
        break;
    case PARTY_STATE_SUMMARY_STATS:
    case PARTY_STATE_SUMMARY_MOVES:
        UpdateSummary(screen);
        break;
    case PARTY_STATE_SAVE_PROMPT:
        UpdateSavePrompt(screen);
        break;
    default:
        SPDLOG_ERROR("party screen: unknown state {}; back to the list", screen->state);
        BackToList(screen);
        break;
    }
    return 0;
}

void PartyScreen_DrawBackground(void) {
    const Color_RGBA8& c = gPartyScreenArt.tint;
    Ui_DrawTintedScreenBackground(56, 480, c.r, c.g, c.b);
}

// Serves both fades. Going in, it draws steps 0 to 7 and leaves fadeStep at 8; the first call of
// the fade out finds 8, sets fadeOut and drops to 7, and the following calls draw 6 down to 0. At
// an eighth per step, the tint goes from 0 to 0.875 and back.
s32 PartyScreen_FadeFrame(u8 /*fadeMode*/) {
    using namespace PartyScreenFragment;
    if (sParty.fadeStep > PARTY_SCREEN_FADE_FRAMES - 1) {
        sParty.fadeOut = 1;
        sParty.fadeStep--;
    } else if (sParty.fadeOut != 0) {
        sParty.fadeStep--;
    }
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, PartySummary(), gPartyScreenArt.barLabel, sParty.summaryPort);
    const Color_RGBA8 tint = Color_InterpolateFromGray(gPartyScreenArt.tint, sParty.fadeStep * 0.125f);
    Ui_DrawTintedScreenBackground(56, 480, tint.r, tint.g, tint.b);
    if (sParty.fadeOut == 0) {
        sParty.fadeStep++;
    }
    return 0;
}

s32 PartyScreen_RunFrame(u8 /*fadeMode*/) {
    using namespace PartyScreenFragment;
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    GeoRender_AdvanceFrameCounter();
    BgStage_DrawFrame();
    TobikSave_DrawSummaryBar(0, PartySummary(), gPartyScreenArt.barLabel, sParty.summaryPort);
    // Drawing comes first because the draw functions hand the windows to
    // Window_UpdateAndDrawFrame, and PartyScreen_Update then decides by the window states.
    PartyScreen_Draw(&sParty.screen);
    return PartyScreen_Update(&sParty.screen);
}

s32 PartyScreen_Init(s32 /*mode*/, intptr_t /*context*/) {
    using namespace PartyScreenFragment;
    // Needed on each entry: the last fade out leaves fadeOut set, and with it the next fade in
    // would count down from 0.
    Reset();
    MainPool_PushState(kTagView);
    TextService_Calls()->fontInit(kFontSizes, MAIN_POOL_SIDE_LEFT);
    CreateRenderers();
    // Has to follow CreateRenderers, as PartyScreen_SetupList assigns the creatures to icon slots
    // and skips that without a renderer.
    PartyScreen_Load();
    StageLoader_UpdateSegments();
    BgStage_RunUntilCondition(PARTY_SCREEN_FADE_FRAMES, PartyScreen_FadeFrame);
    BgStage_RunUntilCondition(0, PartyScreen_RunFrame);
    BgStage_RunUntilCondition(PARTY_SCREEN_FADE_FRAMES, PartyScreen_FadeFrame);
    StageLoader_WaitForRetrace();
    TextService_Calls()->fontFree();
    MainPool_PopState(kTagView);
    CrinSummary::Reset();
    sParty.iconList = nullptr;
    // The queued call brings in the main menu's overlay, to go with the game state returned below.
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romStart)),
                       reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayMainMenu.romEnd)), 0, 0);
    return GAME_STATE_MAIN_MENU;
}

} // extern "C"
