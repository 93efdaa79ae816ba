/*
 * Turns a decoded combiner into the variables and GLSL text that shader templates are expanded
 * with. AddCombinerTemplateItems publishes the features under template names, together with a
 * callable "append_formula". When a template calls it, HostAppendFormula unpacks the arguments and
 * hands them to AppendFormula, which picks the shortest form of the cycle's formula and takes the
 * text of each operand from shader_item_to_str. The generated text relies on names that the
 * surrounding template has to declare, such as texVal0, texel and vInput1.
 */
#include "rastra/backends/common/CombinerTemplateItems.h"

#include "shardel/Processor.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace Rastra {

namespace {

// Indexed directly by combiner code: SHADER_INPUT_1 to SHADER_INPUT_7 are 1 to 7, so slot 0 is
// only a filler. Renumbering that enum would break the three tables.
const char* const kInputRgb[8] = {
    "", "vInput1.rgb", "vInput2.rgb", "vInput3.rgb", "vInput4.rgb", "vInput5.rgb", "vInput6.rgb", "vInput7.rgb"};
const char* const kInput[8] = {"", "vInput1", "vInput2", "vInput3", "vInput4", "vInput5", "vInput6", "vInput7"};
const char* const kInputA[8] = {"",          "vInput1.a", "vInput2.a", "vInput3.a",
                                "vInput4.a", "vInput5.a", "vInput6.a", "vInput7.a"};

// A macro rather than a constant, so that it can be joined to neighbouring string literals at
// compile time. The template must supply random, noise_scale and frame_count.
#define RASTRA_NOISE "random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count)))"

// Bridge from a template call to AppendFormula. The arguments are positional: the 2 x 4 table of
// one cycle, then do_single, do_multiply, do_mix, with_alpha, only_alpha, inputs_have_alpha and
// first_cycle. The value kinds registered with "append_formula" must stay in step with this order.
shardel::ContextTypes HostAppendFormula(shardel::Processor&, std::span<const shardel::ContextTypes> args) {
    const auto& table = std::get<shardel::MTDArray<int>>(args[0]);
    // The loops below read exactly two rows of four, so another shape is refused before any
    // element is touched.
    if (table.dimensions.size() != 2 || table.dimensions[0] != 2 || table.dimensions[1] != 4) {
        throw std::invalid_argument("append_formula needs a cycle's 2 x 4 input table");
    }
    int c[2][4];
    for (int row = 0; row < 2; row++) {
        for (int k = 0; k < 4; k++) {
            c[row][k] = table.at(row, k);
        }
    }
    auto flag = [&](size_t i) { return shardel::IsTrue(args[i]); };
    return AppendFormula(c, flag(1), flag(2), flag(3), flag(4), flag(5), flag(6), flag(7));
}

} // namespace

