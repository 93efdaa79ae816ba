/*
 * Runs two pools of ribbon trails, petals and leaves, through one shared set of routines; the
 * exported functions only choose the pool. A start claims the first inactive slot and places all
 * ten nodes at one point. Each pool update then moves the head, first in a falling swirl and then
 * in a sideways flight, and hands its earlier states down the chain. The draw reads the nodes
 * without moving them, so motion depends on one pool update per frame. A slot is free again once
 * its flight has lasted its duration.
 */
#include "game/battle/geometry/node_trails.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/gfx/texture_words.h"
#include "game/math/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Gfx* sMove080HeadDisplayList = nullptr;
Gfx* sMove080StripDisplayList = nullptr;
Gfx* sMove075HeadDisplayList = nullptr;
Gfx* sMove075StripDisplayList = nullptr;

namespace {

constexpr f32 kTrail50TwoPi = 6.2831854820251465f;
constexpr f32 kTrail50Pi = 3.1415927f;
constexpr s32 kTrail50SwirlFrames = 20;
constexpr f32 kTrail50SideStep = 2.0f;
constexpr f32 kTrail50SideLimit = 20.0f;
constexpr f32 kTrail50WidthStep = 2.0f;

// What differs between the petal and the leaf trail.
struct Trail50Kind {
    Trail50Effect* pool;
    s32 textureAsset;
    // The address of the list variable, not its value: the variables start as null, so the list is
    // looked up at each draw.
    Gfx** headList;
    Gfx** stripList;
    const char* name;
};

const Trail50Kind kTrail50Petals{gMoveGeometry.move080Trails, 30, &sMove080HeadDisplayList, &sMove080StripDisplayList,
                                 "move 80 trail"};
const Trail50Kind kTrail50Leaves{gMoveGeometry.move075Trails, 28, &sMove075HeadDisplayList, &sMove075StripDisplayList,
                                 "move 75 trail"};

void Trail50InitPool(Trail50Effect* pool) {
    for (s32 i = 0; i < TRAIL50_POOL; i++) {
        Trail50Effect& t = pool[i];
        t.active = 0;
        t.frame = 0;
        t.duration = 0;
        for (Trail50EffectNode& n : t.nodes) {
            n.alpha = 0;
            n.halfWidth = 1.0f;
            n.angle = 0.0f;
            n.position = {0.0f, 0.0f, 0.0f};
            n.velocity = {0.0f, 0.0f, 0.0f};
        }
    }
}

void Trail50StartIn(Trail50Effect* pool, f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha,
                    f32 angleStep, f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    Trail50Effect* t = std::find_if(pool, pool + TRAIL50_POOL, [](const Trail50Effect& e) { return e.active == 0; });
    if (t == pool + TRAIL50_POOL) {
        return;
    }
    // Taken once per trail, so a later change of the model scale does not affect a trail in
    // flight.
    const f32 s = BattleAnim_GetSecondaryOwnerModelScale() * 0.5f;
    t->active = 1;
    t->phase = 0;
    t->frame = 0;
    t->duration = duration;
    t->color = {r, g, b};
    t->startPos = {x, y + 80.0f * s, z};
    t->maxHalfWidth = maxHalfWidth;
    t->angleStep = angleStep;
    t->scale = s;
    // The sideways push points toward x = 0 from the start point: a trail started at x = 50
    // accelerates to the left, one at x = 0 or below to the right.
    t->direction = x > 0.0f ? -1 : 1;
    for (s32 n = 0; n < TRAIL50_NODES; n++) {
        // Alpha belongs to the place in the chain and is not passed on, which keeps the fade fixed
        // along the ribbon. A start alpha of 200 gives 180 at the head, 160 at the next node and 0
        // at the tail.
        Trail50EffectNode& node = t->nodes[n];
        // In 16 bits, as the tail's 0 relies on.
        node.alpha = static_cast<u8>(static_cast<s16>(alpha * 9 - n * alpha) / 10);
        node.halfWidth = halfWidth;
        // A random multiple of 3 degrees; the unsigned cast keeps the remainder from going
        // negative.
        node.angle = static_cast<f32>(static_cast<u32>(guRandom()) % 120) * kTrail50TwoPi / 120.0f;
        node.position = t->startPos;
        node.velocity = {vx, vy, vz};
        // Sideways swirl starts at rest and the fall is constant: 21 swirl steps take 42 x s off
        // the 80 x s added to the start height.
        node.swirlVelocity = {0.0f, -2.0f * s, 0.0f};
    }
}

void Trail50AdvanceHead(Trail50Effect* t) {
    Trail50EffectNode& head = t->nodes[0];
    if (t->phase == 0) {
        head.angle += t->angleStep;
        // The position moves before the velocity changes, so a new velocity first shows on the
        // next frame.
        head.position.x += head.swirlVelocity.x;
        head.position.y += head.swirlVelocity.y;
        head.position.z += head.swirlVelocity.z;
        head.swirlVelocity.x += std::sin(head.angle) * t->scale;
        head.swirlVelocity.z += std::cos(head.angle) * t->scale;
        // The pool update has already counted this frame, so the switch comes on the 21st step.
        // The count restarts because the duration covers the flight alone.
        if (t->frame > kTrail50SwirlFrames) {
            t->phase = 1;
            t->frame = 0;
        }
    } else {
        head.angle += t->angleStep;
        head.position.x += head.velocity.x;
        head.position.y += head.velocity.y;
        head.position.z += head.velocity.z;
        // Only the limit on the side of the push is applied. From rest the speed reaches 20 after
        // ten frames; a start speed against the push is worn down by 2 a frame.
        if (t->direction <= 0) {
            head.velocity.x = std::max(head.velocity.x - kTrail50SideStep, -kTrail50SideLimit);
        } else {
            head.velocity.x = std::min(head.velocity.x + kTrail50SideStep, kTrail50SideLimit);
        }
    }
    head.halfWidth = std::min(head.halfWidth + kTrail50WidthStep, t->maxHalfWidth);
}

// One forward pass is enough because each node saves its state before it is overwritten, and the
// node behind reads that saved copy. Copying the live fields instead would give the whole chain
// the head's new state in a single frame. Node 9 therefore shows where the head was nine updates
// ago.
void Trail50AdvanceChain(Trail50Effect* t) {
    for (s32 n = 0; n < TRAIL50_NODES; n++) {
        Trail50EffectNode& node = t->nodes[n];
        node.prevHalfWidth = node.halfWidth;
        node.prevAngle = node.angle;
        node.prevPosition = node.position;
        node.prevVelocity = node.velocity;
        if (n > 0) {
            const Trail50EffectNode& ahead = t->nodes[n - 1];
            node.halfWidth = ahead.prevHalfWidth;
            node.angle = ahead.prevAngle;
            node.position = ahead.prevPosition;
            node.velocity = ahead.prevVelocity;
        } else {
            Trail50AdvanceHead(t);
        }
    }
}

s32 Trail50UpdatePool(Trail50Effect* pool) {
    for (s32 i = 0; i < TRAIL50_POOL; i++) {
        Trail50Effect& t = pool[i];
        if (t.active != 1) {
            continue;
        }
        t.frame++;
        // The swirl cannot end a trail, whatever its duration. With a duration of 30 the head
        // makes 30 flight steps, and the 31st count frees the slot without moving it.
        if (t.phase == 1 && t.frame > t.duration) {
            t.active = 0;
        } else {
            Trail50AdvanceChain(&t);
        }
    }
    return 0;
}

void Trail50WriteRibbon(Trail50Effect* t, Vtx* vtx) {
    std::memset(vtx, 0, sizeof(Vtx) * TRAIL50_NODES * 2);
    for (s32 n = 0; n < TRAIL50_NODES; n++) {
        const Trail50EffectNode& node = t->nodes[n];
        // The width is in unscaled units; the model scale is applied here, as the head object gets
        // it through its matrix.
        const f32 r = node.halfWidth * t->scale;
        Vec3f a;
        Vec3f b;
        // The two edges use angles half a turn apart, so the ribbon twists as the angle changes
        // from node to node.
        BattleGeometry::OffsetRollPitchHeading(node.angle, &a, r);
        BattleGeometry::OffsetRollPitchHeading(node.angle + kTrail50Pi, &b, r);
        Vtx* pair = &vtx[2 * n];
        const Vec3f& p = node.position;
        BattleGeometry::SetVertex(&pair[0], p.x + a.x, p.y + a.y, p.z + a.z, t->color.r, t->color.g, t->color.b,
                                  node.alpha);
        BattleGeometry::SetVertex(&pair[1], p.x + b.x, p.y + b.y, p.z + b.z, t->color.r, t->color.g, t->color.b,
                                  node.alpha);
        // Keeps the ribbon from dipping below height 0.
        for (Vtx* v : {&pair[0], &pair[1]}) {
            v->v.ob[1] = v->v.ob[1] < 1 ? 0 : v->v.ob[1];
        }
        // Across the strip s runs over the texture once; along it t does.
        pair[1].v.tc[0] = 1024;
        // The division by nine makes the tail land exactly on 1024: the nodes get 0, 113, 227 and
        // so on.
        pair[0].v.tc[1] = pair[1].v.tc[1] = static_cast<s16>(n * 1024 / (TRAIL50_NODES - 1));
    }
}

Gfx* Trail50DrawPool(const Trail50Kind& kind, Gfx* gfx) {
    BattleGeometry::AppendRgba16Texture32(&gfx, BattleGeometry::Asset(kind.textureAsset));
    for (s32 i = 0; i < TRAIL50_POOL; i++) {
        Trail50Effect& t = kind.pool[i];
        if (t.active != 1) {
            continue;
        }
        const Trail50EffectNode& head = t.nodes[0];
        // Both arrays are taken before anything of this trail is appended, so running out of room
        // ends the pool's draw with the matrix pushes and pops still paired.
        auto* matrix = BattleGeometry::TakeFrameArray<Mtx>(1, kind.name);
        auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(TRAIL50_NODES * 2, kind.name);
        if (matrix == nullptr || vtx == nullptr) {
            return gfx;
        }
        // The head object is left out at height 0 or below, while the ribbon is still drawn.
        if (head.position.y > 0.0f) {
            MtxF scale;
            MtxF rotate;
            MtxF move;
            MtxF scaled;
            MtxF placed;
            const f32 d = BattleGeometry::Degrees(head.angle);
            guScaleF(scale.mf, t.scale, t.scale, t.scale);
            guRotateRPYF(rotate.mf, 90.0f, d, d);
            guTranslateF(move.mf, head.position.x, head.position.y, head.position.z);
            // Scale first, then rotation, then translation; in another order the head's offset
            // would be scaled or turned as well.
            guMtxCatF(scale.mf, rotate.mf, scaled.mf);
            guMtxCatF(scaled.mf, move.mf, placed.mf);
            guMtxF2L(placed.mf, matrix);
            BattleGeometry::AppendPushedMatrix(&gfx, matrix);
            BattleGeometry::AppendDataList(&gfx, *kind.headList);
            BattleGeometry::AppendPopMatrix(&gfx);
        }
        t.vtx = vtx;
        Trail50WriteRibbon(&t, vtx);
        const Vtx* dl = BattleGeometry::PrepareVertices(vtx, TRAIL50_NODES * 2);
        // Comes after the matrix is popped, because the ribbon's vertices already include the node
        // positions.
        BattleGeometry::AppendDataList(&gfx, *kind.stripList);
        for (s32 j = 0; j < TRAIL50_NODES - 1; j++) {
            BattleGeometry::AppendVertices(&gfx, &dl[2 * j], 4, 0);
            BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 2, 3, 1);
        }
    }
    return gfx;
}

} // namespace

