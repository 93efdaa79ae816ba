/*
 * Checks how the GL rendering API builds, pools and stores shader programs, each named by a pair
 * of 64-bit ids: the colour and alpha selectors, and the option bits. The tests get programs
 * through Api() and judge them by pointer identity, by counts of compiles and disk hits, by
 * reported features, or by a drawn pixel. Start() begins a new session over the same temporary
 * folder, so program binaries written by one session can be found by the next.
 * GL_FIXTURE_REQUIRED() comes before the first use of Api() in each test.
 */
#include "GlFixture.h"

#include "rastra/interpreter/Combiner.h"

#include <filesystem>
#include <fstream>
#include <vector>

using namespace GlTest;

namespace {

using Programs = GlFixture;

// The error_code overload gives an empty range when the folder can't be opened, so a cache that
// was never written counts as zero files instead of throwing. The order of the paths is
// unspecified.
std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& home) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home / "shadercache" / "opengl", error)) {
        files.push_back(entry.path());
    }
    return files;
}

TEST_F(Programs, PoolKeysTheWholePairSoCustomShaderBitsKeepTheirOwnProgram) {
    GL_FIXTURE_REQUIRED();
    const uint64_t idA = kNoCustomShader;
    // Flips bit 40 alone, so the two ids agree in their low 32 bits: a key cut to 32 bits, or made
    // of the first id only, would give both the same program.
    const uint64_t idB = kNoCustomShader ^ (uint64_t{1} << 40);
    Rastra::ShaderProgram* a = Api().CreateAndLoadNewShader(kInput1Id0, idA);
    Rastra::ShaderProgram* b = Api().CreateAndLoadNewShader(kInput1Id0, idB);
    EXPECT_NE(a, b);
    EXPECT_EQ(Api().LookupShader(kInput1Id0, idA), a);
    EXPECT_EQ(Api().LookupShader(kInput1Id0, idB), b);
    // Still two after the lookups, which find programs and add none.
    EXPECT_EQ(Api().ProgramCount(), 2u);
}

TEST_F(Programs, SecondStartTakesEveryProgramFromTheDiskCache) {
    GL_FIXTURE_REQUIRED();
    if (!Api().ProgramBinariesSupported()) {
        GTEST_SKIP() << "the driver offers no program binaries";
    }
    // The first and third pairs share their first id and differ only in options, so three cache
    // files also show that the options are part of an entry's identity.
    const uint64_t pairs[3][2] = {
        {kInput1Id0, kNoCustomShader},
        {kTexel0Id0, kNoCustomShader},
        {kInput1Id0, kNoCustomShader | Rastra::OptBit(Rastra::ALPHA) | Rastra::OptBit(Rastra::FOG)},
    };
    // A failed ASSERT leaves only this lambda, not the test, so the counts after each call are
    // still checked.
    auto buildAll = [&] {
        for (const auto& p : pairs) {
            ASSERT_NE(Api().CreateAndLoadNewShader(p[0], p[1]), nullptr);
        }
    };
    buildAll();
    EXPECT_EQ(Api().ProgramCompiles(), 3);
    EXPECT_EQ(Api().ProgramBinaryHits(), 0);
    ASSERT_EQ(CacheFiles(mTemp.Path()).size(), 3u);

    Start();
    buildAll();
    EXPECT_EQ(Api().ProgramBinaryHits(), 3);
    // The counters start over with each Start(): the three compiles of the first session are not
    // carried along.
    EXPECT_EQ(Api().ProgramCompiles(), 0);
    EXPECT_EQ(Api().ShaderCacheStats(), "program binary cache on: 3 loaded, 0 compiled");

    // One damaged entry is not trusted: that program is compiled again and its entry rewritten.
    const auto files = CacheFiles(mTemp.Path());
    ASSERT_FALSE(files.empty());
    // Any entry will do, as the counts below don't depend on which program it belongs to.
    const auto damaged = files.front();
    {
        // Opening for both reading and writing keeps the file's length and its other bytes. The
        // enclosing block closes the stream, so the changed byte is on disk before the next
        // Start().
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(40);
        file.put('\x5a');
    }
    Start();
    buildAll();
    EXPECT_EQ(Api().ProgramBinaryHits(), 2);
    EXPECT_EQ(Api().ProgramCompiles(), 1);
    // A further start tells a rewritten entry from one merely passed over: without the rewrite
    // this would again be two hits and one compile.
    Start();
    buildAll();
    EXPECT_EQ(Api().ProgramBinaryHits(), 3);
}

