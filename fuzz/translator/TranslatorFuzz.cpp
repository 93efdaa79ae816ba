// Console-format display lists from the ROM, through the translator and then the interpreter, as the game runs
// them. The input is one raw blob (big-endian command words) at the first blob address; segment 6 maps the same
// bytes, so both kinds of console address reach into the input.
#include "port/app/game_hooks.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"
#include "rastra/ProcessState.h"
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "fakes/RecordingRenderingApi.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

void ResetAll() {
    Rastra::InstallServices({});
    Port::AddressMap::Reset();
    Port::GfxTranslate::Reset();
    Rastra::ResetProcessState();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 64 * 1024) {
        return 0;
    }
    ResetAll();
    // As the program composes it: texture and palette loads stop at the end of the console data, and the
    // interpreter resolves what the translator left through the memory map.
    Rastra::gPortServices.rawExtent = &Port_GfxRawExtent;
    Rastra::gPortServices.addressResolver = [](uint32_t address) { return Port_ResolveQZXAddress(address); };
    // An exact-size block: a read past it is a fault the sanitizer reports.
    auto blob = std::make_unique<uint8_t[]>(size);
    std::memcpy(blob.get(), data, size);
    const uint32_t address = Port_VAlloc(blob.get(), static_cast<uint32_t>(size), 0);
    Memmap_SetSegmentMap(6, reinterpret_cast<uintptr_t>(blob.get()), size);

    auto* list = static_cast<Rastra::RastraGfx*>(Port_GfxPrepareDL(address));
    if (list != nullptr) {
        Rastra::GfxRenderingAPINull api;
        Fakes::FakeWindowBackend window;
        auto gfx = std::make_shared<Rastra::Interpreter>();
        Rastra::GfxSetInstance(gfx);
        gfx->SetGfxDebugger(std::make_shared<Rastra::GfxDebugger>());
        gfx->Init(&window, &api, "Fuzz", false, 320, 240, 0, 0, nullptr, nullptr);
        const std::unordered_map<Rastra::MtxS*, Rastra::MtxF> noReplacements;
        gfx->Run(list, noReplacements);
        Rastra::GfxSetInstance(nullptr);
    }
    Port_GfxFrameDone();
    Memmap_ClearSegmentMemmap(6);
    Port_VFree(blob.get());
    ResetAll();
    return 0;
}
