#pragma once

#include "rastra/interpreter/Combiner.h"

#include "shardel/Values.h"

namespace Rastra {

// Adds the template variables that the combiner templates of both backends read: the combiner's features and option
// bits, the filtering and sRGB settings, the combiner input numbers and the formula generator "append_formula".
// Arrays refer to `f`'s own storage, so `f` must outlive the expansion.
void AddCombinerTemplateItems(shardel::ContextItems& items, const CCFeatures& f, bool threePoint, bool srgb);

} // namespace Rastra
