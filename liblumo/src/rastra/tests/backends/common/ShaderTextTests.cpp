/*
 * Checks the shader text generated from combiner ids, and separately the arithmetic that places an
 * old picture in a resized window. Tests build text bottom up: single items, then formulas joining
 * four of them, then whole vertex and fragment sources expanded from the built-in templates.
 * Shader ids pass through gfx_cc_get_features before the source builders see them. The OpenGL
 * backend keeps global state, such as the float count left by BuildVsShader, so the fixture resets
 * it around each test and registers the template source in between.
 */
#include "rastra/backends/common/CombinerTemplateItems.h"
#include "rastra/backends/common/ResizeKeep.h"
#include "rastra/backends/common/ShaderFeatures.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include "fakes/BuiltinResources.h"
#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Rastra;
using ::testing::HasSubstr;
using ::testing::Not;

// Sets every bit from 17 upwards and leaves the low 17 clear for the option flags that the tests
// OR in.
constexpr uint64_t kNoCustom = ~uint64_t{0} << 17;

class ShaderText : public ::testing::Test {
protected:
    void SetUp() override {
        OpenGL::Reset();
        SetOpenGLTemplateSource(mResources.Manager());
    }
    // Releases the template source while mResources, and so the manager it was set from, is still
    // alive; members are destroyed only after TearDown.
    void TearDown() override {
        ReleaseOpenGLTemplateSource(mResources.Manager());
        OpenGL::Reset();
    }

    static CCFeatures Features(uint64_t id0, uint64_t id1) {
        CCFeatures f;
        gfx_cc_get_features(id0, id1, &f);
        return f;
    }

    Fakes::BuiltinResources mResources;
};

// The flags after the item ask, in order, for colour with alpha, for alpha alone, whether alpha is
// kept at all, for the first cycle, and for a single number where a factor allows it. Outside the
// first cycle the two textures swap, so SHADER_TEXEL0 reads texVal1.
TEST_F(ShaderText, ItemTextFollowsCycleAndChannel) {
    EXPECT_STREQ(shader_item_to_str(SHADER_TEXEL0, false, false, false, false, false), "texVal1.rgb");
    EXPECT_STREQ(shader_item_to_str(SHADER_TEXEL0, true, false, true, true, false), "texVal0");
    EXPECT_STREQ(shader_item_to_str(SHADER_TEXEL1A, false, false, false, true, true), "texVal1.a");
    EXPECT_STREQ(shader_item_to_str(SHADER_TEXEL0A, false, false, false, true, false),
                 "vec3(texVal0.a, texVal0.a, texVal0.a)");
    EXPECT_STREQ(shader_item_to_str(SHADER_INPUT_2, false, false, true, true, false), "vInput2.rgb");
    EXPECT_STREQ(shader_item_to_str(SHADER_INPUT_2, true, false, true, true, false), "vInput2");
    EXPECT_STREQ(shader_item_to_str(SHADER_INPUT_7, false, true, true, true, false), "vInput7.a");
    EXPECT_STREQ(shader_item_to_str(SHADER_COMBINED, false, true, true, false, false), "texel.a");
    EXPECT_STREQ(shader_item_to_str(SHADER_1, true, false, true, true, false), "vec4(1.0, 1.0, 1.0, 1.0)");
    // An unknown item yields an empty string, not a null pointer, so the result can be appended
    // without a check.
    EXPECT_STREQ(shader_item_to_str(99, true, false, true, true, false), "");
}

