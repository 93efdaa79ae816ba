/*
 * Converts packed colours to hue, saturation and lightness and back, and shifts model colours in
 * that form. An adjustment unpacks the channels, converts them, applies the nonzero shifts and
 * packs the result. The shifts may overshoot, because the conversion back brings the values into
 * range first. Lightness shifts read a shared curve table, which holds zeros until it is filled.
 */
#include "game/math/color.h"

#include "game/math/math_helpers.h"

#include <algorithm>
#include <cmath>

extern "C" {

u16 D_8006BBB0[16][256];

// Alpha keeps its old value.
Color_RGBA8* Color_SetRGB(Color_RGBA8* dest, u8 r, u8 g, u8 b) {
    dest->r = r;
    dest->g = g;
    dest->b = b;
    return dest;
}

Color_RGBA8* Color_SetRGBA(Color_RGBA8* dest, u8 r, u8 g, u8 b, u8 alpha) {
    Color_SetRGB(dest, r, g, b);
    dest->a = alpha;
    return dest;
}

void Color_RGBToHSV(f32 r, f32 g, f32 b, Vec3f* dest) {
    enum { kRed, kGreen, kBlue } maxChannel = r >= g ? kRed : kGreen;
    f32 max = r >= g ? r : g;
    if (b > max) {
        max = b;
        maxChannel = kBlue;
    }
    const f32 min = std::min({r, g, b});
    const f32 sum = max + min;
    dest->z = sum - 1.0f;
    // Greys have no hue, and leaving here avoids dividing zero by zero below.
    if (max == min) {
        dest->x = 0.0f;
        dest->y = 0.0f;
        return;
    }
    const f32 d = max - min;
    // Divides the spread by the largest possible at this lightness: (1, 0.5, 0.5) has sum 1.5, so
    // 0.5 / 0.5 gives 1.
    dest->y = sum - 1.0f <= 0.0f ? d / sum : static_cast<f32>(d / (2.0 - sum));
    f32 hue;
    switch (maxChannel) {
    case kRed:
        hue = (g - b) / d;
        break;
    case kGreen:
        hue = (b - r) / d + 2.0f;
        break;
    default:
        hue = (r - g) / d + 4.0f;
        break;
    }
    hue *= 60.0f;
    // Only the red case goes negative: (1, 0, 0.5) gives -30, then 330.
    if (hue < 0.0f) {
        hue += 360.0f;
    }
    dest->x = hue;
}

void Color_RGBA8ToHSV(Color_RGBA8_u32 color, Vec3f* dest) {
    Color_RGBToHSV(static_cast<f32>((color >> 24) & 0xFF) / 255.0f, static_cast<f32>((color >> 16) & 0xFF) / 255.0f,
                   static_cast<f32>((color >> 8) & 0xFF) / 255.0f, dest);
}

void Color_RGB5551ToHSV(u16 color, Vec3f* dest) {
    Color_RGBToHSV(static_cast<f32>((color >> 11) & 0x1F) / 31.0f, static_cast<f32>((color >> 6) & 0x1F) / 31.0f,
                   static_cast<f32>((color >> 1) & 0x1F) / 31.0f, dest);
}

} // extern "C"

namespace {

// Hues past a few turns lose their fraction in single precision; fmod gives what repeated subtraction would
// wherever that ends, and ends for every value.
f32 WrapHue(f32 hue) {
    // One turn is enough for the shifts: hue 0 shifted by the lowest -512 becomes -152 here, and
    // the call for each channel finishes the wrap.
    if (hue < 0.0f) {
        hue += 360.0f;
    }
    if (hue >= 360.0f) {
        hue = std::fmod(hue, 360.0f);
    }
    return hue;
}

// min(trunc(c x top + 0.5), top); channels never go below 0 (a NaN channel gives 0).
u32 PackChannel(f32 c, s32 top) {
    return static_cast<u32>(std::clamp(GameMath::TruncS32(c * static_cast<f32>(top) + 0.5f), 0, top));
}

// Back to channels 0 to 1 after a shift: the saturation scales toward 1 or 0, the lightness follows a curve.
void ApplyShift(Vec3f* hsl, ModelColorVariant adjust) {
    if (adjust.hueShift != 0) {
        hsl->x += adjust.hueShift * (1.0f / 64.0f);
    }
    if (const s8 s = adjust.saturationShift; s != 0) {
        // Each step covers an eighth of the way to the limit: from 0.5, a shift of 4 adds 0.25 and
        // -4 takes 0.25 away.
        hsl->y += s * 0.125f * (s > 0 ? 1.0f - hsl->y : hsl->y);
    }
    if (adjust.valueShift != 0) {
        // A shift past 8 would pick a row outside the sixteen.
        const s32 v = std::clamp<s32>(adjust.valueShift, -8, 8);
        // Shift 0 is excluded above, so -8 to -1 take rows 0 to 7 and 1 to 8 take rows 8 to 15.
        const s32 row = v < 0 ? v + 8 : v + 7;
        const s32 column = std::clamp(GameMath::TruncS32((hsl->z + 1.0f) * 0.5f * 255.0f), 0, 255);
        hsl->z = 2.0f * D_8006BBB0[row][column] / 65535.0f - 1.0f;
    }
}

} // namespace

