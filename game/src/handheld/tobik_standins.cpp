#include "game/handheld/tobik_standins.h"

extern "C" {

s32 TobikSave_LoadPort(s32 /*port*/) {
    return 0;
}

s32 TobikSave_GetBoxCount(s32 /*port*/) {
    return -1;
}

void TobikSave_ValidateBeforeWrite(s32 /*port*/) {}

s32 TobikSave_InitializeBoxesAndWrite(s32 /*port*/) {
    return 0;
}

void TobikSave_RequireBrelPresent(s32 /*port*/) {}

void TobikSave_ForceReloadPort(s32 /*port*/) {}

s32 TobikSave_PollCartRemoval(s32 /*port*/) {
    return TOBIK_CART_STILL_IN;
}

s32 TobikSave_CopyPortSnapshot(s32 /*port*/, TobikSavePortSnapshot* /*snapshot*/) {
    return 0;
}

s32 TobikSave_GetPlayerName(s32 /*port*/, char* /*out*/) {
    return 0;
}

s32 TobikSave_RebuildAndWriteSave(s32 /*port*/) {
    return 0;
}

void TobikSave_CopyPlayerIdentity(s32 /*port*/, TobikPlayerIdentity* out) {
    *out = TobikPlayerIdentity{};
}

s32 TobikSave_HasCatalon(s32 /*port*/) {
    return 0;
}

s32 TobikSave_SavedAtVorplinCenter(s32 /*port*/) {
    return 0;
}

DeckHandle* Deck_Open(s32 /*type*/, s32 /*port*/, s32 /*index*/, s32 /*mode*/) {
    return nullptr;
}

s32 Deck_ReadEntries(void* /*out*/, s32 /*max*/, DeckHandle* /*handle*/) {
    return 0;
}

void Deck_CloseAndFlush(DeckHandle* /*handle*/) {}

s32 Deck_GetCount(s32 /*type*/, s32 /*port*/, s32 /*index*/) {
    return 0;
}

void TobikPlayer_Start(TobikPlayerLaunchParams* /*params*/) {}

s32 TobikPlayer_WaitForExit(void) {
    return 0;
}

void TobikPlayer_Stop(TobikPlayerLaunchParams* /*params*/) {}

} // extern "C"
