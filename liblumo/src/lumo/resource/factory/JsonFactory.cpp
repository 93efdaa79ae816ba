/*
 * Checks the file, parses its text up to the first zero byte into a Json resource and records the
 * file's size; a refused file gives null, and a parse error leaves as an exception.
 */
#include "lumo/resource/factory/JsonFactory.h"

#include "lumo/resource/File.h"
#include "lumo/resource/type/Json.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/binarytools/BinaryReader.h"

#include <string>
#include <variant>

namespace Lumo {

std::shared_ptr<IResource> ResourceFactoryBinaryJsonV0::ReadResource(std::shared_ptr<File> file,
                                                                     std::shared_ptr<ResourceInitData> initData) {
    if (!FileHasValidFormatAndReader(file, initData)) {
        return nullptr;
    }
    auto resource = std::make_shared<Json>(initData);
    const auto& reader = std::get<std::shared_ptr<BinaryReader>>(file->Reader);
    resource->DataSize = file->Buffer != nullptr ? file->Buffer->size() : 0;

    // A zero byte ends the text; whatever follows it is not JSON.
    std::string text = reader->ReadCString();
    // Only the terminator that ReadCString may leave at the end is removed. The empty check comes
    // first because back() is undefined on an empty string.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    resource->Data = BoundedJson::Parse(text, true);
    return resource;
}

} // namespace Lumo
