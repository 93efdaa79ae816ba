#pragma once

// Which resources a bulk load, unload or dirty-marking applies to.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace Lumo {
class Archive;

// The selection of a bulk load, unload or dirty-marking: which paths (glob patterns, decided by the archive
// manager's ListFiles) and the owner and parent archive of the identifiers formed from them.
class ResourceFilter {
public:
    ResourceFilter(const std::list<std::string>& includeMasks, const std::list<std::string>& excludeMasks,
                   uintptr_t owner, std::shared_ptr<Archive> parent);
    ResourceFilter(const ResourceFilter& other);
    ~ResourceFilter();

    const std::list<std::string> IncludeMasks;
    const std::list<std::string> ExcludeMasks;
    const uintptr_t Owner;
    const std::shared_ptr<Archive> Parent;
};
} // namespace Lumo
