// One resource file through the loader and every factory it can reach. The first byte chooses: even, the rest is a
// file whose own header (binary or XML) says what it is; odd, the rest is a ".meta" JSON text, a zero byte, then the
// file it describes.
#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/ResourceType.h"
#include "lumo/window/gui/resource/Font.h"
#include "lumo/window/gui/resource/FontFactory.h"
#include "lumo/window/gui/resource/GuiTextureFactory.h"

#include "fakes/FuzzInput.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kGuiTextureCode = 0x47544558; // "GTEX", as the GUI registers it

struct Loader {
    Loader()
        : Manager(std::make_shared<Lumo::ResourceManager>(nullptr, nullptr)),
          Files(std::make_shared<Lumo::ResourceLoader>(Manager)) {
        Files->RegisterResourceFactory(std::make_shared<Lumo::ResourceFactoryBinaryFontV0>(),
                                       Lumo::RESOURCE_FORMAT_BINARY, "Font", Lumo::FONT_RESOURCE_TYPE, 0);
        Files->RegisterResourceFactory(std::make_shared<Lumo::ResourceFactoryBinaryGuiTextureV0>(), 0, "GuiTexture",
                                       kGuiTextureCode, 0);
    }
    std::shared_ptr<Lumo::ResourceManager> Manager;
    std::shared_ptr<Lumo::ResourceLoader> Files;
};

std::shared_ptr<Lumo::File> FileOf(std::string bytes) {
    auto file = std::make_shared<Lumo::File>();
    file->Buffer = std::make_shared<std::vector<char>>(bytes.begin(), bytes.end());
    file->IsLoaded = true;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Loader sLoader;
    if (size == 0) {
        return 0;
    }
    const auto& loader = sLoader.Files;
    try {
        if ((data[0] & 1) == 0) {
            loader->LoadResource("fuzz/resource",
                                 FileOf(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
            return 0;
        }
        const auto parts = Fakes::SplitAtZeros(data + 1, size - 1, 2);
        auto initData = loader->ReadResourceInitData("fuzz/resource", FileOf(parts[0]));
        loader->LoadResource("fuzz/resource", FileOf(parts.size() > 1 ? parts[1] : std::string()), initData);
    } catch (const nlohmann::json::exception&) {
        // Malformed JSON (a .meta text or a JSON resource) is refused with the library's error.
    } catch (const std::out_of_range&) {
        // An empty file without .meta.
    }
    return 0;
}
