/*
 * Moves the vertex records of a soft-vertex model. Model_UpdateVertexPositions places the vertices
 * from their rest pose, then runs the passes that the segment type calls for. Bones and springs
 * write into a record's offset, the offset pass turns part of it into base, and links then correct
 * base, so the order of passes decides the result. Placing, height, bone and offset passes work on
 * representative vertices; duplicates get copies at the end. The remaining entry points run single
 * steps on their own.
 */
#include "game/models/model_vertex.h"

#include "game/models/model_vertex_internal.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr f32 kSkinSmallComponent = 0.0001f;

bool IsMovableSkinVertex(const SkinnedModel::View& view, s32 v) {
    return view.IsRepresentative(v) && SkinnedModel::ClassOfLabel(view.Label(v)) != 0;
}

// A bone's points A, B, E and F through its current matrix.
struct PlacedSkinBone {
    Vec3f a, b, e, f;
};

// Returns false with out unwritten when the bone has no matrix, so the caller has to skip it.
bool PlaceSkinBone(const TarvelTransform& bone, PlacedSkinBone* out) {
    if (bone.mtx == nullptr) {
        return false;
    }
    guMtxXFMF(bone.mtx->mf, bone.x0, bone.y0, bone.z0, &out->a.x, &out->a.y, &out->a.z);
    guMtxXFMF(bone.mtx->mf, bone.x1, bone.y1, bone.z1, &out->b.x, &out->b.y, &out->b.z);
    guMtxXFMF(bone.mtx->mf, bone.x2, bone.y2, bone.z2, &out->e.x, &out->e.y, &out->e.z);
    guMtxXFMF(bone.mtx->mf, bone.x3, bone.y3, bone.z3, &out->f.x, &out->f.y, &out->f.z);
    return true;
}

// Blends from point A: weights of 0 give A, and w0 = 1 with the others 0 gives B. The offset is
// replaced, not added to, so the last bone applied to a vertex wins.
void ApplySkinnedPosition(ModelVertex& record, const PlacedSkinBone& bone, s32 b) {
    const ModelBlendWeight& w = record.cmd.weights[b];
    PosBlend& p = record.position;
    const f32 sx =
        bone.a.x + w.w0 * (bone.b.x - bone.a.x) + w.w1 * (bone.e.x - bone.a.x) + w.w2 * (bone.f.x - bone.a.x);
    const f32 sy =
        bone.a.y + w.w0 * (bone.b.y - bone.a.y) + w.w1 * (bone.e.y - bone.a.y) + w.w2 * (bone.f.y - bone.a.y);
    const f32 sz =
        bone.a.z + w.w0 * (bone.b.z - bone.a.z) + w.w1 * (bone.e.z - bone.a.z) + w.w2 * (bone.f.z - bone.a.z);
    p.offset = {sx - p.base.x, sy - p.base.y, sz - p.base.z};
    p.disabled |= static_cast<u16>(1u << b);
}

s32 SkinBoneCount(const TarvelModel* model) {
    const s32 n = model->transformCount;
    return n < 0 ? 0 : (n > TARVEL_MODEL_BONES ? TARVEL_MODEL_BONES : n);
}

// Classes 0, 2, 3 and 4 get a fresh base here, which drops what earlier passes added. Classes 1, 5
// and 6 keep their base between calls; class 1 is drawn toward its rest position through offset.
void PlaceSkinVertices(TarvelModel* model, const SkinnedModel::View& view, MtxF* mtx) {
    ModelVertex* rec = SkinnedModel::Records(model);
    for (s32 i = 0; i < view.vertexCount; i++) {
        if (!view.IsRepresentative(i)) {
            continue;
        }
        const s32 label = view.Label(i);
        const s32 cls = SkinnedModel::ClassOfLabel(label);
        PosBlend& p = rec[i].position;
        switch (cls) {
        case 0:
        case 2:
        case 3:
        case 4:
            SkinnedModel::PlaceRest(view, i, cls, mtx, &p.base);
            break;
        case 1: {
            // Kept out of base, since writing it there would make the gap 0 and leave the spring
            // no pull.
            Vec3f target;
            SkinnedModel::PlaceRest(view, i, cls, mtx, &target);
            const s32 spring = SkinnedModel::LabelEntry(D_80074A78, label);
            // A spring index outside 0 to 15 gives strength 0, which leaves the offset unchanged.
            Model_AccumulateVertexOffset(&p, &target, spring >= 0 && spring < 16 ? D_80075894[spring] : 0.0f);
            break;
        }
        default:
            break;
        }
    }
}

