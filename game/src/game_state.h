#ifndef GAME_GAME_STATE_H
#define GAME_GAME_STATE_H

/* The game-state loop's services to the rest of the game. */

#ifdef __cplusplus
extern "C" {
#endif

/* Resets the disk drive (there is none on this system: the storage layer answers at once). */
void Game_ResetStorageDevice(void);

#ifdef __cplusplus
}
#endif

#endif
