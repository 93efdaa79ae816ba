#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/window/gui/FontAtlasCache.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace Cache = Lumo::FontAtlasCache;

// Two fonts, one with a second source merged in, one scaled: what the launcher's sets are made of.
void AddAtlasCacheFonts(ImFontAtlas& atlas, float firstSize = 13.0f) {
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    ImFontConfig body;
    body.SizePixels = firstSize;
    static const ImWchar kAscii[] = {0x0020, 0x007E, 0};
    body.GlyphRanges = kAscii;
    atlas.AddFontDefault(&body);
    ImFontConfig merged;
    merged.SizePixels = 20.0f;
    merged.MergeMode = true;
    static const ImWchar kLatin1[] = {0x00A0, 0x00FF, 0};
    merged.GlyphRanges = kLatin1;
    atlas.AddFontDefault(&merged);
    ImFontConfig title;
    title.SizePixels = 39.0f;
    atlas.AddFontDefault(&title)->Scale = 1.0f / 3.0f;
}

// Every field a build sets, of the atlas and of each font.
void ExpectSameAtlasState(ImFontAtlas& built, ImFontAtlas& other) {
    ASSERT_EQ(built.TexWidth, other.TexWidth);
    ASSERT_EQ(built.TexHeight, other.TexHeight);
    EXPECT_TRUE(other.TexReady);
    EXPECT_EQ(built.TexUvScale.x, other.TexUvScale.x);
    EXPECT_EQ(built.TexUvScale.y, other.TexUvScale.y);
    EXPECT_EQ(built.TexUvWhitePixel.x, other.TexUvWhitePixel.x);
    EXPECT_EQ(built.TexUvWhitePixel.y, other.TexUvWhitePixel.y);
    EXPECT_EQ(std::memcmp(built.TexUvLines, other.TexUvLines, sizeof(built.TexUvLines)), 0);
    EXPECT_EQ(std::memcmp(built.TexPixelsAlpha8, other.TexPixelsAlpha8,
                          static_cast<size_t>(built.TexWidth) * static_cast<size_t>(built.TexHeight)),
              0);
    ASSERT_EQ(built.CustomRects.Size, other.CustomRects.Size);
    for (int i = 0; i < built.CustomRects.Size; i++) {
        EXPECT_EQ(built.CustomRects[i].X, other.CustomRects[i].X) << i;
        EXPECT_EQ(built.CustomRects[i].Y, other.CustomRects[i].Y) << i;
    }
    ASSERT_EQ(built.Fonts.Size, other.Fonts.Size);
    for (int i = 0; i < built.Fonts.Size; i++) {
        const ImFont& a = *built.Fonts[i];
        const ImFont& b = *other.Fonts[i];
        EXPECT_EQ(a.FontSize, b.FontSize) << i;
        EXPECT_EQ(a.Ascent, b.Ascent) << i;
        EXPECT_EQ(a.Descent, b.Descent) << i;
        EXPECT_EQ(a.MetricsTotalSurface, b.MetricsTotalSurface) << i;
        EXPECT_EQ(a.ConfigDataCount, b.ConfigDataCount) << i;
        EXPECT_EQ(a.ConfigData - built.ConfigData.Data, b.ConfigData - other.ConfigData.Data) << i;
        EXPECT_EQ(b.ContainerAtlas, &other) << i;
        EXPECT_EQ(a.FallbackChar, b.FallbackChar) << i;
        EXPECT_EQ(a.EllipsisChar, b.EllipsisChar) << i;
        EXPECT_EQ(a.DotChar, b.DotChar) << i;
        EXPECT_EQ(a.FallbackAdvanceX, b.FallbackAdvanceX) << i;
        EXPECT_EQ(a.FallbackGlyph - a.Glyphs.Data, b.FallbackGlyph - b.Glyphs.Data) << i;
        EXPECT_FALSE(b.DirtyLookupTables) << i;
        EXPECT_EQ(std::memcmp(a.Used4kPagesMap, b.Used4kPagesMap, sizeof(a.Used4kPagesMap)), 0) << i;
        ASSERT_EQ(a.Glyphs.Size, b.Glyphs.Size) << i;
        EXPECT_EQ(std::memcmp(a.Glyphs.Data, b.Glyphs.Data, sizeof(ImFontGlyph) * static_cast<size_t>(a.Glyphs.Size)),
                  0)
            << i;
        ASSERT_EQ(a.IndexLookup.Size, b.IndexLookup.Size) << i;
        EXPECT_EQ(std::memcmp(a.IndexLookup.Data, b.IndexLookup.Data, sizeof(ImWchar) * a.IndexLookup.Size), 0) << i;
        ASSERT_EQ(a.IndexAdvanceX.Size, b.IndexAdvanceX.Size) << i;
        EXPECT_EQ(std::memcmp(a.IndexAdvanceX.Data, b.IndexAdvanceX.Data, sizeof(float) * a.IndexAdvanceX.Size), 0)
            << i;
    }
}

