/*
 * Builds the record of a soft-vertex model from its template and answers label lookups on that
 * template. Model_InitSkinned copies the template into the record and checks its indices;
 * Model_BuildVertexRuntimeData then fills the vertex state and the joint order, and
 * Model_BuildVertexLinks walks that order to make the link list. Bones come next, because
 * Model_AddSkinBone measures them against the placed vertices, and Model_AssignNearestBones last,
 * because it compares the distances the bones stored. The label tables decide which matrix places
 * a vertex and which neighbours are linked. Models share the normal buffer, draw matrix and report
 * flags in gModelVertex.
 */
#include "game/models/model_vertex.h"

#include "game/models/model_vertex_internal.h"

#include "lumo/utils/StateRecords.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

ModelVertexState gModelVertex;
[[maybe_unused]] const bool kModelVertexRegistered = Lumo::StateRecords::Register("soft-vertex models", gModelVertex);

// The game data's label and spring tables (never written here): not run state.
s16 D_80074670[TARVEL_MODEL_LABELS] = {};
s16 D_80074874[TARVEL_MODEL_LABELS] = {};
s16 D_80074A78[TARVEL_MODEL_LABELS] = {};
s16 D_80074C7C[TARVEL_MODEL_LABELS] = {};
s16 D_80074E80[TARVEL_MODEL_LABELS] = {};
s16 D_80075084[TARVEL_MODEL_LABELS] = {};
s16 D_80075288[TARVEL_MODEL_LABELS] = {};
s16 D_8007548C[TARVEL_MODEL_LABELS] = {};
s16 D_80075690[TARVEL_MODEL_LABELS] = {};
f32 D_80075894[16] = {};

namespace {

// A template is refused when its indices leave its vertices or a neighbour list runs on without its end; the
// refused model keeps a type that is neither updated nor drawn.
constexpr u16 kRefusedSkinType = 0xFFFF;

bool IsRawSkinData(const void* p) {
    return Port_VIsRaw(p) != 0 || FLift_IsRaw(p) != 0;
}

bool SkinIndexInRange(s32 v, s32 count) {
    return v >= 0 && v < count;
}

// The start of each vertex's neighbour list; false when an entry leaves the vertices or a list has no end within
// one entry per vertex.
bool SkinNeighborListStarts(const SkinnedModel::View& view, s16* starts) {
    s32 pos = 0;
    for (s32 k = 0; k < view.vertexCount; k++) {
        // The end marker is consumed too, so a list starts right after the -1 of the one before:
        // lists 1 2 -1, 0 -1 and 0 -1 start at 0, 3 and 5.
        starts[k] = static_cast<s16>(pos);
        s32 taken = 0;
        for (;;) {
            const s16 e = view.Neighbor(pos++);
            if (e == -1) {
                break;
            }
            // With three vertices a fourth entry in one list fails, duplicates counted, so data
            // without a -1 cannot keep the walk going.
            if (!SkinIndexInRange(e, view.vertexCount) || ++taken > view.vertexCount || pos > 0x7FFF) {
                return false;
            }
        }
    }
    return true;
}

// The build passes use remap and neighbour numbers as record indices without testing them again,
// so a bad one has to be caught here. The pointer tests come first because the loops read through
// them; the triangle table may be absent only when there are no triangles.
bool SkinTemplateIsSound(const SkinnedModel::View& view) {
    if (!view.Usable() || view.neighbors == nullptr || (view.triangleCount > 0 && view.triangles == nullptr)) {
        return false;
    }
    for (s32 v = 0; v < view.vertexCount; v++) {
        if (!SkinIndexInRange(view.Remap(v), view.vertexCount)) {
            return false;
        }
    }
    for (s32 i = 0; i < 3 * view.triangleCount; i++) {
        if (!SkinIndexInRange(view.Triangle(i), view.vertexCount)) {
            return false;
        }
    }
    // The starts found here are thrown away, as only the verdict counts;
    // Model_BuildVertexRuntimeData finds them again and stores them.
    std::vector<s16> starts(static_cast<size_t>(view.vertexCount));
    return SkinNeighborListStarts(view, starts.data());
}

void SkinVec3sToF(const Vec3s& s, Vec3f* out) {
    out->x = s.x;
    out->y = s.y;
    out->z = s.z;
}

} // namespace