// Stores the mean of the adjoining triangles' normals in color. Without the scratch array or
// triangle data the colours stay as they were.
void SkinNormalPass(const SkinnedModel::View& view, ModelVertex* rec) {
    Vec3fCounter* acc = gModelVertex.D_800B32C0;
    if (acc == nullptr || view.triangles == nullptr) {
        return;
    }
    for (s32 i = 0; i < view.vertexCount; i++) {
        acc[i] = {0.0f, 0.0f, 0.0f, 0};
    }
    for (s32 t = 0; t < view.triangleCount; t++) {
        // Corners go through the remap so that triangles meeting at duplicated vertices add to one
        // shared normal.
        const s32 i0 = view.Remap(view.Triangle(3 * t));
        const s32 i1 = view.Remap(view.Triangle(3 * t + 1));
        const s32 i2 = view.Remap(view.Triangle(3 * t + 2));
        const Vec3f& p0 = rec[i0].position.base;
        const Vec3f& p1 = rec[i1].position.base;
        const Vec3f& p2 = rec[i2].position.base;
        Vec3f n;
        Math_CrossProduct(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, p2.x - p1.x, p2.y - p1.y, p2.z - p1.z, &n.x, &n.y,
                          &n.z);
        const f32 length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Scaling to length 120 gives large and small triangles equal weight: length 60 takes k =
        // 2. A length below 1 truncates to 0 and the raw vector is added, so a degenerate triangle
        // never divides by 0.
        if (static_cast<s32>(length) >= 1) {
            const f32 k = 120.0f / length;
            n = {n.x * k, n.y * k, n.z * k};
        }
        for (s32 v : {i0, i1, i2}) {
            acc[v].x += n.x;
            acc[v].y += n.y;
            acc[v].z += n.z;
            acc[v].count++;
        }
    }
    for (s32 i = 0; i < view.vertexCount; i++) {
        // Duplicates and vertices outside the triangles have count 0 and keep their colour here,
        // which also avoids dividing by 0.
        if (acc[i].count > 0) {
            const f32 c = acc[i].count;
            rec[i].position.color = {acc[i].x / c, acc[i].y / c, acc[i].z / c};
        }
    }
}

// Moves base by offset divided by drawGroup, then keeps 70 percent of the offset for the next
// pass. With offset 6 and drawGroup 3, base moves by 2 and the offset becomes 4.2.
void SkinOffsetPass(const SkinnedModel::View& view, ModelVertex* rec) {
    for (s32 i = 0; i < view.vertexCount; i++) {
        PosBlend& p = rec[i].position;
        if (IsMovableSkinVertex(view, i)) {
            for (f32* c : {&p.offset.x, &p.offset.y, &p.offset.z}) {
                if (Math_FAbs(*c) < kSkinSmallComponent) {
                    *c = 0.0f;
                }
            }
            const f32 d = p.drawGroup != 0 ? static_cast<f32>(p.drawGroup) : 1.0f;
            p.base.x += p.offset.x / d;
            p.base.y += p.offset.y / d;
            p.base.z += p.offset.z / d;
            p.offset.x -= 0.3f * p.offset.x;
            p.offset.y -= 0.3f * p.offset.y;
            p.offset.z -= 0.3f * p.offset.z;
        }
        p.drawGroup = 0;
    }
}