TEST_F(ShaderText, CombinedAlphaAsAColourFactorReadsTheFirstCyclesAlpha) {
    EXPECT_STREQ(shader_item_to_str(SHADER_COMBINEDA, false, false, true, false, true), "texel.a");
    EXPECT_STREQ(shader_item_to_str(SHADER_COMBINEDA, false, false, true, false, false),
                 "vec3(texel.a, texel.a, texel.a)");
    // Without alpha the program keeps no combined alpha: opaque.
    EXPECT_STREQ(shader_item_to_str(SHADER_COMBINEDA, false, false, false, false, true), "1.0");
    // Row 0 holds the colour slots and row 1 the alpha slots, each in the order a, b, c, d of (a -
    // b) * c + d. Slot c is a plain factor, which is why it appears as the scalar texel.a and not
    // as a vec3.
    const int c[2][4] = {{SHADER_COMBINED, SHADER_0, SHADER_COMBINEDA, SHADER_INPUT_1}, {0, 0, 0, 0}};
    EXPECT_EQ(AppendFormula(c, false, false, false, false, false, true, false),
              "(texel.rgb - vec3(0.0, 0.0, 0.0)) * texel.a + vInput1.rgb");
}

TEST_F(ShaderText, FormulaKindsFollowTheZeroSlots) {
    // The same slots give four different texts because the first three flags choose the form: d
    // alone, a * c, or mix(b, a, c), with the full formula when none is set. The mix is equal to
    // the full formula only because b and d are the same input here.
    const int c[2][4] = {{SHADER_TEXEL0, SHADER_INPUT_1, SHADER_INPUT_2, SHADER_INPUT_1}, {0, 0, 0, SHADER_1}};
    EXPECT_EQ(AppendFormula(c, true, false, false, false, false, false, true), "vInput1");
    EXPECT_EQ(AppendFormula(c, false, true, false, false, false, false, true), "texVal0.rgb * vInput2");
    EXPECT_EQ(AppendFormula(c, false, false, true, false, false, false, true), "mix(vInput1, texVal0.rgb, vInput2)");
    EXPECT_EQ(AppendFormula(c, false, false, false, false, false, false, true),
              "(texVal0.rgb - vInput1) * vInput2 + vInput1");
    // With the alpha-only flag set, row 1 is read instead, and its slot d is SHADER_1.
    EXPECT_EQ(AppendFormula(c, true, false, false, true, true, true, true), "1.0");
}

TEST_F(ShaderText, VertexSourceDeclaresTheLayoutTheInterpreterWrites) {
    const uint64_t id0 = uint64_t{SHADER_TEXEL0} | uint64_t{SHADER_TEXEL1} << 4 | uint64_t{SHADER_INPUT_1} << 8 |
                         uint64_t{SHADER_INPUT_2} << 12 | uint64_t{SHADER_INPUT_3} << 16;
    const uint64_t id1 = kNoCustom | OptBit(ALPHA) | OptBit(FOG) | OptBit(TEXEL0_CLAMP_S) | OptBit(TEXEL0_CLAMP_T) |
                         OptBit(TEXEL1_CLAMP_S) | OptBit(TEXEL1_CLAMP_T);
    const std::string vs = BuildVsShader(Features(id0, id1), nullptr);
    // Position 4, two texture coordinates 2 each, four clamp values 1 each, fog 4 and three inputs
    // 4 each: 4 + 4 + 4 + 4 + 12 = 28. A count that differs from what the interpreter writes would
    // shift every later vertex.
    EXPECT_EQ(gOpenGL.numFloats, 28u);
    // rfind with position 0 can only match at the start, so this tests that the version line comes
    // first.
    EXPECT_EQ(vs.rfind("#version 110\n", 0), 0u);
    for (const char* line : {"attribute vec4 aVtxPos;", "attribute vec2 aTexCoord1;", "attribute float aTexClampT0;",
                             "attribute vec4 aFog;", "attribute vec4 aInput3;", "varying float vShadeW;"}) {
        EXPECT_THAT(vs, HasSubstr(line));
    }
    EXPECT_THAT(vs, Not(HasSubstr("aInput4")));
}

