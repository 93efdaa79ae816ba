#ifndef GAME_MODEL_VERTEX_H
#define GAME_MODEL_VERTEX_H

/* Soft-vertex models: a small mesh whose vertices the host moves every frame. Up to five bones pull labelled
 * vertices to skinned positions, springs and links keep neighbours at their rest distances, offsets decay like
 * velocities, and the result is written as console vertices that the model's own display list draws from segment
 * 14. A template from the game's data describes the mesh; the model record holds the per-vertex state. Game-state
 * thread only: set-up replaces the shared normal buffer and draw matrix, so models are set up and updated one after
 * another. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "gu/gu.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
#include "game/math/math_compare.h"

#include <array>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ---- */

#define TARVEL_MODEL_BONES 5
#define TARVEL_MODEL_JOINTS 16
#define TARVEL_MODEL_LABELS 258
#define TARVEL_SLOT_VERTICES 10

/* Simulation kinds of a template: 0, 7, 8 and above 11 are never updated; above 11 is never drawn either. */
#define TARVEL_MODEL_LAST_TYPE 11

typedef struct Color_RGBf {
    f32 r, g, b;
#ifdef __cplusplus
    bool operator==(const Color_RGBf&) const = default;
#endif
} Color_RGBf;

/* One bone: a segment from A to B with two side points E and F, placed by its matrix on every application. */
typedef struct TarvelTransform {
    s16 unk_00; /* the id given when the bone was added */
    s16 unk_02;
    f32 maxDist; /* the bone's radius */
    f32 x0, y0, z0;
    f32 x1, y1, z1;
    f32 x2, y2, z2;
    f32 x3, y3, z3;
    MtxF* mtx;
#ifdef __cplusplus
    bool operator==(const TarvelTransform&) const = default;
#endif
} TarvelTransform;

/* The template, as the game's data gives it; the addresses may be console addresses, and the data behind them may
 * be raw console bytes. */
typedef struct ModelSegment {
    u16 type;
    u16 nodeCount;
    u16 vertexCount;
    u16 triangleCount;
    uintptr_t indexSegment;    /* three s16 vertex numbers per triangle */
    uintptr_t neighborSegment; /* per vertex, s16 vertex numbers ended by -1 */
    uintptr_t tableSegment;    /* per vertex, its s16 label */
    uintptr_t remapSegment;    /* per vertex, its s16 representative */
    uintptr_t vertexSegment;   /* rest vertices (Vtx_t) */
    uintptr_t displayList;     /* draws the model from segment 14 */
#ifdef __cplusplus
    bool operator==(const ModelSegment&) const = default;
#endif
} ModelSegment;

typedef struct ModelBlendWeight {
    f32 w0, w1, w2;
    f32 dist; /* -1 or -2 when the vertex lies outside the bone's projection window */
#ifdef __cplusplus
    bool operator==(const ModelBlendWeight&) const = default;
#endif
} ModelBlendWeight;

typedef struct ModelTransformCmd {
    s16 targetIndex; /* -1 ends the link list */
    s16 sourceIndex;
    s16 enableFrom;  /* class of the target */
    s16 enableTo;    /* class of the source */
    f32 blendWeight; /* rest length of the link */
    ModelBlendWeight weights[TARVEL_MODEL_BONES];
#ifdef __cplusplus
    bool operator==(const ModelTransformCmd&) const = default;
#endif
} ModelTransformCmd;

typedef struct PosBlend {
    Vec3f base;
    Vec3f offset;
    Color_RGBf color; /* the normal */
    s16 texS, texT;
    u8 alpha;
    u16 disabled;  /* bit b while bone b holds the vertex */
    u16 drawGroup; /* divisor of the offset; 0 after every offset pass */
    s16 nextIndex; /* nearest bone, -1 for none */
#ifdef __cplusplus
    bool operator==(const PosBlend&) const = default;
#endif
} PosBlend;

/* Record k serves three arrays at once: the k-th vertex in joint order, the k-th link and the state of vertex k. */
typedef struct ModelVertex {
    s16 jointIndex;
    s16 parentIndex;
    s16 childIndex;
    ModelTransformCmd cmd;
    PosBlend position;
#ifdef __cplusplus
    bool operator==(const ModelVertex&) const = default;
#endif
} ModelVertex;

typedef struct TarvelModel {
    s16 isActive;
    s16 transformCount;
    TarvelTransform transforms[TARVEL_MODEL_BONES];
    ModelSegment* modelSegment;
    ModelSegment segment;
    Vec3f scale;
    /* One record per vertex and one more for the end of the link list follow. */
    ModelVertex mvtx[1];
#ifdef __cplusplus
    bool operator==(const TarvelModel&) const = default;
#endif
} TarvelModel;

typedef struct TarvelModelSlot {
    TarvelModel model;
    ModelVertex more[TARVEL_SLOT_VERTICES];
#ifdef __cplusplus
    bool operator==(const TarvelModelSlot&) const = default;
#endif
} TarvelModelSlot;

typedef struct Vec3fCounter {
    f32 x, y, z;
    s16 count;
#ifdef __cplusplus
    bool operator==(const Vec3fCounter&) const = default;
#endif
} Vec3fCounter;

/* ---- The game's tables ---- */

