/*
 * Moves and draws two pools of streams, each a head model pulling a ribbon through a chain of
 * nodes. Both kinds share the seeding, chain, pool and drawing helpers and differ in how the head
 * is steered: one kind slows, turns back and is drawn towards its start point, the other keeps
 * accelerating and carries a particle along. Each step saves the nodes, moves the head and lets
 * every other node take the saved state of the one ahead. Drawing reads the nodes and writes their
 * ribbon into vertices taken for the frame.
 */
#include "game/battle/geometry/stream_trails.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/battle_faults.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "gu/gu.h"

#include <algorithm>
#include <cstring>

Gfx* sFourStreamHeadDL = nullptr;
Gfx* sFourStreamStripMaterialDL = nullptr;
Gfx* sOwnerAnchoredHeadDL = nullptr;
Gfx* sOwnerAnchoredStripMaterialDL = nullptr;

namespace {

constexpr f32 kStreamPi = 3.1415927f;
constexpr f32 kStreamSpeedLimit = 20.0f;
constexpr s32 kStreamTexture = 73;
constexpr u8 kStreamCarriedKind = 2;
constexpr f32 kStreamOwnerHeadScale = 0.16f;

void StreamClearNodes(FourStreamTrailNode* nodes) {
    for (s32 k = 0; k < FOUR_STREAM_NODES; k++) {
        FourStreamTrailNode& n = nodes[k];
        n.alpha = 0;
        n.halfWidth = 1.0f;
        n.angle = 0.0f;
        n.position = {0.0f, 0.0f, 0.0f};
        n.velocity = {0.0f, 0.0f, 0.0f};
    }
}

// The head carries 14/15 of the alpha, each node behind it 1/15 less, the last none.
void StreamSeedNodes(FourStreamTrailNode* nodes, f32 x, f32 y, f32 z, u8 alpha, f32 startHalfWidth) {
    // For alpha 150 the head gets 2100 / 15 = 140, the next node 130, and so on down to 0. These
    // values belong to the slot: StreamFollow does not pass alpha on.
    s16 v = static_cast<s16>(14 * alpha);
    for (s32 k = 0; k < FOUR_STREAM_NODES; k++) {
        nodes[k].alpha = static_cast<u8>(v / 15);
        v = static_cast<s16>(v - alpha);
    }
    for (s32 k = 0; k < FOUR_STREAM_NODES; k++) {
        FourStreamTrailNode& n = nodes[k];
        n.halfWidth = startHalfWidth;
        // Every node starts with its own random angle. StreamFollow pushes these down the chain,
        // so the head's turning angle replaces them one node per update.
        n.angle = static_cast<f32>(static_cast<u32>(guRandom()) % 120) * 6.2831854820251465f / 120.0f;
        n.position = {x, y, z};
    }
}

// Has to run before the head moves. Otherwise the first follower would copy the head's new state
// and sit on top of it instead of one frame behind.
void StreamSaveNodes(FourStreamTrailNode* nodes) {
    for (s32 k = 0; k < FOUR_STREAM_NODES; k++) {
        FourStreamTrailNode& n = nodes[k];
        n.prevHalfWidth = n.halfWidth;
        n.prevAngle = n.angle;
        n.prevPosition = n.position;
        n.prevVelocity = n.velocity;
    }
}

void StreamMoveHead(FourStreamTrailNode& head, f32 angleStep) {
    head.angle += angleStep;
    head.position.x += head.velocity.x;
    head.position.y += head.velocity.y;
    head.position.z += head.velocity.z;
}

// Every node but the head repeats what the node in front did one frame earlier.
void StreamFollow(FourStreamTrailNode* nodes) {
    // Reading only the saved copies makes the front-to-back order harmless; with the live fields
    // the head's state would run through the whole chain in one pass.
    for (s32 k = 1; k < FOUR_STREAM_NODES; k++) {
        FourStreamTrailNode& n = nodes[k];
        const FourStreamTrailNode& ahead = nodes[k - 1];
        n.halfWidth = ahead.prevHalfWidth;
        n.angle = ahead.prevAngle;
        n.position = ahead.prevPosition;
        n.velocity = ahead.prevVelocity;
    }
}

// The ribbon's two vertices per node; the ribbon never dips below the floor.
void StreamWriteRibbon(const FourStreamTrailNode* nodes, Color_RGB8 color, f32 scale, Vtx* vtx) {
    std::memset(vtx, 0, sizeof(Vtx) * STREAM_TRAIL_VERTICES);
    for (s32 k = 0; k < FOUR_STREAM_NODES; k++) {
        const FourStreamTrailNode& n = nodes[k];
        for (s32 side = 0; side < 2; side++) {
            Vec3f offset;
            // The two edges lie half a turn apart, one on each side of the node. The
            // owner-anchored streams come through here as well, with scale 1.
            FourStreamTrail_Update(n.angle + (side == 0 ? 0.0f : kStreamPi), &offset, n.halfWidth, scale);
            Vtx* v = &vtx[2 * k + side];
            BattleGeometry::SetVertex(v, n.position.x + offset.x, n.position.y + offset.y, n.position.z + offset.z,
                                      color.r, color.g, color.b, n.alpha);
            // Clamps the stored vertex coordinate, each edge by itself, so a ribbon that reaches
            // the floor is flattened there while its node keeps its true height.
            v->v.ob[1] = v->v.ob[1] < 1 ? 0 : v->v.ob[1];
        }
    }
}

// The head model: scaled, rolled by the head's angle, pitched by the flight direction, placed on the head.
bool StreamHeadMatrix(const FourStreamTrailNode& head, f32 scale, f32 roll, f32 pitch, Mtx** out) {
    *out = BattleGeometry::TakeFrameArray<Mtx>(1, "stream head");
    if (*out == nullptr) {
        return false;
    }
    MtxF s;
    MtxF r;
    MtxF t;
    MtxF sr;
    MtxF srt;
    guScaleF(s.mf, scale, scale, scale);
    guRotateRPYF(r.mf, roll, pitch, 0.0f);
    guTranslateF(t.mf, head.position.x, head.position.y, head.position.z);
    // Row-vector order again: scale, then rotation, then translation, so the model turns about its
    // own origin and not about the world's.
    guMtxCatF(s.mf, r.mf, sr.mf);
    guMtxCatF(sr.mf, t.mf, srt.mf);
    guMtxF2L(srt.mf, *out);
    return true;
}

// One stream's head (above the floor only) and its 14 quads; false when the frame had no room.
bool StreamDrawOne(Gfx** gfx, const FourStreamTrailNode* nodes, Color_RGB8 color, f32 scale, f32 headScale, f32 pitch,
                   s16 direction, const Gfx* headDL, const Gfx* materialDL, Vtx** vtxOut) {
    const FourStreamTrailNode& head = nodes[0];
    // A head at or below the floor loses only its model; the ribbon behind it is still drawn.
    if (head.position.y > 0.0f) {
        Mtx* m = nullptr;
        if (!StreamHeadMatrix(head, headScale, -direction * BattleGeometry::Degrees(head.angle), pitch, &m)) {
            return false;
        }
        BattleGeometry::AppendPushedMatrix(gfx, m);
        BattleGeometry::AppendDataList(gfx, headDL);
        BattleGeometry::AppendPopMatrix(gfx);
    }
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(STREAM_TRAIL_VERTICES, "stream ribbon");
    if (vtx == nullptr) {
        // The head may already be in the list, with its push and pop paired, so the callers can
        // stop here and return the advanced gfx.
        return false;
    }
    *vtxOut = vtx;
    StreamWriteRibbon(nodes, color, scale, vtx);
    const Vtx* dl = BattleGeometry::PrepareVertices(vtx, STREAM_TRAIL_VERTICES);
    BattleGeometry::AppendDataList(gfx, materialDL);
    // Neighbouring quads share a pair: quad k loads vertices 2k to 2k + 3, so the last quad ends
    // on the tail node.
    for (s32 k = 0; k < FOUR_STREAM_NODES - 1; k++) {
        BattleGeometry::AppendVertices(gfx, &dl[2 * k], 4, 0);
        BattleGeometry::AppendTwoTriangles(gfx, 0, 2, 1, 2, 3, 1);
    }
    return true;
}

// Null means the pool is full, and both Start functions then drop the request without a sign to
// their caller.
template <typename Stream> Stream* StreamFreeSlot(Stream (&pool)[FOUR_STREAM_POOL]) {
    Stream* s = std::find_if(std::begin(pool), std::end(pool), [](const Stream& e) { return e.active == 0; });
    return s == std::end(pool) ? nullptr : s;
}

template <typename Stream, typename Step> void StreamStepPool(Stream (&pool)[FOUR_STREAM_POOL], Step step) {
    for (Stream& s : pool) {
        if (s.active != 1) {
            continue;
        }
        // Counted before the test, so a duration of 30 gives 30 steps and the 31st call frees the
        // slot. A duration of 0 is freed without a step.
        s.frame++;
        if (s.frame > s.duration) {
            s.active = 0;
        } else {
            step(&s);
        }
    }
}

} // namespace

