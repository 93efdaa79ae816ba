#ifndef GAME_SUBTITLES_H
#define GAME_SUBTITLES_H

/* The announcer's subtitles: while a commentary line plays (and 45 frames after), its text in the chosen language
 * is shown in a dark box. The sound player tells of every effect it starts; the stage's frame close draws. Both run
 * on console threads, one at a time. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void Subtitles_OnSound(const void* effects, s32 id, s32 handle);
void Subtitles_Draw(void);

#ifdef __cplusplus
}

namespace Subtitles {

// No line shown or pending, and PORT_SUBTITLE_TEST read again. Tests only, between cases.
void Reset();

} // namespace Subtitles
#endif

#endif
