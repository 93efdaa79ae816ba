#pragma once

// Makes GUI images from image files in the archives.

#include "lumo/resource/factory/ResourceFactoryBinary.h"

namespace Lumo {

// Decodes any image that stb_image reads (PNG above all) from the whole file into RGBA pixels.
class ResourceFactoryBinaryGuiTextureV0 : public ResourceFactoryBinary {
public:
    std::shared_ptr<IResource> ReadResource(std::shared_ptr<File> file,
                                            std::shared_ptr<ResourceInitData> initData) override;
};

} // namespace Lumo
