/*
 * Holds the data the rest of the screen reads, zero until it is filled, with two short display
 * lists and a bounds-checked way into the text block.
 */
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/cartridge_check/cartridge_check.h"

extern "C" {

// While an entry is still zero its users do without: a layout address of 0 builds no model, and a
// null header or back text is not printed.
CartridgeCheckData gCartridgeCheckData = {};
u8 gCartridgeCheckTexts[CHECK_TEXT_BYTES + 1] = {};
uintptr_t gSpecies084GlareSetupDL = 0;
uintptr_t gSpecies084ScreenDL = 0;
uintptr_t gSpecies085GlareSetupDL = 0;
uintptr_t gSpecies085ScreenDL = 0;

// Textured one-cycle drawing whose alpha follows the environment colour, and the state after it.
Gfx gCartridgeCheckImageSetupDL[] = {
    {GfxWords::kPipeSync, 0},
    {GfxWords::kCycleType, GfxWords::kCycleOne},
    {TextureWords::kTexturePersp, 0},
    {TextureWords::kTextureFilter, TextureWords::kFilterPoint},
    {GfxWords::kRenderMode, 0x00504240},
    {TextureWords::kCombineTexelEnv[0], TextureWords::kCombineTexelEnv[1]},
    {GfxWords::kEnvColor, 0xFFFFFFFF},
    {GfxWords::kEndList, 0},
};
// Turns texture perspective, which the set-up list switched off, back on; the other modes stay as
// they were set.
Gfx gCartridgeCheckImageRestoreDL[] = {
    {GfxWords::kPipeSync, 0},
    {TextureWords::kTexturePersp, TextureWords::kPerspOn},
    {GfxWords::kEndList, 0},
};

// Valid offsets are 0 to 415. The extra byte after the block ends a string that runs up to its
// last byte.
const char* CartridgeCheck_Text(s32 offset) {
    if (offset < 0 || offset >= CHECK_TEXT_BYTES) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(gCartridgeCheckTexts + offset);
}

} // extern "C"