TEST_F(Programs, ProgramsComeBackAfterTheCacheIsCleared) {
    GL_FIXTURE_REQUIRED();
    Rastra::ShaderProgram* before = Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader);
    ASSERT_NE(before, nullptr);
    Api().ClearShaderCache();
    // The lookup must not build anything, or the count of zero below would fail. The pointer in
    // `before` is not used again once the cache is cleared.
    EXPECT_EQ(Api().LookupShader(kInput1Id0, kNoCustomShader), nullptr);
    EXPECT_EQ(Api().ProgramCount(), 0u);

    // The rebuilt program draws: a full-window quad of one input colour.
    Rastra::ShaderProgram* prg = Api().CreateAndLoadNewShader(kInput1Id0, kNoCustomShader);
    Target(Api(), 0, 320, 240);
    Api().LoadShader(prg);
    Draw(Api(), ColouredQuad(-1, -1, 1, 1, 0.0f, 1.0f, 0.0f));
    const Picture picture(Api(), 0, 320, 240);
    EXPECT_TRUE(Near(picture.At(160, 120), 0, 255, 0));
}

// A shader id pair from colour and alpha selector codes of both cycles and the option bits.
uint64_t Id0(std::initializer_list<int> codes) {
    uint64_t id = 0;
    int i = 0;
    for (int code : codes) {
        // Four bits a code, the first code lowest: {0, 0, 0, 1} gives 0x1000, and the same four
        // again give 0x10001000. The cast comes before the shift because codes from the ninth on
        // move by 32 bits or more. Sixteen codes fill the id; one more would shift by 64, which is
        // undefined.
        id |= uint64_t(code & 15) << (4 * i++);
    }
    return id;
}