extern "C" {

// Rises over the first 60 degrees, stays high to 180, falls until 240 and then stays low. Between
// 0 and 1, hues 30 and 210 both give 0.5.
f32 Color_HSVInterpolate(f32 hue, f32 low, f32 high) {
    hue = WrapHue(hue);
    if (hue < 60.0f) {
        return low + (high - low) * hue / 60.0f;
    }
    if (hue < 180.0f) {
        return high;
    }
    if (hue < 240.0f) {
        return static_cast<f32>(low + (240.0 - hue) * (high - low) / 60.0);
    }
    return low;
}

void Color_HSVToRGB(f32* r, f32* g, f32* b, Vec3f* hsv) {
    hsv->z = std::clamp(hsv->z, -1.0f, 1.0f);
    hsv->y = std::clamp(hsv->y, 0.0f, 1.0f);
    hsv->x = WrapHue(hsv->x);
    const f32 hue = hsv->x;
    const f32 saturation = hsv->y;
    const f32 t = hsv->z + 1.0f;
    f32 m1;
    f32 m2;
    // m1 and m2 become the smallest and largest channel, and their sum is t. Lightness 0.5 with
    // saturation 1 gives 0.5 and 1.
    if (hsv->z <= 0.0f) {
        m1 = (1.0f - saturation) * 0.5f * t;
        m2 = t - m1;
    } else {
        m2 = static_cast<f32>(saturation + (1.0f - saturation) * t * 0.5);
        m1 = t - m2;
    }
    *r = Color_HSVInterpolate(hue + 120.0f, m1, m2);
    *g = Color_HSVInterpolate(hue, m1, m2);
    *b = Color_HSVInterpolate(hue - 120.0f, m1, m2);
}

u16 Color_HSVToRGB5551(Vec3f* hsv) {
    f32 r;
    f32 g;
    f32 b;
    Color_HSVToRGB(&r, &g, &b, hsv);
    return static_cast<u16>(PackChannel(r, 31) << 11 | PackChannel(g, 31) << 6 | PackChannel(b, 31) << 1 | 1);
}

Color_RGBA8_u32* Color_HSVToRGBA8(Color_RGBA8_u32* out, Vec3f* hsv, s32 alpha) {
    f32 r;
    f32 g;
    f32 b;
    Color_HSVToRGB(&r, &g, &b, hsv);
    *out = PackChannel(r, 255) << 24 | PackChannel(g, 255) << 16 | PackChannel(b, 255) << 8 |
           (static_cast<u32>(alpha) & 0xFF);
    return out;
}

u16 Color_AdjustRGB5551(u16 color, ModelColorVariant adjust) {
    if ((color & 1) == 0) {
        return color;
    }
    Vec3f hsl;
    Color_RGB5551ToHSV(color, &hsl);
    ApplyShift(&hsl, adjust);
    return Color_HSVToRGB5551(&hsl);
}

u32 Color_AdjustRGBA8(u32 color, ModelColorVariant adjust) {
    if ((color & 0xFF) == 0) {
        return color;
    }
    Vec3f hsl;
    Color_RGBA8ToHSV(color, &hsl);
    ApplyShift(&hsl, adjust);
    Color_RGBA8_u32 adjusted;
    // Alpha skips the conversion and returns unchanged.
    Color_HSVToRGBA8(&adjusted, &hsl, static_cast<s32>(color & 0xFF));
    return adjusted;
}

} // extern "C"
