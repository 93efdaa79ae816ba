// The model fragments' header accessor. Every model fragment's entry code is the same few instructions that load
// its header's address into the return register; the address differs per model and is read here from the
// fragment's own code rather than listed.

#include "game/models/model_data.h"

#include "lumo/utils/ByteOrder.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"

#include <cstring>

namespace {

u32 ModelCodeWord(const Fragment* fragment, u32 index) {
    return Lumo::LoadBe32(reinterpret_cast<const u8*>(fragment) + sizeof(Fragment) + 4 * index);
}

// A header not yet put in host order is big-endian; host order is little-endian on every supported host.
u32 ModelHeaderWord(const void* header, u32 offset, bool bigEndian) {
    const u8* p = static_cast<const u8*>(header) + offset;
    return bigEndian ? Lumo::LoadBe32(p) : Lumo::LoadLe32(p);
}

u16 ModelHeaderHalf(const void* header, u32 offset, bool bigEndian) {
    const u8* p = static_cast<const u8*>(header) + offset;
    return bigEndian ? Lumo::LoadBe16(p) : Lumo::LoadLe16(p);
}

// The fragment's RAM size, whether or not its header has been put in host order yet.
u32 ModelFragmentSize(const Fragment* fragment) {
    if (std::memcmp(&fragment->inst[1], "STRP", 4) == 0) {
        return fragment->sizeInRam;
    }
    return __builtin_bswap32(fragment->sizeInRam);
}

// The 1 MiB console window the fragment is linked into, from the jump that starts it.
u32 ModelFragmentWindow(const Fragment* fragment) {
    const u32 jump = Lumo::LoadBe32(&fragment->inst[0]);
    return 0x80000000u | (((jump & 0x03FFFFFFu) << 2) & 0x0FF00000u);
}

} // namespace

extern "C" {

u32 ModelData_FindHeaderAddress(const Fragment* fragment) {
    if (fragment == nullptr) {
        return 0;
    }
    const u32 size = ModelFragmentSize(fragment);
    for (u32 i = 0; i < MODEL_HEADER_SCAN_WORDS; i++) {
        if (sizeof(Fragment) + 4 * (i + 2) > size) {
            break;
        }
        const u32 lui = ModelCodeWord(fragment, i);
        const u32 addiu = ModelCodeWord(fragment, i + 1);
        if ((lui >> 26) != 0x0F || (addiu >> 26) != 0x09 || ((addiu >> 21) & 31) != ((lui >> 16) & 31)) {
            continue;
        }
        return (lui << 16) + static_cast<u32>(static_cast<s32>(static_cast<s16>(addiu & 0xFFFF)));
    }
    return 0;
}

void* ModelData_ResolveAddress(const Fragment* fragment, u32 address) {
    if (fragment == nullptr || address == 0) {
        return nullptr;
    }
    const u32 window = ModelFragmentWindow(fragment);
    if ((address & 0xFFF00000u) == window) {
        if (const u32 blob = Port_VAddrOfLink(fragment, address)) {
            return Port_VResolve(blob);
        }
        // Not a data blob: the address is still an offset into this very fragment.
        const u32 offset = address - window;
        if (offset < ModelFragmentSize(fragment)) {
            return const_cast<u8*>(reinterpret_cast<const u8*>(fragment)) + offset;
        }
        return nullptr;
    }
    return Util_ConvertAddrToVirtAddr(address);
}

uintptr_t ModelData_GetHeader(s32 index, s32 /*unused*/) {
    if (index != 0) {
        return 0;
    }
    const u32 slot = ((MODEL_LINK_ADDRESS >> 20) & 0xFF) - 16;
    const auto* fragment = reinterpret_cast<const Fragment*>(Memmap_GetFragmentBaseVaddr(slot));
    return ModelData_FindHeaderAddress(fragment);
}

#define MODEL_DEFINE_SPECIES_ACCESSOR(n)                                                                               \
    uintptr_t Species##n##Model_GetHeader(s32 index, s32 unused) {                                                     \
        return ModelData_GetHeader(index, unused);                                                                     \
    }
MODEL_SPECIES_NUMBERS(MODEL_DEFINE_SPECIES_ACCESSOR)
#undef MODEL_DEFINE_SPECIES_ACCESSOR

uintptr_t DecoyDollModel_GetHeader(s32 index, s32 unused) {
    return ModelData_GetHeader(index, unused);
}

uintptr_t VorpBallModel_GetHeader(s32 index, s32 unused) {
    return ModelData_GetHeader(index, unused);
}

s32 ModelData_ReadHeader(const void* header, ModelHeaderInfo* out) {
    if (header == nullptr || out == nullptr) {
        return 0;
    }
    // Lifted data is in host order; the fragment's own bytes, a data blob or not, are the console's.
    const bool bigEndian = FLift_IsLifted(header) == 0 || FLift_IsRaw(header) != 0;
    const auto* b = static_cast<const u8*>(header);
    out->modelId = ModelHeaderHalf(header, 0, bigEndian);
    out->extra = b[2];
    out->layoutCount = b[3];
    out->transformCount = b[4];
    out->eventTrackCount = b[5];
    out->layouts = ModelHeaderWord(header, 8, bigEndian);
    out->transformTracks = ModelHeaderWord(header, 12, bigEndian);
    out->eventTracks = ModelHeaderWord(header, 16, bigEndian);
    return 1;
}

} // extern "C"
