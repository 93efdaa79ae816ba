/*
 * Numbers parts from one atomic counter, starting at 0, so parts constructed on different threads
 * still get distinct ids.
 */
#include "lumo/core/Part.h"

namespace Lumo {

std::atomic<uint64_t> Part::sNextPartId{0};

Part::Part() : mId(sNextPartId.fetch_add(1)) {}

Part::Part(const std::shared_ptr<Context>& context) : mId(sNextPartId.fetch_add(1)), mContext(context) {}

Part::~Part() = default;

void Part::OnAdded(bool forced) {}

void Part::OnRemoved(bool forced) {}

} // namespace Lumo
