/*
 * Fills a template context with the values that shader combiner templates read. Option bits and
 * settings go in as 32-bit integers, while feature arrays go in as views that point into the
 * caller's CCFeatures. The templates can also call back into C++ through append_formula, which
 * checks and unpacks its arguments before handing them to AppendFormula.
 */
#include "rastra/backends/CombinerTemplateItems.h"

#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include "shardel/Processor.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace Rastra {

namespace {

// Argument 0 is the input table and arguments 1 to 7 are flags, passed on in the same order. The
// list of value kinds given at registration has to keep matching these eight positions.
shardel::ContextTypes HostAppendFormula(shardel::Processor&, std::span<const shardel::ContextTypes> args) {
    const auto& table = std::get<shardel::MTDArray<int>>(args[0]);
    // The loops below read a fixed 2 x 4 block, so a table of another shape is refused before its
    // elements are touched.
    if (table.dimensions.size() != 2 || table.dimensions[0] != 2 || table.dimensions[1] != 4) {
        throw std::invalid_argument("append_formula needs a cycle's 2 x 4 input table");
    }
    // The values are copied out of the table because AppendFormula takes a plain C array.
    int c[2][4];
    for (int row = 0; row < 2; row++) {
        for (int k = 0; k < 4; k++) {
            c[row][k] = table.at(row, k);
        }
    }
    auto flag = [&](size_t i) { return shardel::IsTrue(args[i]); };
    return AppendFormula(c, flag(1), flag(2), flag(3), flag(4), flag(5), flag(6), flag(7));
}

// Wraps existing storage without copying: only the address of the first element and the shape are
// stored. The product of the dimensions must therefore match the elements really there; {2, 2, 4}
// on f.c covers 16 values.
template <typename T> shardel::MTDArray<T> View(const T* first, std::vector<std::uint64_t> dimensions) {
    return shardel::MTDArray<T>{reinterpret_cast<std::uintptr_t>(first), std::move(dimensions)};
}

} // namespace

void AddCombinerTemplateItems(shardel::ContextItems& items, const CCFeatures& f, bool threePoint, bool srgb) {
    using shardel::ValueKind;
    // The FILTER_ numbers equal those of FilteringMode and have to change with them.
    // o_three_point_filtering is a separate 0 or 1 flag, not one of these numbers: with
    // three-point filtering on it is 1, while FILTER_THREE_POINT is 0.
    const shardel::ContextItems shared = {
        {"o_c", View(&f.c[0][0][0], {2, 2, 4})},
        {"o_alpha", std::int32_t{f.opt_alpha}},
        {"o_fog", std::int32_t{f.opt_fog}},
        {"o_texture_edge", std::int32_t{f.opt_texture_edge}},
        {"o_noise", std::int32_t{f.opt_noise}},
        {"o_2cyc", std::int32_t{f.opt_2cyc}},
        {"o_alpha_threshold", std::int32_t{f.opt_alpha_threshold}},
        {"o_invisible", std::int32_t{f.opt_invisible}},
        {"o_grayscale", std::int32_t{f.opt_grayscale}},
        {"o_prim_depth", std::int32_t{f.opt_prim_depth}},
        {"o_textures", View(&f.usedTextures[0], {2})},
        {"o_masks", View(&f.used_masks[0], {2})},
        {"o_blend", View(&f.used_blend[0], {2})},
        {"o_clamp", View(&f.clamp[0][0], {2, 2})},
        {"o_inputs", std::int32_t{f.numInputs}},
        {"o_do_mix", View(&f.do_mix[0][0], {2, 2})},
        {"o_do_single", View(&f.do_single[0][0], {2, 2})},
        {"o_do_multiply", View(&f.do_multiply[0][0], {2, 2})},
        {"o_color_alpha_same", View(&f.color_alpha_same[0], {2})},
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
    // Assigning by name replaces an item the caller already set under the same name and leaves its
    // other items alone.
    for (const auto& [name, value] : shared) {
        items[name] = value;
    }
}

} // namespace Rastra
