/*
 * Runs a pool of ribbon trails, each led by a head whose path the later nodes repeat.
 * Move131FourStream_Init idles the pool, Start claims a free slot, IsComplete is the per-frame
 * tick that ages each active stream and shifts its node chain, and Draw turns the nodes into a
 * head model and a strip of quads. They share gMoveGeometry.move131Streams, where `active` alone
 * says whether a slot is in use.
 */
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/node_trails.h"
#include "game/math/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Gfx* sMove131HeadDisplayList = nullptr;
Gfx* sMove131StripDisplayList = nullptr;

namespace {

constexpr f32 kFourStreamPi = 3.1415927f;
constexpr f32 kFourStreamSideStep = 0.4f;
constexpr f32 kFourStreamSideLimit = 20.0f;
constexpr s32 kFourStreamHeadKind = 2;
constexpr s32 kFourStreamSpawnKind = 1;

// A spawn can leave null or the PARTICLE_ALLOC_FAILED marker, so a test against null alone would
// take the marker for a real particle.
bool FourStreamHasParticle(const OwnerLinkedFourStream& s) {
    return s.particle != nullptr && s.particle != PARTICLE_ALLOC_FAILED;
}

void FourStreamAdvanceHead(OwnerLinkedFourStream* s) {
    FourStreamTrailNode& head = s->nodes[0];
    head.position.z += head.velocity.z;
    head.angle += s->angleStep;
    head.position.x += head.velocity.x;
    if (s->direction <= 0) {
        // Sideways speed grows by 0.4 a frame toward the side the stream set out on, up to 20:
        // from 2 that takes 45 frames.
        head.velocity.x = std::max(head.velocity.x - kFourStreamSideStep, -kFourStreamSideLimit);
    } else {
        head.velocity.x = std::min(head.velocity.x + kFourStreamSideStep, kFourStreamSideLimit);
    }
    // Pulled back toward the start height, gently over the first ten frames.
    const f32 vy = head.velocity.y;
    const f32 f = head.position.y + vy;
    const f32 d = s->targetPos.y - f;
    f32 pull;
    // With d = -10, frame 5 moves the head by -0.35 and changes its velocity by -0.05; from frame
    // 10 on the same distance gives -0.7 and -0.1.
    if (s->frame > 9) {
        pull = d * 0.07f;
        head.velocity.y = d * 0.01f + vy;
    } else {
        pull = d * (s->frame * 0.07f / 10.0f);
        head.velocity.y = ((10 - s->frame) * 0.01f / 10.0f) * d + vy;
    }
    head.position.y = f + pull;
    // The pull moves the head without being part of its velocity, so it is added here to make the
    // heading follow the path really travelled.
    s->heading = MathUtil_Atan2s(head.velocity.x, pull + head.velocity.y) * 360.0f / 65535.0f;
    BattleAnim_SetParticlePosition(s->particle, &head.position);
    // The tick raises `frame` before it updates, so the first update sees 1 and this spawn happens
    // once per stream.
    if (s->frame == 1) {
        BattleAnim_SpawnSecondaryOwnerParticle(&head.position, kFourStreamSpawnKind);
    }
    head.halfWidth = std::min(head.halfWidth + 2.0f, s->maxHalfWidth);
}

void FourStreamWriteRibbon(OwnerLinkedFourStream* s, Vtx* vtx) {
    // SetVertex leaves flag and texture words alone; clearing them first gives pair[0] its s
    // coordinate of 0.
    std::memset(vtx, 0, sizeof(Vtx) * FOUR_STREAM_NODES * 2);
    for (s32 n = 0; n < FOUR_STREAM_NODES; n++) {
        const FourStreamTrailNode& node = s->nodes[n];
        Vec3f a;
        Vec3f b;
        BattleGeometry::OffsetAboutX(node.angle, &a, node.halfWidth);
        // Half a turn further round the x axis gives the opposite edge, so the ribbon is two
        // half-widths across with the node in its middle.
        BattleGeometry::OffsetAboutX(node.angle + kFourStreamPi, &b, node.halfWidth);
        Vtx* pair = &vtx[2 * n];
        const Vec3f& p = node.position;
        BattleGeometry::SetVertex(&pair[0], p.x + a.x, p.y + a.y, p.z + a.z, s->color.r, s->color.g, s->color.b,
                                  node.alpha);
        BattleGeometry::SetVertex(&pair[1], p.x + b.x, p.y + b.y, p.z + b.z, s->color.r, s->color.g, s->color.b,
                                  node.alpha);
        for (Vtx* v : {&pair[0], &pair[1]}) {
            // Keeps the ribbon from dipping below height 0; a vertex at -3 is drawn at 0.
            v->v.ob[1] = v->v.ob[1] < 1 ? 0 : v->v.ob[1];
        }
        pair[1].v.tc[0] = 1024;
        // t runs from 0 at the head to 1024 at the last node, so the texture spans the ribbon once
        // whatever its length.
        pair[0].v.tc[1] = pair[1].v.tc[1] = static_cast<s16>(n * 1024 / (FOUR_STREAM_NODES - 1));
    }
}

void FourStreamHeadMatrix(const OwnerLinkedFourStream& s, Mtx* matrix) {
    const FourStreamTrailNode& head = s.nodes[0];
    MtxF scale;
    MtxF rotate;
    MtxF move;
    MtxF scaled;
    MtxF placed;
    guScaleF(scale.mf, 0.09f, 0.09f, 0.09f);
    guRotateRPYF(rotate.mf, s.direction * (-head.angle * 360.0f) / 6.2831855f, 0.0f, s.heading);
    guTranslateF(move.mf, head.position.x, head.position.y, head.position.z);
    // Scale, then rotation, then translation: with the move any earlier, the head's position would
    // itself be scaled and turned.
    guMtxCatF(scale.mf, rotate.mf, scaled.mf);
    guMtxCatF(scaled.mf, move.mf, placed.mf);
    guMtxF2L(placed.mf, matrix);
}

} // namespace