TEST_F(Programs, EveryFeatureOfTheTemplateCompilesAndLinks) {
    GL_FIXTURE_REQUIRED();
    using namespace Rastra;
    struct Case {
        const char* name;
        uint64_t id0;
        // Option bits only; the loop adds kNoCustomShader to make the second id.
        uint64_t options;
    };
    const uint64_t twoTex = OptBit(_2CYC);
    const Case cases[] = {
        {"shade", Id0({0, 0, 0, 1, 0, 0, 0, 1}), 0},
        {"shade with alpha", Id0({0, 0, 0, 1, 0, 0, 0, 1}), OptBit(ALPHA)},
        {"texture times shade, alpha differs",
         Id0({SHADER_TEXEL0, 0, SHADER_INPUT_1, 0, SHADER_TEXEL0, 0, SHADER_INPUT_2, 0}), OptBit(ALPHA)},
        {"full lerp", Id0({SHADER_TEXEL0, SHADER_INPUT_1, SHADER_TEXEL0A, SHADER_INPUT_2}), 0},
        {"mix", Id0({SHADER_INPUT_1, SHADER_INPUT_2, SHADER_TEXEL1A, SHADER_INPUT_2}), 0},
        {"two cycles with combined and combined alpha",
         Id0({SHADER_TEXEL0, SHADER_TEXEL1, SHADER_INPUT_1, SHADER_TEXEL1, SHADER_TEXEL0, 0, SHADER_INPUT_1, 0,
              SHADER_COMBINED, 0, SHADER_COMBINEDA, SHADER_INPUT_3, SHADER_COMBINED, 0, SHADER_INPUT_2, 0}),
         OptBit(ALPHA) | twoTex},
        {"combined alpha without alpha", Id0({SHADER_INPUT_1, 0, SHADER_COMBINEDA, 0}), 0},
        {"seven inputs",
         Id0({SHADER_INPUT_5, SHADER_INPUT_6, SHADER_INPUT_7, SHADER_INPUT_4, SHADER_INPUT_3, 0, SHADER_INPUT_2,
              SHADER_INPUT_1}),
         OptBit(ALPHA)},
        {"noise", Id0({SHADER_NOISE, 0, SHADER_INPUT_1, 0, SHADER_1, 0, SHADER_NOISE, 0}),
         OptBit(ALPHA) | OptBit(NOISE)},
        {"fog, grayscale, prim depth", Id0({0, 0, 0, SHADER_TEXEL0}),
         OptBit(FOG) | OptBit(GRAYSCALE) | OptBit(PRIM_DEPTH)},
        {"edge, threshold, invisible", Id0({0, 0, 0, SHADER_TEXEL0, 0, 0, 0, SHADER_TEXEL0}),
         OptBit(ALPHA) | OptBit(TEXTURE_EDGE) | OptBit(ALPHA_THRESHOLD) | OptBit(INVISIBLE)},
        {"clamps, masks and blends", Id0({SHADER_TEXEL0, SHADER_TEXEL1, SHADER_INPUT_1, 0}),
         OptBit(TEXEL0_CLAMP_S) | OptBit(TEXEL0_CLAMP_T) | OptBit(TEXEL1_CLAMP_S) | OptBit(TEXEL1_CLAMP_T) |
             OptBit(TEXEL0_MASK) | OptBit(TEXEL1_MASK) | OptBit(TEXEL0_BLEND) | OptBit(TEXEL1_BLEND) | twoTex},
    };
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) {
            // sRGB output and device filtering are built in as well.
            Api().SetSrgbMode();
            Api().SetTextureFilter(Rastra::FilteringMode::FILTER_LINEAR);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ShaderProgram* prg = Api().CreateAndLoadNewShader(c.id0, c.options | kNoCustomShader);
            ASSERT_NE(prg, nullptr);
            // The expected values are decoded from the same two ids, so a new case needs no
            // hand-written input or texture counts.
            CCFeatures f;
            gfx_cc_get_features(c.id0, c.options | kNoCustomShader, &f);
            // Zero is GL's name for no program.
            EXPECT_NE(prg->openglProgramId, 0u);
            uint8_t inputs = 0;
            bool used[2] = {};
            Api().ShaderGetInfo(prg, &inputs, used);
            EXPECT_EQ(inputs, f.numInputs);
            EXPECT_EQ(used[0], f.usedTextures[0]);
            EXPECT_EQ(used[1], f.usedTextures[1]);
        }
    }
}

TEST_F(Programs, VertexStrideFollowsTheFeatures) {
    GL_FIXTURE_REQUIRED();
    using namespace Rastra;
    // Two clamped textures, fog and three alpha inputs: 4 + 4 + 4 + 4 + 12.
    const uint64_t id0 = Id0({SHADER_TEXEL0, SHADER_TEXEL1, SHADER_INPUT_1, SHADER_INPUT_2, SHADER_INPUT_3, 0, 0, 0});
    const uint64_t id1 = kNoCustomShader | OptBit(ALPHA) | OptBit(FOG) | OptBit(TEXEL0_CLAMP_S) |
                         OptBit(TEXEL0_CLAMP_T) | OptBit(TEXEL1_CLAMP_S) | OptBit(TEXEL1_CLAMP_T);
    ShaderProgram* prg = Api().CreateAndLoadNewShader(id0, id1);
    EXPECT_EQ(prg->numFloats, 28);
    // Position, then for each texture its coordinates and two clamp limits, then fog and the three
    // inputs: 11 attributes. A texture's three hold 2 + 1 + 1 floats, the 4 in the sum above.
    EXPECT_EQ(prg->numAttribs, 1 + 3 + 3 + 1 + 3);
}

} // namespace
