#include "program/launcher/launcher_fonts.h"

#include "liblumo/bridge/resourcebridge.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo/window/gui/resource/FontCheck.h"
#include "lumo_box/Utf8.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Port::Launcher {

LauncherFontsState gLauncherFonts;
[[maybe_unused]] const bool kLauncherFontsRegistered = Lumo::StateRecords::Register("launcher fonts", gLauncherFonts);

namespace {

// Body, small, game, title and PLAY pixel sizes at raster scale 1.
constexpr float kFontPixels[] = {13.0f, 11.0f, 16.0f, 20.0f, 32.0f};

// The launcher's and the editor's own characters past Latin-1, cut at build time from a CJK font, with the list of
// those characters.
constexpr const char* kSubsetFontPath = "assets/font/launcher_subset.otf";
constexpr const char* kSubsetCharsPath = "assets/font/launcher_subset.txt";

// Read once per program; the atlas reads the font's bytes and the ranges whenever it is built.
std::vector<char> gSubsetFont;
std::vector<ImWchar> gSubsetRanges;

std::string ReadBuiltIn(const std::shared_ptr<Lumo::ArchiveManager>& archives, const char* path) {
    const auto file = archives ? archives->LoadFile(path) : nullptr;
    if (!file || !file->IsLoaded || !file->Buffer || file->BufferOffset > file->Buffer->size()) {
        return {};
    }
    return std::string(file->Buffer->begin() + static_cast<std::ptrdiff_t>(file->BufferOffset), file->Buffer->end());
}

// Loads the subset font once; false when it is missing or not a readable font (its characters then show as the
// fallback glyph).
bool LoadSubsetFont() {
    if (!gSubsetRanges.empty()) {
        return true;
    }
    const auto manager = ResourceGetResourceManager();
    const auto archives = manager ? manager->GetArchiveManager() : nullptr;
    std::string font = ReadBuiltIn(archives, kSubsetFontPath);
    const std::string chars = ReadBuiltIn(archives, kSubsetCharsPath);
    if (font.empty() || !Lumo::LooksLikeFont(font.data(), font.size())) {
        SPDLOG_WARN("Launcher font {} not found or not a readable font; its Japanese words show as '?'",
                    kSubsetFontPath);
        return false;
    }
    std::vector<uint32_t> cps = Lumo::Utf8::CodePoints(chars, Lumo::Utf8::Policy::Lenient);
    std::sort(cps.begin(), cps.end());
    std::vector<ImWchar> ranges;
    for (const uint32_t cp : cps) {
        // The built-in font draws Latin-1; this ImGui draws no character past the first plane.
        if (cp <= 0xFF || cp > 0xFFFF) {
            continue;
        }
        if (!ranges.empty() && ranges.back() + 1u >= cp) {
            ranges.back() = static_cast<ImWchar>(cp);
        } else {
            ranges.push_back(static_cast<ImWchar>(cp));
            ranges.push_back(static_cast<ImWchar>(cp));
        }
    }
    if (ranges.empty()) {
        return false;
    }
    ranges.push_back(0);
    gSubsetFont.assign(font.begin(), font.end());
    gSubsetRanges = std::move(ranges);
    return true;
}

// ImGui's built-in font, decompressed once per program: ImGui unpacks it again for every font added through
// AddFontDefault, and for forty fonts that was most of adding them. The atlas reads the bytes whenever it is built.
std::vector<unsigned char> gDefaultFont;

const std::vector<unsigned char>& DefaultFontData() {
    if (gDefaultFont.empty()) {
        ImFontAtlas unpacked;
        unpacked.AddFontDefault();
        const ImFontConfig& config = unpacked.ConfigData[0];
        const auto* bytes = static_cast<const unsigned char*>(config.FontData);
        gDefaultFont.assign(bytes, bytes + config.FontDataSize);
    }
    return gDefaultFont;
}

// What AddFontDefault adds for a font of `config`'s size and ranges, from the bytes decompressed once (the font
// cache's digest covers every field, so a difference would only cost a rebuild, and the tests compare them).
ImFont* AddBuiltInFont(ImFontAtlas* atlas, ImFontConfig config) {
    const std::vector<unsigned char>& data = DefaultFontData();
    std::snprintf(config.Name, sizeof(config.Name), "ProggyClean.ttf, %dpx", static_cast<int>(config.SizePixels));
    config.EllipsisChar = static_cast<ImWchar>(0x0085);
    // One pixel lower per whole 13 pixels of size.
    config.GlyphOffset.y = static_cast<float>(static_cast<int>(config.SizePixels / 13.0f));
    config.FontData = const_cast<unsigned char*>(data.data());
    config.FontDataSize = static_cast<int>(data.size());
    config.FontDataOwnedByAtlas = false;
    return atlas->AddFont(&config);
}

ImFont* AddDefaultFont(ImFontAtlas* atlas, float pixels, float rasterScale, bool subset) {
    ImFontConfig config;
    config.SizePixels = pixels * rasterScale;
    config.GlyphRanges = atlas->GetGlyphRangesDefault();
    ImFont* font = AddBuiltInFont(atlas, config);
    if (font == nullptr) {
        return nullptr;
    }
    font->Scale = 1.0f / rasterScale;
    if (subset) {
        ImFontConfig merge;
        merge.MergeMode = true;
        merge.FontDataOwnedByAtlas = false;
        // Drawn near the size it is rasterised at, so oversampling would only grow the atlas.
        merge.OversampleH = 1;
        merge.OversampleV = 1;
        merge.PixelSnapH = true;
        atlas->AddFontFromMemoryTTF(gSubsetFont.data(), static_cast<int>(gSubsetFont.size()), pixels * rasterScale,
                                    &merge, gSubsetRanges.data());
    }
    return font;
}

} // namespace

