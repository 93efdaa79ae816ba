#include "rastra/interpreter/TextureState.h"

namespace Rastra {

uint8_t* TextureState::TexUploadBuffer() {
    if (!mTexUploadBuffer && mTexUploadBufferSize != 0) {
        // Not zero-filled: every decode writes the texels it uploads.
        mTexUploadBuffer = std::make_unique_for_overwrite<uint8_t[]>(mTexUploadBufferSize);
    }
    return mTexUploadBuffer.get();
}

void TextureState::SetResolvedResourceCacheEnabled(bool enabled) {
    mResolvedResourceCacheEnabled = enabled;
    if (!enabled) {
        mResolvedResourceCache.clear();
    }
}

} // namespace Rastra
