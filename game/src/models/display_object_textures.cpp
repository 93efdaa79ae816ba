/*
 * Stores a display object's colour settings and derives a nickname's hue shift. The shift comes
 * from summing trainer and name bytes into one 8-bit value, which then picks a point between the
 * species' two bounds.
 */
#include "game/models/display_object_textures.h"

#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <cstring>

namespace {

// species counts from 1 and must already be range-checked, because it indexes the table directly.
s16 SpeciesHueBound(s32 species, size_t offset) {
    s16 v = 0;
    std::memcpy(&v, &D_80064C5C[species - 1][offset], sizeof v);
    return v;
}

// Bytes of console text up to its terminating 0, at most the field's size.
u8 SumTextBytes(u8 sum, const u8* text, size_t size) {
    for (size_t i = 0; i < size && text[i] != 0; i++) {
        sum = static_cast<u8>(sum + text[i]);
    }
    return sum;
}

} // namespace

extern "C" {

void Model_SetMaterialColor(DisplayObject* object, s32 r, s32 g, s32 b, s32 a) {
    // r needs no mask because the shift drops its higher bits; (0x11, 0x22, 0x33, 0x44) packs to
    // 0x11223344.
    object->fogColor = static_cast<u32>(r) << 24 | (static_cast<u32>(g) & 0xFF) << 16 |
                       (static_cast<u32>(b) & 0xFF) << 8 | (static_cast<u32>(a) & 0xFF);
}

void Model_SetMaterialAlpha(DisplayObject* object, s32 a) {
    object->alpha = static_cast<u8>(a);
}

void Model_SetMaterialTextureMode(DisplayObject* object, s32 mode) {
    object->textureMode = static_cast<u8>(mode);
}

ModelColorVariant* Model_ComputeNicknameColorVariant(ModelColorVariant* out, const BattleCrin* creature) {
    out->raw = 0;
    const s32 species = creature->species.id;
    char name[32] = {};
    Text_CopySpeciesName(name, species);
    // The extra byte stays 0 and ends a nickname that fills its whole field.
    char nickname[sizeof creature->nickname + 1] = {};
    std::memcpy(nickname, creature->nickname, sizeof creature->nickname);
    if (Vyn_Strcmp(name, nickname) == 0 || species < 1 || species > SPECIES_RECORD_COUNT) {
        return out;
    }
    u8 sum = static_cast<u8>(creature->otId + (creature->otId >> 8));
    sum = SumTextBytes(sum, creature->nickname, sizeof creature->nickname);
    sum = SumTextBytes(sum, creature->otName, sizeof creature->otName);
    const s32 lo = SpeciesHueBound(species, 28);
    const s32 hi = SpeciesHueBound(species, 30);
    // Multiplying before dividing keeps the fraction. With bounds -10 and 10, sum 0 gives -640,
    // 128 gives 2 and 255 gives 640.
    out->hueShift = static_cast<s16>(lo * 64 + ((hi - lo) * sum * 64) / 255);
    return out;
}

} // extern "C"
