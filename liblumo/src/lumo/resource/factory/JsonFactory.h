#pragma once

// Makes JSON documents of the resources stored as JSON.

#include "lumo/resource/factory/ResourceFactoryBinary.h"

namespace Lumo {

class ResourceFactoryBinaryJsonV0 : public ResourceFactoryBinary {
public:
    // A text that does not parse raises the JSON library's parse error.
    std::shared_ptr<IResource> ReadResource(std::shared_ptr<File> file,
                                            std::shared_ptr<ResourceInitData> initData) override;
};

} // namespace Lumo
