/*
 * Runs a pool of stars that drop, then fly off sideways, each with a ribbon built from its own
 * recent edge positions. A start claims a free record. The per-frame step ages the active records,
 * moves each head node and shifts the stored vertex pairs one node back; the draw then computes
 * the head's new pair and stores it for the next shift. Because the draw feeds that history, step
 * and draw have to alternate, one of each per frame.
 */
#include "game/battle/geometry/star_ribbons.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/math/matrix.h"

#include <algorithm>
#include <cstring>

Gfx* sMove129StarDisplayList = nullptr;
Gfx* sMove129RibbonSetupDisplayList = nullptr;

namespace {

constexpr f32 kStarPi = 3.1415927f;
constexpr s32 kStarDropFrames = 10;

// gu matrices act on row vectors, so the left factor of each product applies first: scale, then
// rotation about the star's own centre, then the move to the head.
void StarMatrix(const TexturedRibbonSheet& sheet, Mtx* matrix) {
    const TexturedRibbonSheetNode& head = sheet.nodes[0];
    MtxF scale;
    MtxF rotate;
    MtxF move;
    MtxF scaled;
    MtxF placed;
    const f32 d = BattleGeometry::Degrees(head.angle);
    guScaleF(scale.mf, sheet.scale, sheet.scale, sheet.scale);
    guRotateRPYF(rotate.mf, 90.0f, d, sheet.phase == 1 ? d : 0.0f);
    guTranslateF(move.mf, head.position.x, head.position.y, head.position.z);
    guMtxCatF(scale.mf, rotate.mf, scaled.mf);
    guMtxCatF(scaled.mf, move.mf, placed.mf);
    guMtxF2L(placed.mf, matrix);
}

void StarWriteRibbon(TexturedRibbonSheet& sheet, Vtx* vtx) {
    const f32 r = sheet.scale * 10.0f * 0.8f;
    Vec3f offset{0.0f, 0.0f, 0.0f};
    for (s32 n = 0; n < RIBBON_SHEET_NODES; n++) {
        TexturedRibbonSheetNode& node = sheet.nodes[n];
        Vtx* pair = &vtx[2 * n];
        // The head gets a fresh pair on every draw, the other nodes only while frame is 0 or 1.
        // That first fill matters because a start does not clear the vertices a reused record
        // still holds.
        if (n == 0 || sheet.frame <= 1) {
            Vec3f a = offset;
            if (node.startDelay <= 0.0f) {
                BattleGeometry::OffsetRollPitchHeading(node.angle, &a, r);
                BattleGeometry::OffsetRollPitchHeading(node.angle + kStarPi, &offset, r);
            } else {
                a = offset; // a later node reuses the last offset computed
            }
            const Vec3f& p = node.position;
            std::memset(pair, 0, sizeof(Vtx) * 2);
            BattleGeometry::SetVertex(&pair[0], p.x + a.x, p.y + a.y, p.z + a.z, sheet.color.r, sheet.color.g,
                                      sheet.color.b, node.alpha);
            BattleGeometry::SetVertex(&pair[1], p.x + offset.x, p.y + offset.y, p.z + offset.z, sheet.color.r,
                                      sheet.color.g, sheet.color.b, node.alpha);
            pair[1].v.tc[0] = 1024;
            std::memcpy(node.vertices, pair, sizeof node.vertices);
            continue;
        }
        std::memcpy(pair, node.vertices, sizeof node.vertices);
        // A shifted pair brings the alpha of the node it came from, so the slot's own value is put
        // back and the fade stays tied to the place in the ribbon.
        pair[0].v.cn[3] = pair[1].v.cn[3] = node.alpha;
    }
}

} // namespace

extern "C" {

void Move129RibbonSheet_Init(void) {
    for (TexturedRibbonSheet& sheet : gMoveGeometry.move129RibbonSheets) {
        std::memset(&sheet, 0, sizeof sheet);
    }
}

void Move129RibbonSheet_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                              s16 duration) {
    TexturedRibbonSheet* sheet =
        std::find_if(std::begin(gMoveGeometry.move129RibbonSheets), std::end(gMoveGeometry.move129RibbonSheets),
                     [](const TexturedRibbonSheet& s) { return s.active == 0; });
    if (sheet == std::end(gMoveGeometry.move129RibbonSheets)) {
        return;
    }
    sheet->active = 1;
    sheet->phase = 0;
    sheet->frame = 0;
    sheet->duration = duration;
    sheet->color = {r, g, b};
    sheet->scale = BattleAnim_GetSecondaryOwnerModelScale() * 0.5f;
    sheet->angleStep = angleStep;
    sheet->direction = x > 0.0f ? -1 : 1;
    for (s32 j = 0; j < RIBBON_SHEET_NODES; j++) {
        TexturedRibbonSheetNode& node = sheet->nodes[j];
        node.startDelay = static_cast<f32>(j);
        // Alpha falls by a tenth per node: for alpha 200 the head gets 1800 / 10 = 180, node 1
        // gets 160 and node 9 gets 0.
        node.alpha = static_cast<u8>(static_cast<s16>(alpha * 9 - j * alpha) / 10);
        node.angle = static_cast<f32>(static_cast<u32>(guRandom()) % 100) * 6.2831854820251465f / 100.0f;
        node.position = {x, y + 35.0f, z};
        node.velocity = {vx, vy, vz};
        node.riseVelocity = {0.0f, -1.0f, 0.0f};
    }
}

