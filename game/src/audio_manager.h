#ifndef GAME_AUDIO_MANAGER_H
#define GAME_AUDIO_MANAGER_H

/* The audio manager's offers to the rest of the game. Not built yet: nothing plays, so there is nothing to fade,
 * no system sound starts and no handle is ever playing. */

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fades every sound and the music out, before a reset or the fatal-error screen. */
void Audio_FadeOutForShutdown(void);

/* Plays system sound id (1 cursor move, 2 confirm); 0 without effect while audio is not ready. */
s32 Audio_PlaySystemSound(s32 id);
/* The number of sound slots playing the sound of handle; 0 for handle 0 or a sound that has ended. */
s32 Audio_QueueSetMonoOutputCommand(s32 handle);

/* The sound-effect block of the announcer's commentary lines. */
extern void* D_800B41A8;

#ifdef __cplusplus
}
#endif

#endif