namespace SkinnedModel {

// Turns a segment, console or host address into a host pointer. A value above 32 bits cannot be a
// console word, so it is taken as a host pointer; a smaller one goes through the console
// conversion, and if it still fits in 32 bits the result is null.
void* Resolve(uintptr_t address) {
    if (address == 0) {
        return nullptr;
    }
    uintptr_t v = Memmap_GetSegmentVaddr(address);
    if (v > 0xFFFFFFFFu) {
        return reinterpret_cast<void*>(v);
    }
    v = reinterpret_cast<uintptr_t>(Util_ConvertAddrToVirtAddr(v));
    return v > 0xFFFFFFFFu ? reinterpret_cast<void*>(v) : nullptr;
}

// Each table is resolved and tested for raw bytes by itself, so one template may mix raw and host
// tables. An address that does not resolve leaves its pointer null while the counts are still
// copied, so callers test the tables they read.
SkinnedModel::View Open(const ModelSegment* segment) {
    SkinnedModel::View view;
    if (segment == nullptr) {
        return view;
    }
    auto open = [](uintptr_t address, const u8** data, bool* raw) {
        *data = static_cast<const u8*>(Resolve(address));
        *raw = *data != nullptr && IsRawSkinData(*data);
    };
    open(segment->indexSegment, &view.triangles, &view.trianglesRaw);
    open(segment->neighborSegment, &view.neighbors, &view.neighborsRaw);
    open(segment->tableSegment, &view.labels, &view.labelsRaw);
    open(segment->remapSegment, &view.remap, &view.remapRaw);
    open(segment->vertexSegment, &view.vertices, &view.verticesRaw);
    view.vertexCount = segment->vertexCount;
    view.triangleCount = segment->triangleCount;
    return view;
}

// Vertices are 16 bytes apart. Raw data is read as six halfwords (position 0 to 2, flag 3, texture
// coordinates 4 and 5), while the four bytes from offset 12 are copied as they stand, since single
// bytes have no byte order.
void View::RestVertex(s32 v, Vtx_t* out) const {
    const u8* p = vertices + 16 * static_cast<ptrdiff_t>(v);
    if (!verticesRaw) {
        std::memcpy(out, p, sizeof *out);
        return;
    }
    for (int k = 0; k < 3; k++) {
        out->ob[k] = Read(p, true, k);
    }
    out->flag = static_cast<u16>(Read(p, true, 3));
    out->tc[0] = Read(p, true, 4);
    out->tc[1] = Read(p, true, 5);
    std::memcpy(out->cn, p + 12, 4);
}

void View::RestPosition(s32 v, Vec3s* out) const {
    Vtx_t rest;
    RestVertex(v, &rest);
    out->x = rest.ob[0];
    out->y = rest.ob[1];
    out->z = rest.ob[2];
}

// The first table with a positive entry decides, and D_80074C7C is asked before the others. A
// label marked in both D_80075084 and D_80075690 is class 3, not 6.
s32 ClassOfLabel(s32 label) {
    if (LabelEntry(D_80074C7C, label) > 0) {
        return 0;
    }
    // The position in this array plus one is the class number, so the order must stay. PlaceRest
    // relies on D_80075288 being class 4.
    const s16* const byClass[] = {D_80074A78, D_80074E80, D_80075084, D_80075288, D_8007548C, D_80075690};
    for (s32 c = 0; c < 6; c++) {
        if (LabelEntry(byClass[c], label) > 0) {
            return c + 1;
        }
    }
    // A label that no table marks is rigid: it follows the model's matrix and no pass moves it.
    return 0;
}

// For class 4, mtx is the start of an array and the label's entry picks the element: entry 2
// places the vertex by mtx[2]. The caller's array must therefore reach the highest entry its
// labels use; the other classes need only the first matrix.
void PlaceRest(const SkinnedModel::View& view, s32 v, s32 cls, MtxF* mtx, Vec3f* out) {
    Vec3s rest;
    view.RestPosition(v, &rest);
    MtxF* m = cls == 4 ? mtx + LabelEntry(D_80075288, view.Label(v)) : mtx;
    Model_TransformPoint(m, out, &rest);
}

void Report(Refusal what) {
    bool& done = gModelVertex.reported[static_cast<size_t>(what)];
    if (done) {
        return;
    }
    done = true;
    switch (what) {
    case Refusal::kSixthBone:
        std::fprintf(stderr, "[geo] skinned model: a bone past the fifth is ignored\n");
        break;
    case Refusal::kTooManyLinks:
        std::fprintf(stderr, "[geo] skinned model: links past the vertex records are dropped\n");
        break;
    case Refusal::kBadTemplate:
        std::fprintf(stderr, "[geo] skinned model: template refused (index out of range or unended neighbour list)\n");
        break;
    default:
        break;
    }
}

} // namespace SkinnedModel

