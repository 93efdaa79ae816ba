#include "lumo/window/gui/resource/FontFactory.h"

#include "lumo/resource/File.h"
#include "lumo/utils/binarytools/BinaryReader.h"
#include "lumo/window/gui/resource/Font.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <limits>
#include <variant>

namespace Lumo {

std::shared_ptr<IResource> ResourceFactoryBinaryFontV0::ReadResource(std::shared_ptr<File> file,
                                                                     std::shared_ptr<ResourceInitData> initData) {
    if (!FileHasValidFormatAndReader(file, initData)) {
        return nullptr;
    }
    auto font = std::make_shared<Font>(initData);
    const auto& reader = std::get<std::shared_ptr<BinaryReader>>(file->Reader);
    const size_t fileSize = file->Buffer != nullptr ? file->Buffer->size() : 0;

    // A font behind a binary header starts past it: only the payload is the font, and reading the whole file's
    // length from there would run past the buffer.
    const size_t start = reader->GetBaseAddress();
    const size_t payloadSize = start < fileSize ? fileSize - start : 0;
    if (payloadSize > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        SPDLOG_ERROR("Font file {} is too large ({} bytes)", initData->Identifier.GetPath(), payloadSize);
        return nullptr;
    }
    font->DataSize = payloadSize;
    font->Data = std::make_unique<char[]>(payloadSize);
    reader->Read(font->Data.get(), static_cast<int32_t>(payloadSize));
    return font;
}

} // namespace Lumo