extern "C" {

void Move131FourStream_Init(void) {
    for (OwnerLinkedFourStream& s : gMoveGeometry.move131Streams) {
        s.active = 0;
        s.frame = 0;
        s.duration = 0;
        s.particle = nullptr;
        for (FourStreamTrailNode& n : s.nodes) {
            n.alpha = 0;
            n.halfWidth = 1.0f;
            n.angle = 0.0f;
            n.position = {0.0f, 0.0f, 0.0f};
            n.velocity = {0.0f, 0.0f, 0.0f};
        }
    }
}

void Move131FourStream_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                             f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    OwnerLinkedFourStream* s =
        std::find_if(std::begin(gMoveGeometry.move131Streams), std::end(gMoveGeometry.move131Streams),
                     [](const OwnerLinkedFourStream& e) { return e.active == 0; });
    // With the pool full the new stream is dropped and the running ones go on.
    if (s == std::end(gMoveGeometry.move131Streams)) {
        return;
    }
    s->active = 1;
    s->frame = 0;
    s->duration = duration;
    s->color = {r, g, b};
    s->targetPos = {x, y, z};
    s->maxHalfWidth = maxHalfWidth;
    s->angleStep = angleStep;
    s->particle = BattleAnim_SpawnSecondaryOwnerParticle(&s->targetPos, kFourStreamHeadKind);
    s->direction = vx < 0.0f ? -1 : 1;
    for (s32 n = 0; n < FOUR_STREAM_NODES; n++) {
        FourStreamTrailNode& node = s->nodes[n];
        // Opacity falls by a fifteenth of `alpha` per node: for 255 the head gets 238, node 1 gets
        // 221 and node 14 would get 0.
        node.alpha = static_cast<u8>(static_cast<s16>(alpha * 14 - n * alpha) / 15);
        node.halfWidth = halfWidth;
        // Each node starts at its own random multiple of 3 degrees, from 0 to 357.
        node.angle = static_cast<f32>(static_cast<u32>(guRandom()) % 120) * 6.2831854820251465f / 120.0f;
        node.position = {x, y, z};
        node.velocity = {vx, vy, vz};
    }
}