// Names already present in items are overwritten, and other entries stay. The array entries point
// into f, while the scalars are converted to 32-bit integers here.
void AddCombinerTemplateItems(shardel::ContextItems& items, const CCFeatures& f, bool threePoint, bool srgb) {
    using shardel::ValueKind;
    // The array shapes mirror the members of CCFeatures. For example, o_c is indexed by cycle,
    // then colour or alpha, then slot a to d, which is the memory order of c[2][2][4]; changing a
    // member's layout means changing its shape here.
    const shardel::ContextItems shared = {
        {"o_c", TemplateArrayView(&f.c[0][0][0], {2, 2, 4})},
        {"o_alpha", std::int32_t{f.opt_alpha}},
        {"o_fog", std::int32_t{f.opt_fog}},
        {"o_texture_edge", std::int32_t{f.opt_texture_edge}},
        {"o_noise", std::int32_t{f.opt_noise}},
        {"o_2cyc", std::int32_t{f.opt_2cyc}},
        {"o_alpha_threshold", std::int32_t{f.opt_alpha_threshold}},
        {"o_invisible", std::int32_t{f.opt_invisible}},
        {"o_grayscale", std::int32_t{f.opt_grayscale}},
        {"o_prim_depth", std::int32_t{f.opt_prim_depth}},
        {"o_textures", TemplateArrayView(&f.usedTextures[0], {2})},
        {"o_masks", TemplateArrayView(&f.used_masks[0], {2})},
        {"o_blend", TemplateArrayView(&f.used_blend[0], {2})},
        {"o_clamp", TemplateArrayView(&f.clamp[0][0], {2, 2})},
        {"o_inputs", std::int32_t{f.numInputs}},
        {"o_do_mix", TemplateArrayView(&f.do_mix[0][0], {2, 2})},
        {"o_do_single", TemplateArrayView(&f.do_single[0][0], {2, 2})},
        {"o_do_multiply", TemplateArrayView(&f.do_multiply[0][0], {2, 2})},
        {"o_color_alpha_same", TemplateArrayView(&f.color_alpha_same[0], {2})},
        {"o_three_point_filtering", std::int32_t{threePoint ? 1 : 0}},
        {"FILTER_THREE_POINT", std::int32_t{0}},
        {"FILTER_LINEAR", std::int32_t{1}},
        {"FILTER_NONE", std::int32_t{2}},
        {"srgb_mode", std::int32_t{srgb ? 1 : 0}},
        {"SHADER_0", std::int32_t{SHADER_0}},
        {"SHADER_INPUT_1", std::int32_t{SHADER_INPUT_1}},
        {"SHADER_INPUT_2", std::int32_t{SHADER_INPUT_2}},
        {"SHADER_INPUT_3", std::int32_t{SHADER_INPUT_3}},
        {"SHADER_INPUT_4", std::int32_t{SHADER_INPUT_4}},
        {"SHADER_INPUT_5", std::int32_t{SHADER_INPUT_5}},
        {"SHADER_INPUT_6", std::int32_t{SHADER_INPUT_6}},
        {"SHADER_INPUT_7", std::int32_t{SHADER_INPUT_7}},
        {"SHADER_TEXEL0", std::int32_t{SHADER_TEXEL0}},
        {"SHADER_TEXEL0A", std::int32_t{SHADER_TEXEL0A}},
        {"SHADER_TEXEL1", std::int32_t{SHADER_TEXEL1}},
        {"SHADER_TEXEL1A", std::int32_t{SHADER_TEXEL1A}},
        {"SHADER_1", std::int32_t{SHADER_1}},
        {"SHADER_COMBINED", std::int32_t{SHADER_COMBINED}},
        {"SHADER_NOISE", std::int32_t{SHADER_NOISE}},
        {"append_formula",
         shardel::HostFunction(HostAppendFormula, {ValueKind::IntArray, ValueKind::Any, ValueKind::Any, ValueKind::Any,
                                                   ValueKind::Any, ValueKind::Any, ValueKind::Any, ValueKind::Any})},
    };
    for (const auto& [name, value] : shared) {
        items[name] = value;
    }
}