/* Label tables (game data, not state: the reset leaves them). */
extern s16 D_80074670[TARVEL_MODEL_LABELS]; /* joint */
extern s16 D_80074874[TARVEL_MODEL_LABELS]; /* link group */
extern s16 D_80074A78[TARVEL_MODEL_LABELS]; /* spring class */
extern s16 D_80074C7C[TARVEL_MODEL_LABELS]; /* fixed */
extern s16 D_80074E80[TARVEL_MODEL_LABELS]; /* target class */
extern s16 D_80075084[TARVEL_MODEL_LABELS]; /* source class */
extern s16 D_80075288[TARVEL_MODEL_LABELS]; /* matrix index */
extern s16 D_8007548C[TARVEL_MODEL_LABELS]; /* class 5 */
extern s16 D_80075690[TARVEL_MODEL_LABELS]; /* height class */
extern f32 D_80075894[16];                  /* spring strength by spring class */

/* ---- Set-up and bones ---- */
void Model_InitSkinned(TarvelModel* model, Vec3fCounter* normalBuf, MtxF* mtx, ModelSegment* segmentSrc);
void Model_RebuildVertexData(TarvelModel* model, MtxF* mtx);
void Model_BuildVertexRuntimeData(TarvelModel* model, MtxF* mtx);
void Model_InitializeVertexPositions(TarvelModel* model, MtxF* mtx);
void Model_BuildVertexLinks(TarvelModel* model);
void Model_AddSkinBone(TarvelModel* model, s32 id, f32 radius, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz,
                       MtxF* mtx);
void Model_AssignNearestBones(TarvelModel* model);
/* The record size for n vertices: the header, one record per vertex and the link list's end. */
s32 Model_GetSkinnedModelSize(s32 n);
s32 Model_GetNormalBufferSize(s32 n);

/* ---- The per-frame passes ---- */
void Model_UpdateVertexPositions(TarvelModel* model, MtxF* mtx);
void Model_InitializeVertexPositionsAlt(TarvelModel* model, MtxF* mtx);
void Model_AccumulateVertexOffset(PosBlend* position, Vec3f* target, f32 strength);
void Model_ComputeVertexNormals(ModelSegment* segment, ModelVertex* vertices);
void Model_ApplySkinBone(TarvelModel* model, s32 bone);
void Model_ApplySkinBoneInRange(TarvelModel* model, s32 bone);
void Model_ApplyVertexTransforms(TarvelModel* model);
void Model_ApplyVertexOffsets(ModelSegment* segment, ModelVertex* vertices);
void Model_ApplyTransformCommands(ModelSegment* segment, ModelVertex* vertices, TarvelModel* model, f32 scale);
void Model_ApplyVertexLinks(ModelSegment* segment, ModelVertex* vertices, TarvelModel* model, f32 stiffness);
void Model_ExtrapolateVertexPosition(PosBlend* target, PosBlend* source, f32 restLength, Vec3f* scale, f32 factor);
void Model_PullVertexToward(PosBlend* target, PosBlend* source, f32 restLength, Vec3f* scale, f32 stiffness);
void Model_OffsetVertexHeights(ModelSegment* segment, ModelVertex* vertices, f32 y);
void Model_RaiseTopVertices(ModelSegment* segment, ModelVertex* vertices, f32 y);
void Model_RaiseTopVerticesFixed(ModelSegment* segment, ModelVertex* vertices, f32 y, TarvelModel* model);

/* ---- Writing and drawing ---- */
void Model_WriteVtxBuffer(TarvelModel* model, Vtx* vtxBuf);
/* Returns the command after the ones it adds. */
Gfx* Model_Draw(Gfx* gfx, TarvelModel* model, Vtx* vtxBuf);

/* ---- Label lookups: the entry of the vertex's label in a label table ---- */
s32 Model_GetVertexClass(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexThreshold(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexJoint(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexMergeClass(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexTargetClass(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexSourceClass(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexMatrixClass(ModelSegment* segment, s32 vertex);
s32 Model_GetVertexHeightClass(ModelSegment* segment, s32 vertex);
void Model_UnusedStub(void);
void Model_UnusedStub2(void);

/* ---- Geometry ---- */
f32 Math_FAbs(f32 x);
void Math_CrossProduct(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32* x, f32* y, f32* z);
/* The parameter t of p's projection on the line a-b; 0 when a = b. */
f32 Math_ProjectPointOnSegment(Vec3f* p, Vec3f* a, Vec3f* b);
/* The distance from p to its projection (written to out); -1 when a = b, -2 when t lies outside [-0.5, 1.5]. */
f32 Math_DistancePointToSegment(Vec3f* p, Vec3f* a, Vec3f* b, Vec3f* out);
void Model_TransformPoint(MtxF* mtx, Vec3f* out, Vec3s* point);
f32 Model_ComputeDistance(Vec3s* a, Vec3s* b);
f32 Model_ComputeScaledDistance(Vec3f* a, Vec3f* b, Vec3f* scale);
void Model_CopyPositionBuffer(PosBlend* from, PosBlend* to);

#ifdef __cplusplus
}

namespace SkinnedModel {

enum class Refusal { kSixthBone, kTooManyLinks, kBadTemplate, kSlotOverflow, kSlotTooLarge, kCount };

} // namespace SkinnedModel

// The module's state, reset whole with the rest of the game's.
struct ModelVertexState {
    Vec3fCounter* D_800B32C0 = nullptr; /* the normal accumulators of the model set up last */
    Mtx D_800B35C8 = {};                /* the draw matrix, a 0.1 scale */
    // The refusals whose line is written, each once until the next reset.
    std::array<bool, static_cast<size_t>(SkinnedModel::Refusal::kCount)> reported{};
    bool operator==(const ModelVertexState&) const = default;
};
extern ModelVertexState gModelVertex;

namespace ModelVertexModule {

// The shared normal buffer, the draw matrix and the reports forgotten, as at program start.
void Reset();

} // namespace ModelVertexModule
#endif

#endif
