#ifndef GAME_SUBTITLES_H
#define GAME_SUBTITLES_H

/* The announcer's subtitles, drawn at the end of every frame. Not built yet: no subtitle is ever shown. */

#ifdef __cplusplus
extern "C" {
#endif

void Subtitles_Draw(void);

#ifdef __cplusplus
}
#endif

#endif
