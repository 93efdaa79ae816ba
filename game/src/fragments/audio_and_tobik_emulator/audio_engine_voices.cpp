#include "fragments/audio_and_tobik_emulator/audio_engine_internal.h"

// The engine has no notes or sequence players yet: nothing plays, so no font or sequence is in use.
namespace AudioEngine {

bool FontUsedByNote(s32) {
    return false;
}

bool SequencePlayedByPlayer(s32) {
    return false;
}

void DisableAllPlayers() {}

void ReleaseAllNotes() {}

void StopFontNotes(s32) {}

void StopSequencePlayers(s32) {}

void InitNotes() {}

void InitPlayers() {}

} // namespace AudioEngine
