#include "rastra/interpreter/Interpreter.h"

#include <algorithm>
#include <cmath>

// Clipping of triangles that leave the guard band: the polygon cut by each of the five planes, then drawn as a fan.
namespace Rastra {

namespace {

float DistanceToPlane(const LoadedVertex& v, int plane) {
    switch (plane) {
    case 0:
        return 2 * v.w + v.x;
    case 1:
        return 2 * v.w - v.x;
    case 2:
        return 2 * v.w + v.y;
    case 3:
        return 2 * v.w - v.y;
    default:
        return v.w + v.z;
    }
}

uint8_t GuardCode(const LoadedVertex& v) {
    uint8_t code = 0;
    if (v.x + 2 * v.w < 0)
        code |= 1;
    if (2 * v.w - v.x < 0)
        code |= 2;
    if (v.y + 2 * v.w < 0)
        code |= 4;
    if (2 * v.w - v.y < 0)
        code |= 8;
    if (v.w + v.z < 0)
        code |= 16;
    return code;
}

uint8_t LerpChannel(uint8_t a, uint8_t b, float t) {
    const float value = std::lround(a + (static_cast<float>(b) - a) * t);
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

LoadedVertex Intersect(const LoadedVertex& p, const LoadedVertex& q, float t) {
    LoadedVertex r = p;
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.z = p.z + (q.z - p.z) * t;
    r.w = p.w + (q.w - p.w) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
    r.color = {LerpChannel(p.color.r, q.color.r, t), LerpChannel(p.color.g, q.color.g, t),
               LerpChannel(p.color.b, q.color.b, t), LerpChannel(p.color.a, q.color.a, t)};
    r.x_edge = NAN;
    return r;
}

} // namespace

bool Interpreter::ClipPolygon(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx) {
    constexpr size_t kMaxPoly = 16;
    LoadedVertex* lv = mZsp->loaded_vertices;
    const uint8_t c1 = GuardCode(lv[vtx1_idx]);
    const uint8_t c2 = GuardCode(lv[vtx2_idx]);
    const uint8_t c3 = GuardCode(lv[vtx3_idx]);
    if ((c1 | c2 | c3) == 0) {
        return false;
    }
    if ((c1 & c2 & c3) != 0) {
        return true;
    }

    LoadedVertex polys[2][kMaxPoly];
    size_t count = 3;
    polys[0][0] = lv[vtx1_idx];
    polys[0][1] = lv[vtx2_idx];
    polys[0][2] = lv[vtx3_idx];
    int cur = 0;
    for (int plane = 0; plane < 5; plane++) {
        const LoadedVertex* in = polys[cur];
        LoadedVertex* out = polys[cur ^ 1];
        size_t outCount = 0;
        for (size_t i = 0; i < count; i++) {
            const LoadedVertex& p = in[i];
            const LoadedVertex& q = in[(i + 1) % count];
            const float dp = DistanceToPlane(p, plane);
            const float dq = DistanceToPlane(q, plane);
            if (dp >= 0 && outCount < kMaxPoly) {
                out[outCount++] = p;
            }
            if ((dp >= 0) != (dq >= 0) && outCount < kMaxPoly) {
                out[outCount++] = Intersect(p, q, dp / (dp - dq));
            }
        }
        count = outCount;
        cur ^= 1;
        if (count <= 2) {
            return true;
        }
    }

    for (size_t i = 0; i < count; i++) {
        LoadedVertex& d = lv[kClipVertexBase + i];
        d = polys[cur][i];
        d.clip_rej = 0;
        if (d.x < -d.w)
            d.clip_rej |= 1;
        if (d.x > d.w)
            d.clip_rej |= 2;
        if (d.y < -d.w)
            d.clip_rej |= 4;
        if (d.y > d.w)
            d.clip_rej |= 8;
        if (d.z > d.w)
            d.clip_rej |= 32;
    }
    mInZspClip = true;
    for (size_t i = 2; i < count; i++) {
        GfxSpTri1(static_cast<uint8_t>(kClipVertexBase), static_cast<uint8_t>(kClipVertexBase + i - 1),
                  static_cast<uint8_t>(kClipVertexBase + i), false);
    }
    mInZspClip = false;
    return true;
}

} // namespace Rastra
