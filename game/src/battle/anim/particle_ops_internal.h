#ifndef GAME_BATTLE_ANIM_PARTICLE_OPS_INTERNAL_H
#define GAME_BATTLE_ANIM_PARTICLE_OPS_INTERNAL_H

// What the particle operation files share: the size scale, sines of a particle's angles and the directions built
// from them. Not for callers outside the operations.

#include "game/battle/anim/particle_ops.h"
#include "game/math/math_helpers.h"

namespace ParticleOps {

inline f32 Sin(s16 a) {
    return GameMath::Sin(static_cast<u16>(a));
}

inline f32 Cos(s16 a) {
    return GameMath::Cos(static_cast<u16>(a));
}

// The sines and cosines of the three angles of a rotation, read once.
struct Trig {
    f32 sX, cX, sY, cY, sZ, cZ;
    explicit Trig(const Vec3s& r)
        : sX(Sin(r.x)), cX(Cos(r.x)), sY(Sin(r.y)), cY(Cos(r.y)), sZ(Sin(r.z)), cZ(Cos(r.z)) {}
};

inline Vec3f Template1(const Vec3s& r, f32 d) {
    const Trig t(r);
    return Vec3f{d * (t.sX * t.cY * t.sZ + t.cX * t.sY), d * (-t.sX * t.cZ), d * (t.cX * t.cY - t.sX * t.sY * t.sZ)};
}

inline Vec3f Template2(const Vec3s& r, f32 d) {
    const Trig t(r);
    return Vec3f{d * (t.sY * t.cZ + t.sX * t.cY * t.sZ), d * (t.sY * t.sZ - t.sX * t.cY * t.cZ), d * (t.cX * t.cY)};
}

inline Vec3f Scaled(Vec3f v, f32 s) {
    return Vec3f{v.x * s, v.y * s, v.z * s};
}

} // namespace ParticleOps

#endif