void LoadFonts(const std::string& cachePath) {
    if (!gLauncherFonts.fontSets.empty() || ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->TexID != nullptr) {
        // The atlas is on the GPU already: added fonts would never reach it and ImGui would refuse the next frame.
        SPDLOG_WARN("Launcher fonts not loaded: the GUI's font atlas was uploaded before the launcher started");
        return;
    }
    // The forty fonts fill part of a power-of-two height: the rest would only be converted, uploaded and kept for
    // nothing at the first frame.
    atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    if (!cachePath.empty()) {
        Lumo::FontAtlasCache::Use(atlas, cachePath);
    }
    const bool subset = LoadSubsetFont();
    for (const float scale : kFontRasterScales) {
        FontSet set;
        set.rasterScale = scale;
        set.fonts.body = AddDefaultFont(atlas, kFontPixels[0], scale, subset);
        set.fonts.small = AddDefaultFont(atlas, kFontPixels[1], scale, subset);
        set.fonts.game = AddDefaultFont(atlas, kFontPixels[2], scale, subset);
        set.fonts.title = AddDefaultFont(atlas, kFontPixels[3], scale, subset);
        // The PLAY button's font draws one fixed word.
        set.fonts.play = AddDefaultFont(atlas, kFontPixels[4], scale, false);
        gLauncherFonts.fontSets.push_back(set);
    }
    if (!cachePath.empty()) {
        // Only ChooseFontSet hands these fonts out, so their tables can wait for it: a first frame draws one set.
        std::vector<const ImFont*> fonts;
        for (const FontSet& set : gLauncherFonts.fontSets) {
            fonts.insert(fonts.end(),
                         {set.fonts.body, set.fonts.small, set.fonts.game, set.fonts.title, set.fonts.play});
        }
        Lumo::FontAtlasCache::DeferLookupTables(std::move(fonts));
    }
}

void ForgetFonts() {
    gLauncherFonts = {};
}

const FontSet* ChooseFontSet(float target) {
    std::vector<float> scales;
    scales.reserve(gLauncherFonts.fontSets.size());
    for (const FontSet& set : gLauncherFonts.fontSets) {
        scales.push_back(set.rasterScale);
    }
    const auto index = NearestFontSet(scales, target);
    if (!index) {
        return nullptr;
    }
    const FontSet& set = gLauncherFonts.fontSets[*index];
    for (ImFont* font : {set.fonts.body, set.fonts.small, set.fonts.game, set.fonts.title, set.fonts.play}) {
        Lumo::FontAtlasCache::EnsureLookupTables(font);
    }
    return &set;
}

} // namespace Port::Launcher
