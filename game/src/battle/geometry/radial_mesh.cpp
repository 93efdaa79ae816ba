/*
 * Fills, moves and frees the meshes of the shared pool. The variant functions all go through
 * RadialStart, which takes the first free mesh, gives its nodes a common start and then bends them
 * by the chosen shaping. Once per frame Radial20_IsComplete ages each active mesh and has
 * Radial20_UpdateNode count down or move its nodes by kind. Radial20_ResetPool must come before
 * the first start, as RadialStart looks for cleared meshes and does not set their effect slot.
 */
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 kRadialTwoPi = 6.2831854820251465f;

// How a start shapes node j beyond the common part.
enum class RadialShaping { None, FirstOpaque, WaveYZ, WaveZY, Spiral };

// The four draws of the wave shapings, taken once per start.
struct RadialWave {
    // d and o are offsets of 2 to 21 nodes, p and s periods of 4 to 13, and h a period of 24 to
    // 33. s and h share a draw, so h is s + 20. No drawn period can be zero, which the remainder
    // in RadialCycle needs.
    s32 d, p, o, s, h;
};

RadialWave RadialDrawWave() {
    const auto r1 = static_cast<u32>(guRandom());
    const auto r2 = static_cast<u32>(guRandom());
    const auto r3 = static_cast<u32>(guRandom());
    const auto r4 = static_cast<u32>(guRandom());
    return {static_cast<s32>(r1 % 20 + 2), static_cast<s32>(r2 % 10 + 4), static_cast<s32>(r3 % 20 + 2),
            static_cast<s32>(r4 % 10 + 4), static_cast<s32>(r4 % 10 + 24)};
}

// Phase in radians of node j in a cycle that repeats every period nodes: j = 5, offset 2 and
// period 4 give 7 % 4 = 3, three quarters of a turn.
f32 RadialCycle(s32 j, s32 offset, s32 period) {
    return kRadialTwoPi * static_cast<f32>((j + offset) % period) / static_cast<f32>(period);
}

void RadialShapeNode(Radial20Node& node, s32 j, RadialShaping shaping, const RadialWave& w) {
    const f32 half = static_cast<f32>(j) * 0.5f;
    // This is 0 for even j and 0.5 for odd j, so odd nodes start half a step further along x: j =
    // 3 gives 1.5 - 1.
    const f32 ahead = half - std::floor(half);
    switch (shaping) {
    case RadialShaping::WaveYZ:
        // The long cycle h swells and fades the short cycle p, for up to 2 of extra speed in y.
        // Since speeds are changed, the nodes spread further the longer they move.
        node.velocity.y += std::sin(RadialCycle(j, w.o, w.h)) * (std::sin(RadialCycle(j, w.d, w.p)) * 2.0f);
        node.velocity.z += std::sin(RadialCycle(j, w.o, w.s)) * 0.5f;
        node.position.x += ahead * node.velocity.x;
        break;
    case RadialShaping::WaveZY:
        node.velocity.z += std::sin(RadialCycle(j, w.o, w.h)) * (std::sin(RadialCycle(j, w.d, w.p)) * 2.5f);
        node.velocity.y += std::sin(RadialCycle(j, w.o, w.s)) * 0.5f;
        node.position.x += ahead * node.velocity.x;
        break;
    case RadialShaping::Spiral:
        // Shifts positions, not speeds. The shift lasts in kinds whose nodes wait where they
        // started; in the kinds RadialHeldWhileWaiting names, nodes 1 to 19 are put on the anchor
        // before they leave.
        node.position.y += std::sin(RadialCycle(j, w.o, w.h)) * std::sin(RadialCycle(j, w.d, w.p)) * 5.0f;
        node.position.z += std::cos(RadialCycle(j, w.o, w.h)) * std::cos(RadialCycle(j, w.d, w.p)) * 5.0f;
        node.position.x += ahead * node.velocity.x;
        break;
    default:
        break;
    }
}

void RadialStart(RadialShaping shaping, f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b,
                 u8 alpha, f32 angleStep, f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    Radial20* mesh = std::find_if(std::begin(gMoveGeometry.radial20Pool), std::end(gMoveGeometry.radial20Pool),
                                  [](const Radial20& m) { return m.active == 0; });
    if (mesh == std::end(gMoveGeometry.radial20Pool)) {
        return;
    }
    RadialWave wave{};
    // The other shapings take no random numbers and leave the shared sequence where it was.
    if (shaping == RadialShaping::WaveYZ || shaping == RadialShaping::WaveZY || shaping == RadialShaping::Spiral) {
        wave = RadialDrawWave();
    }
    mesh->active = 1;
    mesh->frame = 0;
    mesh->duration = duration;
    mesh->variant = kind;
    mesh->color = {r, g, b, mesh->color.a};
    mesh->maxHalfWidth = maxHalfWidth;
    mesh->angleStep = angleStep;
    for (s32 j = 0; j < RADIAL20_NODES; j++) {
        Radial20Node& node = mesh->nodes[j];
        // One node leaves per frame: node 0 moves on the first step and node 19 on the twentieth.
        node.startDelay = static_cast<f32>(j);
        node.alpha = alpha;
        if (shaping == RadialShaping::FirstOpaque) {
            // An alpha of 200 gives 255 at the head, then 200 * 18 / 20 = 180 at node 1, falling
            // to 0 at node 19.
            node.alpha = j == 0 ? 255 : static_cast<u8>(static_cast<s16>(alpha * (19 - j)) / 20);
        }
        node.halfWidth = halfWidth;
        node.angle = 0.0f;
        node.position = {x, y, z};
        node.velocity = {vx, vy, vz};
        RadialShapeNode(node, j, shaping, wave);
    }
}

