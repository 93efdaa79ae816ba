/*
 * Stores the selection as given; the fields are const, so a filter can be copied but neither
 * assigned nor changed once it is built.
 */
#include "lumo/resource/ResourceFilter.h"

namespace Lumo {
ResourceFilter::ResourceFilter(const std::list<std::string>& includeMasks, const std::list<std::string>& excludeMasks,
                               uintptr_t owner, std::shared_ptr<Archive> parent)
    : IncludeMasks(includeMasks), ExcludeMasks(excludeMasks), Owner(owner), Parent(std::move(parent)) {}

ResourceFilter::ResourceFilter(const ResourceFilter& other) = default;

ResourceFilter::~ResourceFilter() = default;
} // namespace Lumo