namespace ModelVertexModule {

// Afterwards the normal buffer is null and the draw matrix all zero until Model_InitSkinned sets
// them again.
void Reset() {
    gModelVertex = {};
}

} // namespace ModelVertexModule

extern "C" {

// A null model, matrix or template leaves everything unchanged. A null normal buffer does not stop
// the set-up and is stored as null.
void Model_InitSkinned(TarvelModel* model, Vec3fCounter* normalBuf, MtxF* mtx, ModelSegment* segmentSrc) {
    model = static_cast<TarvelModel*>(SkinnedModel::Resolve(reinterpret_cast<uintptr_t>(model)));
    auto* normals = static_cast<Vec3fCounter*>(SkinnedModel::Resolve(reinterpret_cast<uintptr_t>(normalBuf)));
    mtx = static_cast<MtxF*>(SkinnedModel::Resolve(reinterpret_cast<uintptr_t>(mtx)));
    auto* src = static_cast<ModelSegment*>(SkinnedModel::Resolve(reinterpret_cast<uintptr_t>(segmentSrc)));
    if (model == nullptr || mtx == nullptr || src == nullptr) {
        return;
    }
    // The shared buffer changes hands before the template is checked, so even a refused model
    // replaces the previous model's buffer.
    gModelVertex.D_800B32C0 = normals;
    std::memcpy(&model->segment, src, sizeof model->segment);
    model->isActive = 1;
    model->transformCount = 0;
    // This points into the record itself, so a byte copy of the record elsewhere would still refer
    // to the template in the old one.
    model->modelSegment = &model->segment;
    if (!SkinTemplateIsSound(SkinnedModel::Open(&model->segment))) {
        SkinnedModel::Report(SkinnedModel::Refusal::kBadTemplate);
        // The mark goes on the record's own copy, so the game's template keeps its type and can be
        // used for another set-up.
        model->segment.type = kRefusedSkinType;
        return;
    }
    // A zero component becomes 1 because the scale serves as a divisor, as in
    // Model_ComputeScaledDistance, where zero would give an infinity or NaN.
    MtxF_GetScale(mtx, &model->scale);
    for (f32* s : {&model->scale.x, &model->scale.y, &model->scale.z}) {
        if (*s == 0.0f) {
            *s = 1.0f;
        }
    }
    guScale(&gModelVertex.D_800B35C8, 0.1f, 0.1f, 0.1f);
    // The links need the jointIndex and parentIndex values that this call writes, so it has to
    // come before Model_BuildVertexLinks.
    Model_BuildVertexRuntimeData(model, mtx);
    Model_BuildVertexLinks(model);
}

// Starts the vertices and links afresh but keeps the template copy, the scale, the bones and their
// weights. It also sets nextIndex back to -1, so no vertex has a nearest bone until
// Model_AssignNearestBones runs again. Unlike Model_InitSkinned it uses its pointers without
// resolving them.
void Model_RebuildVertexData(TarvelModel* model, MtxF* mtx) {
    if (model == nullptr || mtx == nullptr || model->segment.type == kRefusedSkinType) {
        return;
    }
    Model_BuildVertexRuntimeData(model, mtx);
    Model_BuildVertexLinks(model);
}

void Model_BuildVertexRuntimeData(TarvelModel* model, MtxF* mtx) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (!view.Usable()) {
        return;
    }
    ModelVertex* rec = SkinnedModel::Records(model);
    const s32 n = view.vertexCount;
    for (s32 i = 0; i < n; i++) {
        Vtx_t rest;
        view.RestVertex(i, &rest);
        PosBlend& p = rec[i].position;
        p.base = {static_cast<f32>(rest.ob[0]), static_cast<f32>(rest.ob[1]), static_cast<f32>(rest.ob[2])};
        // The normal's bytes are signed but stored in unsigned fields: without the s8 cast 0x81
        // would become 129 instead of -127. Alpha stays unsigned.
        p.color = {static_cast<f32>(static_cast<s8>(rest.cn[0])), static_cast<f32>(static_cast<s8>(rest.cn[1])),
                   static_cast<f32>(static_cast<s8>(rest.cn[2]))};
        p.texS = rest.tc[0];
        p.texT = rest.tc[1];
        p.alpha = rest.cn[3];
        p.offset = {0, 0, 0};
        p.disabled = 0;
        p.drawGroup = 0;
        p.nextIndex = -1;
    }
    // Replaces the rest coordinates just stored in base by the placed ones, which bones are later
    // measured against.
    Model_InitializeVertexPositions(model, mtx);

    // Lists the vertices by ascending joint, and by ascending number within a joint: joints 2, 0,
    // 2, 1 for vertices 0 to 3 give the order 1, 3, 0, 2. A vertex whose joint lies outside 0 to
    // 15 is left out and so starts no links.
    s32 listed = 0;
    for (s32 joint = 0; joint < TARVEL_MODEL_JOINTS; joint++) {
        for (s32 v = 0; v < n; v++) {
            if (SkinnedModel::LabelEntry(D_80074670, view.Label(v)) == joint) {
                rec[listed++].jointIndex = static_cast<s16>(v);
            }
        }
    }
    // Runs up to and including n, the extra record at the end, so the order has a closing -1 even
    // when all n vertices are listed.
    for (s32 k = listed; k <= n; k++) {
        rec[k].jointIndex = -1;
    }

    std::vector<s16> starts(static_cast<size_t>(n));
    if (!SkinNeighborListStarts(view, starts.data())) {
        return;
    }
    for (s32 k = 0; k < n; k++) {
        rec[k].childIndex = starts[k];
    }
    // childIndex is filed by vertex number, parentIndex by joint order. This needs a second loop,
    // because the vertex listed at k can have a higher number than k, whose childIndex the first
    // loop would not have reached yet. With the order 1, 3, 0, 2 and starts 0, 3, 5, 7, record 0
    // gets 3.
    for (s32 k = 0; k < listed; k++) {
        rec[k].parentIndex = rec[rec[k].jointIndex].childIndex;
    }
}

