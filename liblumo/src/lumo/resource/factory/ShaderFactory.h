#pragma once

// Makes shader source texts of the resources stored as shaders.

#include "lumo/resource/factory/ResourceFactoryBinary.h"

namespace Lumo {

class ResourceFactoryBinaryShaderV0 : public ResourceFactoryBinary {
public:
    // Never rejects the bytes themselves: any payload makes a text.
    std::shared_ptr<IResource> ReadResource(std::shared_ptr<File> file,
                                            std::shared_ptr<ResourceInitData> initData) override;
};

} // namespace Lumo