// kRestLength corrects base alone; kPull adds the same step to offset, so the motion carries into
// the next offset pass.
enum class SkinLinkStep { kRestLength, kPull };

// Link k is stored in record k but acts on the vertices its indices name. Links run in order, so
// later ones measure from positions that earlier ones moved.
void SkinLinkPass(const SkinnedModel::View& view, ModelVertex* rec, Vec3f* scale, f32 s, SkinLinkStep step) {
    // The list ends at the record after its last link; a record that count runs past ends it too.
    for (s32 k = 0; k <= view.vertexCount; k++) {
        const ModelTransformCmd& cmd = rec[k].cmd;
        if (cmd.targetIndex == -1) {
            break;
        }
        // A bad index ends the list rather than being skipped, so the links after it do not run
        // either.
        if (cmd.targetIndex < 0 || cmd.targetIndex >= view.vertexCount || cmd.sourceIndex < 0 ||
            cmd.sourceIndex >= view.vertexCount) {
            break;
        }
        PosBlend& target = rec[cmd.targetIndex].position;
        PosBlend& source = rec[cmd.sourceIndex].position;
        // One end has to be free of bones with its switch set: enableTo goes with the source,
        // enableFrom with the target. If bones hold both ends, the link does nothing.
        const bool acts = (source.disabled == 0 && cmd.enableTo != 0) || (target.disabled == 0 && cmd.enableFrom != 0);
        if (!acts) {
            continue;
        }
        if (step == SkinLinkStep::kRestLength) {
            Model_ExtrapolateVertexPosition(&target, &source, cmd.blendWeight, scale, s);
        } else {
            Model_PullVertexToward(&target, &source, cmd.blendWeight, scale, s);
        }
    }
}

// Without height classes the movable vertices all shift by y. With them, y = 160 moves height 1 by
// 160 and height 2 by 40, and leaves other heights in place.
void SkinHeightPass(const SkinnedModel::View& view, ModelVertex* rec, f32 y, bool byHeightClass) {
    for (s32 i = 0; i < view.vertexCount; i++) {
        if (!IsMovableSkinVertex(view, i)) {
            continue;
        }
        if (!byHeightClass) {
            rec[i].position.base.y += y;
            continue;
        }
        const s32 height = SkinnedModel::LabelEntry(D_80075690, view.Label(i));
        if (height == 1) {
            rec[i].position.base.y += y;
        } else if (height == 2) {
            rec[i].position.base.y += 0.25f * y;
        }
    }
}

// With inRange the bone takes vertices near its A to B segment and releases the others. Without
// it, the bone takes those whose nextIndex names it and leaves the rest, mask included, untouched.
void SkinBonePass(TarvelModel* model, const SkinnedModel::View& view, s32 b, bool inRange) {
    if (b < 0 || b >= SkinBoneCount(model)) {
        return;
    }
    const TarvelTransform& bone = model->transforms[b];
    PlacedSkinBone placed;
    if (!PlaceSkinBone(bone, &placed)) {
        return;
    }
    ModelVertex* rec = SkinnedModel::Records(model);
    for (s32 i = 0; i < view.vertexCount; i++) {
        if (!IsMovableSkinVertex(view, i)) {
            continue;
        }
        if (!inRange) {
            if (rec[i].position.nextIndex == b) {
                ApplySkinnedPosition(rec[i], placed, b);
            }
            continue;
        }
        Vec3f q;
        // Measured from the current base, so vertices have to be placed first. A distance of
        // exactly 0 counts as outside.
        const f32 r = Math_DistancePointToSegment(&rec[i].position.base, &placed.a, &placed.b, &q);
        if (r > 0.0f && r < bone.maxDist) {
            ApplySkinnedPosition(rec[i], placed, b);
        } else {
            // Clears this bone's bit alone, so another bone's hold lasts; the offset already set
            // is kept.
            rec[i].position.disabled &= static_cast<u16>(~(1u << b));
        }
    }
}

