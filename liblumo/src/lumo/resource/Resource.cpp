#include "lumo/resource/Resource.h"

#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

namespace Lumo {

IResource::IResource(std::shared_ptr<ResourceInitData> initData) : mInitData(std::move(initData)) {}

IResource::~IResource() {
    // Resources may outlive the logger when a holder keeps one until exit.
    if (!HasDefaultLogger()) {
        return;
    }
    if (mInitData == nullptr) {
        SPDLOG_TRACE("Resource Unloaded: {}\n", "");
    } else if (mInitData->Identifier.IsHash()) {
        SPDLOG_TRACE("Resource Unloaded: {}\n", mInitData->Identifier.GetPathHash());
    } else {
        SPDLOG_TRACE("Resource Unloaded: {}\n", mInitData->Identifier.GetPath());
    }
}

} // namespace Lumo
