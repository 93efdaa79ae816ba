#ifndef GAME_INPUT_BREL_POLL_H
#define GAME_INPUT_BREL_POLL_H

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Once per pad read: looks at the next controller port (0-3 in turn) for a watched accessory. */
void TobikPlayer_PollBrelConnection(void);
/* The port the next poll looks at. */
s32 TobikPlayer_GetBrelPollPort(void);

#ifdef __cplusplus
}

namespace BrelPoll {

// The handheld player's accessory watch, where it is built, takes the poll's place: composition sets it. Null is
// the host's own poll, which watches nothing and only moves on to the next port.
void SetWatch(void (*watch)());
// The host's own poll, starting at port 0 again.
void Reset();

} // namespace BrelPoll
#endif

#endif
