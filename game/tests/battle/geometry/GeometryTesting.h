#pragma once

// What the move-geometry tests share: a frame arena, a command list of their own, command counts by opcode, and the
// random sequence, fault log and auxiliary slots put back between cases.

#include "fakes/FrameArena.h"
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/battle_faults.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace GeometryTesting {

constexpr uintptr_t kVertexOp = 0x01;
constexpr uintptr_t kTriangleOp = 0x05;
constexpr uintptr_t kTwoTrianglesOp = 0x06;
constexpr uintptr_t kGeometryModeOp = 0xD9;
constexpr uintptr_t kMatrixOp = 0xDA;
constexpr uintptr_t kCallOp = 0xDE;

inline size_t CountOp(const Gfx* from, const Gfx* to, uintptr_t op) {
    size_t n = 0;
    for (const Gfx* g = from; g < to; g++) {
        n += (g->w0 >> 24) == op ? 1 : 0;
    }
    return n;
}

inline std::vector<const Gfx*> FindOp(const Gfx* from, const Gfx* to, uintptr_t op) {
    std::vector<const Gfx*> found;
    for (const Gfx* g = from; g < to; g++) {
        if ((g->w0 >> 24) == op) {
            found.push_back(g);
        }
    }
    return found;
}

// The vertices a load command points at.
inline const Vtx* LoadedVertices(const Gfx* g) {
    return reinterpret_cast<const Vtx*>(g->w1);
}
inline s32 LoadedCount(const Gfx* g) {
    return static_cast<s32>((g->w0 >> 12) & 0xFF);
}

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuRandom::Reset();
        BattleFaults::Reset();
        BattleAnim_ReinitAuxiliaryEffects();
    }
    void TearDown() override {
        BattleAnim_ReinitAuxiliaryEffects();
        BattleFaults::Reset();
    }
    // Commands go to their own list; frame data comes from the arena's top.
    Gfx* List() { return mList.data(); }
    void NewFrame() { mArena.Rewind(); }

    Fakes::FrameArena mArena{16384};
    std::vector<Gfx> mList = std::vector<Gfx>(65536);
};

} // namespace GeometryTesting
