#include "program/launcher/launcher_fonts.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

namespace Port::Launcher {

std::vector<FontSet> gFontSets;

namespace {

// Body, small, game, title and PLAY pixel sizes at raster scale 1.
constexpr float kFontPixels[] = {13.0f, 11.0f, 16.0f, 20.0f, 32.0f};

// ASCII and the header's middle dot. The built-in font's other Latin-1 glyphs would make the atlas several times
// larger and its build (the launcher's first frame) several times slower; a file name's other characters show as
// the fallback glyph.
constexpr ImWchar kFontTextRanges[] = {0x0020, 0x007E, 0x00B7, 0x00B7, 0};
// The title and PLAY fonts draw fixed ASCII words.
constexpr ImWchar kFontAsciiRanges[] = {0x0020, 0x007E, 0};

ImFont* AddDefaultFont(ImFontAtlas* atlas, float pixels, float rasterScale, const ImWchar* ranges) {
    ImFontConfig config;
    config.SizePixels = pixels * rasterScale;
    config.GlyphRanges = ranges;
    ImFont* font = atlas->AddFontDefault(&config);
    if (font != nullptr) {
        font->Scale = 1.0f / rasterScale;
    }
    return font;
}

} // namespace

void LoadFonts() {
    if (!gFontSets.empty() || ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->TexID != nullptr) {
        // The atlas is on the GPU already: added fonts would never reach it and ImGui would refuse the next frame.
        SPDLOG_WARN("Launcher fonts not loaded: the GUI's font atlas was uploaded before the launcher started");
        return;
    }
    // The forty fonts fill about two thirds of a power-of-two height: the rest would only be converted, uploaded and
    // kept for nothing at the first frame.
    atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    for (const float scale : kFontRasterScales) {
        FontSet set;
        set.rasterScale = scale;
        set.fonts.body = AddDefaultFont(atlas, kFontPixels[0], scale, kFontTextRanges);
        set.fonts.small = AddDefaultFont(atlas, kFontPixels[1], scale, kFontTextRanges);
        set.fonts.game = AddDefaultFont(atlas, kFontPixels[2], scale, kFontTextRanges);
        set.fonts.title = AddDefaultFont(atlas, kFontPixels[3], scale, kFontAsciiRanges);
        set.fonts.play = AddDefaultFont(atlas, kFontPixels[4], scale, kFontAsciiRanges);
        gFontSets.push_back(set);
    }
}

const FontSet* ChooseFontSet(float target) {
    std::vector<float> scales;
    scales.reserve(gFontSets.size());
    for (const FontSet& set : gFontSets) {
        scales.push_back(set.rasterScale);
    }
    const auto index = NearestFontSet(scales, target);
    return index ? &gFontSets[*index] : nullptr;
}

} // namespace Port::Launcher
