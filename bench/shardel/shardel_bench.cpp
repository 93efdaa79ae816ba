// Expanding a combiner-style shader template for many feature sets, as the rendering backends do when they build
// shader programs: one processor per shader source, populated, loaded and processed once. The language alone, on a
// template of its own; the shipped templates with the backends' own items are measured in rastra_bench.
#include "shardel/Processor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using shardel::ContextItems;
using shardel::ContextTypes;
using shardel::HostFunction;
using shardel::MTDArray;
using shardel::ValueKind;

// One text holds both stages: VERTEX_SHADER keeps the part before the outer @else, otherwise the
// part after it remains. Loop ends are exclusive, so 0..2 visits both entries of an array, and
// 1..(o_inputs + 1) visits nothing when o_inputs is 0. Locations must agree between the stages and
// not collide: 0 is the shade, 1 to 6 texture coordinates and clamps, 7 fog, 8 grayscale, 9 and up
// the inputs. The vertex stage multiplies fog and inputs by w and passes w as vShadeW, which the
// fragment stage divides out again.
const char* const kTemplate =
    R"~(@shardel(type='fragment', name='Bench Combiner', version='1.0.0', description='synthetic', author='bench')

#version 450
@if(VERTEX_SHADER)
layout(location = 0) in vec4 aVtxPos;
@for(i in 0..2)
@if(o_textures[i])
layout(location = @{loc_tex[i]}) in vec2 aTexCoord@{i};
layout(location = @{loc_tex[i]}) out vec2 vTexCoord@{i};
@for(j in 0..2)
@if(o_clamp[i][j])
layout(location = @{loc_clamp[i][j]}) in float aTexClamp@{if j == 0 then "S" else "T"}@{i};
layout(location = @{loc_clamp[i][j]}) out float vTexClamp@{if j == 0 then "S" else "T"}@{i};
@end
@end
@end
@end
@if(o_fog)
layout(location = 7) in vec4 aFog;
layout(location = 7) out vec4 vFogW;
@end
@if(o_grayscale)
layout(location = 8) in vec4 aGrayscaleColor;
layout(location = 8) out vec4 vGrayscaleColor;
@end
@for(i in 1..(o_inputs + 1))
layout(location = @{8 + i}) in @{vec_type} aInput@{i};
layout(location = @{8 + i}) out @{vec_type} vInputW@{i};
@end
layout(location = 0) out float vShadeW;
void main() {
@for(i in 0..2)
@if(o_textures[i])
    vTexCoord@{i} = aTexCoord@{i};
    @if(o_clamp[i][0]) vTexClampS@{i} = aTexClampS@{i};
    @if(o_clamp[i][1]) vTexClampT@{i} = aTexClampT@{i};
@end
@end
    @if(o_fog) vFogW = aFog * aVtxPos.w;
    @if(o_grayscale) vGrayscaleColor = aGrayscaleColor;
@for(i in 1..(o_inputs + 1))
    vInputW@{i} = aInput@{i} * aVtxPos.w;
@end
    vShadeW = aVtxPos.w;
    gl_Position = aVtxPos;
}
@else
@if(dual_out)
layout(location = 0, index = 0) out vec4 vOutColor;
layout(location = 0, index = 1) out vec4 vOutColor1;
@else
layout(location = 0) out vec4 vOutColor;
@end
@for(i in 0..2)
@if(o_textures[i])
layout(set = 0, binding = @{i}) uniform sampler2D uTex@{i};
layout(location = @{loc_tex[i]}) in vec2 vTexCoord@{i};
@if(o_masks[i])
layout(set = 0, binding = @{2 + i}) uniform sampler2D uTexMask@{i};
@end
@if(o_blend[i])
layout(set = 0, binding = @{4 + i}) uniform sampler2D uTexBlend@{i};
@end
@for(j in 0..2)
@if(o_clamp[i][j])
layout(location = @{loc_clamp[i][j]}) in float vTexClamp@{if j == 0 then "S" else "T"}@{i};
@end
@end
@end
@end
@if(o_fog) layout(location = 7) in vec4 vFogW;
@if(o_grayscale) layout(location = 8) in vec4 vGrayscaleColor;
@for(i in 1..(o_inputs + 1))
layout(location = @{8 + i}) in @{vec_type} vInputW@{i};
@end
layout(location = 0) in float vShadeW;
layout(push_constant) uniform PushConstants {
    int frame_count;
    float noise_scale;
    float prim_depth;
    int texture_filtering[2];
} pc;
#define frame_count pc.frame_count
#define noise_scale pc.noise_scale
#define WRAP(x, low, high) mod((x) - (low), (high) - (low)) + (low)
float random(in vec3 value) {
    float random = dot(sin(value), vec3(12.9898, 78.233, 37.719));
    return fract(sin(random) * 143758.5453);
}
@if(srgb_mode)
vec4 fromLinear(vec4 linearRGB) {
    bvec3 cutoff = lessThan(linearRGB.rgb, vec3(0.0031308));
    vec3 higher = vec3(1.055) * pow(linearRGB.rgb, vec3(1.0 / 2.4)) - vec3(0.055);
    vec3 lower = linearRGB.rgb * vec3(12.92);
    return vec4(mix(higher, lower, cutoff), linearRGB.a);
}
@end
@if(o_three_point_filtering)
vec4 filter3point(in sampler2D tex, in vec2 texCoord, in vec2 texSize) {
    vec2 offset = fract(texCoord * texSize - vec2(0.5));
    offset -= step(1.0, offset.x + offset.y);
    vec4 c0 = texture(tex, texCoord - offset / texSize);
    vec4 c1 = texture(tex, texCoord - vec2(offset.x - sign(offset.x), offset.y) / texSize);
    vec4 c2 = texture(tex, texCoord - vec2(offset.x, offset.y - sign(offset.y)) / texSize);
    return c0 + abs(offset.x) * (c1 - c0) + abs(offset.y) * (c2 - c0);
}
vec4 hookTexture2D(in int filtering, in sampler2D tex, in vec2 uv, in vec2 texSize) {
    if (filtering == @{FILTER_THREE_POINT}) {
        return filter3point(tex, uv, texSize);
    }
    return texture(tex, uv);
}
@else
vec4 hookTexture2D(in int filtering, in sampler2D tex, in vec2 uv, in vec2 texSize) {
    return texture(tex, uv);
}
@end
void main() {
    float shadeInvW = 1.0 / vShadeW;
    @if(o_fog) vec4 vFog = vFogW * shadeInvW;
@for(i in 1..(o_inputs + 1))
    @{vec_type} vInput@{i} = vInputW@{i} * shadeInvW;
@end
@for(i in 0..2)
@if(o_textures[i])
    vec2 texSize@{i} = vec2(textureSize(uTex@{i}, 0));
@{s = o_clamp[i][0]}@{t = o_clamp[i][1]}
@if(!s && !t)
    vec2 vTexCoordAdj@{i} = vTexCoord@{i};
@elseif(s && t)
    vec2 vTexCoordAdj@{i} = clamp(vTexCoord@{i}, 0.5 / texSize@{i}, vec2(vTexClampS@{i}, vTexClampT@{i}));
@elseif(s)
    vec2 vTexCoordAdj@{i} = vec2(clamp(vTexCoord@{i}.s, 0.5 / texSize@{i}.s, vTexClampS@{i}), vTexCoord@{i}.t);
@else
    vec2 vTexCoordAdj@{i} = vec2(vTexCoord@{i}.s, clamp(vTexCoord@{i}.t, 0.5 / texSize@{i}.t, vTexClampT@{i}));
@end
    vec4 texVal@{i} = hookTexture2D(pc.texture_filtering[@{i}], uTex@{i}, vTexCoordAdj@{i}, texSize@{i});
@if(o_masks[i])
    vec2 maskSize@{i} = vec2(textureSize(uTexMask@{i}, 0));
    vec4 maskVal@{i} = hookTexture2D(pc.texture_filtering[@{i}], uTexMask@{i}, vTexCoordAdj@{i}, maskSize@{i});
@if(o_blend[i])
    vec4 blendVal@{i} = hookTexture2D(pc.texture_filtering[@{i}], uTexBlend@{i}, vTexCoordAdj@{i}, texSize@{i});
@else
    vec4 blendVal@{i} = vec4(0, 0, 0, 0);
@end
    texVal@{i} = mix(texVal@{i}, blendVal@{i}, maskVal@{i}.a);
@end
@end
@end
    @{vec_type} texel;
@for(c in 0..(if o_2cyc then 2 else 1))
@if(c == 1)
@if(o_alpha)
    texel.a = WRAP(texel.a, @{if o_c[c][1][2] == SHADER_COMBINED then "-1.01, 1.01" else "-0.51, 1.51"});
@end
    texel.rgb = WRAP(texel.rgb, @{if o_c[c][0][2] == SHADER_COMBINED then "-1.01, 1.01" else "-0.51, 1.51"});
@end
@if(!o_color_alpha_same[c] && o_alpha)
    texel = vec4(@{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], 0, 0, 1, c == 0)}, @{append_formula(o_c[c], o_do_single[c][1], o_do_multiply[c][1], o_do_mix[c][1], 1, 1, 1, c == 0)});