bool RadialHeldWhileWaiting(s16 kind) {
    // These kinds keep waiting nodes on the anchor as it moves; 0, 2, 4, 7 and 9 wait at their
    // start position.
    return kind == 1 || kind == 3 || kind == 5 || kind == 6 || kind == 8 || kind > 9 || kind < 0;
}

void RadialMoveNode(Radial20& mesh, Radial20Node& node, const Vec3f& anchor) {
    const s16 kind = mesh.variant;
    switch (kind) {
    case 0:
    case 2:
    case 4:
    case 6:
    case 7:
    case 9:
        node.halfWidth = std::min(node.halfWidth + 1.0f, mesh.maxHalfWidth);
        node.angle += mesh.angleStep;
        node.position.x += node.velocity.x;
        node.position.y += node.velocity.y;
        node.position.z += node.velocity.z;
        break;
    case 3:
    case 8:
        node.angle += mesh.angleStep;
        node.position.x += node.velocity.x;
        node.position.y += node.velocity.y;
        node.position.z += node.velocity.z;
        // Drag acts only while the speed along x is beyond 1 either way, so it slows the node but
        // never turns it round: 1.05 becomes 0.95 and stays. The radius does not grow in these two
        // kinds.
        if (node.velocity.x > 1.0f) {
            node.velocity.x -= 0.1f;
        } else if (node.velocity.x < -1.0f) {
            node.velocity.x += 0.1f;
        }
        // A rise of 6 loses 0.2 a step and reaches the -1 limit after 35 steps; the floor at y = 0
        // then lets the node slide on along x and z.
        node.velocity.y = std::max(node.velocity.y - 0.2f, -1.0f);
        node.position.y = std::max(node.position.y, 0.0f);
        break;
    default: // 1, 5 and anything past the ten kinds slide along x at the anchor's height
        node.halfWidth = std::min(node.halfWidth + 1.0f, mesh.maxHalfWidth);
        node.angle += mesh.angleStep;
        node.position.x += node.velocity.x;
        node.position.y = anchor.y;
        node.position.z = anchor.z;
        break;
    }
}

} // namespace

extern "C" {

s16 Radial20_ResetPool(void) {
    const s16 aux = AuxiliaryEffect_Alloc();
    for (Radial20& mesh : gMoveGeometry.radial20Pool) {
        mesh.active = 0;
        mesh.frame = 0;
        mesh.duration = 0;
        // RadialStart leaves this field alone, so the slot taken here serves the pool until the
        // next reset.
        mesh.auxEffectId = aux;
        for (Radial20Node& node : mesh.nodes) {
            node.startDelay = 0.0f;
            node.alpha = 0;
            node.halfWidth = 1.0f;
            node.angle = 0.0f;
            node.position = {0.0f, 0.0f, 0.0f};
            node.velocity = {0.0f, 0.0f, 0.0f};
        }
    }
    return aux;
}

void Move161Radial_EmitVariantA(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha,
                                f32 angleStep, f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    RadialStart(RadialShaping::FirstOpaque, x, y, z, vx, vy, vz, kind, r, g, b, alpha, angleStep, halfWidth,
                maxHalfWidth, duration);
}

void Radial20_VariantB(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    RadialStart(RadialShaping::None, x, y, z, vx, vy, vz, kind, r, g, b, alpha, angleStep, halfWidth, maxHalfWidth,
                duration);
}

void Radial20_VariantC(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    RadialStart(RadialShaping::WaveYZ, x, y, z, vx, vy, vz, kind, r, g, b, alpha, angleStep, halfWidth, maxHalfWidth,
                duration);
}

void Radial20_VariantD(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    RadialStart(RadialShaping::WaveZY, x, y, z, vx, vy, vz, kind, r, g, b, alpha, angleStep, halfWidth, maxHalfWidth,
                duration);
}

void Radial20_VariantE(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration) {
    RadialStart(RadialShaping::Spiral, x, y, z, vx, vy, vz, kind, r, g, b, alpha, angleStep, halfWidth, maxHalfWidth,
                duration);
}

s32 Radial20_IsComplete(void) {
    s32 updated = 0;
    for (Radial20& mesh : gMoveGeometry.radial20Pool) {
        if (mesh.active != 1) {
            continue;
        }
        mesh.frame++;
        // A duration of 60 gives 60 moves; the step after that frees the mesh for a new start and
        // does not count it as updated.
        if (mesh.frame > mesh.duration) {
            mesh.active = 0;
        } else {
            Radial20_UpdateNode(&mesh);
            updated++;
        }
        // No slot (-1): the pool runs without its sparkles.
        if (mesh.auxEffectId >= 0) {
            AuxiliaryEffect_Update(mesh.auxEffectId);
        }
    }
    // A pool that was already empty also yields -1, so a caller needs a start before its first
    // step.
    return updated == 0 ? -1 : 0;
}

void Radial20_UpdateNode(Radial20* mesh) {
    Vec3f anchor;
    BattleAnim_GetSecondaryOwnerAnchorPosition(&anchor);
    for (Radial20Node& node : mesh->nodes) {
        if (node.startDelay > 0.0f) {
            node.startDelay -= 1.0f;
            if (RadialHeldWhileWaiting(mesh->variant)) {
                node.position = anchor;
            }
            continue;
        }
        RadialMoveNode(*mesh, node, anchor);
    }
}

void Radial20_RotateVertexOffset(f32 angle, Vec3f* out, f32 radius) {
    BattleGeometry::OffsetAboutX(angle, out, radius);
}

} // extern "C"
