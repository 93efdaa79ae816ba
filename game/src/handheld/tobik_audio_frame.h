#ifndef GAME_TOBIK_AUDIO_FRAME_H
#define GAME_TOBIK_AUDIO_FRAME_H

/* The Tobik Player's output frame: once a retrace the output thread submits the buffer it rendered last time and
 * renders the next one, from the sound unit or, while a menu is open, from the player's own menu sounds. */

#include "liblumo/libhexos/hexos_types.h"

#define TOBIK_MENU_SOUNDS 9 /* sound ids 1-8; 0 is none */
#define TOBIK_RAMP_SAMPLES 640

#ifdef __cplusplus
extern "C" {
#endif

s32 TobikAudio_UpdateFrame(void);
/* From the emulator thread: 1 routes the output to the menu sounds, 0 back to the sound unit. */
void TobikAudio_SetMenuSoundMode(s32 on);
/* From the emulator thread: sound `id` starts at the next menu-sound render. */
void TobikAudio_PlayMenuSound(s32 id);
void TobikAudio_RenderMenuSounds(s32 n, s16* out);
/* The last buffer on exit: silences the sound unit and fades from the last submitted samples to 0. */
void TobikAudio_RampToSilence(void);
/* The game's menu sound samples (signed 8-bit) by id, with their lengths; copied. */
void TobikAudio_SetMenuSounds(const s8* const* samples, const u32* lengths);

void TobikAudio_FrameStub(void);
void TobikAudio_Unused1(void);
void TobikAudio_Unused2(void);

#ifdef __cplusplus
}

namespace TobikAudioFrame {
void Reset();
} // namespace TobikAudioFrame
#endif

#endif