// Changes only base and offset; normals, texture coordinates, joint order and links stay as they
// are.
void Model_InitializeVertexPositions(TarvelModel* model, MtxF* mtx) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (!view.Usable()) {
        return;
    }
    ModelVertex* rec = SkinnedModel::Records(model);
    for (s32 i = 0; i < view.vertexCount; i++) {
        SkinnedModel::PlaceRest(view, i, SkinnedModel::ClassOfLabel(view.Label(i)), mtx, &rec[i].position.base);
        rec[i].position.offset = {0, 0, 0};
    }
}

// Links a vertex to a neighbour when both labels have the same positive link group and the
// neighbour's joint is higher. The strict comparison makes an edge listed from both ends count
// once: between joints 1 and 3 the link is made at the joint 1 vertex, which becomes the target.
// Vertices of equal joint get no link.
void Model_BuildVertexLinks(TarvelModel* model) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    if (!view.Usable() || view.neighbors == nullptr) {
        return;
    }
    ModelVertex* rec = SkinnedModel::Records(model);
    const s32 n = view.vertexCount;
    s32 link = 0;
    for (s32 k = 0; k < n && rec[k].jointIndex >= 0; k++) {
        const s32 v = rec[k].jointIndex;
        const s32 labelV = view.Label(v);
        const s32 group = SkinnedModel::LabelEntry(D_80074874, labelV);
        for (s32 e = rec[k].parentIndex;; e++) {
            const s16 neighbor = view.Neighbor(e);
            if (neighbor == -1) {
                break;
            }
            // The neighbour is replaced by its representative before its label is read, so the
            // link refers to the representative's record.
            const s32 w = view.Remap(neighbor);
            const s32 labelW = view.Label(w);
            if (SkinnedModel::LabelEntry(D_80074670, labelV) >= SkinnedModel::LabelEntry(D_80074670, labelW) ||
                group <= 0 || group != SkinnedModel::LabelEntry(D_80074874, labelW)) {
                continue;
            }
            // Every record but the last may carry a link: the last keeps the list's end.
            if (link >= n) {
                SkinnedModel::Report(SkinnedModel::Refusal::kTooManyLinks);
                continue;
            }
            // The fields are set one by one because the weights in the same record belong to the
            // vertex of that number, not to this link. Assigning a whole command would wipe them
            // during a rebuild.
            ModelTransformCmd& cmd = rec[link++].cmd;
            cmd.targetIndex = static_cast<s16>(v);
            cmd.sourceIndex = static_cast<s16>(w);
            cmd.enableFrom = static_cast<s16>(SkinnedModel::ClassOfLabel(labelV));
            cmd.enableTo = static_cast<s16>(SkinnedModel::ClassOfLabel(labelW));
            // The rest length comes from the template's own coordinates, so the model's matrix and
            // scale do not affect it.
            Vec3s restV;
            Vec3s restW;
            view.RestPosition(v, &restV);
            view.RestPosition(w, &restW);
            cmd.blendWeight = Model_ComputeDistance(&restV, &restW);
        }
    }
    // link is at most n here, so the end fits in the extra record; without links it sits in record
    // 0.
    ModelTransformCmd& end = rec[link].cmd;
    end.targetIndex = -1;
    end.sourceIndex = -1;
    end.blendWeight = -1.0f;
}