void SkinTransformPass(TarvelModel* model, const SkinnedModel::View& view) {
    for (s32 b = 0; b < SkinBoneCount(model); b++) {
        SkinBonePass(model, view, b, false);
    }
    SkinOffsetPass(view, SkinnedModel::Records(model));
    SkinLinkPass(view, SkinnedModel::Records(model), &model->scale, 1.0f, SkinLinkStep::kRestLength);
}

bool IsSkinUpdatable(const TarvelModel* model, const SkinnedModel::View& view) {
    return model->segment.type <= TARVEL_MODEL_LAST_TYPE && view.Usable();
}

} // namespace

extern "C" {

void Model_UpdateVertexPositions(TarvelModel* model, MtxF* mtx) {
    if (model == nullptr || mtx == nullptr) {
        return;
    }
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (!IsSkinUpdatable(model, view)) {
        return;
    }
    ModelVertex* rec = SkinnedModel::Records(model);
    const f32 drop = -model->scale.y * 10.0f;
    switch (model->segment.type) {
    case 1:
    case 5:
    case 6:
        PlaceSkinVertices(model, view, mtx);
        SkinNormalPass(view, rec);
        SkinOffsetPass(view, rec);
        break;
    case 2:
    case 4:
        PlaceSkinVertices(model, view, mtx);
        SkinHeightPass(view, rec, drop, false);
        SkinNormalPass(view, rec);
        SkinOffsetPass(view, rec);
        break;
    case 3:
        PlaceSkinVertices(model, view, mtx);
        SkinHeightPass(view, rec, drop, false);
        SkinNormalPass(view, rec);
        for (s32 b = 0; b < SkinBoneCount(model); b++) {
            SkinBonePass(model, view, b, true);
        }
        SkinOffsetPass(view, rec);
        SkinLinkPass(view, rec, &model->scale, 0.7f, SkinLinkStep::kRestLength);
        break;
    case 9:
        PlaceSkinVertices(model, view, mtx);
        SkinTransformPass(model, view);
        // Normals come last for this type and so follow the moved positions; the types above
        // compute them before the offset pass.
        SkinNormalPass(view, rec);
        break;
    case 10:
        // Types 10 and 11 run no normal pass, so stored colours stay. The lift follows the model's
        // scale here and is a fixed 160 for type 11.
        PlaceSkinVertices(model, view, mtx);
        SkinHeightPass(view, rec, model->scale.y * 160.0f, true);
        SkinOffsetPass(view, rec);
        SkinLinkPass(view, rec, &model->scale, 1.0f, SkinLinkStep::kPull);
        break;
    case 11:
        PlaceSkinVertices(model, view, mtx);
        SkinHeightPass(view, rec, 160.0f, true);
        SkinOffsetPass(view, rec);
        SkinLinkPass(view, rec, &model->scale, 1.0f, SkinLinkStep::kPull);
        break;
    default:
        return;
    }
    // The passes above skip duplicates, so each takes its representative's whole position record,
    // colour and offset included; otherwise seams would open.
    for (s32 i = 0; i < view.vertexCount; i++) {
        const s32 r = view.Remap(i);
        if (r != i) {
            rec[i].position = rec[r].position;
        }
    }
}

// Runs the placing step alone: class 1 vertices get just an offset, and duplicates are not
// refreshed. The model must not be null.
void Model_InitializeVertexPositionsAlt(TarvelModel* model, MtxF* mtx) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (IsSkinUpdatable(model, view) && mtx != nullptr) {
        PlaceSkinVertices(model, view, mtx);
    }
}

// Strength 0.1 over a gap of 5 adds 0.5. Base does not move until the offset pass runs.
void Model_AccumulateVertexOffset(PosBlend* position, Vec3f* target, f32 strength) {
    position->offset.x += strength * (target->x - position->base.x);
    position->offset.y += strength * (target->y - position->base.y);
    position->offset.z += strength * (target->z - position->base.z);
}

void Model_ComputeVertexNormals(ModelSegment* segment, ModelVertex* vertices) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.Usable() && vertices != nullptr) {
        SkinNormalPass(view, vertices);
    }
}

