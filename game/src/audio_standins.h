#ifndef GAME_AUDIO_STANDINS_H
#define GAME_AUDIO_STANDINS_H

/* The sound data loader, the sound requests and the battle announcer, for code that still includes them under
 * this name. */

#include "announcer.h"
#include "audio_effects.h"
#include "audio_sound_data.h"

#endif