// Stores the bone in its matrix's local space and, for each vertex, its coordinates along the
// bone's three axes and its distance from the bone. The vertices must already be placed and still
// be in the pose the bone is to hold, since the weights are taken from their current base
// positions.
void Model_AddSkinBone(TarvelModel* model, s32 id, f32 radius, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz,
                       MtxF* mtx) {
    if (model == nullptr) {
        return;
    }
    if (model->transformCount >= TARVEL_MODEL_BONES || model->transformCount < 0) {
        SkinnedModel::Report(SkinnedModel::Refusal::kSixthBone);
        return;
    }
    // The slot is taken before the length is tested, so a bone without length still counts towards
    // the five.
    const s32 n = model->transformCount++;
    TarvelTransform& bone = model->transforms[n];
    ModelVertex* rec = SkinnedModel::Records(model);
    // The vertex count of a refused template is not relied on: the bone is recorded, but no
    // weights are written.
    const s32 count = model->segment.type == kRefusedSkinType ? 0 : model->segment.vertexCount;
    const f32 dx = bx - ax;
    const f32 dy = by - ay;
    const f32 dz = bz - az;
    const f32 length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length == 0.0f || mtx == nullptr) {
        // A bone without length holds nothing: all its points at A under the identity, and a distance that no
        // vertex takes as its nearest, so the passes that read it change nothing.
        static MtxF sDegenerateBoneMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        bone = {static_cast<s16>(id), 0, 0.0f, ax, ay, az, ax, ay, az, ax, ay, az, ax, ay, az, &sDegenerateBoneMatrix};
        for (s32 i = 0; i < count; i++) {
            rec[i].cmd.weights[n] = {0.0f, 0.0f, 0.0f, 10000.0f};
        }
        return;
    }
    const f32 ux = dx / length;
    const f32 uy = dy / length;
    const f32 uz = dz / length;
    f32 upX = -1.0f;
    f32 upY = 0.0f;
    // A cross product with a nearly parallel vector shrinks to almost nothing and would put E and
    // F on top of A. Within about 26 degrees of the X axis the helper vector is therefore Y
    // instead of -X. A bone along X gives c1 = (0, 0, 1) and c2 = (0, -1, 0).
    if (Math_FAbs(ux) > 0.9f) {
        upX = 0.0f;
        upY = 1.0f;
    }
    f32 c1x, c1y, c1z;
    // The result is not normalised. That does no harm to the weights, because
    // Math_ProjectPointOnSegment divides by the squared length of the axis it is given.
    Math_CrossProduct(ux, uy, uz, upX, upY, 0.0f, &c1x, &c1y, &c1z);
    f32 c2x, c2y, c2z;
    Math_CrossProduct(ux, uy, uz, c1x, c1y, c1z, &c2x, &c2y, &c2z);
    // Only the matrix pointer is kept, so the matrix must outlive the bone's use.
    bone = {static_cast<s16>(id),
            0,
            radius,
            ax,
            ay,
            az,
            bx,
            by,
            bz,
            ax + c1x,
            ay + c1y,
            az + c1z,
            ax + c2x,
            ay + c2y,
            az + c2z,
            mtx};

    Vec3f ta, tb, te, tf;
    // The vertices were placed by matrices, so the bone's points are brought into the same space
    // before anything is measured. The radius is used there as given, without the matrix's scale.
    guMtxXFMF(mtx->mf, bone.x0, bone.y0, bone.z0, &ta.x, &ta.y, &ta.z);
    guMtxXFMF(mtx->mf, bone.x1, bone.y1, bone.z1, &tb.x, &tb.y, &tb.z);
    guMtxXFMF(mtx->mf, bone.x2, bone.y2, bone.z2, &te.x, &te.y, &te.z);
    guMtxXFMF(mtx->mf, bone.x3, bone.y3, bone.z3, &tf.x, &tf.y, &tf.z);
    for (s32 i = 0; i < count; i++) {
        Vec3f p = rec[i].position.base;
        Vec3f q;
        const f32 r = Math_DistancePointToSegment(&p, &ta, &tb, &q);
        // Moves a local copy of the vertex along the line from the axis until it is radius away:
        // at distance 4 with radius 2 it ends at distance 2. The test is needed because a negative
        // r leaves q unwritten and a zero r would divide by zero.
        if (r > 0.0f) {
            p.x = q.x + (p.x - q.x) * radius / r;
            p.y = q.y + (p.y - q.y) * radius / r;
            p.z = q.z + (p.z - q.z) * radius / r;
        }
        // The weights describe the moved point, while r is still the vertex's original distance,
        // which Model_AssignNearestBones compares.
        rec[i].cmd.weights[n] = {Math_ProjectPointOnSegment(&p, &ta, &tb), Math_ProjectPointOnSegment(&p, &ta, &te),
                                 Math_ProjectPointOnSegment(&p, &ta, &tf), r};
    }
}

