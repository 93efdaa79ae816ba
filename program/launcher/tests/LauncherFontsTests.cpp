#include "fakes/BuiltinResources.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/SourceLiterals.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo_box/Utf8.h"
#include "program/launcher/launcher_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The launcher's fonts in a GUI context of their own, built from the program's built-in archive.
class LauncherFonts : public ::testing::Test {
protected:
    void SetUp() override {
        ResourceSetResourceManager(mResources.Manager());
        Port::Launcher::ForgetFonts();
        Port::Launcher::LoadFonts();
        Fakes::ImGuiHeadless::BuildFonts();
    }
    void TearDown() override {
        Port::Launcher::ForgetFonts();
        ResourceSetResourceManager(nullptr);
    }

    // The characters of `text` that `font` has no glyph for, as UTF-8.
    static std::string Missing(const ImFont* font, const std::string& text) {
        std::string missing;
        for (const uint32_t cp : Lumo::Utf8::CodePoints(text, Lumo::Utf8::Policy::Lenient)) {
            if (font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) == nullptr) {
                Lumo::Utf8::Append(missing, cp);
            }
        }
        return missing;
    }

    Fakes::BuiltinResources mResources;
    Fakes::ImGuiHeadless mGui;
};

std::string Latin1() {
    std::string text;
    for (uint32_t cp = 0x20; cp <= 0xFF; cp++) {
        if (cp < 0x7F || cp >= 0xA0) {
            Lumo::Utf8::Append(text, cp);
        }
    }
    return text;
}

// Every text font of every set draws Latin-1 (a Western trainer's name) and the Japanese words of the launcher's and
// the editor's own texts (the characters the build found in their string literals); PLAY draws Latin-1.
TEST_F(LauncherFonts, TextFontsDrawLatin1AndTheProgramsOwnJapaneseWords) {
    ASSERT_EQ(Port::Launcher::gLauncherFonts.fontSets.size(), std::size(Port::Launcher::kFontRasterScales));
    const auto file = mResources.Manager()->GetArchiveManager()->LoadFile("assets/font/launcher_subset.txt");
    ASSERT_TRUE(file && file->Buffer);
    const std::string own(file->Buffer->begin() + static_cast<std::ptrdiff_t>(file->BufferOffset), file->Buffer->end());
    ASSERT_NE(own.find("と"), std::string::npos) << own;
    const std::string texts[] = {
        Latin1(),
        own,
        "Jürgen · Søren",
        "Teams saved with とうろく (Register).",
        "QZXのボックス",
        "せいとん (Organize)",
        "ちゅうだんする (Suspend) at トーナメントをつづけますか？",
        "ソラト",
    };
    for (const auto& set : Port::Launcher::gLauncherFonts.fontSets) {
        const ImFont* fonts[] = {set.fonts.body, set.fonts.small, set.fonts.game, set.fonts.title};
        for (const ImFont* font : fonts) {
            ASSERT_NE(font, nullptr);
            for (const std::string& text : texts) {
                EXPECT_EQ(Missing(font, text), "")
                    << "raster scale " << set.rasterScale << ", size " << font->FontSize << ": " << text;
            }
        }
        ASSERT_NE(set.fonts.play, nullptr);
        EXPECT_EQ(Missing(set.fonts.play, Latin1()), "");
    }
}

// Characters that a source of the launcher names but never draws, each with why.
struct LauncherCharactersNotDrawn {
    const char* file;
    uint32_t first;
    uint32_t last;
    const char* why;
};
constexpr LauncherCharactersNotDrawn kLauncherCharactersNotDrawn[] = {
    {"program/launcher/controls_panel.cpp", 0xF060, 0xF0C9,
     "the icon font's arrows, plus, minus and bars in a binding's name are keys that InputName replaces with words"},
};

// The launcher's and the editor's sources, tests aside: the ones the font build step lists the characters of.
std::vector<std::filesystem::path> LauncherTextSources(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> sources;
    for (const char* folder : {"program/launcher", "program/save_editor"}) {
        for (auto it = std::filesystem::recursive_directory_iterator(root / folder);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "tests") {
                it.disable_recursion_pending();
            } else if (it->is_regular_file() && (it->path().extension() == ".cpp" || it->path().extension() == ".h")) {
                sources.push_back(it->path());
            }
        }
    }
    return sources;
}