class FontAtlasCache : public ::testing::Test {
protected:
    void SetUp() override {
        mReference.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
        AddAtlasCacheFonts(mReference);
        ASSERT_TRUE(mReference.Build());
    }
    void TearDown() override {
        Cache::Use(nullptr, "");
        Cache::UseBuilt("");
    }

    // A fresh atlas of the same fonts built through the cache file; the outcome of its build.
    Cache::Outcome BuildThrough(ImFontAtlas& atlas, float firstSize = 13.0f) {
        AddAtlasCacheFonts(atlas, firstSize);
        Cache::Use(&atlas, Path());
        EXPECT_TRUE(atlas.Build());
        return Cache::LastOutcome();
    }

    std::string Path() const { return (mFolder.Path() / "font-atlas.bin").string(); }

    std::string ReadCache() const {
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteCache(const std::string& bytes) const {
        std::ofstream(Path(), std::ios::binary | std::ios::trunc) << bytes;
    }

    Fakes::TemporaryFolder mFolder{"quenlow-font-cache"};
    ImFontAtlas mReference;
};

TEST_F(FontAtlasCache, ABuildIsStoredAndReadBackAsTheSameAtlas) {
    ImFontAtlas first;
    ASSERT_EQ(BuildThrough(first), Cache::Outcome::Built);
    ExpectSameAtlasState(mReference, first);
    ASSERT_GT(ReadCache().size(), static_cast<size_t>(mReference.TexWidth * mReference.TexHeight));

    ImFontAtlas second;
    ASSERT_EQ(BuildThrough(second), Cache::Outcome::Restored);
    ExpectSameAtlasState(mReference, second);
    EXPECT_EQ(second.TexID, nullptr);
    // What the back ends upload and the glyphs text is drawn with.
    unsigned char* rgba = nullptr;
    int width = 0;
    int height = 0;
    second.GetTexDataAsRGBA32(&rgba, &width, &height);
    ASSERT_NE(rgba, nullptr);
    EXPECT_NE(second.Fonts[0]->FindGlyphNoFallback(0x00FC), nullptr);
}

// The GUI's count of its live allocations (its metrics window shows it) ends where it started once a restored
// atlas is gone, as it does for a built one.
TEST_F(FontAtlasCache, ARestoredAtlasLeavesTheGuiAllocationCountBalanced) {
    ImFontAtlas first;
    ASSERT_EQ(BuildThrough(first), Cache::Outcome::Built);
    ImGuiContext* context = ImGui::CreateContext();
    const int before = ImGui::GetIO().MetricsActiveAllocations;
    {
        ImFontAtlas restored;
        ASSERT_EQ(BuildThrough(restored), Cache::Outcome::Restored);
        ExpectSameAtlasState(mReference, restored);
        EXPECT_EQ(ImGui::GetCurrentContext(), context);
        EXPECT_GT(ImGui::GetIO().MetricsActiveAllocations, before);
    }
    EXPECT_EQ(ImGui::GetIO().MetricsActiveAllocations, before);
    ImGui::DestroyContext(context);
}

// A deferred font's tables wait for its first use, and then every glyph and advance is what a build gives; a build
// from the fonts builds them at once.
TEST_F(FontAtlasCache, DeferredLookupTablesWaitForTheirFirstUseThenMatchABuild) {
    const auto buildDeferringFirstFont = [this](ImFontAtlas& atlas) {
        AddAtlasCacheFonts(atlas);
        Cache::Use(&atlas, Path());
        Cache::DeferLookupTables({atlas.Fonts[0]});
        EXPECT_TRUE(atlas.Build());
        return Cache::LastOutcome();
    };
    ImFontAtlas first;
    ASSERT_EQ(buildDeferringFirstFont(first), Cache::Outcome::Built);
    ExpectSameAtlasState(mReference, first);

    ImFontAtlas restored;
    ASSERT_EQ(buildDeferringFirstFont(restored), Cache::Outcome::Restored);
    EXPECT_TRUE(restored.Fonts[0]->IndexLookup.empty());
    EXPECT_TRUE(restored.Fonts[0]->IndexAdvanceX.empty());
    EXPECT_FALSE(restored.Fonts[1]->IndexLookup.empty());
    for (ImFont* font : restored.Fonts) {
        Cache::EnsureLookupTables(font);
    }
    ExpectSameAtlasState(mReference, restored);
    Cache::DeferLookupTables({});
}

TEST_F(FontAtlasCache, OtherFontsOrSizesBuildAgainAndReplaceTheFile) {
    ImFontAtlas first;
    ASSERT_EQ(BuildThrough(first), Cache::Outcome::Built);
    ImFontAtlas larger;
    EXPECT_EQ(BuildThrough(larger, 14.0f), Cache::Outcome::Built);
    ImFontAtlas again;
    EXPECT_EQ(BuildThrough(again, 14.0f), Cache::Outcome::Restored);
    ExpectSameAtlasState(larger, again);

    ImFontAtlas a;
    ImFontAtlas b;
    AddAtlasCacheFonts(a);
    AddAtlasCacheFonts(b, 13.5f);
    EXPECT_NE(Cache::InputDigest(&a), Cache::InputDigest(&b));
    ImFontAtlas c;
    AddAtlasCacheFonts(c);
    c.Flags = 0;
    EXPECT_NE(Cache::InputDigest(&a), Cache::InputDigest(&c));
}

// A damaged, cut or foreign file is never used: the atlas is built from the fonts, comes out whole, and the file is
// replaced by a good one.
TEST_F(FontAtlasCache, ADamagedFileIsRebuiltNeverUsed) {
    ImFontAtlas first;
    ASSERT_EQ(BuildThrough(first), Cache::Outcome::Built);
    const std::string good = ReadCache();
    const size_t header = 40;
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"header cut", [](std::string s) { return s.substr(0, 20); }},
        {"payload cut", [](std::string s) { return s.substr(0, s.size() - 100); }},
        {"one byte more", [](std::string s) { return s + "x"; }},
        {"other magic",
         [](std::string s) {
             s[7] ^= 1;
             return s;
         }},
        {"other digest",
         [](std::string s) {
             s[16] ^= 1;
             return s;
         }},
        {"texel flipped",
         [](std::string s) {
             s[s.size() - 5] ^= 0x40;
             return s;
         }},
        {"glyph flipped",
         [&](std::string s) {
             s[header + 40] ^= 0x7F;
             return s;
         }},
        {"random bytes", [](std::string s) { return std::string(s.size(), '\x5A'); }},
    };
    for (const auto& c : cases) {
        WriteCache(c.damage(good));
        ImFontAtlas atlas;
        EXPECT_EQ(BuildThrough(atlas), Cache::Outcome::Built) << c.what;
        ExpectSameAtlasState(mReference, atlas);
        EXPECT_EQ(ReadCache(), good) << c.what;
    }
}

