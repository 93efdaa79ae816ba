#pragma once

// What the soft-vertex model's files share: the template's data resolved once per call (any of it may be raw
// console bytes), the record's vertex array, vertex classes and the reports of refused input.

#include "game/models/model_vertex.h"
#include "lumo/utils/ByteOrder.h"

#include <cstddef>
#include <cstdint>

namespace SkinnedModel {

// A template's index, label, remap and rest-vertex data as host pointers, with whether each is raw console data.
struct View {
    const u8* triangles = nullptr;
    const u8* neighbors = nullptr;
    const u8* labels = nullptr;
    const u8* remap = nullptr;
    const u8* vertices = nullptr;
    bool trianglesRaw = false;
    bool neighborsRaw = false;
    bool labelsRaw = false;
    bool remapRaw = false;
    bool verticesRaw = false;
    s32 vertexCount = 0;
    s32 triangleCount = 0;

    // False when any part the passes read could not be resolved.
    bool Usable() const { return labels != nullptr && remap != nullptr && vertices != nullptr; }

    s16 Triangle(s32 i) const { return Read(triangles, trianglesRaw, i); }
    s16 Neighbor(s32 i) const { return Read(neighbors, neighborsRaw, i); }
    s16 Label(s32 v) const { return Read(labels, labelsRaw, v); }
    s16 Remap(s32 v) const { return Read(remap, remapRaw, v); }
    bool IsRepresentative(s32 v) const { return Remap(v) == v; }
    void RestPosition(s32 v, Vec3s* out) const;
    void RestVertex(s32 v, Vtx_t* out) const;

    static s16 Read(const u8* base, bool raw, s32 i) {
        const u8* p = base + 2 * static_cast<ptrdiff_t>(i);
        return static_cast<s16>(raw ? Lumo::LoadBe16(p) : Lumo::LoadLe16(p));
    }
};

// A host pointer for an address as game data holds it (segmented, console or host); null when none applies.
void* Resolve(uintptr_t address);
View Open(const ModelSegment* segment);

inline ModelVertex* Records(TarvelModel* model) {
    return reinterpret_cast<ModelVertex*>(reinterpret_cast<u8*>(model) + offsetof(TarvelModel, mvtx));
}

// The label's entry of a label table; 0 for a label outside the tables.
inline s32 LabelEntry(const s16* table, s32 label) {
    return label >= 0 && label < TARVEL_MODEL_LABELS ? table[label] : 0;
}

// 0 rigid; 1 spring; 2 target; 3 source; 4 matrix; 5 and 6 moved only by the passes.
s32 ClassOfLabel(s32 label);

// A transformed rest position: by the model matrix, or by the matrix its label names for class 4.
void PlaceRest(const View& view, s32 v, s32 cls, MtxF* mtx, Vec3f* out);

// Writes the refusal's line to standard error once until the next reset.
void Report(Refusal what);

} // namespace SkinnedModel