TEST_F(ShaderText, FragmentOutputsFollowDualSourceAndAlpha) {
    const uint64_t id0 = uint64_t{SHADER_INPUT_1} << 12 | uint64_t{SHADER_INPUT_1} << 28;
    const std::string withAlpha = BuildFsShaderText(Features(id0, kNoCustom | OptBit(ALPHA)), false, true, nullptr);
    EXPECT_EQ(withAlpha.rfind("#version 130\n", 0), 0u);
    EXPECT_THAT(withAlpha, HasSubstr("out vec4 vOutColor1;"));
    EXPECT_THAT(withAlpha, HasSubstr("vOutColor1 = vec4(0.0, 0.0, 0.0, texel.a);"));
    // Same arguments as above with only the ALPHA option removed: without alpha there is nothing
    // to hand to a second output.
    const std::string opaque = BuildFsShaderText(Features(id0, kNoCustom), false, true, nullptr);
    EXPECT_THAT(opaque, HasSubstr("gl_FragColor = vec4(texel, 1.0);"));
    EXPECT_THAT(opaque, Not(HasSubstr("vOutColor")));

    // Set only now, because the first build above has to produce the second output.
    Fakes::ScopedEnv noDual("PORT_GL_NO_DUAL", "1");
    const std::string single = BuildFsShaderText(Features(id0, kNoCustom | OptBit(ALPHA)), true, false, nullptr);
    EXPECT_THAT(single, HasSubstr("gl_FragColor = texel;"));
    EXPECT_THAT(single, HasSubstr("gl_FragColor = fromLinear(gl_FragColor);"));
    EXPECT_THAT(single, Not(HasSubstr("vOutColor")));
    EXPECT_THAT(single, Not(HasSubstr("filter3point(tex, uv, texSize)")));
}

TEST_F(ShaderText, StatsNameTheDriversSupport) {
    // Init is never called, so the text describes a backend that has found no driver support and
    // counted nothing.
    GfxRenderingAPIOGL api(nullptr, nullptr);
    EXPECT_STREQ(api.GetName(), "OpenGL");
    EXPECT_EQ(api.ShaderCacheStats(), "program binary cache not supported by this driver: 0 loaded, 0 compiled");
}

TEST(ResizeKeep, ScalesTheFourByThreeAreaAndCentresIt) {
    // The smaller of 1280/640 = 2 and 720/480 = 1.5 sets the scale. The picture becomes 960 by
    // 720, leaving 320 columns, 160 on each side.
    const PortResizeKeepRect r = PortResizeKeepDest(640, 480, 1280, 720);
    EXPECT_FLOAT_EQ(r.x0, 160);
    EXPECT_FLOAT_EQ(r.x1, 1120);
    EXPECT_FLOAT_EQ(r.y0, 0);
    EXPECT_FLOAT_EQ(r.y1, 720);
    int src[4];
    int dst[4];
    ASSERT_TRUE(PortResizeKeepClipped(640, 480, 1280, 720, src, dst));
    EXPECT_EQ(std::vector<int>(src, src + 4), (std::vector<int>{0, 0, 640, 480}));
    EXPECT_EQ(std::vector<int>(dst, dst + 4), (std::vector<int>{160, 0, 1120, 720}));
    // A taller target: the 4:3 width of 640 limits, so the picture keeps its scale and is centred vertically.
    const PortResizeKeepRect tall = PortResizeKeepDest(640, 480, 640, 960);
    EXPECT_FLOAT_EQ(tall.x0, 0);
    EXPECT_FLOAT_EQ(tall.x1, 640);
    EXPECT_FLOAT_EQ(tall.y0, 240);
    EXPECT_FLOAT_EQ(tall.y1, 720);
    // Shrinking to a wider shape crops the sides of the old picture.
    ASSERT_TRUE(PortResizeKeepClipped(1280, 720, 640, 480, src, dst));
    // At a scale of 480/720 the old width of 1280 becomes about 853, so roughly 107 columns hang
    // over each side of 640. The target is clamped to 0 and 640, and the source start moves
    // inwards to match.
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[2], 640);
    EXPECT_GT(src[0], 0);
}

} // namespace
