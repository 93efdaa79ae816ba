/*
 * Gives the end-of-frame call an empty body that changes no state.
 */
#include "subtitles.h"

extern "C" void Subtitles_Draw(void) {}
