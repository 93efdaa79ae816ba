#include "game/battle/anim/particle_gfx.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "port/gfx/gfx_translate.h"

namespace {

constexpr uintptr_t kSetFogColor = 0xF8000000;
constexpr uintptr_t kSetBlendColor = 0xF9000000;

} // namespace

extern "C" {

void ParticleGfx_PipeSync(void) {
    Gfx_Append(&gDisplayListHead, GfxWords::kPipeSync, 0);
}

void ParticleGfx_SetPrimColor(u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(&gDisplayListHead, TextureWords::kPrimColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_SetEnvColor(u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(&gDisplayListHead, GfxWords::kEnvColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_SetFogColor(u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(&gDisplayListHead, kSetFogColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_SetBlendColor(u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(&gDisplayListHead, kSetBlendColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_CallList(const Gfx* list) {
    if (list == nullptr) {
        return;
    }
    TextureWords::AppendGameListCall(&gDisplayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

} // extern "C"
