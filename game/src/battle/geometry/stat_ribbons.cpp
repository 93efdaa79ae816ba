/*
 * Animates and draws closed, rippling bands of light from a small pool. A spawn lays the vertex
 * pairs on a circle and picks colours, direction and fade by kind. The pool step advances two
 * shared scroll counters, then recomputes each active band's heights from its frame count and
 * frees the band once every pair has passed its end height. The pool draw sets up the two
 * scrolling textures once, gives each band its own colours and draws it twice, then adds the
 * auxiliary effects on top.
 */
#include "game/battle/geometry/stat_ribbons.h"

#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/gfx/texture_words.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

f64 sStatRibbonPhaseConstants[8] = {};
Gfx* sStatRibbonSetupDisplayList = nullptr;

namespace {

constexpr s32 kStatRibbonSegments = STAT_RIBBON_PAIRS - 1;
constexpr f32 kStatRibbonTwoPi = 6.2831854820251465f;

Color_RGBA8 StatRibbonRgba(s32 r, s32 g, s32 b, s32 a) {
    return {static_cast<u8>(r), static_cast<u8>(g), static_cast<u8>(b), static_cast<u8>(a)};
}

void StatRibbonPointColors(s32 kind, s32 j, Color_RGBA8* lower, Color_RGBA8* upper) {
    // o cycles through 1, 3, 5 with j % 3, so 255 / o gives 255, 85, 51 and the shades repeat
    // every three pairs. The 16.16 sums lighten the lower point: kind 1 uses 0.4 * c + 153, kind 0
    // uses 0.6 * c + 102. A level of 85 becomes 187 in kind 1 and 153 in kind 0.
    const s32 o = 1 + 2 * j - 6 * (j / 3);
    if (kind == 1) {
        *lower = StatRibbonRgba(((255 / o) * 26216 + 10027620) >> 16, ((68 / o) * 26216 + 10027620) >> 16, 153, 16);
        *upper = StatRibbonRgba(255 / o, 68 / o, 0, 0);
    } else if (kind == 0) {
        *lower = StatRibbonRgba(102, ((68 / o) * 39324 + 6685080) >> 16, ((255 / o) * 39324 + 6685080) >> 16, 255);
        *upper = StatRibbonRgba(0, 68 / o, 255 / o, 0);
    } else {
        // Channels move in steps of 64 here. For j = 5 green and blue are both 64, so upper is (0,
        // 64, 64) and lower, through 0.6 * c + 102, is (102, 140, 140).
        const s32 band = (4 * j) & 0x40;
        *lower = StatRibbonRgba(band != 0 ? 140 : 102, (((16 * j) % 256) / 64 * 2516736 + 6685080) >> 16,
                                (((64 * j) % 256) * 39324 + 6685080) >> 16, 255);
        *upper = StatRibbonRgba(band, ((16 * j) % 256) & 0xC0, (64 * j) % 256, 0);
    }
}

void StatRibbonWriteVertex(Vtx* v, const RibbonMeshVertexState& p) {
    BattleGeometry::SetVertex(v, p.position.x, p.position.y, p.position.z, p.color.r, p.color.g, p.color.b, p.color.a);
    v->v.flag = 0;
    v->v.tc[0] = p.texS;
    v->v.tc[1] = p.texT;
}

// The texture of one of the two scrolling layers: loaded through a load tile, drawn as 4-bit intensity.
void StatRibbonTexture(Gfx** gfx, const void* texture, u32 tile, u32 tmem, s16 scroll) {
    using namespace TextureWords;
    // Mask 5 on both axes repeats the texture every 2^5 = 32 texels, so coordinates and scroll may
    // run past its edge.
    constexpr uintptr_t kStatRibbonWrap = 5u << 14 | 5u << 4;
    Gfx_Append(gfx, TextureImage(kI, k8Bit) | 15, reinterpret_cast<uintptr_t>(texture));
    Gfx_Append(gfx, SetTile(kI, k8Bit, 2, tmem), kLoadTile << 24 | kStatRibbonWrap);
    Gfx_Append(gfx, kLoadSync, 0);
    // Textures cannot be tile-loaded at 4 bits, so each row of 32 texels goes in as 16 8-bit ones;
    // the second SetTile reads the same memory as 4-bit.
    Gfx_Append(gfx, 0xF4000000, kLoadTile << 24 | 0x3Eu << 12 | 0x7Cu);
    Gfx_Append(gfx, GfxWords::kPipeSync, 0);
    Gfx_Append(gfx, SetTile(kI, k4Bit, 2, tmem), static_cast<uintptr_t>(tile) << 24 | kStatRibbonWrap);
    AppendTileSize(gfx, tile, 32, 32);
    // The scroll is in quarter texels. Dropping the bits above 12 shows no jump, because 4096
    // quarters are 1024 texels, exactly 32 repeats.
    const s32 s = scroll & 0xFFF;
    BattleGeometry::AppendTileSizeQuarters(gfx, tile, s, 0, s + 31, 31);
}

Gfx* StatRibbonSegments(Gfx* gfx, const RibbonMesh& mesh, const char* name) {
    // Taken before anything is appended, so on a null return the caller's own gfx is still the
    // valid end of the list.
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(STAT_RIBBON_VERTICES, name);
    if (vtx == nullptr) {
        return nullptr;
    }
    std::memcpy(vtx, mesh.vertices, sizeof mesh.vertices);
    const Vtx* dl = BattleGeometry::PrepareVertices(vtx, STAT_RIBBON_VERTICES);
    for (s32 i = 0; i < kStatRibbonSegments; i++) {
        BattleGeometry::AppendVertices(&gfx, &dl[2 * i], 4, 0);
        BattleGeometry::AppendTwoTriangles(&gfx, 0, 2, 1, 2, 3, 1);
    }
    return gfx;
}

} // namespace

