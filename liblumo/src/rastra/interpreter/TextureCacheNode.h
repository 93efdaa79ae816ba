#pragma once

// The cache of textures uploaded to the rendering API, so that a texture used again is not decoded again.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace Rastra {

// What a decoded picture depends on. Textures decoded from host memory without a resource have no address here:
// they are identified by their content and the way they are decoded.
struct TextureCacheKey {
    const uint8_t* texture_addr = nullptr;
    const uint8_t* palette_addrs[2] = {};
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint8_t palette_index = 0;
    uint32_t size_bytes = 0;
    uint64_t content_hash = 0;
    uint64_t decode_hash = 0;

    bool operator==(const TextureCacheKey& other) const {
        return texture_addr == other.texture_addr && palette_addrs[0] == other.palette_addrs[0] &&
               palette_addrs[1] == other.palette_addrs[1] && fmt == other.fmt && siz == other.siz &&
               palette_index == other.palette_index && size_bytes == other.size_bytes &&
               content_hash == other.content_hash && decode_hash == other.decode_hash;
    }

    struct Hasher {
        size_t operator()(const TextureCacheKey& key) const noexcept {
            const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key.texture_addr));
            return static_cast<size_t>(a ^ (a >> 5) ^
                                       ((0x9e3779b97f4a7c15ULL * (key.content_hash ^ key.decode_hash)) >> 7));
        }
    };
};

struct TextureCacheMapIter;

// A cached texture of the rendering API with the sampler state last sent for it. The drawing paths keep pointers to
// these records (one per texture unit); they stay at fixed addresses while the entry is cached.
struct TextureCacheNode {
    uint32_t texture_id = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    bool linear_filter = false;
    std::list<TextureCacheMapIter>::iterator lru_location;
};
using TextureCacheValue = TextureCacheNode;

using TextureCacheMap = std::unordered_map<TextureCacheKey, TextureCacheValue, TextureCacheKey::Hasher>;

struct TextureCacheMapIter {
    TextureCacheMap::iterator it;
};

// At most this many textures are cached; a miss past it drops the least recently used one.
constexpr size_t kTextureCacheCapacity = 1024;

struct GfxTextureCache {
    TextureCacheMap map;
    std::list<TextureCacheMapIter> lru; // least recently used first
    // Ids of dropped entries; rendering-API textures are recycled, never deleted.
    std::vector<uint32_t> free_texture_ids;
};

} // namespace Rastra
