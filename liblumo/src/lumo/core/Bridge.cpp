/*
 * Both cache hooks do nothing by default, so a derived bridge overrides only what it needs.
 */
#include "lumo/core/Bridge.h"

namespace Lumo {

Bridge::Bridge(std::string name, const std::shared_ptr<Context>& context) : Component(std::move(name), context) {}

Bridge::~Bridge() = default;

void Bridge::UpdateCaches(const std::shared_ptr<Context>& context) {}

void Bridge::ClearCaches() {}

} // namespace Lumo
