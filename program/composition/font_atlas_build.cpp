// Writes the launcher's font atlas cache when the program is built, so that its first start reads the atlas back
// instead of rasterising the fonts. The atlas is the one the program's GUI holds when it builds it (the GUI's own
// fonts, then the launcher's, from the same built-in archive), made through the same cache code, so the digests
// agree; a start whose fonts differ builds its own as before.
// usage: quenlow_font_atlas <output file>

#include "BuiltinArchive.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo/window/gui/Gui.h"
#include "program/launcher/launcher_fonts.h"

#include <imgui.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quenlow_font_atlas <output file>\n", stderr);
        return 2;
    }
    const std::string output = argv[1];
    // A build step: only what went wrong is worth a line among the compiler's.
    spdlog::set_level(spdlog::level::warn);
    // A file of an earlier build would be read back instead of written anew.
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    bool written = false;
    try {
        auto pool = std::make_shared<Lumo::ThreadPool>(1);
        auto resources = std::make_shared<Lumo::ResourceManager>(pool, nullptr);
        resources->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        resources->Init(
            nlohmann::json{{"archivePaths", nlohmann::json::array()}, {"validHashes", nlohmann::json::array()}});
        ResourceSetResourceManager(resources);
        {
            Lumo::Gui gui({}, nullptr, nullptr, nullptr, nullptr, resources, nullptr);
            gui.SetWindowFreeSetUp([&] {
                Port::Launcher::LoadFonts(output);
                ImGui::GetIO().Fonts->Build();
                written = Lumo::FontAtlasCache::LastOutcome() == Lumo::FontAtlasCache::Outcome::Built;
            });
            gui.PrepareWithoutWindow();
        }
        Port::Launcher::ForgetFonts();
        ResourceSetResourceManager(nullptr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quenlow_font_atlas: %s\n", error.what());
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "quenlow_font_atlas: the atlas was not written to %s\n", output.c_str());
        return 1;
    }
    return 0;
}