s32 Move129RibbonSheet_IsComplete(void) {
    s32 updated = 0;
    for (TexturedRibbonSheet& sheet : gMoveGeometry.move129RibbonSheets) {
        if (sheet.active != 1) {
            continue;
        }
        sheet.frame++;
        // The ten extra frames cover the drop. A record that expires here is not counted as
        // updated.
        if (sheet.frame > sheet.duration + 10) {
            sheet.active = 0;
            continue;
        }
        Move129RibbonSheet_UpdateRecord(&sheet);
        updated++;
    }
    return updated == 0 ? -1 : 0;
}

void Move129RibbonSheet_UpdateRecord(TexturedRibbonSheet* sheet) {
    // Goes from the tail forward so each pair is copied before its slot is overwritten; the other
    // way round the head's pair would fill the whole ribbon.
    for (s32 n = RIBBON_SHEET_NODES - 1; n > 0; n--) {
        std::memcpy(sheet->nodes[n].vertices, sheet->nodes[n - 1].vertices, sizeof sheet->nodes[n].vertices);
    }
    TexturedRibbonSheetNode& head = sheet->nodes[0];
    if (sheet->phase == 0) {
        head.position.y += head.riseVelocity.y;
        head.angle += 2.0f * sheet->angleStep;
        // Tested after the move, so frames 1 to 11 all drop: the head starts 35 above the given y
        // and sinks to 24 above it. Flight begins at frame 12.
        if (sheet->frame > kStarDropFrames) {
            sheet->phase = 1;
        }
        return;
    }
    head.position.x += head.velocity.x;
    head.position.y += head.velocity.y;
    head.position.z += head.velocity.z;
    // Pulls the head away from the side it started on, after the old velocity has been used. From
    // x = 50 and vx = 6 the velocity runs 6, 4, 2 and so on, reaching -20 after 13 steps.
    if (sheet->direction <= 0) {
        head.velocity.x = std::max(head.velocity.x - 2.0f, -20.0f);
    } else {
        head.velocity.x = std::min(head.velocity.x + 2.0f, 20.0f);
    }
    head.angle += sheet->angleStep;
}

void Move129RibbonSheet_Update(f32 angle, Vec3f* out, f32 radius) {
    BattleGeometry::OffsetRollPitchHeading(angle, out, radius);
}

Gfx* Move129RibbonSheet_Draw(Gfx* gfx) {
    BattleGeometry::AppendI4Texture32(&gfx, BattleGeometry::Asset(16), 0, 0, 0, 0);
    for (TexturedRibbonSheet& sheet : gMoveGeometry.move129RibbonSheets) {
        if (sheet.active != 1) {
            continue;
        }
        auto* matrix = BattleGeometry::TakeFrameArray<Mtx>(1, "move 129 star");
        auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(RIBBON_SHEET_NODES * 2, "move 129 star");
        if (matrix == nullptr || vtx == nullptr) {
            return gfx;
        }
        StarMatrix(sheet, matrix);
        BattleGeometry::AppendPushedMatrix(&gfx, matrix);
        BattleGeometry::AppendDataList(&gfx, sMove129StarDisplayList);
        BattleGeometry::AppendPopMatrix(&gfx);
        sheet.vtx = vtx;
        // Needed during the drop too, although no ribbon is drawn then, because it records the
        // head's pair. At frame 11, the first with phase 1, the nodes hold the pairs of frames 2
        // to 11.
        StarWriteRibbon(sheet, vtx);
        if (sheet.phase != 1) {
            continue;
        }
        const Vtx* dl = BattleGeometry::PrepareVertices(vtx, RIBBON_SHEET_NODES * 2);
        for (s32 j = 0; j < RIBBON_SHEET_NODES - 1; j++) {
            BattleGeometry::AppendDataList(&gfx, sMove129RibbonSetupDisplayList);
            BattleGeometry::AppendVertices(&gfx, &dl[2 * j], 4, 0);
            BattleGeometry::AppendTwoTriangles(&gfx, 0, 1, 2, 1, 3, 2);
        }
    }
    return gfx;
}

} // extern "C"
