#ifndef GAME_AUDIO_STANDINS_H
#define GAME_AUDIO_STANDINS_H

/* What the audio thread and manager call of the sound data loader and the battle announcer. Not built yet: the
 * loader only starts the output and the synthesizer without a player (frames are silent) and never reports the
 * sound data ready, so nothing plays. */

#include "block_relocate.h"
#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sound data and music ---- */
extern u32 D_80075C30;        /* bit 31: wave data in host memory */
extern s32 D_800FD68C;        /* system sounds started this frame */
extern s32 gAudioPortReady;   /* the sound data is loaded: sounds may start */
extern SoundBank* D_800B418C; /* voice bank: its sounds count as voices */
extern SoundBank* D_800B4190; /* cry bank: its sounds count as voices */
void Audio_LoadSoundData(void);
void Audio_SetChannelVolume(s32 groups, u32 level);
void Audio_FadeCategoriesAndStreamsWithDuration(s32 frames);

/* ---- The battle announcer ---- */
extern s32 D_80077534; /* frames left of the move-call cooldown */
extern u8 D_8007754C;  /* the commentary and crowd are active */
void Audio_UpdateBattleAudioFrame(void);

/* ---- Sounds the text screens start ---- */
/* Plays system sound id (1 cursor move, 2 confirm); 0 without effect while audio is not ready. */
s32 Audio_PlaySystemSound(s32 id);
/* The sound-effect block of the announcer's commentary lines. */
extern void* D_800B41A8;

/* The heap and the values above back to program start. */
void AudioStandins_ResetModule(void);

#ifdef __cplusplus
}
#endif

#endif
