/*
 * Turns a binary file into a Shader: once the shared check has passed, what ReadCString returns
 * becomes Data unchanged, with no parsing or trimming; a refused file gives null before its reader
 * is touched.
 */
#include "lumo/resource/factory/ShaderFactory.h"

#include "lumo/resource/File.h"
#include "lumo/resource/type/Shader.h"
#include "lumo/utils/binarytools/BinaryReader.h"

#include <variant>

namespace Lumo {

std::shared_ptr<IResource> ResourceFactoryBinaryShaderV0::ReadResource(std::shared_ptr<File> file,
                                                                       std::shared_ptr<ResourceInitData> initData) {
    if (!FileHasValidFormatAndReader(file, initData)) {
        return nullptr;
    }
    auto resource = std::make_shared<Shader>(initData);
    const auto& reader = std::get<std::shared_ptr<BinaryReader>>(file->Reader);
    resource->Data = reader->ReadCString();
    return resource;
}

} // namespace Lumo