void Model_AssignNearestBones(TarvelModel* model) {
    const SkinnedModel::View view = SkinnedModel::Open(&model->segment);
    ModelVertex* rec = SkinnedModel::Records(model);
    const s32 n = model->segment.type == kRefusedSkinType ? 0 : model->segment.vertexCount;
    // Clears all vertices first, so those that are not representatives, and are skipped below, end
    // with -1.
    for (s32 i = 0; i < n; i++) {
        rec[i].position.nextIndex = -1;
    }
    if (!view.Usable()) {
        return;
    }
    const s32 bones = model->transformCount < TARVEL_MODEL_BONES ? model->transformCount : TARVEL_MODEL_BONES;
    for (s32 i = 0; i < n; i++) {
        if (!view.IsRepresentative(i)) {
            continue;
        }
        // The comparison is strict, so the 10000 stored for a bone without length is never taken,
        // and a tie goes to the bone added first: distances 7, 3, 3 give bone 1.
        f32 best = 10000.0f;
        for (s32 j = 0; j < bones; j++) {
            if (rec[i].cmd.weights[j].dist < best) {
                best = rec[i].cmd.weights[j].dist;
                rec[i].position.nextIndex = static_cast<s16>(j);
            }
        }
    }
}

// Counts from mvtx because TarvelModel already contains one record. Ten vertices need eleven
// records, which is what TarvelModelSlot holds; a negative n is sized like 0, with one record.
s32 Model_GetSkinnedModelSize(s32 n) {
    const s32 vertices = n > 0 ? n : 0;
    return static_cast<s32>(offsetof(TarvelModel, mvtx) + sizeof(ModelVertex) * static_cast<size_t>(vertices + 1));
}

