#pragma once

// The interpreter's combiners, its shader warm-up and the custom shaders the lists register.

#include "rastra/interpreter/Combiner.h"

#include "lumo/utils/Clock.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <stack>
#include <string>
#include <utility>
#include <vector>

namespace Rastra {

struct ShaderState {
    // Combiners
    std::map<ColorCombinerKey, ColorCombiner> mColorCombinerPool;
    std::map<ColorCombinerKey, ColorCombiner>::iterator mPrevCombiner;

    // Shader warm-up
    std::vector<std::pair<uint64_t, uint64_t>> mWarmupQueue;
    size_t mWarmupNext = 0;
    Lumo::MonotonicClock::time_point mWarmupStart;
    double mWarmupBusyMs = 0.0;

    // Custom shaders: names are copied, since the lists that register them do not outlive a frame.
    std::map<uint64_t, std::string> mShaders;
    std::stack<uint64_t> mShaderStack;
    // One complaint per interpreter about popping an empty shader stack.
    bool mEmptyShaderPopLogged = false;
    size_t mShadersIndex = 0;

    bool WarmupPending() const { return mWarmupNext < mWarmupQueue.size(); }
    // The template name of the custom shader registered under an id, or null.
    const char* GetShaderName(int16_t id) const;
};

} // namespace Rastra
