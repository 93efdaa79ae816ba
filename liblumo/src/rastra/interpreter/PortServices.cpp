#include "rastra/interpreter/PortServices.h"

#include <cstring>
#include <utility>

bool gPortDrawLog = false;

namespace Rastra {

AddressResolver gPortAddressResolver = nullptr;
ShaderCreatedHook gPortShaderCreated = nullptr;
bool gPortReplayFrame = false;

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
    return name != nullptr && std::strncmp(name, "__KZR__", 7) == 0;
}

void* PortResourceByPath(const char* path) {
    return (path != nullptr && Services().GetResourceRawPointerByPath) ? Services().GetResourceRawPointerByPath(path)
                                                                       : nullptr;
}

void* PortResourceByHash(uint64_t hash) {
    return Services().GetResourceRawPointerByHash ? Services().GetResourceRawPointerByHash(hash) : nullptr;
}

int PortCVarGetInteger(const char* name, int defaultValue) {
    return Services().CVarGetInteger ? Services().CVarGetInteger(name, defaultValue) : defaultValue;
}

float PortCVarGetFloat(const char* name, float defaultValue) {
    return Services().CVarGetFloat ? Services().CVarGetFloat(name, defaultValue) : defaultValue;
}

} // namespace Rastra
