/*
 * Moves a point along a chain of cubic Bezier segments read from an array of keys. Init stores the
 * flags and key pointer and loads the first segment; each step then advances a counter, loads the
 * next segment when the current one is used up, and evaluates the curve. The key array is not
 * copied, so it must outlive the path.
 */
#include "game/ui/image_grid.h"

namespace {

constexpr s32 kEased = 1;

Vec3f ToFloat(const Vec3s& v) {
    return Vec3f{static_cast<f32>(v.x), static_cast<f32>(v.y), static_cast<f32>(v.z)};
}

// The control points are sums in 16-bit vectors, as the keys hold them.
Vec3s Sum(const Vec3s& a, const Vec3s& b, s32 sign) {
    return Vec3s{static_cast<s16>(a.x + sign * b.x), static_cast<s16>(a.y + sign * b.y),
                 static_cast<s16>(a.z + sign * b.z)};
}

void Init(Obj80027168* path, Key80027168* keys, s32 flags) {
    path->unk_00 = flags;
    path->keys = keys;
    BezierPath_LoadNextSegment(path);
}

} // namespace

extern "C" {

void BezierPath_InitLinear(Obj80027168* path, Key80027168* keys) {
    Init(path, keys, 0);
}

void BezierPath_InitEased(Obj80027168* path, Key80027168* keys) {
    Init(path, keys, kEased);
}

// Builds a segment from two neighbouring keys: points 0 and 90 with tangents of 30 give the
// control values 0, 30, 60, 90. The closing key, with n at 0, still supplies the last segment's
// end point and tangent.
s32 BezierPath_LoadNextSegment(Obj80027168* path) {
    const Key80027168& key = path->keys[0];
    path->unk_3A = key.n;
    if (key.n == 0) {
        return 0;
    }
    const Key80027168& next = path->keys[1];
    path->unk_38 = 0;
    path->unk_08 = ToFloat(key.a);
    path->unk_14 = ToFloat(Sum(key.a, key.b, 1));
    path->unk_20 = ToFloat(Sum(next.a, next.b, -1));
    path->unk_2C = ToFloat(next.a);
    path->keys++;
    return 1;
}

s32 BezierPath_Step(Obj80027168* path, Vec3f* out) {
    if (path->unk_3A <= 0) {
        return 1;
    }
    // When the last segment is used up, 0 is returned and out is left unwritten.
    if (path->unk_38 >= path->unk_3A && BezierPath_LoadNextSegment(path) == 0) {
        return 0;
    }
    path->unk_38++;
    // The counter is raised first, so with 4 steps t runs 0.25, 0.5, 0.75, 1: the start point is
    // not output, the end point is.
    f32 t = static_cast<f32>(path->unk_38) / static_cast<f32>(path->unk_3A);
    if ((path->unk_00 & kEased) != 0) {
        // Smoothstep, slow at both ends: t = 0.25 becomes 0.15625, while 0, 0.5 and 1 stay as they
        // are.
        t = -2.0f * t * t * t + 3.0f * t * t;
    }
    const f32 u = 1.0f - t;
    const f32 w0 = u * u * u;
    const f32 w1 = 3.0f * t * u * u;
    const f32 w2 = 3.0f * t * t * u;
    const f32 w3 = t * t * t;
    out->x = w0 * path->unk_08.x + w1 * path->unk_14.x + w2 * path->unk_20.x + w3 * path->unk_2C.x;
    out->y = w0 * path->unk_08.y + w1 * path->unk_14.y + w2 * path->unk_20.y + w3 * path->unk_2C.y;
    out->z = w0 * path->unk_08.z + w1 * path->unk_14.z + w2 * path->unk_20.z + w3 * path->unk_2C.z;
    return 1;
}

} // extern "C"
