#pragma once

// The interpreter's textures: the upload buffer, the texture cache, the texture resources it resolved and the masks
// games register.

#include "rastra/interpreter/TextureCacheNode.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace Lumo {
class IResource;
} // namespace Lumo

namespace Rastra {

// A mask, and optionally replacement texels, that a game registers for a resource texture path.
struct MaskedTextureEntry {
    uint8_t* mask = nullptr;            // one byte per texel, not 0 = visible
    uint8_t* replacementData = nullptr; // texels drawn through the mask, or null
    // The resource whose image is the replacement, held as long as the registration points into it.
    std::shared_ptr<Lumo::IResource> replacementResource;
};

struct TextureState {
    // Texture upload buffer: its size is set by Init, its memory taken at first use.
    std::unique_ptr<uint8_t[]> mTexUploadBuffer;
    size_t mTexUploadBufferSize = 0;

    // Texture cache, resolved texture resources (by path pointer) and registered masks
    GfxTextureCache mTextureCache;
    std::unordered_map<const char*, std::shared_ptr<Lumo::IResource>> mResolvedResourceCache;
    bool mResolvedResourceCacheEnabled = false;
    std::map<std::string, MaskedTextureEntry, std::less<>> mMaskedTextures;
    // ImportTexture's warnings about a source it cannot read, said once per kind and address: a picture that is
    // missing would otherwise fill the log every frame. The repeats are counted.
    std::set<std::pair<int, const void*>> mImportWarned;
    uint64_t mImportWarningRepeats = 0;

    // The upload buffer, allocated at first use (it may be large; untouched pages cost nothing).
    uint8_t* TexUploadBuffer();
    // Off, the resolved resources are dropped.
    void SetResolvedResourceCacheEnabled(bool enabled);
};

} // namespace Rastra
