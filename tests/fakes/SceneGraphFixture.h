#pragma once

#include "fakes/TrigTables.h"
#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/math/vector_math.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_node.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

namespace SceneTesting {

using Words = std::pair<uintptr_t, uintptr_t>;

// A main pool of the test's own, a frame's display-list arena, the sine and arctangent tables and a node arena:
// everything the scene graph takes from the runtime, without a console thread.
class SceneTest : public ::testing::Test {
protected:
    static constexpr u32 kPoolBytes = 1u << 20;
    static constexpr u32 kArenaUnits = 0x4000; // 128 KiB of list and frame data
    static constexpr u32 kNodeBytes = 64 * 1024;

    void SetUp() override {
        Game::Reset();
        mArea.assign(kPoolBytes + 64, 0);
        MainPool_Init(mArea.data(), mArea.data() + kPoolBytes);
        TrigTables::Fill();
        Gfx_InitDisplayListBuffers(kArenaUnits, MAIN_POOL_SIDE_RIGHT);
        mNodes = MainPool_AllocState(kNodeBytes, MAIN_POOL_SIDE_LEFT);
        ASSERT_NE(mNodes, nullptr);
    }

    void TearDown() override {
        TrigTables::Clear();
        Game::Reset();
    }

    // The commands appended since `from`, as (w0, w1) pairs.
    static std::vector<Words> Since(const Gfx* from) {
        std::vector<Words> out;
        for (const Gfx* g = from; g < gGfxBuffer.displayListHead; g++) {
            out.emplace_back(g->w0, g->w1);
        }
        return out;
    }

    static std::vector<GraphNode*> Children(GraphNode* parent) {
        std::vector<GraphNode*> out;
        if (GraphNode* first = parent->children) {
            GraphNode* n = first;
            do {
                out.push_back(n);
                n = n->nextSibling;
            } while (n != first);
        }
        return out;
    }

    std::vector<u8> mArea;
    MainPoolState* mNodes = nullptr;
};

} // namespace SceneTesting
