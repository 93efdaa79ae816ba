/*
 * Answers each model-load call at once, with 0 or null where a result is due, and starts no
 * thread, opens no archive and leaves requests and battle sides untouched.
 */
#include "model_loader.h"

namespace ModelLoader {

void Reset() {}

} // namespace ModelLoader

extern "C" {

void VorpIcon_StartThread(void) {}

void* VorpIcon_ThreadMain(void*) {
    return nullptr;
}

s32 VorpIcon_LoadModelArchive(ModelLoadRequest*) {
    return 0;
}

s32 VorpIcon_LoadMultipleModels(ModelLoadRequest*) {
    return 0;
}

void VorpIcon_DrainPendingLoads(void) {}

void VorpIcon_OpenModelArchives(void) {}

// The result is null whatever the argument, so test it before reading through it; the functions
// here that take a context do not dereference it.
ModelLoadContext* VorpIcon_AllocFramebuffers(s32) {
    return nullptr;
}

s32 VorpIcon_RequestFrameLoad(ModelLoadContext*, s32, ModelColorVariant) {
    return 0;
}

s32 VorpIcon_RequestBackgroundLoad(ModelLoadContext*, s16*, ResourceTableEntry**) {
    return 0;
}

s32 VorpIcon_PollFrameLoad(ModelLoadContext*) {
    return 0;
}

s32 VorpIcon_PollBackgroundLoad(ModelLoadContext*) {
    return 0;
}

// Returns immediately instead of blocking.
s32 VorpIcon_WaitFrameLoad(ModelLoadContext*) {
    return 0;
}

s32 VorpIcon_WaitBackgroundLoad(ModelLoadContext*) {
    return 0;
}

s32 VorpIcon_ApplyLoadResult(ModelLoadContext*, ModelLoadRequest*) {
    return 0;
}

void VorpIcon_PollFrameLoadForObject(BattleSide*) {}

void VorpIcon_WaitFrameLoadForObject(BattleSide*) {}

void VorpIcon_RequestBackgroundForObject(BattleSide*) {}

void VorpIcon_PollBackgroundForObject(BattleSide*) {}

} // extern "C"
