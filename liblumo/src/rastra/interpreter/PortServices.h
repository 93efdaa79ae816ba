#pragma once

// Services of the port and the game runtime that the interpreter calls, installed from outside so that the
// renderer depends on neither.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Lumo {
class IResource;
class ResourceManager;
} // namespace Lumo

// Services of other subsystems that the interpreter calls. The port installs the real ones at composition; tests
// install fakes. Every entry may be empty: the interpreter then behaves as if the service found nothing.
namespace Rastra {

struct PortServices {
    // Video interface (console OS emulation)
    std::function<uint64_t()> ViTick;
    std::function<int(uintptr_t addr)> ViFrameBufferState;

    // Memory pools (game runtime): the bytes from p to the end of the pool block that holds it; 0 when p lies in
    // no block the pools know. Render targets never write past that end.
    std::function<size_t(const void* p)> PoolBlockSize;

    // Data lifting (port shell)
    std::function<uintptr_t(uintptr_t addr)> FLiftResolve;
    std::function<int(const void* p)> FLiftIsRaw;
    std::function<int(const void* p)> FLiftIsLifted;
    std::function<uint32_t(const void* p)> FLiftQZXAddr;
    // Lowest start and highest end of all lifted storage ({0, 0} when nothing is lifted).
    std::function<std::pair<uintptr_t, uintptr_t>()> FLiftStorageBounds;

    // Fragment runtime (port shell): 1 when the slot holds plain data rather than a known fragment.
    std::function<int(uint32_t slot)> SlotIsDataBlob;

    // Frame interpolation (port shell)
    std::function<void(const void* mtx, uintptr_t site)> InterpTagMtx;
    std::function<void()> InterpMapsChanged;

    // Resource manager
    std::function<bool(const char* name)> KzrSignatureCheck;
    std::function<void*(const char* path)> GetResourceRawPointerByPath;
    std::function<void*(uint64_t hash)> GetResourceRawPointerByHash;
    // Loads a resource by path on the calling thread; empty when nothing loads.
    std::function<std::shared_ptr<Lumo::IResource>(const char* path)> LoadResourceProcess;
    // The path registered under a 64-bit path hash, or null.
    std::function<const char*(uint64_t hash)> HashToPath;

    // Console variables
    std::function<int(const char* name, int defaultValue)> CVarGetInteger;
    std::function<float(const char* name, float defaultValue)> CVarGetFloat;

    // Two sets are equal when they have the same services installed: installed callables do not compare.
    bool operator==(const PortServices& other) const;

    // Uninstalls every service, the address resolver and the shader hook, and clears the replay and draw-log flags.
    static void Reset();
};

// Console address -> host pointer, null when it cannot be resolved.
using AddressResolver = void* (*)(uint32_t addr);
// The bytes of console data readable from p when p lies in data the port's memory map holds (a blob, a segment, a
// fragment slot); 0 when it lies in none (native data, built by our own code).
using RawExtentQuery = size_t (*)(const void* p);
// Called with each newly built shader id pair.
using ShaderCreatedHook = void (*)(uint64_t shader_id0, uint64_t shader_id1);

struct PortServicesState {
    PortServices services;
    // Installed by the port before any list runs.
    AddressResolver addressResolver = nullptr;
    // Installed by the port.
    RawExtentQuery rawExtent = nullptr;
    // Installed by the shader warm-up recorder.
    ShaderCreatedHook shaderCreated = nullptr;
    // True for a replayed in-between picture whose picture is not read back; the rendering API's EndFrame reads it.
    bool replayFrame = false;
    // Set by the frame runner while a frame is captured with PORT_DRAWLOG; the renderer only reads it.
    bool drawLog = false;
    bool operator==(const PortServicesState&) const = default;
};
extern PortServicesState gPortServices;

PortServices& Services();
void InstallServices(PortServices services);

// Convenience wrappers that fall back to "nothing found" when a service is missing.
uint64_t PortViTick();
// -1 while the video interface knows fewer than two framebuffers (also without the service), 1 when it has been
// handed `addr`, 0 otherwise.
int PortViFrameBufferState(uintptr_t addr);
// Bytes its owner holds from p on; 0 when unknown.
size_t PortPoolBlockSize(const void* p);
bool PortKzrSignatureCheck(const char* name);
void* PortResourceByPath(const char* path);
void* PortResourceByHash(uint64_t hash);
std::shared_ptr<Lumo::IResource> PortLoadResource(const char* path);
const char* PortHashToPath(uint64_t hash);
int PortCVarGetInteger(const char* name, int defaultValue);
float PortCVarGetFloat(const char* name, float defaultValue);

// Of `wanted` bytes from p, how many may be read: all of them, unless p lies in console data that ends sooner.
size_t PortReadableBytes(const void* p, size_t wanted);
// True when p lies in console data: console-format lists there are never run or walked as native records.
bool PortInConsoleData(const void* p);

} // namespace Rastra