// Every character past Latin-1 that a literal of the launcher's and the editor's sources means (escapes decoded, as
// the compiler reads them) has a glyph in every text font of every set: no text of theirs shows a '?'.
TEST_F(LauncherFonts, EveryCharacterOfTheirOwnTextsHasAGlyph) {
    const std::filesystem::path root = QUENLOW_SOURCE_DIR;
    const auto sources = LauncherTextSources(root);
    ASSERT_GT(sources.size(), 20u) << root;
    std::vector<size_t> exemptionsUsed(std::size(kLauncherCharactersNotDrawn));
    std::string missing;
    size_t checked = 0;
    for (const auto& path : sources) {
        const std::string file = path.lexically_relative(root).generic_string();
        const auto reading = Lumo::SourceLiterals::Read(Fakes::TemporaryFolder::Read(path));
        for (const std::string& error : reading.errors) {
            ADD_FAILURE() << file << ", " << error;
        }
        for (const auto& literal : reading.literals) {
            for (const uint32_t cp : Lumo::Utf8::CodePoints(literal.text, Lumo::Utf8::Policy::Lenient)) {
                if (cp <= 0xFF) {
                    continue;
                }
                bool exempt = false;
                for (size_t i = 0; i < std::size(kLauncherCharactersNotDrawn); i++) {
                    const auto& notDrawn = kLauncherCharactersNotDrawn[i];
                    if (file == notDrawn.file && cp >= notDrawn.first && cp <= notDrawn.last) {
                        exemptionsUsed[i]++;
                        exempt = true;
                    }
                }
                if (exempt) {
                    continue;
                }
                checked++;
                for (const auto& set : Port::Launcher::gLauncherFonts.fontSets) {
                    const ImFont* fonts[] = {set.fonts.body, set.fonts.small, set.fonts.game, set.fonts.title};
                    const bool drawn = std::all_of(std::begin(fonts), std::end(fonts), [&](const ImFont* font) {
                        return cp <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) != nullptr;
                    });
                    if (!drawn) {
                        char code[16];
                        std::snprintf(code, sizeof(code), "U+%04X", cp);
                        missing += file + ":" + std::to_string(literal.line) + " " + code + " " +
                                   Lumo::Utf8::Encode(cp) + " at raster scale " + std::to_string(set.rasterScale) +
                                   "\n";
                        break;
                    }
                }
            }
        }
    }
    EXPECT_EQ(missing, "");
    EXPECT_GT(checked, 0u);
    for (size_t i = 0; i < std::size(kLauncherCharactersNotDrawn); i++) {
        EXPECT_GT(exemptionsUsed[i], 0u) << "no longer named, so no longer excused: "
                                         << kLauncherCharactersNotDrawn[i].file;
    }
}

// The merged glyphs are drawn at the size of the font they joined, on its line.
TEST_F(LauncherFonts, JapaneseGlyphsSitOnTheLineOfTheFontTheyJoined) {
    for (const auto& set : Port::Launcher::gLauncherFonts.fontSets) {
        const ImFont* body = set.fonts.body;
        const ImFontGlyph* kana = body->FindGlyphNoFallback(static_cast<ImWchar>(0x3068)); // と
        const ImFontGlyph* letter = body->FindGlyphNoFallback(static_cast<ImWchar>('H'));
        ASSERT_NE(kana, nullptr);
        ASSERT_NE(letter, nullptr);
        EXPECT_GT(kana->Y1 - kana->Y0, 0.5f * (letter->Y1 - letter->Y0)) << set.rasterScale;
        EXPECT_LE(kana->Y1 - kana->Y0, body->FontSize + 1.0f) << set.rasterScale;
        EXPECT_GE(kana->Y0, -1.0f) << set.rasterScale;
        EXPECT_LE(kana->Y1, body->FontSize + 2.0f) << set.rasterScale;
    }
}

// The built-in font is unpacked once for all the launcher's fonts, and each is added as ImGui's own AddFontDefault
// adds it: the same bytes and the same options, so that the glyphs (and the font cache's digest) stay the same.
TEST_F(LauncherFonts, BuiltInFontsAreAddedAsImGuiAddsItsDefaultFont) {
    int compared = 0;
    for (const auto& set : Port::Launcher::gLauncherFonts.fontSets) {
        for (const ImFont* font : {set.fonts.body, set.fonts.small, set.fonts.game, set.fonts.title, set.fonts.play}) {
            ASSERT_NE(font, nullptr);
            ASSERT_NE(font->ConfigData, nullptr);
            const ImFontConfig& made = *font->ConfigData;
            ImFontAtlas reference;
            ImFontConfig request;
            request.SizePixels = made.SizePixels;
            request.GlyphRanges = made.GlyphRanges;
            reference.AddFontDefault(&request);
            const ImFontConfig& expected = reference.ConfigData[0];
            const std::string where = made.Name;
            EXPECT_STREQ(made.Name, expected.Name);
            EXPECT_EQ(made.SizePixels, expected.SizePixels) << where;
            EXPECT_EQ(made.GlyphRanges, expected.GlyphRanges) << where;
            EXPECT_EQ(made.EllipsisChar, expected.EllipsisChar) << where;
            EXPECT_EQ(made.GlyphOffset.x, expected.GlyphOffset.x) << where;
            EXPECT_EQ(made.GlyphOffset.y, expected.GlyphOffset.y) << where;
            EXPECT_EQ(made.OversampleH, expected.OversampleH) << where;
            EXPECT_EQ(made.OversampleV, expected.OversampleV) << where;
            EXPECT_EQ(made.PixelSnapH, expected.PixelSnapH) << where;
            EXPECT_EQ(made.FontNo, expected.FontNo) << where;
            ASSERT_EQ(made.FontDataSize, expected.FontDataSize) << where;
            EXPECT_EQ(std::memcmp(made.FontData, expected.FontData, static_cast<size_t>(made.FontDataSize)), 0)
                << where;
            compared++;
        }
    }
    // Five sizes for each raster scale.
    EXPECT_EQ(compared, 5 * static_cast<int>(std::size(Port::Launcher::kFontRasterScales)));
}

