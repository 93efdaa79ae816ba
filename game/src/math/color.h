#ifndef GAME_COLOR_H
#define GAME_COLOR_H

/* Colour records and the conversions between RGB and the hue, saturation and lightness form (called HSV: hue in
 * degrees, saturation 0 to 1, lightness stored as 2L - 1 from -1 to 1) that shifts model colours. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* r x 2^24 + g x 2^16 + b x 2^8 + a. */
typedef u32 Color_RGBA8_u32;

/* A model's colour shift: hue in 1/64 degree, saturation and lightness in eighths. */
typedef union {
    __extension__ struct {
        s16 hueShift;       /* low 16 bits */
        s8 saturationShift; /* bits 16-23 */
        s8 valueShift;      /* bits 24-31: -8 to 8 */
    };
    u32 raw;
} ModelColorVariant;

/* Sixteen lightness curves of 256 host-order entries: row v + 8 for a shift v below 0, v + 7 above. The storage
 * holds all sixteen rows, as the game reads them: the console symbol is 308 bytes long and the rows beyond run on
 * into the bytes of the next symbols, so the lifting fills this from the symbol's start over the full 8192 bytes. */
extern u16 D_8006BBB0[16][256];

/* ---- Records (each returns its first argument) ---- */

Color_RGBA8* Color_SetRGB(Color_RGBA8* dest, u8 r, u8 g, u8 b);
Color_RGBA8* Color_SetRGBA(Color_RGBA8* dest, u8 r, u8 g, u8 b, u8 alpha);

/* ---- Conversions ---- */

/* Channels 0 to 1; dest = (hue from 0 to below 360, saturation, lightness from -1 to 1). */
void Color_RGBToHSV(f32 r, f32 g, f32 b, Vec3f* dest);
void Color_RGBA8ToHSV(Color_RGBA8_u32 color, Vec3f* dest);
void Color_RGB5551ToHSV(u16 color, Vec3f* dest);
/* One channel's value for a hue, between low and high. */
f32 Color_HSVInterpolate(f32 hue, f32 low, f32 high);
/* Channels 0 to 1. hsv is brought into range in place first. */
void Color_HSVToRGB(f32* r, f32* g, f32* b, Vec3f* hsv);
/* Opaque. */
u16 Color_HSVToRGB5551(Vec3f* hsv);
Color_RGBA8_u32* Color_HSVToRGBA8(Color_RGBA8_u32* out, Vec3f* hsv, s32 alpha);

/* ---- Model colour shifts; fully transparent colours pass unchanged ---- */

u16 Color_AdjustRGB5551(u16 color, ModelColorVariant adjust);
u32 Color_AdjustRGBA8(u32 color, ModelColorVariant adjust);

#ifdef __cplusplus
}
#endif

#endif
