/*
 * Maps texture keys to rendering-API textures and keeps their order of use. The map owns the
 * records, the list holds iterators into the map, and each record knows its place in the list, so
 * both must change together. Texture units point straight at the records, so an entry is unbound
 * before it is erased.
 */
#include "rastra/interpreter/Interpreter.h"

#include "rastra/backends/GfxRenderingAPI.h"

#include <iterator>

// The cache of rendering-API textures: at most kTextureCacheCapacity entries, least recently used dropped first,
// texture ids recycled rather than deleted.
namespace Rastra {

namespace {
// Units whose texture is `node` lose it: the entry is about to go.
void Unbind(RenderingState& state, const TextureCacheNode* node) {
    for (TextureCacheNode*& unit : state.mTextures) {
        if (unit == node) {
            unit = nullptr;
        }
    }
}
} // namespace

// Selects the key's texture on unit i either way. False means the texture is new or recycled and
// the caller still has to upload its picture.
bool Interpreter::TextureCacheLookup(int i, const TextureCacheKey& key) {
    GfxTextureCache& cache = mTexturing.mTextureCache;
    auto found = cache.map.find(key);
    if (found != cache.map.end()) {
        mRapi->SelectTexture(i, found->second.texture_id);
        mDraw.mRenderingState.mTextures[i] = &found->second;
        // Splicing moves the list node without copying it, so lru_location stays valid.
        cache.lru.splice(cache.lru.end(), cache.lru, found->second.lru_location);
        return true;
    }

    if (cache.map.size() >= kTextureCacheCapacity) {
        const TextureCacheMap::iterator oldest = cache.lru.front().it;
        cache.free_texture_ids.push_back(oldest->second.texture_id);
        Unbind(mDraw.mRenderingState, &oldest->second);
        cache.lru.pop_front();
        cache.map.erase(oldest);
    }

    uint32_t textureId;
    if (!cache.free_texture_ids.empty()) {
        textureId = cache.free_texture_ids.back();
        cache.free_texture_ids.pop_back();
    } else {
        textureId = mRapi->NewTexture();
    }

    auto inserted = cache.map.emplace(key, TextureCacheValue{textureId, 0, 0, false, {}}).first;
    cache.lru.push_back({inserted});
    inserted->second.lru_location = std::prev(cache.lru.end());

    mRapi->SelectTexture(i, textureId);
    // A recycled id may carry the sampler settings of its former entry; this brings them in line
    // with the new record's zeros.
    mRapi->SetSamplerParameters(i, false, 0, 0);
    mDraw.mRenderingState.mTextures[i] = &inserted->second;
    return false;
}

// The address is just part of the key, so the whole map is searched and entries with any palette,
// format or size go.
void Interpreter::TextureCacheDelete(const uint8_t* origAddr) {
    GfxTextureCache& cache = mTexturing.mTextureCache;
    for (auto it = cache.map.begin(); it != cache.map.end();) {
        if (it->first.texture_addr != origAddr) {
            ++it;
            continue;
        }
        Unbind(mDraw.mRenderingState, &it->second);
        cache.lru.erase(it->second.lru_location);
        cache.free_texture_ids.push_back(it->second.texture_id);
        it = cache.map.erase(it);
    }
}

void Interpreter::TextureCacheClear() {
    GfxTextureCache& cache = mTexturing.mTextureCache;
    for (const auto& [key, value] : cache.map) {
        cache.free_texture_ids.push_back(value.texture_id);
    }
    cache.map.clear();
    cache.lru.clear();
    mTexturing.mResolvedResourceCache.clear();
    // Buckets for the full capacity keep later inserts from rehashing, which would invalidate the
    // map iterators held in the list.
    cache.map.reserve(kTextureCacheCapacity);
    for (TextureCacheNode*& unit : mDraw.mRenderingState.mTextures) {
        unit = nullptr;
    }
}

} // namespace Rastra