// A start without the file (the first one, or after it was removed) builds and stores the atlas without a warning;
// a file of another kind in its place is still warned of.
TEST_F(FontAtlasCache, OnlyAFileThatIsThereButForeignIsWarnedOf) {
    {
        Fakes::LogCapture log;
        ImFontAtlas atlas;
        EXPECT_EQ(BuildThrough(atlas), Cache::Outcome::Built);
        EXPECT_FALSE(log.Contains("[warning]")) << log.Text();
    }
    WriteCache("not an atlas");
    Fakes::LogCapture log;
    ImFontAtlas atlas;
    EXPECT_EQ(BuildThrough(atlas), Cache::Outcome::Built);
    EXPECT_TRUE(log.Contains("[warning] Font atlas cache " + Path() + " is not one of this build's")) << log.Text();
}

// A start with a link in the cache's place replaced the file it named with ten megabytes of atlas. A link (dangling
// or not) is now neither read nor written, with one warning; a hard-linked file is let go of by the rename.
TEST_F(FontAtlasCache, ALinkInItsPlaceLeavesTheFileItNamesAlone) {
    Fakes::TemporaryFolder elsewhere("quenlow-victim");
    const std::string victim = elsewhere.File("text.txt");
    const std::string text = "my text, not an atlas\n";
    for (const bool dangling : {false, true}) {
        std::filesystem::remove(Path());
        std::filesystem::remove(victim);
        if (!dangling) {
            Fakes::TemporaryFolder::Write(victim, text);
        }
        std::filesystem::create_symlink(victim, Path());
        Fakes::LogCapture log;
        ImFontAtlas atlas;
        EXPECT_EQ(BuildThrough(atlas), Cache::Outcome::Uncached) << dangling;
        ExpectSameAtlasState(mReference, atlas);
        EXPECT_EQ(log.Count("[warning] "), 1u) << log.Text();
        EXPECT_TRUE(log.Contains("[warning] Font atlas cache " + Path() +
                                 " is a symbolic link, which is not written through; the fonts are built without it"))
            << log.Text();
        EXPECT_EQ(std::filesystem::exists(victim), !dangling);
        if (!dangling) {
            EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), text);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    }
    std::filesystem::remove(Path());
    Fakes::TemporaryFolder::Write(victim, text);
    std::filesystem::create_hard_link(victim, Path());
    ImFontAtlas atlas;
    EXPECT_EQ(BuildThrough(atlas), Cache::Outcome::Built);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), text);
    EXPECT_GT(ReadCache().size(), text.size());
}

