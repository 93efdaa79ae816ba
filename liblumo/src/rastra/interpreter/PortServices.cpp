#include "rastra/interpreter/PortServices.h"

#include "lumo/resource/ResourceManager.h"

#include <utility>

bool gPortDrawLog = false;

namespace Rastra {

AddressResolver gPortAddressResolver = nullptr;
ShaderCreatedHook gPortShaderCreated = nullptr;
bool gPortReplayFrame = false;

std::shared_ptr<Lumo::ResourceManager> sResourceManager;

PortServices& Services() {
    static PortServices sServices;
    return sServices;
}

void InstallServices(PortServices services) {
    Services() = std::move(services);
}

uint64_t PortViTick() {
    return Services().ViTick ? Services().ViTick() : 0;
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

int PortCVarGetInteger(const char* name, int defaultValue) {
    return Services().CVarGetInteger ? Services().CVarGetInteger(name, defaultValue) : defaultValue;
}

float PortCVarGetFloat(const char* name, float defaultValue) {
    return Services().CVarGetFloat ? Services().CVarGetFloat(name, defaultValue) : defaultValue;
}

} // namespace Rastra
