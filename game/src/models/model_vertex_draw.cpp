/*
 * Converts a soft-vertex model's records into the Vtx array its display list reads, and appends
 * the commands that draw it. Model_Draw fills the buffer first, then binds it as segment 14,
 * multiplies in the model matrix, calls the segment's list and pops the matrix again. Records are
 * written out as they stand, so position updates have to come before the draw.
 */
#include "game/models/model_vertex.h"

#include "game/models/model_vertex_internal.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "port/gfx/gfx_translate.h"

#include <cmath>
#include <initializer_list>

namespace {

// Truncation toward 0 into the low bits, as the console's conversion and halfword store give it; values that the
// conversion cannot hold become 0 rather than undefined.
template <typename T> T TruncateSkinValue(f32 v) {
    // Written as a negated test so that NaN, for which the comparison is false, also gives 0.
    if (!(std::fabs(v) < 2147483648.0f)) {
        return 0;
    }
    return static_cast<T>(static_cast<s32>(v));
}

} // namespace

extern "C" {

void Model_WriteVtxBuffer(TarvelModel* model, Vtx* vtxBuf) {
    if (model == nullptr || vtxBuf == nullptr || model->segment.type > TARVEL_MODEL_LAST_TYPE) {
        return;
    }
    const ModelVertex* rec = SkinnedModel::Records(model);
    for (s32 i = 0; i < model->segment.vertexCount; i++) {
        const PosBlend& p = rec[i].position;
        Vtx_t& v = vtxBuf[i].v;
        // Ten buffer units per unit of base: 12.34 becomes 123.
        v.ob[0] = TruncateSkinValue<s16>(p.base.x * 10.0f);
        v.ob[1] = TruncateSkinValue<s16>(p.base.y * 10.0f);
        v.ob[2] = TruncateSkinValue<s16>(p.base.z * 10.0f);
        v.flag = 0;
        v.tc[0] = p.texS;
        v.tc[1] = p.texT;
        // The bytes carry a signed normal component, so -120 is stored as 136.
        v.cn[0] = static_cast<u8>(TruncateSkinValue<s8>(p.color.r));
        v.cn[1] = static_cast<u8>(TruncateSkinValue<s8>(p.color.g));
        v.cn[2] = static_cast<u8>(TruncateSkinValue<s8>(p.color.b));
        v.cn[3] = p.alpha;
    }
}

Gfx* Model_Draw(Gfx* gfx, TarvelModel* model, Vtx* vtxBuf) {
    if (gfx == nullptr || model == nullptr || model->segment.type > TARVEL_MODEL_LAST_TYPE) {
        return gfx;
    }
    Model_WriteVtxBuffer(model, vtxBuf);
    Gfx_Append(&gfx, GfxWords::kSetSegment14, reinterpret_cast<uintptr_t>(vtxBuf));
    Gfx_Append(&gfx, GfxWords::kPushAndMultiplyModelView,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(&gModelVertex.D_800B35C8)));
    Gfx_Append(&gfx, GfxWords::kCallList, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(model->segment.displayList)));
    Gfx_Append(&gfx, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
    return gfx;
}

} // extern "C"
