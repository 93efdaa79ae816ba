/*
 * Holds the one set of installed services and wraps the calls into it, so that callers need not
 * test for an empty entry. A wrapper asks the installed service first; the resource wrappers then
 * fall back to the resource manager, if there is one, and the others to a fixed answer or the
 * caller's default. The state is a plain global without a lock, so installing or resetting must
 * not overlap with calls.
 */
#include "rastra/interpreter/PortServices.h"

#include "rastra/interpreter/Interpreter.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <string>

#include <utility>

namespace Rastra {

PortServicesState gPortServices;
// The constant exists for the call that initialises it. It stands below gPortServices because
// globals of one source file are initialised in order, and the state must be constructed before it
// is registered.
[[maybe_unused]] const bool kPortServicesRegistered =
    Lumo::StateRecords::Register("renderer port services", gPortServices);

bool PortServices::operator==(const PortServices& other) const {
    const auto same = [](const auto& a, const auto& b) { return static_cast<bool>(a) == static_cast<bool>(b); };
    // A service added without a line here fails this.
    static_assert(sizeof(PortServices) == 18 * sizeof(std::function<void()>));
    // Only installed against empty is compared: two sets with different ViTick callables are
    // equal, while a set with one and a set without are not.
    return same(ViTick, other.ViTick) && same(ViFrameBufferState, other.ViFrameBufferState) &&
           same(PoolBlockSize, other.PoolBlockSize) && same(FLiftResolve, other.FLiftResolve) &&
           same(FLiftIsRaw, other.FLiftIsRaw) && same(FLiftIsLifted, other.FLiftIsLifted) &&
           same(FLiftQZXAddr, other.FLiftQZXAddr) && same(FLiftStorageBounds, other.FLiftStorageBounds) &&
           same(SlotIsDataBlob, other.SlotIsDataBlob) && same(InterpTagMtx, other.InterpTagMtx) &&
           same(InterpMapsChanged, other.InterpMapsChanged) && same(KzrSignatureCheck, other.KzrSignatureCheck) &&
           same(GetResourceRawPointerByPath, other.GetResourceRawPointerByPath) &&
           same(GetResourceRawPointerByHash, other.GetResourceRawPointerByHash) &&
           same(LoadResourceProcess, other.LoadResourceProcess) && same(HashToPath, other.HashToPath) &&
           same(CVarGetInteger, other.CVarGetInteger) && same(CVarGetFloat, other.CVarGetFloat);
}

PortServices& Services() {
    return gPortServices.services;
}

// Replaces the whole set, so a service left empty in the argument is uninstalled. The address
// resolver, the extent query and the flags beside it stay as they are.
void InstallServices(PortServices services) {
    Services() = std::move(services);
}

void PortServices::Reset() {
    gPortServices = {};
}

// An extent of 0 means native data of unknown size, which is not limited. With 256 bytes wanted,
// an extent of 100 gives 100, and an extent of 0 or 1000 gives 256.
size_t PortReadableBytes(const void* p, size_t wanted) {
    const size_t extent = gPortServices.rawExtent != nullptr ? gPortServices.rawExtent(p) : 0;
    return extent != 0 && extent < wanted ? extent : wanted;
}

bool PortInConsoleData(const void* p) {
    return gPortServices.rawExtent != nullptr && gPortServices.rawExtent(p) != 0;
}

uint64_t PortViTick() {
    return Services().ViTick ? Services().ViTick() : 0;
}

int PortViFrameBufferState(uintptr_t addr) {
    return Services().ViFrameBufferState ? Services().ViFrameBufferState(addr) : -1;
}

size_t PortPoolBlockSize(const void* p) {
    return Services().PoolBlockSize ? Services().PoolBlockSize(p) : 0;
}

bool PortKzrSignatureCheck(const char* name) {
    if (Services().KzrSignatureCheck) {
        return Services().KzrSignatureCheck(name);
    }
    // Called on the class and not on the instance, so it works without a resource manager.
    return Lumo::ResourceManager::KzrSignatureCheck(name);
}

void* PortResourceByPath(const char* path) {
    // Tested before the service is asked, so an installed service is not handed a null path.
    if (path == nullptr) {
        return nullptr;
    }
    if (Services().GetResourceRawPointerByPath) {
        return Services().GetResourceRawPointerByPath(path);
    }
    return gInstanceHandle.resourceManager ? gInstanceHandle.resourceManager->GetResourceRawPointer(path) : nullptr;
}

void* PortResourceByHash(uint64_t hash) {
    if (Services().GetResourceRawPointerByHash) {
        return Services().GetResourceRawPointerByHash(hash);
    }
    return gInstanceHandle.resourceManager ? gInstanceHandle.resourceManager->GetResourceRawPointer(hash) : nullptr;
}

std::shared_ptr<Lumo::IResource> PortLoadResource(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (Services().LoadResourceProcess) {
        return Services().LoadResourceProcess(path);
    }
    if (!gInstanceHandle.resourceManager) {
        return nullptr;
    }
    // A damaged resource must not take the frame down: its factory's error becomes a missing texture.
    try {
        // The catch covers the manager's own load only; an installed service has been called
        // further up, outside the try block.
        return gInstanceHandle.resourceManager->LoadResourceProcess(std::string(path), false, nullptr);
    } catch (const std::exception& e) {
        SPDLOG_ERROR("Could not load resource {}: {}", path, e.what());
        return nullptr;
    }
}

const char* PortHashToPath(uint64_t hash) {
    if (Services().HashToPath) {
        return Services().HashToPath(hash);
    }
    const std::string* path =
        gInstanceHandle.resourceManager ? gInstanceHandle.resourceManager->PathOfHash(hash) : nullptr;
    // The pointer leads into the string that PathOfHash returned and is no copy, so it is good
    // only as long as that string lives unchanged.
    return path != nullptr ? path->c_str() : nullptr;
}

int PortCVarGetInteger(const char* name, int defaultValue) {
    return Services().CVarGetInteger ? Services().CVarGetInteger(name, defaultValue) : defaultValue;
}

float PortCVarGetFloat(const char* name, float defaultValue) {
    return Services().CVarGetFloat ? Services().CVarGetFloat(name, defaultValue) : defaultValue;
}

} // namespace Rastra
