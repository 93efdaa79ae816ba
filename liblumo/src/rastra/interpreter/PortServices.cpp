#include "rastra/interpreter/PortServices.h"

#include "rastra/interpreter/Interpreter.h"

#include "lumo/resource/ResourceManager.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <string>

#include <utility>

bool gPortDrawLog = false;

namespace Rastra {

AddressResolver gPortAddressResolver = nullptr;
RawExtentQuery gPortRawExtent = nullptr;
ShaderCreatedHook gPortShaderCreated = nullptr;
bool gPortReplayFrame = false;

PortServices& Services() {
    static PortServices sServices;
    return sServices;
}

void InstallServices(PortServices services) {
    Services() = std::move(services);
}

void PortServices::Reset() {
    Services() = PortServices{};
    gPortAddressResolver = nullptr;
    gPortRawExtent = nullptr;
    gPortShaderCreated = nullptr;
    gPortReplayFrame = false;
    gPortDrawLog = false;
}

size_t PortReadableBytes(const void* p, size_t wanted) {
    const size_t extent = gPortRawExtent != nullptr ? gPortRawExtent(p) : 0;
    return extent != 0 && extent < wanted ? extent : wanted;
}

bool PortInConsoleData(const void* p) {
    return gPortRawExtent != nullptr && gPortRawExtent(p) != 0;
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
    return Lumo::ResourceManager::KzrSignatureCheck(name);
}

void* PortResourceByPath(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (Services().GetResourceRawPointerByPath) {
        return Services().GetResourceRawPointerByPath(path);
    }
    return sResourceManager ? sResourceManager->GetResourceRawPointer(path) : nullptr;
}

void* PortResourceByHash(uint64_t hash) {
    if (Services().GetResourceRawPointerByHash) {
        return Services().GetResourceRawPointerByHash(hash);
    }
    return sResourceManager ? sResourceManager->GetResourceRawPointer(hash) : nullptr;
}

std::shared_ptr<Lumo::IResource> PortLoadResource(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (Services().LoadResourceProcess) {
        return Services().LoadResourceProcess(path);
    }
    if (!sResourceManager) {
        return nullptr;
    }
    // A damaged resource must not take the frame down: its factory's error becomes a missing texture.
    try {
        return sResourceManager->LoadResourceProcess(std::string(path), false, nullptr);
    } catch (const std::exception& e) {
        SPDLOG_ERROR("Could not load resource {}: {}", path, e.what());
        return nullptr;
    }
}

const char* PortHashToPath(uint64_t hash) {
    if (Services().HashToPath) {
        return Services().HashToPath(hash);
    }
    const std::string* path = sResourceManager ? sResourceManager->PathOfHash(hash) : nullptr;
    return path != nullptr ? path->c_str() : nullptr;
}

int PortCVarGetInteger(const char* name, int defaultValue) {
    return Services().CVarGetInteger ? Services().CVarGetInteger(name, defaultValue) : defaultValue;
}

float PortCVarGetFloat(const char* name, float defaultValue) {
    return Services().CVarGetFloat ? Services().CVarGetFloat(name, defaultValue) : defaultValue;
}

} // namespace Rastra