// Returns 0 even when no stream is left, so the result cannot be used to wait for the end. A
// duration of 3 gives three updates, and the fourth call retires the stream and its particle.
s32 Move131FourStream_IsComplete(void) {
    for (OwnerLinkedFourStream& s : gMoveGeometry.move131Streams) {
        if (s.active != 1) {
            continue;
        }
        s.frame++;
        if (s.frame > s.duration) {
            s.active = 0;
            if (FourStreamHasParticle(s)) {
                BattleAnim_MarkParticleInactive(s.particle);
            }
        } else {
            Move131FourStream_UpdateNodeChain(&s);
        }
    }
    return 0;
}

// Each node saves its state before taking the saved state of the node ahead, so node n repeats the
// head's path n frames late. Walking from the head down matters, as a node reads what the pass has
// just saved. Alpha is not handed on, so the fade stays tied to the place in the chain.
void Move131FourStream_UpdateNodeChain(OwnerLinkedFourStream* stream) {
    for (s32 n = 0; n < FOUR_STREAM_NODES; n++) {
        FourStreamTrailNode& node = stream->nodes[n];
        node.prevHalfWidth = node.halfWidth;
        node.prevAngle = node.angle;
        node.prevPosition = node.position;
        node.prevVelocity = node.velocity;
        if (n > 0) {
            const FourStreamTrailNode& ahead = stream->nodes[n - 1];
            node.halfWidth = ahead.prevHalfWidth;
            node.angle = ahead.prevAngle;
            node.position = ahead.prevPosition;
            node.velocity = ahead.prevVelocity;
        } else {
            FourStreamAdvanceHead(stream);
        }
    }
}

void Move131FourStream_Update(f32 angle, Vec3f* out, f32 radius) {
    BattleGeometry::OffsetAboutX(angle, out, radius);
}

Gfx* Move131FourStream_Draw(Gfx* gfx) {
    for (OwnerLinkedFourStream& s : gMoveGeometry.move131Streams) {
        if (s.active != 1) {
            continue;
        }
        auto* matrix = BattleGeometry::TakeFrameArray<Mtx>(1, "move 131 trail");
        auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(FOUR_STREAM_NODES * 2, "move 131 trail");
        // Streams already appended stay in the list; this one and those after it are skipped for
        // the frame.
        if (matrix == nullptr || vtx == nullptr) {
            return gfx;
        }
        // The head model is left out at or below height 0, while the ribbon is still drawn.
        if (s.nodes[0].position.y > 0.0f) {
            FourStreamHeadMatrix(s, matrix);
            BattleGeometry::AppendPushedMatrix(&gfx, matrix);
            BattleGeometry::AppendDataList(&gfx, sMove131HeadDisplayList);
            BattleGeometry::AppendPopMatrix(&gfx);
        }
        s.vtx = vtx;
        FourStreamWriteRibbon(&s, vtx);
        const Vtx* dl = BattleGeometry::PrepareVertices(vtx, FOUR_STREAM_NODES * 2);
        BattleGeometry::AppendDataList(&gfx, sMove131StripDisplayList);
        for (s32 j = 0; j < FOUR_STREAM_NODES - 1; j++) {
            // Slots 0 and 1 take node j's pair and slots 2 and 3 the next node's, so neighbouring
            // quads share an edge.
            BattleGeometry::AppendVertices(&gfx, &dl[2 * j], 4, 0);
            BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 2, 3, 1);
        }
    }
    return gfx;
}

} // extern "C"
