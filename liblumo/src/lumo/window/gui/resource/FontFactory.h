#pragma once

// Makes font resources from font files in the archives.

#include "lumo/resource/factory/ResourceFactoryBinary.h"

namespace Lumo {

// Copies a font file's bytes from the reader's position; the bytes are not checked here (the atlas does that).
class ResourceFactoryBinaryFontV0 : public ResourceFactoryBinary {
public:
    std::shared_ptr<IResource> ReadResource(std::shared_ptr<File> file,
                                            std::shared_ptr<ResourceInitData> initData) override;
};

} // namespace Lumo