extern "C" {

// ---- four-stream ----

void FourStreamTrail_Init(void) {
    // Sampled once for the whole pool. Starts use the stored value for the y and z velocity, and
    // drawing uses it for ribbon width and head size, so this has to run before the first start
    // and again when the owner's model scale changes.
    const f32 scale = 0.75f * BattleAnim_GetSecondaryOwnerModelScale();
    for (FourStreamTrail& s : gMoveGeometry.fourStreamTrails) {
        s.active = 0;
        s.frame = 0;
        s.duration = 0;
        s.scale = scale;
        StreamClearNodes(s.nodes);
    }
}

void FourStreamTrail_Start(f32 startX, f32 startY, f32 startZ, f32 velX, f32 velY, f32 velZ, u8 r, u8 g, u8 b, u8 alpha,
                           f32 angleStep, f32 startHalfWidth, f32 maxHalfWidth, s16 duration) {
    FourStreamTrail* s = StreamFreeSlot(gMoveGeometry.fourStreamTrails);
    if (s == nullptr) {
        return;
    }
    s->active = 1;
    s->frame = 0;
    s->duration = duration;
    s->color = {r, g, b};
    s->maxHalfWidth = maxHalfWidth;
    s->angleStep = angleStep;
    s->targetPos = {startX, startY, startZ};
    // A velX of exactly 0 counts as direction 1.
    s->direction = velX < 0.0f ? -1 : 1;
    StreamSeedNodes(s->nodes, startX, startY, startZ, alpha, startHalfWidth);
    for (FourStreamTrailNode& n : s->nodes) {
        n.velocity = {velX, velY * s->scale, velZ * s->scale};
    }
}

// Each call advances the whole pool by one frame. The result is 0 whether or not a stream is left,
// so it cannot be used to detect the end.
s32 FourStreamTrail_IsComplete(void) {
    StreamStepPool(gMoveGeometry.fourStreamTrails, FourStreamTrail_UpdateNodeChain);
    return 0;
}

void FourStreamTrail_UpdateNodeChain(FourStreamTrail* stream) {
    StreamSaveNodes(stream->nodes);
    FourStreamTrailNode& head = stream->nodes[0];
    StreamMoveHead(head, stream->angleStep);
    // The head slows down along x and turns back.
    if (stream->direction == -1) {
        // With velX -12 the head stops after 8 updates, then comes back ever faster until it
        // reaches 20.
        head.velocity.x = std::min(head.velocity.x + 1.5f, kStreamSpeedLimit);
    } else {
        head.velocity.x = std::max(head.velocity.x - 1.5f, -kStreamSpeedLimit);
    }
    // Steered back toward the start point in y and z, gently over the first 15 frames.
    const f32 dy = stream->targetPos.y - head.position.y;
    const f32 dz = stream->targetPos.z - head.position.z;
    // The velocity pull fades out while the direct position move grows: frame 1 uses 0.028 and
    // 0.01, frame 14 uses 0.002 and 0.14. From frame 15 both are constant at 0.03 and 0.15.
    if (stream->frame < 15) {
        const f32 pull = (15 - stream->frame) * 0.03f / 15.0f;
        const f32 move = stream->frame * 0.15f / 15.0f;
        head.velocity.y += dy * pull;
        head.velocity.z += dz * pull;
        head.position.y += dy * move;
        head.position.z += dz * move;
    } else {
        head.velocity.y += 0.03f * dy;
        head.velocity.z += 0.03f * dz;
        head.position.y += 0.15f * dy;
        head.position.z += 0.15f * dz;
    }
    // Widens by 2 per update up to the limit; a start width above the limit is cut to it on the
    // first update. The followers receive each width one frame later.
    head.halfWidth = std::min(head.halfWidth + 2.0f, stream->maxHalfWidth);
    StreamFollow(stream->nodes);
}

Gfx* FourStreamTrail_Draw(Gfx* gfx) {
    const void* texture = BattleGeometry::Asset(kStreamTexture);
    // Checked before anything is appended, so the list comes back unchanged. Stepping is separate,
    // so the streams still age and expire.
    if (texture == nullptr) {
        Battle_ReportFault(BattleFault::MissingAsset, "battle effects: streams without texture asset {}; not drawn",
                           kStreamTexture);
        return gfx;
    }
    BattleGeometry::AppendPipeSync(&gfx);
    BattleGeometry::AppendI4Texture32(&gfx, texture, 0, 0, 0, 0);
    for (FourStreamTrail& s : gMoveGeometry.fourStreamTrails) {
        if (s.active != 1) {
            continue;
        }
        // Direction 1 gives a pitch of 180 degrees and -1 gives 0, the reverse of the
        // owner-anchored heads.
        const f32 pitch = 90.0f * s.direction + 90.0f;
        if (!StreamDrawOne(&gfx, s.nodes, s.color, s.scale, s.scale, pitch, s.direction, sFourStreamHeadDL,
                           sFourStreamStripMaterialDL, &s.vtx)) {
            break;
        }
    }
    return gfx;
}

void FourStreamTrail_Update(f32 angle, Vec3f* out, f32 halfWidth, f32 scale) {
    BattleGeometry::OffsetAboutX(angle, out, halfWidth * scale);
}

// ---- owner-anchored stream ----

void OwnerAnchoredFourStream_Init(void) {
    for (OwnerAnchoredFourStream& s : gMoveGeometry.ownerAnchoredStreams) {
        s.active = 0;
        s.frame = 0;
        s.duration = 0;
        StreamClearNodes(s.nodes);
    }
}

void OwnerAnchoredFourStream_Start(f32 startX, f32 startY, f32 startZ, f32 velX, f32 velY, f32 velZ, u8 r, u8 g, u8 b,
                                   u8 alpha, f32 angleStep, f32 startHalfWidth, f32 maxHalfWidth, s16 duration) {
    OwnerAnchoredFourStream* s = StreamFreeSlot(gMoveGeometry.ownerAnchoredStreams);
    if (s == nullptr) {
        return;
    }
    s->active = 1;
    s->frame = 0;
    s->duration = duration;
    s->color = {r, g, b};
    s->maxHalfWidth = maxHalfWidth;
    s->angleStep = angleStep;
    const Vec3f start{startX, startY, startZ};
    // Spawned only after a slot has been found, so a refused start leaves no particle behind.
    s->particle = BattleAnim_SpawnSecondaryOwnerParticle(&start, kStreamCarriedKind);
    s->direction = velX < 0.0f ? -1 : 1;
    StreamSeedNodes(s->nodes, startX, startY, startZ, alpha, startHalfWidth);
    for (FourStreamTrailNode& n : s->nodes) {
        n.velocity = {velX, velY, velZ};
    }
}

s32 OwnerAnchoredFourStream_IsComplete(void) {
    StreamStepPool(gMoveGeometry.ownerAnchoredStreams, OwnerAnchoredFourStream_UpdateNodeChain);
    return 0;
}

void OwnerAnchoredFourStream_UpdateNodeChain(OwnerAnchoredFourStream* stream) {
    StreamSaveNodes(stream->nodes);
    FourStreamTrailNode& head = stream->nodes[0];
    StreamMoveHead(head, stream->angleStep);
    // The head speeds up the way it started.
    if (stream->direction == -1) {
        // From velX -12 the head gains 0.4 per update and reaches the limit of -20 after about 20.
        head.velocity.x = std::max(head.velocity.x - 0.4f, -kStreamSpeedLimit);
    } else {
        head.velocity.x = std::min(head.velocity.x + 0.4f, kStreamSpeedLimit);
    }
    // Comes after the head's move so the particle sits on the head's new position and not one
    // frame behind it.
    BattleAnim_SetParticlePosition(stream->particle, &head.position);
    head.halfWidth = std::min(head.halfWidth + 2.0f, stream->maxHalfWidth);
    StreamFollow(stream->nodes);
}

Gfx* OwnerAnchoredFourStream_Draw(Gfx* gfx) {
    for (OwnerAnchoredFourStream& s : gMoveGeometry.ownerAnchoredStreams) {
        if (s.active != 1) {
            continue;
        }
        const f32 pitch = -90.0f * s.direction + 90.0f;
        // Ribbon scale 1 and a fixed head scale: unlike the other pool, these streams do not take
        // the owner's model scale into account.
        if (!StreamDrawOne(&gfx, s.nodes, s.color, 1.0f, kStreamOwnerHeadScale, pitch, s.direction,
                           sOwnerAnchoredHeadDL, sOwnerAnchoredStripMaterialDL, &s.vtx)) {
            break;
        }
    }
    return gfx;
}

void OwnerAnchoredFourStream_Update(f32 angle, Vec3f* out, f32 halfWidth) {
    BattleGeometry::OffsetAboutX(angle, out, halfWidth);
}

} // extern "C"