@else
    texel = @{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], o_alpha, 0, o_alpha, c == 0)};
@end
@end
@if(o_texture_edge && o_alpha)
    if (texel.a > 0.19) texel.a = 1.0; else discard;
@end
    texel = WRAP(texel, -0.51, 1.51);
    texel = clamp(texel, 0.0, 1.0);
    @if(o_fog) texel.rgb = mix(texel.rgb, vFog.rgb, vFog.a);
@if(o_grayscale)
    float intensity = (texel.r + texel.g + texel.b) / 3.0;
    texel.rgb = mix(texel.rgb, vGrayscaleColor.rgb * intensity, vGrayscaleColor.a);
@end
@if(o_alpha && o_noise)
    vec2 coords = gl_FragCoord.xy * noise_scale;
    texel.a *= round(clamp(random(vec3(floor(coords), float(frame_count))) + texel.a - 0.5, 0.0, 1.0));
@end
@if(o_alpha)
    @if(o_alpha_threshold) if (texel.a < 8.0 / 256.0) discard;
    @if(o_invisible) texel.a = 0.0;
@if(dual_out)
    vOutColor = vec4(texel.rgb, @{if o_invisible then "0.0" else "1.0"});
    vOutColor1 = vec4(0.0, 0.0, 0.0, texel.a);
