/*
 * Turns an encoded image into a GuiTexture that owns its decoded pixels. Empty and oversized files
 * are turned away before stb_image sees the buffer. Every failure returns null, and the size and
 * decoding errors are logged here.
 */
#include "lumo/window/gui/resource/GuiTextureFactory.h"

#include "lumo/resource/File.h"
#include "lumo/window/gui/resource/GuiTexture.h"

#include <spdlog/spdlog.h>
// Debian's libstb carries the implementation; only the declarations are needed here.
#include <stb_image.h>

#include <cstdint>
#include <limits>

namespace Lumo {

std::shared_ptr<IResource> ResourceFactoryBinaryGuiTextureV0::ReadResource(std::shared_ptr<File> file,
                                                                           std::shared_ptr<ResourceInitData> initData) {
    if (!FileHasValidFormatAndReader(file, initData)) {
        return nullptr;
    }
    auto texture = std::make_shared<GuiTexture>(initData);
    const size_t size = file->Buffer != nullptr ? file->Buffer->size() : 0;
    texture->DataSize = size;
    texture->Metadata.Width = 0;
    texture->Metadata.Height = 0;

    if (size == 0) {
        SPDLOG_ERROR("Error loading imgui texture {}", "empty file");
        return nullptr;
    }
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        SPDLOG_ERROR("Error loading imgui texture {}", "file too large");
        return nullptr;
    }
    // The whole file from its first byte: images carry no binary resource header.
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file->Buffer->data());
    int channels = 0;
    // The final 4 forces RGBA whatever the file holds, so 64 x 32 pixels take 8192 bytes;
    // `channels` receives the file's own count, such as 3 for RGB.
    texture->Data = stbi_load_from_memory(bytes, static_cast<int>(size), &texture->Metadata.Width,
                                          &texture->Metadata.Height, &channels, 4);
    if (texture->Data == nullptr) {
        SPDLOG_ERROR("Error loading imgui texture {}", stbi_failure_reason());
        return nullptr;
    }
    return texture;
}

} // namespace Lumo
