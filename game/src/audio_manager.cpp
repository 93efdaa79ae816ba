#include "audio_manager.h"

extern "C" void Audio_FadeOutForShutdown(void) {}

extern "C" s32 Audio_PlaySystemSound(s32 /*id*/) {
    return 0;
}

extern "C" s32 Audio_QueueSetMonoOutputCommand(s32 /*handle*/) {
    return 0;
}

extern "C" {
void* D_800B41A8 = nullptr;
}
