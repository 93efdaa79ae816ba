#pragma once

// The base of the factories for resources stored in the binary format.

#include "lumo/resource/factory/ResourceFactory.h"

namespace Lumo {

// Base of the factories that read binary-format files through the BinaryReader the loader gives the file.
class ResourceFactoryBinary : public ResourceFactory {
public:
    bool FileHasValidFormatAndReader(std::shared_ptr<File> file, std::shared_ptr<ResourceInitData> initData) override;
};

} // namespace Lumo