// One accumulator per vertex and, unlike the model record, none for an end.
s32 Model_GetNormalBufferSize(s32 n) {
    return static_cast<s32>(sizeof(Vec3fCounter)) * (n > 0 ? n : 0);
}

// A vertex out of range or a template without labels gives 0, the same answer as for a rigid
// vertex.
s32 Model_GetVertexClass(ModelSegment* segment, s32 vertex) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.labels == nullptr || !SkinIndexInRange(vertex, view.vertexCount)) {
        return 0;
    }
    return SkinnedModel::ClassOfLabel(view.Label(vertex));
}

} // extern "C"

namespace {

// Resolves the whole template on every call, so a loop over many vertices is cheaper with one
// View, as in the build passes. The 0 returned on failure can also be a real entry.
s32 SkinLabelOf(ModelSegment* segment, s32 vertex, const s16* table) {
    const SkinnedModel::View view = SkinnedModel::Open(segment);
    if (view.labels == nullptr || !SkinIndexInRange(vertex, view.vertexCount)) {
        return 0;
    }
    return SkinnedModel::LabelEntry(table, view.Label(vertex));
}

} // namespace

extern "C" {

// Negative groups read as 0, matching Model_BuildVertexLinks, which links nothing in a group of 0
// or below.
s32 Model_GetVertexThreshold(ModelSegment* segment, s32 vertex) {
    const s32 group = SkinLabelOf(segment, vertex, D_80074874);
    return group < 1 ? 0 : group;
}

// A result of 0 means either joint 0 or a failed lookup.
s32 Model_GetVertexJoint(ModelSegment* segment, s32 vertex) {
    return SkinLabelOf(segment, vertex, D_80074670);
}

// Returns the table's entry, not a class number; ClassOfLabel turns a positive entry here into
// class 5 unless an earlier table claims the label.
s32 Model_GetVertexMergeClass(ModelSegment* segment, s32 vertex) {
    return SkinLabelOf(segment, vertex, D_8007548C);
}

s32 Model_GetVertexTargetClass(ModelSegment* segment, s32 vertex) {
    return SkinLabelOf(segment, vertex, D_80074E80);
}

s32 Model_GetVertexSourceClass(ModelSegment* segment, s32 vertex) {
    return SkinLabelOf(segment, vertex, D_80075084);
}

// For a class 4 vertex this is the offset that PlaceRest adds to its matrix pointer.
s32 Model_GetVertexMatrixClass(ModelSegment* segment, s32 vertex) {
    return SkinLabelOf(segment, vertex, D_80075288);
}

s32 Model_GetVertexHeightClass(ModelSegment* segment, s32 vertex) {
    return SkinLabelOf(segment, vertex, D_80075690);
}

void Model_UnusedStub(void) {}

void Model_UnusedStub2(void) {}

f32 Math_FAbs(f32 x) {
    return x < 0.0f ? -x : x;
}

// Right-handed: X cross Y gives Z. The inputs are passed by value, so the outputs may be the
// caller's own input variables.
void Math_CrossProduct(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32* x, f32* y, f32* z) {
    *x = ay * bz - az * by;
    *y = az * bx - ax * bz;
    *z = ax * by - ay * bx;
}

// The parameter is 0 at a and 1 at b and is not clamped: for a = (0, 0, 0), b = (4, 0, 0) and p =
// (6, 3, 0) it is 24 / 16 = 1.5.
f32 Math_ProjectPointOnSegment(Vec3f* p, Vec3f* a, Vec3f* b) {
    const f32 dx = b->x - a->x;
    const f32 dy = b->y - a->y;
    const f32 dz = b->z - a->z;
    const f32 lengthSq = dx * dx + dy * dy + dz * dz;
    if (lengthSq == 0.0f) {
        return 0.0f;
    }
    return ((p->x - a->x) * dx + (p->y - a->y) * dy + (p->z - a->z) * dz) / lengthSq;
}

// On a negative result out is not written, so callers test the sign before reading it. With the
// points of the example above, t = 1.5 is still accepted, out is (6, 0, 0) and the distance 3.
f32 Math_DistancePointToSegment(Vec3f* p, Vec3f* a, Vec3f* b, Vec3f* out) {
    const f32 dx = b->x - a->x;
    const f32 dy = b->y - a->y;
    const f32 dz = b->z - a->z;
    if (dx * dx + dy * dy + dz * dz == 0.0f) {
        return -1.0f;
    }
    const f32 t = Math_ProjectPointOnSegment(p, a, b);
    if (t < -0.5f || t > 1.5f) {
        return -2.0f;
    }
    // p is read again after these writes, so out must not be the same vector as p.
    out->x = a->x + t * dx;
    out->y = a->y + t * dy;
    out->z = a->z + t * dz;
    const f32 ex = p->x - out->x;
    const f32 ey = p->y - out->y;
    const f32 ez = p->z - out->z;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
}

void Model_TransformPoint(MtxF* mtx, Vec3f* out, Vec3s* point) {
    guMtxXFMF(mtx->mf, point->x, point->y, point->z, &out->x, &out->y, &out->z);
}

f32 Model_ComputeDistance(Vec3s* a, Vec3s* b) {
    Vec3f fa;
    Vec3f fb;
    SkinVec3sToF(*a, &fa);
    SkinVec3sToF(*b, &fb);
    const f32 dx = fa.x - fb.x;
    const f32 dy = fa.y - fb.y;
    const f32 dz = fa.z - fb.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Divides the scale out on each axis, which makes the result comparable with a link's rest length:
// a gap of (6, 8, 0) at scale 2 becomes (3, 4, 0), a distance of 5. No scale component may be
// zero. Differences below 0.0001 count as none.
f32 Model_ComputeScaledDistance(Vec3f* a, Vec3f* b, Vec3f* scale) {
    f32 d[3] = {(a->x - b->x) / scale->x, (a->y - b->y) / scale->y, (a->z - b->z) / scale->z};
    for (f32& c : d) {
        if (Math_FAbs(c) < 0.0001f) {
            c = 0.0f;
        }
    }
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void Model_CopyPositionBuffer(PosBlend* from, PosBlend* to) {
    *to = *from;
}

} // extern "C"
