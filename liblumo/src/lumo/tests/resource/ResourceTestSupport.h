#pragma once

// Shortcuts the resource tests share: files over given bytes, headers stated by the caller, and readable output.

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"

#include "fakes/BinaryResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ResourceTesting {

using LoadError = Lumo::ResourceManager::ResourceLoadError;

// A loaded file over the given bytes, as an archive hands it to the loader.
inline std::shared_ptr<Lumo::File> MakeFile(std::vector<char> bytes) {
    auto file = std::make_shared<Lumo::File>();
    file->Buffer = std::make_shared<std::vector<char>>(std::move(bytes));
    file->IsLoaded = true;
    return file;
}

// The header a caller states for a file, which then needs none of its own.
inline std::shared_ptr<Lumo::ResourceInitData> CallerHeader(uint32_t type, int32_t version = 0) {
    auto header = Lumo::ResourceLoader::CreateDefaultResourceInitData();
    header->Type = type;
    header->ResourceVersion = version;
    return header;
}

// The file's bytes as text, "<none>" when there is no file.
inline std::string Text(const std::shared_ptr<Lumo::File>& file) {
    return file ? std::string(file->Buffer->begin(), file->Buffer->end()) : std::string("<none>");
}

// A JSON resource file: its binary header, then the text.
inline std::string JsonFile(const std::string& text, bool isCustom = false) {
    const std::vector<char> bytes = Fakes::MakeBinaryResource(0, Fakes::kJsonType, 0, 1, text, isCustom);
    return std::string(bytes.begin(), bytes.end());
}

inline bool HoldsError(const Lumo::ResourceManager::CacheLine& line, LoadError error) {
    const auto* held = std::get_if<LoadError>(&line);
    return held != nullptr && *held == error;
}

inline std::shared_ptr<Lumo::IResource> HeldResource(const Lumo::ResourceManager::CacheLine& line) {
    const auto* held = std::get_if<std::shared_ptr<Lumo::IResource>>(&line);
    return held != nullptr ? *held : nullptr;
}

} // namespace ResourceTesting