extern "C" {

void StatRibbon_Init(void) {
    for (RibbonMesh& mesh : gMoveGeometry.statRibbons) {
        mesh.active = 0;
        mesh.frame = 0;
    }
}

void StatRibbon_Configure(RibbonMesh* mesh, s32 primR, s32 primG, s32 primB, s32 envR, s32 envG, s32 envB,
                          s32 primLodFrac, s32 primA, s32 envA) {
    mesh->primR = primR;
    mesh->primG = primG;
    mesh->primB = primB;
    mesh->envR = envR;
    mesh->envG = envG;
    mesh->envB = envB;
    mesh->primLodFrac = primLodFrac;
    mesh->primA = primA;
    mesh->envA = envA;
}

void StatRibbon_Spawn(f32 x, f32 y, f32 z, f32 radius, f32 scale, s32 kind) {
    RibbonMesh* mesh = std::find_if(std::begin(gMoveGeometry.statRibbons), std::end(gMoveGeometry.statRibbons),
                                    [](const RibbonMesh& m) { return m.active == 0; });
    if (mesh == std::end(gMoveGeometry.statRibbons)) {
        return;
    }
    const bool falling = kind == 1;
    mesh->active = 1;
    mesh->frame = 0;
    mesh->origin = {x, falling ? y + 100.0f * scale : y, z};
    mesh->radius = radius * scale;
    mesh->scale = scale;
    mesh->riseSpeed = 1.5f;
    mesh->duration = kind == 0 ? 60 : falling ? 120 : 30;
    mesh->direction = falling ? -1 : 1;
    // A kind other than 0 or 1 gets no colours here; the mesh keeps those already in its slot
    // until StatRibbon_Configure is called on it.
    if (kind == 0) {
        StatRibbon_Configure(mesh, 255, 255, 200, 32, 32, 255, 128, 128, 255);
    } else if (falling) {
        StatRibbon_Configure(mesh, 255, 255, 200, 255, 32, 32, 128, 128, 0);
    }
    mesh->auxEffectId = kind == 0 ? AuxiliaryEffect_Alloc() : -1;
    for (s32 j = 0; j < STAT_RIBBON_PAIRS; j++) {
        // Thirty steps close the circle, so pair 30 stands on pair 0. It is a separate pair
        // because its texS is 12288 (384 texels, 12 repeats round the band) where pair 0 has 0.
        const f32 t = static_cast<f32>(j) * kStatRibbonTwoPi / 30.0f;
        RibbonMeshVertexState& lower = mesh->points[2 * j];
        RibbonMeshVertexState& upper = mesh->points[2 * j + 1];
        for (RibbonMeshVertexState* p : {&lower, &upper}) {
            p->position = {mesh->origin.x + mesh->radius * std::cos(t), std::max(0.0f, mesh->origin.y),
                           mesh->origin.z + mesh->radius * std::sin(t)};
            p->angle = t;
            p->wavePhase = 0.0f;
            p->texS = static_cast<s16>(12288 * j / 30);
        }
        lower.texT = falling ? 2016 : 32;
        upper.texT = falling ? 32 : 2016;
        StatRibbonPointColors(kind, j, &lower.color, &upper.color);
        StatRibbonWriteVertex(&mesh->vertices[2 * j], lower);
        StatRibbonWriteVertex(&mesh->vertices[2 * j + 1], upper);
    }
}

// A falling band fades in by 8 a frame: from 0, envA is 248 after 31 calls and 255 on the next. A
// rising one fades out near the end of its duration: for kind 0 from frame 31, so 255 reaches 0 at
// frame 56.
void StatRibbon_UpdateEnvAlpha(RibbonMesh* mesh) {
    if (mesh->direction < 0) {
        mesh->envA = mesh->envA >= 247 ? 255 : mesh->envA + 8;
    } else if (mesh->frame > mesh->duration - 30) {
        mesh->envA = mesh->envA <= 10 ? 0 : mesh->envA - 10;
    }
}

s32 StatRibbon_Update(RibbonMesh* mesh) {
    const f64* k = sStatRibbonPhaseConstants;
    mesh->frame++;
    StatRibbon_UpdateEnvAlpha(mesh);
    const f32 f = mesh->frame * mesh->riseSpeed;
    const f32 y0 = mesh->origin.y;
    const f32 s = mesh->scale;
    const bool rising = mesh->direction >= 0;
    f64 c0 = 0.0;
    f64 c1 = 0.0;
    f64 c2 = 0.0;
    f64 c3 = 0.0;
    s32 done = 0;
    for (s32 j = 0; j < STAT_RIBBON_PAIRS; j++) {
        // With the offsets cleared, pair 30 differs from pair 0 only by a full turn of angle,
        // which sine and cosine ignore, so the band closes without a step.
        if (j == STAT_RIBBON_PAIRS - 1) {
            c0 = c1 = c2 = c3 = 0.0; // the closing pair meets pair 0
        }
        RibbonMeshVertexState& lower = mesh->points[2 * j];
        RibbonMeshVertexState& upper = mesh->points[2 * j + 1];
        lower.wavePhase = static_cast<f32>(lower.wavePhase + k[0]);
        lower.angle -= static_cast<f32>(k[1]);
        const f64 u = lower.angle + lower.wavePhase;
        const f64 v = upper.angle + upper.wavePhase;
        const auto lowWave = static_cast<f32>(2.0 * std::sin(c3 + u) - 3.0 * std::cos(u + c2) + f);
        const auto highWave = static_cast<f32>(5.0 * std::sin(c1 + v) - 3.0 * std::cos(v + c0) + f);
        // Heights come afresh from frame on each call; x and z stay as spawned. Apart from the
        // ripple, upper lies 50 units beneath lower, until the floor at 0 stops it.
        f32 lowY = rising ? lowWave * s + y0 : y0 - lowWave * s;
        f32 highY = rising ? highWave * s + y0 - 50.0f : y0 - highWave * s - 50.0f;
        // done counts the pairs past their end in this call, and the band finishes only when all
        // 31 are. Spawned at y 0 with scale 1, a falling band starts at 100 and ends near frame
        // 67, as 1.5 * frame passes 100; a rising one ends near frame 300, as 1.5 * frame - 50
        // passes 400.
        if (lowY < 0.0f) {
            lowY = 0.0f;
            done += rising ? 0 : 1;
        }
        highY = std::max(highY, 0.0f);
        if (rising && highY > 400.0f) {
            done++;
        }
        lower.position.y = lowY;
        upper.position.y = highY;
        upper.angle = static_cast<f32>(upper.angle + k[2]);
        upper.wavePhase = static_cast<f32>(upper.wavePhase + k[3]);
        StatRibbonWriteVertex(&mesh->vertices[2 * j], lower);
        StatRibbonWriteVertex(&mesh->vertices[2 * j + 1], upper);
        c0 += k[4];
        c1 += k[5];
        c2 += k[6];
        c3 += k[7];
    }
    // Spawns at a random point of the circle, at the band's risen height without scale or ripple.
    if (rising && mesh->auxEffectId >= 0) {
        const f32 a = static_cast<f32>(static_cast<u32>(guRandom()) % 360) * kStatRibbonTwoPi / 360.0f;
        AuxiliaryEffect_Spawn(mesh->auxEffectId, mesh->origin.x + mesh->radius * std::cos(a), y0 + f,
                              mesh->origin.z + mesh->radius * std::sin(a), 10, 0.75f);
        AuxiliaryEffect_Update(mesh->auxEffectId);
    }
    return done == STAT_RIBBON_PAIRS ? -1 : 0;
}

s32 StatRibbon_UpdatePool(void) {
    gMoveGeometry.statRibbonScrollA = static_cast<s16>((gMoveGeometry.statRibbonScrollA + 1) & 0x3FFF);
    // The mask keeps the counter from going negative: 0 - 1 becomes 16383.
    gMoveGeometry.statRibbonScrollB = static_cast<s16>((gMoveGeometry.statRibbonScrollB - 1) & 0x3FFF);
    s32 running = 0;
    for (RibbonMesh& mesh : gMoveGeometry.statRibbons) {
        if (mesh.active != 1) {
            continue;
        }
        if (StatRibbon_Update(&mesh) != 0) {
            mesh.active = 0;
        } else {
            running++;
        }
    }
    return running == 0 ? -1 : 0;
}

// Appends geometry only; textures, colours and cull flags must already be set, as
// StatRibbon_DrawPool does for its own bands.
Gfx* StatRibbon_Draw(Gfx* gfx, RibbonMesh* mesh) {
    Gfx* end = StatRibbonSegments(gfx, *mesh, "stat ribbon");
    return end != nullptr ? end : gfx;
}

Gfx* StatRibbon_DrawPool(Gfx* gfx) {
    BattleGeometry::AppendDataList(&gfx, sStatRibbonSetupDisplayList);
    BattleGeometry::AppendPipeSync(&gfx);
    StatRibbonTexture(&gfx, BattleGeometry::Asset(67), 0, 0, gMoveGeometry.statRibbonScrollA);
    StatRibbonTexture(&gfx, BattleGeometry::Asset(68), 1, 256, gMoveGeometry.statRibbonScrollB);
    for (RibbonMesh& mesh : gMoveGeometry.statRibbons) {
        if (mesh.active != 1) {
            continue;
        }
        BattleGeometry::AppendPrimColor(&gfx, static_cast<u8>(mesh.primLodFrac), static_cast<u8>(mesh.primR),
                                        static_cast<u8>(mesh.primG), static_cast<u8>(mesh.primB),
                                        static_cast<u8>(mesh.primA));
        BattleGeometry::AppendEnvColor(&gfx, static_cast<u8>(mesh.envR), static_cast<u8>(mesh.envG),
                                       static_cast<u8>(mesh.envB), static_cast<u8>(mesh.envA));
        // Two passes with the cull flags swapped, inner faces before outer, so the near wall of
        // the band blends over the far one.
        BattleGeometry::AppendGeometryMode(&gfx, BattleGeometry::kCullBack, BattleGeometry::kCullFront);
        Gfx* inside = StatRibbonSegments(gfx, mesh, "stat ribbon");
        if (inside == nullptr) {
            return gfx;
        }
        BattleGeometry::AppendGeometryMode(&inside, BattleGeometry::kCullFront, BattleGeometry::kCullBack);
        Gfx* outside = StatRibbonSegments(inside, mesh, "stat ribbon");
        if (outside == nullptr) {
            // Returning inside instead of gfx keeps the finished first pass in the list.
            return inside;
        }
        gfx = outside;
    }
    for (RibbonMesh& mesh : gMoveGeometry.statRibbons) {
        if (mesh.active == 1 && mesh.auxEffectId >= 0) {
            gfx = AuxiliaryEffect_Draw(mesh.auxEffectId, gfx);
        }
    }
    return gfx;
}

} // extern "C"
