#pragma once

// Telling texture resources apart from console memory where a texture-image command may name either.

#include "rastra/interpreter/ProcessorState.h"

#include <memory>

namespace Lumo {
class IResource;
}

// Texture resources as the texture-image commands see them.
namespace Rastra {

// True when `imgData` names a texture resource: an even pointer at least 0x10000 and below 2^48 whose text starts
// with the resource prefix.
bool gfx_check_image_signature(const char* imgData);

// The texture in a loaded resource; null for no resource and for a resource of another kind.
std::shared_ptr<Texture> AsTexture(const std::shared_ptr<Lumo::IResource>& resource);

// The metadata that travels with the texture's image into the texture image and the loaded-texture slots.
RawTexMetadata MetadataOf(const std::shared_ptr<Texture>& texture);

} // namespace Rastra