// Returns string literals or table entries, so the caller never frees the result. only_alpha is
// tested first and yields a scalar whatever with_alpha says; otherwise with_alpha chooses between
// vec4 and vec3. An item outside the enum gives an empty string.
const char* shader_item_to_str(uint32_t item, bool with_alpha, bool only_alpha, bool inputs_have_alpha,
                               bool first_cycle, bool hint_single_element) {
    // The second cycle's TEXEL0 is the first cycle's TEXEL1.
    const bool t0 = first_cycle;
    // Alpha formulas work on single floats, so a texel and its alpha-only variant come to the same
    // text here.
    if (only_alpha) {
        switch (item) {
        case SHADER_0:
            return "0.0";
        case SHADER_INPUT_1:
        case SHADER_INPUT_2:
        case SHADER_INPUT_3:
        case SHADER_INPUT_4:
        case SHADER_INPUT_5:
        case SHADER_INPUT_6:
        case SHADER_INPUT_7:
            return kInputA[item];
        case SHADER_TEXEL0:
        case SHADER_TEXEL0A:
            return t0 ? "texVal0.a" : "texVal1.a";
        case SHADER_TEXEL1:
        case SHADER_TEXEL1A:
            return t0 ? "texVal1.a" : "texVal0.a";
        case SHADER_1:
            return "1.0";
        case SHADER_COMBINED:
        case SHADER_COMBINEDA:
            return "texel.a";
        case SHADER_NOISE:
            return RASTRA_NOISE;
        default:
            return "";
        }
    }
    switch (item) {
    case SHADER_0:
        return with_alpha ? "vec4(0.0, 0.0, 0.0, 0.0)" : "vec3(0.0, 0.0, 0.0)";
    case SHADER_INPUT_1:
    case SHADER_INPUT_2:
    case SHADER_INPUT_3:
    case SHADER_INPUT_4:
    case SHADER_INPUT_5:
    case SHADER_INPUT_6:
    case SHADER_INPUT_7:
        // A vec3 result needs the .rgb swizzle only when the inputs carry alpha; without alpha the
        // plain name is used.
        return !with_alpha && inputs_have_alpha ? kInputRgb[item] : kInput[item];
    case SHADER_TEXEL0:
        return with_alpha ? (t0 ? "texVal0" : "texVal1") : (t0 ? "texVal0.rgb" : "texVal1.rgb");
    case SHADER_TEXEL0A:
        // The hint marks an operand used as a factor. GLSL accepts a float there, both in vector *
        // float and as the last argument of mix, so the alpha need not be spread over a whole
        // vector.
        if (hint_single_element) {
            return t0 ? "texVal0.a" : "texVal1.a";
        }
        if (with_alpha) {
            return t0 ? "vec4(texVal0.a, texVal0.a, texVal0.a, texVal0.a)"
                      : "vec4(texVal1.a, texVal1.a, texVal1.a, texVal1.a)";
        }
        return t0 ? "vec3(texVal0.a, texVal0.a, texVal0.a)" : "vec3(texVal1.a, texVal1.a, texVal1.a)";
    case SHADER_TEXEL1:
        return with_alpha ? (t0 ? "texVal1" : "texVal0") : (t0 ? "texVal1.rgb" : "texVal0.rgb");
    case SHADER_TEXEL1A:
        if (hint_single_element) {
            return t0 ? "texVal1.a" : "texVal0.a";
        }
        if (with_alpha) {
            return t0 ? "vec4(texVal1.a, texVal1.a, texVal1.a, texVal1.a)"
                      : "vec4(texVal0.a, texVal0.a, texVal0.a, texVal0.a)";
        }
        return t0 ? "vec3(texVal1.a, texVal1.a, texVal1.a)" : "vec3(texVal0.a, texVal0.a, texVal0.a)";
    case SHADER_1:
        return with_alpha ? "vec4(1.0, 1.0, 1.0, 1.0)" : "vec3(1.0, 1.0, 1.0)";
    case SHADER_COMBINED:
        return with_alpha ? "texel" : "texel.rgb";
    case SHADER_COMBINEDA:
        // A program without alpha keeps no combined alpha: the pixel counts as opaque.
        if (!inputs_have_alpha) {
            return hint_single_element ? "1.0" : with_alpha ? "vec4(1.0, 1.0, 1.0, 1.0)" : "vec3(1.0, 1.0, 1.0)";
        }
        if (hint_single_element) {
            return "texel.a";
        }
        return with_alpha ? "vec4(texel.a, texel.a, texel.a, texel.a)" : "vec3(texel.a, texel.a, texel.a)";
    case SHADER_NOISE:
        // Every component repeats the same expression with the same arguments, so the noise is
        // grey rather than coloured.
        return with_alpha ? "vec4(" RASTRA_NOISE ", " RASTRA_NOISE ", " RASTRA_NOISE ", " RASTRA_NOISE ")"
                          : "vec3(" RASTRA_NOISE ", " RASTRA_NOISE ", " RASTRA_NOISE ")";
    default:
        return "";
    }
}

// c holds one cycle, with row 0 for colour and row 1 for alpha, each as a, b, c, d. The three
// flags must describe the row that only_alpha selects, since they are trusted without looking at
// the codes. Several can be true at once, so the order of the tests matters: the shortest text
// comes first.
std::string AppendFormula(const int c[2][4], bool do_single, bool do_multiply, bool do_mix, bool with_alpha,
                          bool only_alpha, bool inputs_have_alpha, bool first_cycle) {
    const int row = only_alpha ? 1 : 0;
    auto x = [&](int k, bool hint) {
        return std::string(shader_item_to_str(static_cast<uint32_t>(c[row][k]), with_alpha, only_alpha,
                                              inputs_have_alpha, first_cycle, hint));
    };
    // With c zero the product vanishes and only d is left. An all-zero row sets all three flags
    // and ends here, as a plain zero.
    if (do_single) {
        return x(3, false);
    }
    // With b and d both zero, (a - 0) * c + 0 is a * c. Only the factor c gets the single-element
    // hint, because a must keep the full vector width.
    if (do_multiply) {
        return x(0, false) + " * " + x(2, true);
    }
    // With b equal to d, (a - b) * c + b is mix(b, a, c). The colour codes 8, 1, 9, 1 in the first
    // cycle, without alpha, give "mix(vInput1, texVal0.rgb, texVal0.a)".
    if (do_mix) {
        return "mix(" + x(1, false) + ", " + x(0, false) + ", " + x(2, true) + ")";
    }
    return "(" + x(0, false) + " - " + x(1, false) + ") * " + x(2, true) + " + " + x(3, false);
}

} // namespace Rastra