extern "C" {

void Move080Trail_Init(void) {
    Trail50InitPool(gMoveGeometry.move080Trails);
}

void Move080Trail_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                        f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    Trail50StartIn(gMoveGeometry.move080Trails, x, y, z, vx, vy, vz, r, g, b, alpha, angleStep, halfWidth, maxHalfWidth,
                   duration);
}

// This is the per-frame step of the pool, and calling it twice in a frame doubles the speed. The
// result does not tell whether trails remain.
s32 Move080Trail_IsComplete(void) {
    return Trail50UpdatePool(gMoveGeometry.move080Trails);
}

// Moves one trail without counting a frame or checking that it is active; the pool update already
// does this for active trails.
void Move080Trail_AdvanceNodes(Trail50Effect* trail) {
    Trail50AdvanceChain(trail);
}

// Computes an offset only and touches no trail.
void Move080Trail_Update(f32 angle, Vec3f* out, f32 radius) {
    BattleGeometry::OffsetRollPitchHeading(angle, out, radius);
}

Gfx* Move080Trail_Draw(Gfx* gfx) {
    return Trail50DrawPool(kTrail50Petals, gfx);
}

void Move075Trail_Init(void) {
    Trail50InitPool(gMoveGeometry.move075Trails);
}

void Move075Trail_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                        f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    Trail50StartIn(gMoveGeometry.move075Trails, x, y, z, vx, vy, vz, r, g, b, alpha, angleStep, halfWidth, maxHalfWidth,
                   duration);
}

// Steps the leaf pool just as the petal pool is stepped; the two share no slots, so each needs its
// own call.
s32 Move075Trail_IsComplete(void) {
    return Trail50UpdatePool(gMoveGeometry.move075Trails);
}

void Move075Trail_AdvanceNodes(Trail50Effect* trail) {
    Trail50AdvanceChain(trail);
}

void Move075Trail_Update(f32 angle, Vec3f* out, f32 radius) {
    BattleGeometry::OffsetRollPitchHeading(angle, out, radius);
}

Gfx* Move075Trail_Draw(Gfx* gfx) {
    return Trail50DrawPool(kTrail50Leaves, gfx);
}

} // extern "C"
