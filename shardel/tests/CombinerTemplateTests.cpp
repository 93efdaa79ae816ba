/*
 * Runs a complete shader template through Processor and compares the text it gives, so that nested
 * loops, branches, inline expressions and a host call are tested together. A Features object holds
 * the plain arrays and flags, Items() exposes them as template variables, and Generate() loads the
 * template and processes it. While the template runs, append_formula calls back into
 * AppendFormula, which reads the selector table through the same memory. The Features object must
 * therefore stay alive and in place until process() has returned.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace shardel {
namespace {

// A combiner-style shader template of our own, written the way the rendering backends write theirs: one branch
// per stage, loops over the two texture slots and the shade inputs, line blocks, and the formula text made by a
// host function from the cycle's selector table.
const char* const kTemplate =
    R"~(@shardel(type='fragment', name='Test Combiner', version='1.0.0', description='synthetic', author='tests')

#version 450
@if(VERTEX_SHADER)
layout(location = 0) in vec4 aVtxPos;
@for(i in 0..2)
@if(o_textures[i])
layout(location = @{loc_tex[i]}) in vec2 aTexCoord@{i};
layout(location = @{loc_tex[i]}) out vec2 vTexCoord@{i};
@end
@end
@for(i in 1..(o_inputs + 1))
layout(location = @{8 + i}) in @{if o_alpha then "vec4" else "vec3"} aInput@{i};
@end
@if(o_fog) layout(location = 7) in vec4 aFog;
void main() {
@for(i in 0..2)
    @if(o_textures[i]) vTexCoord@{i} = aTexCoord@{i};
@end
    gl_Position = aVtxPos;
}
@else
@for(i in 0..2)
@if(o_textures[i])
uniform sampler2D uTex@{i};
@end
@end
out vec4 vOutColor;
void main() {
@for(i in 0..2)
@if(o_textures[i])
    @{s = o_clamp[i][0]}@{t = o_clamp[i][1]}
@if(!s && !t)
    vec4 texVal@{i} = texture(uTex@{i}, vTexCoord@{i});
@elseif(s && t)
    vec4 texVal@{i} = texture(uTex@{i}, clamp(vTexCoord@{i}, 0.0, 1.0));
@else
    vec4 texVal@{i} = texture(uTex@{i}, clampAxis(vTexCoord@{i}, @{s}, @{t}));
@end
@end
@end
    @{if o_alpha then "vec4" else "vec3"} texel;
@for(c in 0..(if o_2cyc then 2 else 1))
@if(o_color_alpha_same[c] || !o_alpha)
    texel = @{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], o_alpha, 0, o_alpha, c == 0)};
@else
    texel = vec4(@{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], 0, 0, 1, c == 0)}, @{append_formula(o_c[c], o_do_single[c][1], o_do_multiply[c][1], o_do_mix[c][1], 1, 1, 1, c == 0)});
@end
@end
    @if(o_fog) texel.rgb = mix(texel.rgb, vFog.rgb, vFog.a);
@if(o_alpha)
    @if(o_texture_edge) if (texel.a > 0.19) texel.a = 1.0; else discard;
    vOutColor = texel;
@else
    vOutColor = vec4(texel, 1.0);
@end
}
@end
)~";

// Maps a selector code to the name printed in the shader: 8 gives "texVal0" and 13 gives "texel".
// A code outside 0 to 14 gives "?", which shows up in the compared text instead of reading past
// the table.
std::string InputName(int code) {
    static const char* const sNames[] = {"0.0",     "vInput1",   "vInput2", "vInput3", "vInput4",
                                         "vInput5", "vInput6",   "vInput7", "texVal0", "texVal0.a",
                                         "texVal1", "texVal1.a", "1.0",     "texel",   "noise"};
    return code >= 0 && code < 15 ? sNames[code] : "?";
}

// (table, single, multiply, mix, with alpha, only alpha, inputs have alpha, first cycle) -> formula text.
ContextTypes AppendFormula(Processor&, std::span<const ContextTypes> args) {
    // std::get cannot throw here, because invoke has already matched the arguments to the kinds
    // declared in Items(). The table is the view o_c[c], so it has two dimensions left: row and
    // operand.
    const auto& table = std::get<MTDArray<int>>(args[0]);
    // Flags arrive as integers even when they come from a bool array, and only 1 counts as set.
    auto flag = [&](std::size_t i) { return std::get<std::int32_t>(args[i]) == 1; };
    // Row 0 holds the colour operands and row 1 the alpha operands.
    const int row = flag(5) ? 1 : 0;
    auto in = [&](int k) { return InputName(table.at(row, k)); };
    std::string formula;
    // The first flag that is set wins, in the order single, multiply, mix. With none set, the
    // general form (a - b) * c + d uses all four operands.
    if (flag(1)) {
        formula = in(3);
    } else if (flag(2)) {
        formula = in(0) + " * " + in(2);
    } else if (flag(3)) {
        formula = "mix(" + in(1) + ", " + in(0) + ", " + in(2) + ")";
    } else {
        formula = "(" + in(0) + " - " + in(1) + ") * " + in(2) + " + " + in(3);
    }
    // With alpha and for the colour row the formula is already a whole vec4 and stays bare.
    // Otherwise it is cut down to the part asked for: without alpha, "texVal0 * vInput1" becomes
    // "(texVal0 * vInput1).rgb".
    if (flag(4) && !flag(5)) {
        return formula;
    }
    return "(" + formula + ")" + (flag(5) ? ".a" : ".rgb");
}

// The decoded features of one combiner, kept alive while the processor reads them.
struct Features {
    // Selects the template branch: 1 gives the vertex stage and 0 the fragment stage.
    int vertexShader = 0;
    // Indexed by cycle, then colour (0) or alpha (1), then operand; the values are codes for
    // InputName.
    int c[2][2][4] = {};
    bool textures[2] = {};
    // Indexed by texture, then axis: 0 is s and 1 is t.
    bool clamp[2][2] = {};
    // This and the next two are indexed by cycle, then colour (0) or alpha (1).
    bool doSingle[2][2] = {};
    bool doMultiply[2][2] = {};
    bool doMix[2][2] = {};
    // Per cycle: when set, one formula serves colour and alpha, and the alpha row is not printed.
    bool colorAlphaSame[2] = {};
    int inputs = 0;
    int alpha = 0;
    int fog = 0;
    int twoCycle = 0;
    int textureEdge = 0;
    int locTex[2] = {1, 4};

    // Arrays are passed as bare addresses with their dimensions, which must repeat the shape of
    // the C arrays above, since nothing else tells the evaluator how far it may read. The int
    // flags are copied, so changing one after this call has no effect on the returned items.
    ContextItems Items() const {
        auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
        return {
            {"VERTEX_SHADER", std::int32_t{vertexShader}},
            {"o_c", MTDArray<int>{at(c), {2, 2, 4}}},
            {"o_textures", MTDArray<bool>{at(textures), {2}}},
            {"o_clamp", MTDArray<bool>{at(clamp), {2, 2}}},
            {"o_do_single", MTDArray<bool>{at(doSingle), {2, 2}}},
            {"o_do_multiply", MTDArray<bool>{at(doMultiply), {2, 2}}},
            {"o_do_mix", MTDArray<bool>{at(doMix), {2, 2}}},
            {"o_color_alpha_same", MTDArray<bool>{at(colorAlphaSame), {2}}},
            {"o_inputs", std::int32_t{inputs}},
            {"o_alpha", std::int32_t{alpha}},
            {"o_fog", std::int32_t{fog}},
            {"o_2cyc", std::int32_t{twoCycle}},
            {"o_texture_edge", std::int32_t{textureEdge}},
            {"loc_tex", MTDArray<int>{at(locTex), {2}}},
            {"append_formula", HostFunction(AppendFormula, {ValueKind::IntArray, ValueKind::Integer, ValueKind::Integer,
                                                            ValueKind::Integer, ValueKind::Integer, ValueKind::Integer,
                                                            ValueKind::Integer, ValueKind::Integer})},
        };
    }
};

// Uses a new Processor each time, so no variable assigned by an earlier run, such as the
// template's s and t, can affect the text. A temporary Features is fine as the argument, since it
// lives until the call has returned.
std::string Generate(const Features& features) {
    Processor processor;
    processor.populate(features.Items());
    processor.load(kTemplate);
    return processor.process();
}

// One cycle: texture 0 modulated by the first shade input, no alpha.
Features Modulated() {
    Features f;
    f.textures[0] = true;
    f.inputs = 1;
    // Codes 8 and 1 are texVal0 and vInput1. The multiply form reads operands 0 and 2, so 1 and 3
    // can stay at zero.
    f.c[0][0][0] = 8;
    f.c[0][0][2] = 1;
    f.doMultiply[0][0] = true;
    f.colorAlphaSame[0] = true;
    return f;
}

// Two cycles, both textures, alpha with its own formula in cycle 0, fog and texture edge.
Features TwoCycleAlpha() {
    Features f;
    f.twoCycle = 1;
    f.alpha = 1;
    f.fog = 1;
    f.textureEdge = 1;
    f.inputs = 2;
    f.textures[0] = f.textures[1] = true;
    // Only texture 1 is clamped, on both axes, so the two textures take different branches of the
    // template.
    f.clamp[1][0] = f.clamp[1][1] = true;
    // Cycle 0: colour mix(texVal1, texVal0, vInput2), alpha texVal0.a * vInput1.
    f.c[0][0][0] = 8;
    // The mix form prints operand 1 before operand 0, so code 10 here puts texVal1 first.
    f.c[0][0][1] = 10;
    f.c[0][0][2] = 2;
    f.doMix[0][0] = true;
    f.c[0][1][0] = 9;
    f.c[0][1][2] = 1;
    f.doMultiply[0][1] = true;
    // Cycle 1: the general formula on the combined colour.
    f.c[1][0][0] = 13;
    f.c[1][0][1] = 0;
    f.c[1][0][2] = 12;
    f.c[1][0][3] = 1;
    f.colorAlphaSame[1] = true;
    return f;
}

// Lines that hold only directives or assignments leave no line behind, and the indentation of the
// template is gone from the result.
TEST(CombinerTemplate, OneCycleTexturedFragment) {
    EXPECT_EQ(Generate(Modulated()), "#version 450\n"
                                     "uniform sampler2D uTex0;\n"
                                     "out vec4 vOutColor;\n"
                                     "void main() {\n"
                                     "vec4 texVal0 = texture(uTex0, vTexCoord0);\n"
                                     "vec3 texel;\n"
                                     "texel = (texVal0 * vInput1).rgb;\n"
                                     "vOutColor = vec4(texel, 1.0);\n"
                                     "}\n");
}

// Cycle 0 has different colour and alpha formulas, so they are joined as vec4(rgb part, a part).
// Cycle 1 shares one formula, which is printed bare because alpha is on.
TEST(CombinerTemplate, TwoCycleAlphaFragment) {
    EXPECT_EQ(Generate(TwoCycleAlpha()),
              "#version 450\n"
              "uniform sampler2D uTex0;\n"
              "uniform sampler2D uTex1;\n"
              "out vec4 vOutColor;\n"
              "void main() {\n"
              "vec4 texVal0 = texture(uTex0, vTexCoord0);\n"
              "vec4 texVal1 = texture(uTex1, clamp(vTexCoord1, 0.0, 1.0));\n"
              "vec4 texel;\n"
              "texel = vec4((mix(texVal1, texVal0, vInput2)).rgb, (texVal0.a * vInput1).a);\n"
              "texel = (texel - 0.0) * 1.0 + vInput1;\n"
              "texel.rgb = mix(texel.rgb, vFog.rgb, vFog.a);\n"
              "if (texel.a > 0.19) texel.a = 1.0; else discard;\n"
              "vOutColor = texel;\n"
              "}\n");
}

// Input locations are 8 + i. The range 1..(o_inputs + 1) leaves out its end, so two inputs give i
// = 1 and 2 and locations 9 and 10. The texture locations 1 and 4 come from locTex.
TEST(CombinerTemplate, VertexStageOfTheSameFeatures) {
    Features f = TwoCycleAlpha();
    f.vertexShader = 1;
    EXPECT_EQ(Generate(f), "#version 450\n"
                           "layout(location = 0) in vec4 aVtxPos;\n"
                           "layout(location = 1) in vec2 aTexCoord0;\n"
                           "layout(location = 1) out vec2 vTexCoord0;\n"
                           "layout(location = 4) in vec2 aTexCoord1;\n"
                           "layout(location = 4) out vec2 vTexCoord1;\n"
                           "layout(location = 9) in vec4 aInput1;\n"
                           "layout(location = 10) in vec4 aInput2;\n"
                           "layout(location = 7) in vec4 aFog;\n"
                           "void main() {\n"
                           "vTexCoord0 = aTexCoord0;\n"
                           "vTexCoord1 = aTexCoord1;\n"
                           "gl_Position = aVtxPos;\n"
                           "}\n");
}

TEST(CombinerTemplate, OneClampedAxisAndNoTextures) {
    Features f = Modulated();
    // With only t clamped, s is 0 and t is 1, so neither "!s && !t" nor "s && t" holds and the
    // last branch prints both values as integers.
    f.clamp[0][1] = true;
    EXPECT_NE(Generate(f).find("vec4 texVal0 = texture(uTex0, clampAxis(vTexCoord0, 0, 1));\n"), std::string::npos);

    Features untextured;
    untextured.inputs = 1;
    // The single form reads operand 3 alone, here vInput1.
    untextured.c[0][0][3] = 1;
    untextured.doSingle[0][0] = true;
    untextured.colorAlphaSame[0] = true;
    untextured.vertexShader = 1;
    EXPECT_EQ(Generate(untextured), "#version 450\n"
                                    "layout(location = 0) in vec4 aVtxPos;\n"
                                    "layout(location = 9) in vec3 aInput1;\n"
                                    "void main() {\n"
                                    "gl_Position = aVtxPos;\n"
                                    "}\n");
    // The same features in the fragment stage; only the formula line is checked.
    untextured.vertexShader = 0;
    EXPECT_NE(Generate(untextured).find("texel = (vInput1).rgb;\n"), std::string::npos);
}

// The template is loaded once, before any variables exist, and processed twice. Each result must
// equal that of a new Processor, so nothing from the first run may show in the second. Both
// feature sets are named objects because their arrays are read during process().
TEST(CombinerTemplate, SameProcessorServesOneFeatureSetAfterAnother) {
    Processor processor;
    processor.load(kTemplate);
    const Features first = Modulated();
    const Features second = TwoCycleAlpha();
    processor.populate(first.Items());
    const std::string a = processor.process();
    processor.populate(second.Items());
    const std::string b = processor.process();
    EXPECT_EQ(a, Generate(first));
    EXPECT_EQ(b, Generate(second));
}

} // namespace
} // namespace shardel