@else
    vOutColor = texel;
@end
@else
    vOutColor = vec4(texel, 1.0);
@end
    @if(srgb_mode) vOutColor = fromLinear(vOutColor);
    @if(o_prim_depth) gl_FragDepth = pc.prim_depth;
}
@end
)~";

std::string InputName(int code) {
    static const char* const sNames[] = {
        "0.0",     "vInput1",   "vInput2", "vInput3", "vInput4",
        "vInput5", "vInput6",   "vInput7", "texVal0", "texVal0.a",
        "texVal1", "texVal1.a", "1.0",     "texel",   "random(vec3(gl_FragCoord.xy, frame_count))"};
    return code >= 0 && code < 15 ? sNames[code] : "0.0";
}

// Called by the template as append_formula, to write the expression for one cycle. Argument 0 is
// the operand table of that cycle, 1 to 3 choose the short forms, 4 asks for colour and alpha
// together, and 5 asks for alpha alone and so selects row 1 instead of row 0. A flag counts as set
// only when it equals 1.
ContextTypes AppendFormula(shardel::Processor&, std::span<const ContextTypes> args) {
    const auto& table = std::get<MTDArray<int>>(args[0]);
    auto flag = [&](std::size_t i) { return std::get<std::int32_t>(args[i]) == 1; };
    const int row = flag(5) ? 1 : 0;
    auto in = [&](int k) { return InputName(table.at(row, k)); };
    std::string formula;
    // With operands a, b, c and d, the full form is (a - b) * c + d. The others are its special
    // cases: d alone, a * c when b and d are zero, and a mix when d equals b. The first flag set
    // wins. A row of 1, 0, 8, 13 without flags gives (vInput1 - 0.0) * texVal0 + texel.
    if (flag(1)) {
        formula = in(3);
    } else if (flag(2)) {
        formula = in(0) + " * " + in(2);
    } else if (flag(3)) {
        // GLSL's mix(x, y, t) is x + (y - x) * t, so b has to come first to give (a - b) * c + b.
        formula = "mix(" + in(1) + ", " + in(0) + ", " + in(2) + ")";
    } else {
        formula = "(" + in(0) + " - " + in(1) + ") * " + in(2) + " + " + in(3);
    }
    // One formula serves all four components here, so it goes out without a swizzle. Otherwise the
    // brackets make .a or .rgb apply to the whole expression and not just to its last operand. The
    // template joins the two forms inside vec4(...) when colour and alpha differ, and uses .rgb
    // alone when texel is a vec3.
    if (flag(4) && !flag(5)) {
        return formula;
    }
    return "(" + formula + ")" + (flag(5) ? ".a" : ".rgb");
}