void Model_ApplySkinBone(TarvelModel* model, s32 bone) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (IsSkinUpdatable(model, view)) {
        SkinBonePass(model, view, bone, false);
    }
}

void Model_ApplySkinBoneInRange(TarvelModel* model, s32 bone) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (IsSkinUpdatable(model, view)) {
        SkinBonePass(model, view, bone, true);
    }
}

void Model_ApplyVertexTransforms(TarvelModel* model) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (IsSkinUpdatable(model, view)) {
        SkinTransformPass(model, view);
    }
}

void Model_ApplyVertexOffsets(ModelSegment* segment, ModelVertex* vertices) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.Usable() && vertices != nullptr) {
        SkinOffsetPass(view, vertices);
    }
}

void Model_ApplyTransformCommands(ModelSegment* segment, ModelVertex* vertices, TarvelModel* model, f32 scale) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.Usable() && vertices != nullptr && model != nullptr) {
        SkinLinkPass(view, vertices, &model->scale, scale, SkinLinkStep::kRestLength);
    }
}

void Model_ApplyVertexLinks(ModelSegment* segment, ModelVertex* vertices, TarvelModel* model, f32 stiffness) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.Usable() && vertices != nullptr && model != nullptr) {
        SkinLinkPass(view, vertices, &model->scale, stiffness, SkinLinkStep::kPull);
    }
}

// Moves the source alone, multiplying its vector from the target by 1 + k. With restLength 10 and
// factor 1, a distance of 20 gives k = -0.5 and halves the gap; a distance of 5 gives 1, halved to
// 0.5, so short links recover more gently.
void Model_ExtrapolateVertexPosition(PosBlend* target, PosBlend* source, f32 restLength, Vec3f* scale, f32 factor) {
    const f32 r = Model_ComputeScaledDistance(&source->base, &target->base, scale);
    if (r < kSkinSmallComponent) {
        return;
    }
    f32 k = (restLength - r) / r * factor;
    if (r < restLength) {
        k *= 0.5f;
    }
    source->base.x += k * (source->base.x - target->base.x);
    source->base.y += k * (source->base.y - target->base.y);
    source->base.z += k * (source->base.z - target->base.z);
}

void Model_PullVertexToward(PosBlend* target, PosBlend* source, f32 restLength, Vec3f* scale, f32 stiffness) {
    const f32 r = Model_ComputeScaledDistance(&source->base, &target->base, scale);
    if (r < kSkinSmallComponent) {
        return;
    }
    f32 k = (restLength - r) / r * stiffness;
    if (r < restLength) {
        k *= 0.5f;
    }
    for (f32* c : {&source->base.x, &source->base.y, &source->base.z}) {
        if (Math_FAbs(*c) < kSkinSmallComponent) {
            *c = 0.0f;
        }
    }
    // Taken before base moves, so that base and offset receive the same step.
    const Vec3f d = {source->base.x - target->base.x, source->base.y - target->base.y, source->base.z - target->base.z};
    source->base.x += k * d.x;
    source->base.y += k * d.y;
    source->base.z += k * d.z;
    source->offset.x += k * d.x;
    source->offset.y += k * d.y;
    source->offset.z += k * d.z;
}

void Model_OffsetVertexHeights(ModelSegment* segment, ModelVertex* vertices, f32 y) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.Usable() && vertices != nullptr) {
        SkinHeightPass(view, vertices, y, false);
    }
}

void Model_RaiseTopVertices(ModelSegment* segment, ModelVertex* vertices, f32 y) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.Usable() && vertices != nullptr) {
        SkinHeightPass(view, vertices, y, true);
    }
}

// The model argument is ignored, so y is applied as given, without scaling.
void Model_RaiseTopVerticesFixed(ModelSegment* segment, ModelVertex* vertices, f32 y, TarvelModel* /*model*/) {
    Model_RaiseTopVertices(segment, vertices, y);
}

} // extern "C"
