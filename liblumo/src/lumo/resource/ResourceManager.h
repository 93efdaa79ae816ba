#pragma once

#include "lumo/core/Component.h"

#include <memory>
#include <utility>

namespace Lumo {
class ArchiveManager;
class Keystore;
class ThreadPool;

// Loads typed resources from the archives through the resource loader and the archive manager it owns. Only what
// the archives reach back into is declared so far.
class ResourceManager : public Component {
public:
    ResourceManager(std::shared_ptr<ThreadPool> threadPool, std::shared_ptr<Keystore> keystore)
        : Component("ResourceManager"), mThreadPool(std::move(threadPool)), mKeystore(std::move(keystore)) {}

    // Empty before OnInit has made it.
    std::shared_ptr<ArchiveManager> GetArchiveManager() { return mArchiveManager; }

protected:
    std::shared_ptr<ThreadPool> mThreadPool;
    std::shared_ptr<Keystore> mKeystore;
    std::shared_ptr<ArchiveManager> mArchiveManager;
};
} // namespace Lumo