// A folder in the file's place is neither read nor replaced; the fonts are built as without a cache.
TEST_F(FontAtlasCache, AFolderInItsPlaceLeavesTheBuildUncached) {
    std::filesystem::create_directory(Path());
    ImFontAtlas atlas;
    EXPECT_EQ(BuildThrough(atlas), Cache::Outcome::Uncached);
    ExpectSameAtlasState(mReference, atlas);
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

// The file made with the program is read first and never written: a start that finds it leaves the application
// folder's file alone; one of other fonts, or none, gives the ordinary build into the application folder's file.
TEST_F(FontAtlasCache, TheBuildsFileIsReadFirstAndNeverWritten) {
    const std::string built = (mFolder.Path() / "font-atlas-built.bin").string();
    const auto readBuilt = [&] {
        std::ifstream in(built, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto buildWithBuiltFile = [&](ImFontAtlas& atlas, float firstSize) {
        AddAtlasCacheFonts(atlas, firstSize);
        Cache::Use(&atlas, Path());
        Cache::UseBuilt(built);
        EXPECT_TRUE(atlas.Build());
        return Cache::LastOutcome();
    };
    {
        // What the build step does: an ordinary build through a cache at the built file's place.
        ImFontAtlas atlas;
        AddAtlasCacheFonts(atlas);
        Cache::Use(&atlas, built);
        ASSERT_TRUE(atlas.Build());
        ASSERT_EQ(Cache::LastOutcome(), Cache::Outcome::Built);
    }
    const std::string madeByTheBuild = readBuilt();

    ImFontAtlas restored;
    EXPECT_EQ(buildWithBuiltFile(restored, 13.0f), Cache::Outcome::Restored);
    ExpectSameAtlasState(mReference, restored);
    EXPECT_FALSE(std::filesystem::exists(Path()));

    ImFontAtlas other;
    EXPECT_EQ(buildWithBuiltFile(other, 14.0f), Cache::Outcome::Built);
    EXPECT_TRUE(std::filesystem::exists(Path()));
    EXPECT_EQ(readBuilt(), madeByTheBuild);
    ImFontAtlas otherAgain;
    EXPECT_EQ(buildWithBuiltFile(otherAgain, 14.0f), Cache::Outcome::Restored);
    ExpectSameAtlasState(other, otherAgain);

    std::filesystem::remove(built);
    std::filesystem::remove(Path());
    ImFontAtlas withoutBuiltFile;
    EXPECT_EQ(buildWithBuiltFile(withoutBuiltFile, 13.0f), Cache::Outcome::Built);
    EXPECT_TRUE(std::filesystem::exists(Path()));
    EXPECT_FALSE(std::filesystem::exists(built));
}

} // namespace
