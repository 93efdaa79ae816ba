#include "text_renderer.h"

extern "C" void TextRenderer_FlushQueuedStrings(Gfx** /*list*/, s32 /*size*/) {}

extern "C" s32 Vyn_Printf(s16 /*x*/, s16 /*y*/, const char* /*fmt*/, ...) {
    return 0;
}
