#pragma once

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"

#include <memory>

namespace Fakes {

// A resource manager that only owns an archive manager, the way archives reach back to it; for archive tests that
// need no loader or thread pool.
class ArchiveResourceManager : public Lumo::ResourceManager {
public:
    ArchiveResourceManager() : Lumo::ResourceManager(nullptr, nullptr) {}

    static std::shared_ptr<ArchiveResourceManager> Make() {
        auto manager = std::make_shared<ArchiveResourceManager>();
        manager->mArchiveManager = std::make_shared<Lumo::ArchiveManager>(manager, nullptr);
        return manager;
    }
};

} // namespace Fakes
