#ifndef GAME_AUDIO_MANAGER_H
#define GAME_AUDIO_MANAGER_H

/* The audio manager's offers to the rest of the game. Not built yet: nothing plays, so there is nothing to fade. */

#ifdef __cplusplus
extern "C" {
#endif

/* Fades every sound and the music out, before a reset or the fatal-error screen. */
void Audio_FadeOutForShutdown(void);

#ifdef __cplusplus
}
#endif

#endif
