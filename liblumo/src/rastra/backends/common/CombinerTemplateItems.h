#pragma once

#include "rastra/backends/common/ShaderFeatures.h"

#include "shardel/Values.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The combiner as the GLSL shader templates of both rendering APIs see it.
namespace Rastra {

// Adds the template variables that the combiner templates of both backends read: the combiner's features and option
// bits, the filtering and sRGB settings, the combiner input numbers and the formula generator "append_formula".
// Arrays refer to `f`'s own storage, so `f` must outlive the expansion.
// A template array over `first`, laid out as `dimensions`; it refers to that storage, which must outlive the expansion.
template <typename T> shardel::MTDArray<T> TemplateArrayView(const T* first, std::vector<std::uint64_t> dimensions) {
    return shardel::MTDArray<T>{reinterpret_cast<std::uintptr_t>(first), std::move(dimensions)};
}

void AddCombinerTemplateItems(shardel::ContextItems& items, const CCFeatures& f, bool threePoint, bool srgb);

// The GLSL of one combiner input; the second cycle's TEXEL0 is the first cycle's TEXEL1.
const char* shader_item_to_str(uint32_t item, bool with_alpha, bool only_alpha, bool inputs_have_alpha,
                               bool first_cycle, bool hint_single_element);
// The GLSL of one cycle's (a - b) * c + d for colour or alpha, in its shortest form.
std::string AppendFormula(const int c[2][4], bool do_single, bool do_multiply, bool do_mix, bool with_alpha,
                          bool only_alpha, bool inputs_have_alpha, bool first_cycle);

} // namespace Rastra
