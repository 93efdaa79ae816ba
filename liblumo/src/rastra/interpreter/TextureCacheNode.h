#pragma once

#include <cstdint>

namespace Rastra {

// A texture of the texture cache as bound to a unit; records the sampler state last applied to it.
struct TextureCacheNode {
    uint32_t texture_id = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    bool linear_filter = false;
};

} // namespace Rastra