// The sets belong to the atlas of the GUI they were added to: forgotten with that GUI (the composition's teardown),
// they are added again to the next GUI's atlas instead of pointing into the one that went.
// Leaves no manager registered, whichever check ends the test.
class LauncherFontsForgotten : public ::testing::Test {
protected:
    void TearDown() override { ResourceSetResourceManager(nullptr); }
};

TEST_F(LauncherFontsForgotten, TheNextGuiGetsSetsInItsOwnAtlas) {
    Fakes::BuiltinResources resources;
    ResourceSetResourceManager(resources.Manager());
    Port::Launcher::ForgetFonts();
    {
        const Fakes::ImGuiHeadless first;
        Port::Launcher::LoadFonts();
        ASSERT_EQ(Port::Launcher::gLauncherFonts.fontSets.size(), std::size(Port::Launcher::kFontRasterScales));
    }
    ASSERT_TRUE(Lumo::StateRecords::IsStale("launcher fonts"));
    Port::Launcher::ForgetFonts();
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher fonts"));

    const Fakes::ImGuiHeadless second;
    const int before = ImGui::GetIO().Fonts->Fonts.Size;
    Port::Launcher::LoadFonts();
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size,
              before + 5 * static_cast<int>(std::size(Port::Launcher::kFontRasterScales)));
    ASSERT_EQ(Port::Launcher::gLauncherFonts.fontSets.size(), std::size(Port::Launcher::kFontRasterScales));
    EXPECT_EQ(Port::Launcher::gLauncherFonts.fontSets.back().fonts.play, ImGui::GetIO().Fonts->Fonts.back());
    Port::Launcher::ForgetFonts();
    ResourceSetResourceManager(nullptr);
}

// Each code point's glyph (its index, or -1 for none) and advance in `font`, as ImGui looks them up.
std::vector<std::pair<int, float>> GlyphsOf(const ImFont* font) {
    std::vector<std::pair<int, float>> glyphs;
    for (unsigned cp = 0; cp <= 0xFFFF; cp++) {
        const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(cp));
        glyphs.emplace_back(glyph != nullptr ? static_cast<int>(glyph - font->Glyphs.Data) : -1,
                            font->GetCharAdvance(static_cast<ImWchar>(cp)));
    }
    return glyphs;
}

// With the atlas read back from its cache, only the set chosen for drawing has its fonts' lookup tables, and they
// give every code point the glyph and advance a build from the fonts gives.
TEST_F(LauncherFonts, ARestoredAtlasReadiesASetsFontsWhenTheSetIsChosen) {
    const Port::Launcher::FontSet* built = Port::Launcher::ChooseFontSet(1.0f);
    ASSERT_NE(built, nullptr);
    std::vector<std::vector<std::pair<int, float>>> expected;
    for (const ImFont* font :
         {built->fonts.body, built->fonts.small, built->fonts.game, built->fonts.title, built->fonts.play}) {
        expected.push_back(GlyphsOf(font));
    }
    const Fakes::TemporaryFolder folder("quenlow-launcher-fonts");
    const std::string cache = (folder.Path() / Port::Launcher::kFontCacheFile).string();
    for (const auto outcome : {Lumo::FontAtlasCache::Outcome::Built, Lumo::FontAtlasCache::Outcome::Restored}) {
        ImGui::GetIO().Fonts->Clear();
        Port::Launcher::ForgetFonts();
        Port::Launcher::LoadFonts(cache);
        Fakes::ImGuiHeadless::BuildFonts();
        ASSERT_EQ(Lumo::FontAtlasCache::LastOutcome(), outcome);
    }
    for (const auto& set : Port::Launcher::gLauncherFonts.fontSets) {
        EXPECT_TRUE(set.fonts.body->IndexLookup.empty()) << set.rasterScale;
    }
    const Port::Launcher::FontSet* chosen = Port::Launcher::ChooseFontSet(1.0f);
    ASSERT_NE(chosen, nullptr);
    size_t i = 0;
    for (const ImFont* font :
         {chosen->fonts.body, chosen->fonts.small, chosen->fonts.game, chosen->fonts.title, chosen->fonts.play}) {
        EXPECT_TRUE(GlyphsOf(font) == expected[i]) << font->FontSize;
        i++;
    }
    EXPECT_TRUE(Port::Launcher::gLauncherFonts.fontSets.front().fonts.body->IndexLookup.empty());
    Lumo::FontAtlasCache::Use(ImGui::GetIO().Fonts, "");
    Lumo::FontAtlasCache::DeferLookupTables({});
}

} // namespace
