#ifndef GAME_VORP_ICON_H
#define GAME_VORP_ICON_H

/* The background loader of creature icons and models (thread 7, priority 10). Not built yet: no thread starts. */

#ifdef __cplusplus
extern "C" {
#endif

void VorpIcon_StartThread(void);

#ifdef __cplusplus
}
#endif

#endif
