/*
 * Lets a file through to a binary factory only when its init data names the binary format and its
 * Reader holds a non-null BinaryReader; each refusal is logged and answered with false.
 */
#include "lumo/resource/factory/ResourceFactoryBinary.h"

#include "lumo/resource/File.h"
#include "lumo/utils/binarytools/BinaryReader.h"

#include <spdlog/spdlog.h>

#include <string>
#include <variant>

namespace Lumo {

bool ResourceFactoryBinary::FileHasValidFormatAndReader(std::shared_ptr<File> file,
                                                        std::shared_ptr<ResourceInitData> initData) {
    if (initData == nullptr || initData->Format != RESOURCE_FORMAT_BINARY) {
        SPDLOG_ERROR("resource file format does not match factory format.");
        return false;
    }
    if (file != nullptr) {
        const auto* reader = std::get_if<std::shared_ptr<BinaryReader>>(&file->Reader);
        if (reader != nullptr && *reader != nullptr) {
            return true;
        }
    }
    // Reached with a null file as well as with a missing or null reader, so the message draws on
    // initData alone, which the first check proved non-null.
    const auto& identifier = initData->Identifier;
    SPDLOG_ERROR("Failed to load resource: File has Reader ({} - {})", initData->Type,
                 identifier.IsHash() ? std::to_string(identifier.GetPathHash()) : identifier.GetPath());
    return false;
}

} // namespace Lumo
