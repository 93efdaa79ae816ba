/*
 * Keeps a table from names to textures uploaded through the rendering API, with the size of each.
 * The loading functions differ in where the pixels come from, but all end in RegisterTexture,
 * which uploads them and writes the entry. A lookup goes from the name to the renderer's id and
 * from there to the handle ImGui draws with. Uploads, handle lookups and deletions reach the
 * rendering API through the locked interpreter; when there is none, an upload is dropped and a
 * handle is null.
 */
#include "rastra/RastraGui.h"

#include "lumo/resource/ResourceInitData.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/window/gui/resource/GuiTexture.h"
#include "rastra/Texture.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Interpreter.h"

#include <spdlog/spdlog.h>

// GUI textures by name: launcher artwork and the debugger's texture previews.
namespace Rastra {

namespace {

constexpr uint32_t kGuiTextureType = 0x47544558; // "GTEX"

} // namespace

void RastraGui::RegisterTexture(const std::string& name, const uint8_t* rgba, int32_t width, int32_t height) {
    const auto gfx = LockInterpreter();
    GfxRenderingAPI* api = gfx ? gfx->GetCurrentRenderingAPI() : nullptr;
    if (api == nullptr) {
        SPDLOG_WARN("GUI texture {} cannot be uploaded: no rendering API", name);
        return;
    }
    // The sampler and upload calls take no id and act on the selected texture, so the new texture
    // must be selected first.
    const uint32_t id = api->NewTexture();
    api->SelectTexture(0, id);
    api->SetSamplerParameters(0, false, 0, 0);
    api->UploadTexture(rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // A later load under the same name replaces the entry; the earlier texture stays with the rendering API.
    mGuiTextures[name] = GuiTextureEntry{id, width, height};
    // Changes whenever an entry is written or removed, so a holder of an earlier value can tell
    // that the table has moved on.
    mTextureGeneration++;
}

ImTextureID RastraGui::GetTextureById(int id) {
    const auto gfx = LockInterpreter();
    GfxRenderingAPI* api = gfx ? gfx->GetCurrentRenderingAPI() : nullptr;
    return api != nullptr ? api->GetTextureById(id) : nullptr;
}

bool RastraGui::HasTextureByName(const std::string& name) {
    return mGuiTextures.contains(name);
}

ImTextureID RastraGui::GetTextureByName(const std::string& name) {
    const auto it = mGuiTextures.find(name);
    // Null covers both an unknown name and a missing rendering API.
    return it != mGuiTextures.end() ? GetTextureById(static_cast<int>(it->second.RendererTextureId)) : nullptr;
}

ImVec2 RastraGui::GetTextureSize(const std::string& name) {
    const auto it = mGuiTextures.find(name);
    if (it == mGuiTextures.end()) {
        return ImVec2(0.0f, 0.0f);
    }
    return ImVec2(static_cast<float>(it->second.Width), static_cast<float>(it->second.Height));
}

void RastraGui::LoadTextureFromRawImage(const std::string& name, const std::string& path) {
    if (!mResourceManager) {
        return;
    }
    // The header is filled in by hand so that the file is requested as a GUI texture in binary
    // form.
    auto header = std::make_shared<Lumo::ResourceInitData>();
    header->Identifier = Lumo::ResourceIdentifier(path, 0, nullptr);
    header->ByteOrder = Lumo::Endianness::Little;
    header->Type = kGuiTextureType;
    header->ResourceVersion = 0;
    header->Id = 0;
    header->IsCustom = false;
    header->Format = Lumo::RESOURCE_FORMAT_BINARY;
    const auto texture =
        std::dynamic_pointer_cast<Lumo::GuiTexture>(mResourceManager->LoadResource(path, false, header));
    // The cast also yields null for a resource of another type.
    if (!texture) {
        SPDLOG_WARN("GUI texture {} not registered: {} could not be loaded as an image", name, path);
        return;
    }
    LoadTextureFromResource(name, texture);
}

void RastraGui::LoadTextureFromResource(const std::string& name, const std::shared_ptr<Lumo::GuiTexture>& texture) {
    if (!texture || texture->Data == nullptr) {
        return;
    }
    RegisterTexture(name, texture->Data, texture->Metadata.Width, texture->Metadata.Height);
    // RegisterTexture returns nothing and may have stopped for want of a rendering API, so the id
    // is taken from the table.
    if (const auto it = mGuiTextures.find(name); it != mGuiTextures.end()) {
        texture->Metadata.RendererTextureId = it->second.RendererTextureId;
    }
}

void RastraGui::LoadGuiTexture(const std::string& name, const Texture& texture, const ImVec4& tint) {
    const auto rgba = ConvertTextureForGui(texture, Tint{tint.x, tint.y, tint.z, tint.w});
    if (!rgba) {
        SPDLOG_WARN("ImGui::ResourceLoad: Attempting to load unsupported image type");
        return;
    }
    // The size is the source texture's, so the converted pixels must have the same width and
    // height.
    RegisterTexture(name, rgba->data(), texture.Width, texture.Height);
}

void RastraGui::LoadGuiTexture(const std::string& name, const std::string& path, const ImVec4& tint) {
    if (!mResourceManager) {
        return;
    }
    const auto texture = std::dynamic_pointer_cast<Texture>(mResourceManager->LoadResource(path, true));
    if (!texture) {
        SPDLOG_WARN("GUI texture {} not registered: {} is not a texture resource", name, path);
        return;
    }
    LoadGuiTexture(name, *texture, tint);
}

void RastraGui::UnloadTexture(const std::string& name) {
    const auto it = mGuiTextures.find(name);
    if (it == mGuiTextures.end()) {
        return;
    }
    const auto gfx = LockInterpreter();
    // Without a rendering API the deletion is skipped, yet the entry still goes. The id is read
    // through the iterator, so this comes before the erase.
    if (GfxRenderingAPI* api = gfx ? gfx->GetCurrentRenderingAPI() : nullptr) {
        api->DeleteTexture(it->second.RendererTextureId);
    }
    mGuiTextures.erase(it);
    mTextureGeneration++;
}

} // namespace Rastra
