// The handheld player's launch overlay: renders 40x40 icons of the creatures in the cartridge's party and fills the
// launch parameters (unlocked frames, button choices, the party and its icons) before the emulator starts.

#include "game/gfx/gfx_buffer.h"
#include "game/handheld/link/decks.h"
#include "game/input/controller.h"
#include "game/models/model_loader.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/state_overlays.h"
#include "game/records/battle_crin_compare.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/vorp_icon.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr u32 kPartyIconsTag = 0x50524550; // "PREP"
constexpr u32 kPartyIconsArenaUnits = 0x10000;
constexpr s32 kPartyIconsSize = 40;
constexpr s32 kPartyIconsFrames = 8;
constexpr u32 kPartyIconsBytes = TOBIK_ICON_PIXELS * sizeof(u16);

// The overlay's state, reset whole with the rest of the game's.
struct PartyIconsState {
    // Held here rather than in the pool, so the party and its count outlast the pool state of the
    // run.
    BattleCrin partyIconsParty[TOBIK_ICON_COUNT] = {};
    s32 partyIconsCount = 0;
    // Null outside a run, and during one when there was no room; each use checks it first.
    VorpIconRenderer* partyIconsRenderer = nullptr;
    bool operator==(const PartyIconsState&) const = default;
};
PartyIconsState sPartyIcons;
[[maybe_unused]] const bool kPartyIconsRegistered =
    Lumo::StateRecords::Register("screen overlay stand-ins, party icons", sPartyIcons);

// The cartridge's party through its deck; none when the cartridge's main data cannot be loaded.
s32 PartyIconsLoadFromDeck(s32 port) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    // Cleared before any early return, so a failed or short read leaves no creatures from an
    // earlier run.
    std::memset(sPartyIcons.partyIconsParty, 0, sizeof sPartyIcons.partyIconsParty);
    if (port < 0 || port > 3 || linkCalls.tobikEnsureMainDataLoaded(port) == 0) {
        return 0;
    }
    DeckHandle* deck = linkCalls.deckOpen(DECK_TOBIK_PARTY, port, 0, DECK_MODE_READ);
    if (deck == nullptr) {
        return 0;
    }
    // The deck is closed whatever the read returns; the result is judged only afterwards.
    const s32 read = linkCalls.deckReadEntries(sPartyIcons.partyIconsParty, TOBIK_ICON_COUNT, deck);
    linkCalls.deckCloseAndFlush(deck);
    // A negative result counts as an empty party, and the upper limit keeps later loops inside the
    // array.
    return read < 0 ? 0 : read > TOBIK_ICON_COUNT ? TOBIK_ICON_COUNT : read;
}

// Gives the icon renderer one step per frame before the stage draws. It returns 0 each time, so
// the loop runs for its full kPartyIconsFrames.
s32 PartyIconsFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    if (sPartyIcons.partyIconsRenderer != nullptr) {
        VorpIcon_ProcessAllSlots(sPartyIcons.partyIconsRenderer);
    }
    BgStage_DrawFrame();
    return 0;
}

// Copies settings, party count and icons into the caller's block. It must run while the renderer
// still exists, as the pictures are read from it.
void PartyIconsFillParams(TobikPlayerLaunchParams* params) {
    s8 frames = 0;
    s32 buttons = 0;
    SaveService_Calls()->getTobikPlayerSettings(&frames, &buttons);
    params->framesUnlocked = static_cast<u8>(frames);
    params->buttonConfig = static_cast<s16>(buttons);
    params->partyCount = static_cast<u8>(sPartyIcons.partyIconsCount);
    // A caller without an icon buffer still gets the settings and the count.
    if (params->partyIcons == nullptr) {
        return;
    }
    // Goes over every icon slot, not just the party: a slot without a creature or picture is
    // zeroed, so the buffer keeps no old pixels.
    for (s32 i = 0; i < TOBIK_ICON_COUNT; i++) {
        u16* icon = params->partyIcons + i * TOBIK_ICON_PIXELS;
        const u8* image = i < sPartyIcons.partyIconsCount && sPartyIcons.partyIconsRenderer != nullptr
                              ? VorpIcon_GetImage(sPartyIcons.partyIconsRenderer, i)
                              : nullptr;
        if (image != nullptr) {
            std::memcpy(icon, image, kPartyIconsBytes);
        } else {
            std::memset(icon, 0, kPartyIconsBytes);
        }
    }
}

} // namespace

extern "C" {

// Sets up a pool state and a stage, loads the party, runs a few frames to render the icons, copies
// the results out and takes it all down. Failures only reduce the result: without a renderer or
// stage the parameters are still filled.
s32 TobikPlayer_PreparePartyIcons(s32 port, intptr_t paramsAddress) {
    auto* params = reinterpret_cast<TobikPlayerLaunchParams*>(paramsAddress);
    MainPool_PushState(kPartyIconsTag);
    Gfx_InitDisplayListBuffers(kPartyIconsArenaUnits, MAIN_POOL_SIDE_LEFT);
    StageContext* screen = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    ModelLoadContext* context = VorpIcon_AllocFramebuffers(1);
    sPartyIcons.partyIconsRenderer =
        context != nullptr ? VorpIcon_CreateRenderList(context, TOBIK_ICON_COUNT, kPartyIconsSize, kPartyIconsSize)
                           : nullptr;
    if (sPartyIcons.partyIconsRenderer == nullptr) {
        SPDLOG_WARN("Tobik Player: no room for the party icons; the loading screen shows empty panels");
    }
    VorpIcon_OpenModelArchives();
    sPartyIcons.partyIconsCount = PartyIconsLoadFromDeck(port);
    // Slot i shows party entry i, the same numbering PartyIconsFillParams uses to fetch the
    // pictures.
    for (s32 i = 0; i < sPartyIcons.partyIconsCount && sPartyIcons.partyIconsRenderer != nullptr; i++) {
        VorpIcon_SetCrinSlot(sPartyIcons.partyIconsRenderer, i, &sPartyIcons.partyIconsParty[i], 0);
    }
    // Comes before PartyIconsFillParams, which asks the save service for the player's settings.
    SaveService_Calls()->loadSram();
    if (screen != nullptr) {
        StageContext_Activate(screen);
        BgStage_RunUntilCondition(kPartyIconsFrames, PartyIconsFrame);
        StageContext_Deactivate();
    }
    if (params != nullptr) {
        PartyIconsFillParams(params);
    }
    // Dropped before the pop, so that no pointer from this run stays in the state; the count is
    // kept for the return value.
    sPartyIcons.partyIconsRenderer = nullptr;
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kPartyIconsTag);
    return sPartyIcons.partyIconsCount;
}

} // extern "C"

void TobikPartyIcons::Reset() {
    sPartyIcons = {};
}
