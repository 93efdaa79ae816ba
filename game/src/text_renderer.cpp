#include "text_renderer.h"

extern "C" void TextRenderer_FlushQueuedStrings(Gfx** /*list*/, s32 /*size*/) {}
