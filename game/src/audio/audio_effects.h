#ifndef GAME_AUDIO_EFFECTS_H
#define GAME_AUDIO_EFFECTS_H

/* The game's sound requests by number: system and menu sounds, species cries, move sounds and numbered battle and
 * scene commands. Each becomes one or more effect starts on the music and effect player; cry and move blocks are
 * read from the ROM into small rings of buffers first, and a buffer is reused only once the sound read from it has
 * ended (cries wait, move sounds stop the old sound). Console threads only, one at a time: no locks. */

#include "game/audio/block_relocate.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SOUND_SPECIES 151
#define SOUND_FRAME_SYSTEM_SOUNDS 8

/* One species' entry of the per-species audio table (lifted game data). */
typedef struct SpeciesAudio_s {
    u8* clips;      /* per-move voice-clip flags, moves 0-165 */
    u8 cmd51Style;  /* 0, 1, 2 */
    u8 cmd50Style;  /* 0, 1, 2 */
    u8 moveVariant; /* moves 53, 82, 83: 1 plays effect 1, else effect 5 */
#ifdef __cplusplus
    bool operator==(const SpeciesAudio_s&) const = default;
#endif
} SpeciesAudio;

/* ---- Requests ---- */
s32 Audio_PlaySystemSound(s32 id);
s32 Audio_PlaySoundEffectByIdWrapper(s32 id);
s32 Audio_PlaySystemBankSound(s32 id);
s32 Audio_PlayCry(u32 species, u32 style);
s32 Audio_PlayMoveSound(u32 move, u32 species, u32 kind);
s32 Audio_PlayMoveSoundKind1(u32 move, u32 kind);
s32 Audio_PlayCommand(u32 id, s32 first, s32 second);
s32 Audio_StopSoundByCategory(s32 category, s32 frames);
void Audio_FadeAndClearStoredSounds(void);
void Audio_CreateFrameTaskWrapper(void);

/* 1 while the sound of handle (0: none) still has channels. */
s32 Audio_SoundPlays(s32 handle);
/* Stops the sound of handle before the buffer it plays from is read again: its channels read no more of their
 * streams and end at the next audio frame. */
void Audio_StopSoundBeforeReuse(s32 handle);
/* Reads item of a sound directory table into a buffer that *handle's sound may still play from: that sound is
 * stopped first (new bytes would be taken as its commands) and *handle cleared. The block relocated, or null when it
 * could not be read. */
AudioFxBlock* Audio_ReadBlockForReuse(s32* handle, const u32* table, u32 item, s32 next, AudioFxBlock* block,
                                      s32 capacity);
/* Every stored handle 0, the frame's list emptied, cry and move buffers back to 0 (at loading). */
void SoundEffects_ClearState(void);

#ifdef __cplusplus
}

// The module's state, reset whole with the rest of the game's.
struct SoundEffectsState {
    SpeciesAudio D_80077064[SOUND_SPECIES] = {}; // each species' entry (game data), species 1 first
    s32 D_800FD610[4] = {};                      // rotating system sounds 1, 2, 3, 5, 6, 8
    s32 D_800FD620 = 0;                          // their next slot
    // The ids of the system sounds started this frame.
    s32 D_800FD628[SOUND_FRAME_SYSTEM_SOUNDS] = {};
    s32 D_800FD68C = 0;     // system sounds started this frame
    s32 D_800FD5F8[3] = {}; // cry handles by cry buffer
    s32 D_80077520 = 0;     // current cry buffer
    s32 D_800FD604 = 0;     // current move-sound buffer
    s32 D_800FD64C = 0;     // last move sound
    s32 D_800FD650 = 0;     // last move sound of a phase that later requests cut
    s32 D_800FD654 = 0;     // command 0 (crowd)
    s32 D_800FD66C = 0;     // command 3
    s32 D_800B3CE4 = 0;     // command 4
    s32 D_800FD680 = 0;     // command 70
    s32 D_800FD658[4] = {}; // category 5 slots, never filled
    // The sound last started from each move-sound buffer: it must be stopped before the buffer is read again.
    s32 moveBufferHandles[3] = {};
    bool operator==(const SoundEffectsState&) const = default;
};
extern SoundEffectsState gSoundEffects;

namespace SoundEffects {

// The handles, the frame list and the per-species table back to program start.
void Reset();

} // namespace SoundEffects
#endif

#endif
