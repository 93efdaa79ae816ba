#include "audio_manager.h"

extern "C" void Audio_FadeOutForShutdown(void) {}