// The decoded features of one shader id pair; the arrays stay alive while the processor reads them.
struct Features {
    // Indexed by cycle, then colour (0) or alpha (1), then the operands a to d. The doSingle,
    // doMultiply and doMix arrays share the first two indexes.
    int c[2][2][4] = {};
    bool textures[2] = {};
    bool masks[2] = {};
    bool blend[2] = {};
    // Indexed by texture, then direction: 0 is S and 1 is T.
    bool clamp[2][2] = {};
    bool doSingle[2][2] = {};
    bool doMultiply[2][2] = {};
    bool doMix[2][2] = {};
    bool colorAlphaSame[2] = {};
    // Texture 0 uses location 1 with its clamps at 2 and 3, texture 1 uses 4 with 5 and 6.
    // Together they fill the gap between the position at 0 and the fog at 7.
    int locTex[2] = {1, 4};
    int locClamp[2][2] = {{2, 3}, {5, 6}};
    int flags = 0;
    int inputs = 0;
};

// Feature sets spread over the combinations the templates branch on.
Features MakeFeatures(std::uint32_t seed) {
    Features f;
    // The multiplication wraps in 32 bits and spreads neighbouring seeds far apart. The added
    // constant matters for seed 0: the shifts and xors below turn zero into zero, so a start at
    // zero would make every draw zero.
    std::uint32_t x = seed * 2654435761u + 12345u;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    f.flags = static_cast<int>(next());
    // i does double duty: it is the texture for textures, masks, blend and clamp, and the cycle
    // for colorAlphaSame, the formula flags and the operands.
    for (int i = 0; i < 2; ++i) {
        f.textures[i] = next() & 1;
        // A mask needs its texture and a blend needs its mask, as the template uses them nested in
        // that way. The && also skips the draw when the left side is false, so the number of draws
        // varies between sets. Adding, removing or moving a draw changes the values after it, and
        // with them the measured work.
        f.masks[i] = f.textures[i] && (next() % 4 == 0);
        f.blend[i] = f.masks[i] && (next() & 1);
        f.clamp[i][0] = next() & 1;
        f.clamp[i][1] = next() & 1;
        f.colorAlphaSame[i] = next() & 1;
        for (int j = 0; j < 2; ++j) {
            // At most one short form is set per formula; kind 3 sets none and leaves the full (a -
            // b) * c + d.
            const std::uint32_t kind = next() % 4;
            f.doSingle[i][j] = kind == 0;
            f.doMultiply[i][j] = kind == 1;
            f.doMix[i][j] = kind == 2;
            for (int k = 0; k < 4; ++k) {
                // Stays within 0 to 14, the codes InputName knows.
                f.c[i][j][k] = static_cast<int>(next() % 15);
            }
        }
    }
    // 0 to 4 inputs, so the highest location in the template is 8 + 4 = 12.
    f.inputs = static_cast<int>(next() % 5);
    return f;
}

ContextItems Items(const Features& f, bool vertex) {
    // The arrays are handed over as bare addresses, not copied. The Features object must therefore
    // stay alive and in place until the processor has finished.
    auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // Works for negative flags too, since the mask keeps just the one shifted bit.
    auto bit = [&](int n) { return std::int32_t{(f.flags >> n) & 1}; };
    const std::int32_t alpha = bit(0);
    // The second output is only offered together with alpha, because the template writes
    // vOutColor1 only in its alpha branch. Flags of 0x1001 give 1, flags of 0x1000 give 0.
    const std::int32_t dualOut = alpha & bit(12);
    // The keys are the identifiers the template uses, so a rename has to happen in both places.
    // Each array's dimensions must match its declaration in Features, as an address says nothing
    // about its shape. The kinds listed for append_formula follow the eight arguments of its calls
    // in the template, in order.
    ContextItems items{
        {"VERTEX_SHADER", std::int32_t{vertex ? 1 : 0}},
        {"o_c", MTDArray<int>{at(f.c), {2, 2, 4}}},
        {"o_alpha", alpha},
        {"o_fog", bit(1)},
        {"o_texture_edge", bit(2)},
        {"o_noise", bit(3)},
        {"o_2cyc", bit(4)},
        {"o_alpha_threshold", bit(5)},
        {"o_invisible", bit(6)},
        {"o_grayscale", bit(7)},
        {"o_prim_depth", bit(8)},
        {"o_textures", MTDArray<bool>{at(f.textures), {2}}},
        {"o_masks", MTDArray<bool>{at(f.masks), {2}}},
        {"o_blend", MTDArray<bool>{at(f.blend), {2}}},
        {"o_clamp", MTDArray<bool>{at(f.clamp), {2, 2}}},
        {"o_inputs", std::int32_t{f.inputs}},
        {"loc_tex", MTDArray<int>{at(f.locTex), {2}}},
        {"loc_clamp", MTDArray<int>{at(f.locClamp), {2, 2}}},
        {"o_do_mix", MTDArray<bool>{at(f.doMix), {2, 2}}},
        {"o_do_single", MTDArray<bool>{at(f.doSingle), {2, 2}}},
        {"o_do_multiply", MTDArray<bool>{at(f.doMultiply), {2, 2}}},
        {"o_color_alpha_same", MTDArray<bool>{at(f.colorAlphaSame), {2}}},
        {"o_three_point_filtering", bit(9)},
        {"FILTER_THREE_POINT", std::int32_t{0}},
        {"FILTER_LINEAR", std::int32_t{1}},
        {"FILTER_NONE", std::int32_t{2}},
        {"srgb_mode", bit(10)},
        {"dual_out", dualOut},
        {"single_out", std::int32_t{1 - dualOut}},
        {"SHADER_COMBINED", std::int32_t{13}},
        {"vec_type", std::string(alpha ? "vec4" : "vec3")},
        {"append_formula",
         HostFunction(AppendFormula, {ValueKind::IntArray, ValueKind::Integer, ValueKind::Integer, ValueKind::Integer,
                                      ValueKind::Integer, ValueKind::Integer, ValueKind::Integer, ValueKind::Integer})},
    };
    return items;
}

// Covers a processor's whole life: building the items, filling, loading, processing and
// destruction all count towards the measured time. The features are taken by reference because the
// items point into them until process() has returned its text.
std::string Expand(const Features& features, bool vertex) {
    shardel::Processor processor;
    processor.populate(Items(features, vertex));
    processor.load(kTemplate);
    return processor.process();
}

// Seeds 0 to 999, made on the first call and then kept, so every run expands the same sets. The
// vector is not changed afterwards, which keeps the addresses taken by Items valid.
const std::vector<Features>& FeatureSets() {
    static const std::vector<Features> sSets = [] {
        std::vector<Features> sets;
        for (std::uint32_t i = 0; i < 1000; ++i) {
            sets.push_back(MakeFeatures(i));
        }
        return sets;
    }();
    return sSets;
}

// Both stages of 1,000 different feature sets, one fresh processor per stage.
void BM_ExpandCombinerTemplate(benchmark::State& state) {
    const std::vector<Features>& sets = FeatureSets();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Features& features : sets) {
            const std::string fragment = Expand(features, false);
            const std::string vertex = Expand(features, true);
            bytes += fragment.size() + vertex.size();
            // Marks the text as used, so the compiler cannot drop the work that made it.
            benchmark::DoNotOptimize(fragment.data());
            benchmark::DoNotOptimize(vertex.data());
        }
    }
    // One item is one expanded stage, so an iteration over 1,000 sets counts 2,000. The byte total
    // has already been summed over all iterations in the loop and must not be multiplied again.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sets.size() * 2));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ExpandCombinerTemplate)->Unit(benchmark::kMillisecond);

// The fragment stage of one feature set, to see the cost of a single shader source.
void BM_ExpandOneFragmentShader(benchmark::State& state) {
    // Seed 7 draws flags of 0xA3DA57F3, which makes this a heavy case: alpha, fog, two cycles,
    // alpha threshold, invisible, grayscale, primitive depth, three-point filtering, sRGB and dual
    // output are on, and only texture edge and noise are off. Another seed would take other
    // branches and give times that cannot be compared with earlier ones.
    const Features features = MakeFeatures(7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Expand(features, false));
    }
}
BENCHMARK(BM_ExpandOneFragmentShader)->Unit(benchmark::kMicrosecond);

} // namespace
