// Archive files and fragments into bump arenas: the loader's reads land in a staging buffer first and are decoded
// into the arena by their magic; fragments are mapped into their slot and relocated as data blobs, so that their
// console addresses resolve to this copy even while another model linked at the same address is loaded.

#include "game/models/fragment_loader.h"

#include "game/models/display_object_textures.h"
#include "game/models/model_data.h"
#include "game/models/model_loader.h"
#include "game/runtime/disk/libdurm/durm.h"
#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/scene/geo_layout.h"
#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"
#include "port/os/address_space.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

// Loads run through stages: a ROM byte range or a run of disk blocks is checked against the
// caller's buffer, read into it, and decoded or copied into an arena block. A block that carries
// the fragment mark is then relocated, and the arena's end is moved to match its RAM size. The
// second half builds on loaded files: a model fragment's layouts become scene-graph roots,
// recoloured on request, and a resource table is widened so that its entries can hold host
// pointers. The closing entry points do this in an arena from the main pool, freed on failure and
// finalised on success. Archive entries remember their loaded block.
constexpr u32 kResourceTableOffset = 32;

// The module's state, reset whole with the rest of the game's. Console threads load one at a time: no lock.
struct FragmentLoaderState {
    OSMesgQueue diskQueue{};
    // One slot is enough: a disk load waits for its reply before it returns, so it leaves no
    // second transfer pending.
    OSMesg diskMessage[1] = {};
    // Cleared together with the queue by a reset, so that the next disk load creates the queue
    // again.
    bool diskQueueMade = false;
    bool operator==(const FragmentLoaderState&) const = default;
};
FragmentLoaderState sFragmentLoader;
// The initializer runs for its side effect, the registration; the bool just gives the call a place
// at namespace scope.
[[maybe_unused]] const bool kFragmentLoaderRegistered =
    Lumo::StateRecords::Register("fragment loader", sFragmentLoader);

// The arena reading of the state record (memory_main.h).
u8* LoaderArenaBase(MainPoolState* arena) {
    return reinterpret_cast<u8*>(arena->listHeadR);
}
// listHeadL is read as a byte count kept in a pointer field, not as an address, so it must not be
// dereferenced.
s32 LoaderArenaUsed(MainPoolState* arena) {
    return static_cast<s32>(reinterpret_cast<uintptr_t>(arena->listHeadL));
}
// The arena's whole size counted from its base, not what is left of it: Fragment_RelocateAndCommit
// compares it with an end offset.
s32 LoaderArenaCapacity(MainPoolState* arena) {
    return arena->freeSpace;
}

// The mark sits in bytes 8 to 15, so a block needs 16 readable bytes. Null gives false, which lets
// callers pass the result of a failed load straight in.
bool IsLoadedFragment(const void* block) {
    return block != nullptr && std::memcmp(static_cast<const u8*>(block) + 8, "FRAGMENT", 8) == 0;
}

// Bytes readable from p: its data blob, lifted block or memory block; 0 when unknown.
size_t LoaderExtent(const void* p) {
    if (const size_t n = Port_VRawExtent(p)) {
        return n;
    }
    return Port::BufferExtentOf(p);
}

// The three decodings by the first eight bytes of loaded data; `size` bytes of it are there.
void* DecodeLoaded(MainPoolState* pool, u8* data, u32 size) {
    // The size is tested before the compare, so that a short file does not have bytes past its end
    // read as a mark.
    if (size >= 16 && std::memcmp(data, "PRESJPEG", 8) == 0) {
        auto* header = reinterpret_cast<PRESJPEG*>(data);
        // The header is fixed in place first, because the decoder takes the picture's offset and
        // size from its fields.
        Port_FixPresJpegHeader(header);
        return Jpeg_AllocAndDecodeFragment(pool, data, header);
    }
    if (size >= sizeof(PERSSZP) && std::memcmp(data, "PERS-SZP", 8) == 0) {
        auto* header = reinterpret_cast<PERSSZP*>(data);
        Port_FixPersHeader(header);
        return Kiv9_AllocAndDecompressFragment(pool, data, header);
    }
    // Data with neither mark, or too short to hold one, is copied unchanged. A plain fragment
    // comes this way too and is recognised afterwards by IsLoadedFragment.
    return Asset_AllocAndCopyFragment(pool, data, 0, size);
}

OSMesgQueue* LoaderDiskQueue() {
    FragmentLoaderState& s = sFragmentLoader;
    if (!s.diskQueueMade) {
        port_osCreateMesgQueue(&s.diskQueue, s.diskMessage, 1);
        s.diskQueueMade = true;
    }
    return &s.diskQueue;
}

// Recolours texels in place: 16-bit ones for siz 2, 32-bit ones for siz 3, and nothing for other
// sizes. Since the result overwrites the input, a second call starts from the colours the first
// one left.
void AdjustBankTexels(void* texels, s32 count, s32 siz, ModelColorVariant variant) {
    if (texels == nullptr || count <= 0 || (siz != 2 && siz != 3)) {
        return;
    }
    const size_t width = siz == 2 ? 2 : 4;
    const size_t have = LoaderExtent(texels);
    size_t n = static_cast<size_t>(count);
    // A known extent cuts the count to the whole texels that fit: 100 bytes at siz 2 allow 50,
    // even when count says 64. An extent of 0 means unknown and leaves count as given.
    if (have != 0 && have / width < n) {
        SPDLOG_WARN("model colours: {} texels at {} run past their data; adjusting {}", count, texels, have / width);
        n = have / width;
    }
    // Raw texels are big-endian, so each is swapped to host order for the adjustment and swapped
    // back before it is stored. Other texels are already in host order.
    const bool raw = Port_VIsRaw(texels) != 0 || FLift_IsRaw(texels) != 0;
    auto* bytes = static_cast<u8*>(texels);
    for (size_t i = 0; i < n; i++) {
        u8* at = bytes + i * width;
        if (width == 2) {
            u16 t;
            // Copied through memcpy because the address comes from data and need not be aligned
            // for the texel's width.
            std::memcpy(&t, at, 2);
            t = raw ? __builtin_bswap16(t) : t;
            t = Color_AdjustRGB5551(t, variant);
            t = raw ? __builtin_bswap16(t) : t;
            std::memcpy(at, &t, 2);
        } else {
            u32 t;
            std::memcpy(&t, at, 4);
            t = raw ? __builtin_bswap32(t) : t;
            t = Color_AdjustRGBA8(t, variant);
            t = raw ? __builtin_bswap32(t) : t;
            std::memcpy(at, &t, 4);
        }
    }
}

// Texel data that a console address names is changed only when it resolves to host memory of ours.
void* BankTexelsAt(uintptr_t address) {
    if (address == 0) {
        return nullptr;
    }
    void* p = Util_ConvertAddrToVirtAddr(address);
    return p != nullptr && Port::IsHostPointer(reinterpret_cast<uintptr_t>(p)) ? p : nullptr;
}

} // namespace

namespace FragmentLoader {

void Reset() {
    Lumo::StateRecords::Reset(sFragmentLoader);
}

} // namespace FragmentLoader

extern "C" {

void* Fragment_LoadFromRomRange(MainPoolState* pool, uintptr_t start, uintptr_t end, void* buffer, s32 bufferSize) {
    // The largest length accepted, 0x7FFFFFF0, is already a multiple of 16, so the rounding below
    // cannot push the size out of the positive s32 range.
    if (pool == nullptr || buffer == nullptr || end < start || end - start > 0x7FFFFFF0u) {
        return nullptr;
    }
    // The buffer must hold the rounded size: a range of 0x1234 bytes counts as 0x1240.
    const u32 size = (static_cast<u32>(end - start) + 15u) & ~15u;
    // A negative bufferSize is refused first, since the cast to u32 would turn it into a huge
    // capacity.
    if (bufferSize < 0 || size > static_cast<u32>(bufferSize)) {
        SPDLOG_WARN("fragment at ROM 0x{:X}: {} bytes do not fit the {}-byte staging buffer", static_cast<u32>(start),
                    size, bufferSize);
        return nullptr;
    }
    if (Dma_WriteChunks(buffer, start, end, 0) != 0) {
        return nullptr;
    }
    return DecodeLoaded(pool, static_cast<u8*>(buffer), size);
}

// The disk is read in whole blocks, so the file starts dataOffset bytes into the buffer, and the
// buffer must hold all the blocks rather than just the file.
void* Fragment_LoadFromLbaRange(MainPoolState* pool, const StorageLbaRange* range, void* buffer, s32 bufferSize) {
    if (pool == nullptr || range == nullptr || buffer == nullptr || range->dataOffset < 0 || range->size < 0) {
        return nullptr;
    }
    s32 bytes = 0;
    if (DurmLBAToByte(range->startLba, range->lbaCount, &bytes) != 0 || bytes < 0) {
        return nullptr;
    }
    const u32 rounded = (static_cast<u32>(bytes) + 15u) & ~15u;
    // The file must end inside the blocks that were read: dataOffset 0x100 with size 0x500 needs
    // at least 0x600 bytes. The sum is made in 64 bits so that two large s32 fields cannot wrap
    // and pass.
    if (bufferSize < 0 || rounded > static_cast<u32>(bufferSize) ||
        static_cast<s64>(range->dataOffset) + range->size > bytes) {
        SPDLOG_WARN("disk file at block {}: {} bytes do not fit the staging buffer or hold its data", range->startLba,
                    bytes);
        return nullptr;
    }
    OSMesgQueue* queue = LoaderDiskQueue();
    if (Storage_QueueDiskTransfer(0, buffer, range->startLba, range->lbaCount, queue, 0) != 0) {
        return nullptr;
    }
    // A blocking receive: the buffer's contents may not be used until the transfer has replied.
    // The reply itself is dropped.
    port_osRecvMesg(queue, nullptr, 1);
    u8* data = static_cast<u8*>(buffer) + range->dataOffset;
    // This is the file's exact length, not a rounded one as on the ROM path; the allocation rounds
    // it up.
    const u32 size = static_cast<u32>(range->size);
    if (size >= 16 && (std::memcmp(data, "PRESJPEG", 8) == 0 || std::memcmp(data, "PERS-SZP", 8) == 0)) {
        return DecodeLoaded(pool, data, size);
    }
    return Asset_AllocAndCopyFragment(pool, data, 0, size);
}

// Neither archive nor file may be null; BinArchive_LoadFileToPool has checked them by the time it
// calls. On this path the archive's source is a ROM address from which file offsets count.
void* BinArchive_LoadFileFromRomRange(MainPoolState* pool, const BinArchive* archive, const BinArchiveFile* file,
                                      void* buffer, s32 bufferSize) {
    const uintptr_t start = uintptr_t{archive->source} + file->offset;
    return Fragment_LoadFromRomRange(pool, start, start + file->size, buffer, bufferSize);
}

void* BinArchive_LoadFileFromLbaRange(MainPoolState* pool, const BinArchive* archive, const BinArchiveFile* file,
                                      void* buffer, s32 bufferSize) {
    StorageLbaRange range{};
    // Turns the archive's base plus the file's offset and size into start block, block count and
    // offset inside the blocks, which is what Fragment_LoadFromLbaRange reads.
    if (Storage_SetByteRange(&range, static_cast<s32>(archive->source), static_cast<s32>(file->offset),
                             static_cast<s32>(file->size)) != 0) {
        return nullptr;
    }
    return Fragment_LoadFromLbaRange(pool, &range, buffer, bufferSize);
}

// Serves a file by the first way that applies: in place from an archive held in memory, from the
// block an earlier load left in the entry, or by reading it from disk or ROM into pool.
void* BinArchive_LoadFileToPool(MainPoolState* pool, BinArchive* archive, s32 index, void* buffer, s32 bufferSize) {
    if (archive == nullptr || index < 0 || static_cast<u32>(index) >= archive->num_files) {
        return nullptr;
    }
    // The file entries follow the archive header directly in memory, so archive + 1 is the address
    // of entry 0.
    BinArchiveFile& file = reinterpret_cast<BinArchiveFile*>(archive + 1)[index];
    if ((archive->flags & BINARCHIVE_IN_MEMORY) != 0) {
        // This pointer leads into the archive itself: nothing is taken from pool, and no decoding
        // or relocation happens.
        return reinterpret_cast<u8*>(archive) + file.offset;
    }
    // BINARCHIVE_NO_REUSE bars only the use of a remembered block; the handle is still stored
    // after the load below.
    if ((archive->flags & BINARCHIVE_NO_REUSE) == 0 && file.cached != 0) {
        return Port_HandleToPtr(file.cached);
    }
    void* block = (archive->flags & BINARCHIVE_ON_DISK) != 0
                      ? BinArchive_LoadFileFromLbaRange(pool, archive, &file, buffer, bufferSize)
                      : BinArchive_LoadFileFromRomRange(pool, archive, &file, buffer, bufferSize);
    // Pictures and plain data stay as decoded; fragments alone are relocated. Relocation can fail
    // and give null, hence the second null test.
    if (block != nullptr && IsLoadedFragment(block)) {
        block = Fragment_RelocateAndCommit(pool, archive->fragmentId, static_cast<Fragment*>(block));
    }
    if (block != nullptr) {
        // Stored after relocation, so that a later call gets a block that is ready for use. A
        // failed load leaves the entry as it was, and the next call tries again.
        file.cached = Port_PtrToHandle(block);
    }
    return block;
}

// The fragment must be the newest block in pool, because the arena's end is set to the fragment's
// own end and whatever was allocated behind it would be given up.
Fragment* Fragment_RelocateAndCommit(MainPoolState* pool, s32 fragmentId, Fragment* fragment) {
    if (pool == nullptr || fragment == nullptr) {
        return nullptr;
    }
    // The header has to be normalised before sizeInRam is read from it.
    Memmap_NormalizeFragmentHeader(fragment);
    // The offsets are 64-bit so that a large sizeInRam cannot wrap the sum and slip under the
    // capacity test.
    const s64 offset = reinterpret_cast<u8*>(fragment) - LoaderArenaBase(pool);
    const s64 loadedEnd = LoaderArenaUsed(pool);
    const s64 end = offset + fragment->sizeInRam;
    // The relocation and the cleared data trust the RAM size: it must lie inside the arena.
    if (offset < 0 || fragment->sizeInRam < sizeof(Fragment) || end > LoaderArenaCapacity(pool)) {
        SPDLOG_WARN("fragment at {}: its {} bytes of RAM do not fit its arena", static_cast<void*>(fragment),
                    fragment->sizeInRam);
        return nullptr;
    }
    // The RAM size can exceed what was loaded, and the difference must start as zeros. A fragment
    // at offset 0x100 with 0x2000 bytes loaded and a sizeInRam of 0x2800 ends at 0x2900, so 0x800
    // bytes from 0x2100 on are cleared.
    if (end > loadedEnd) {
        std::memset(LoaderArenaBase(pool) + loadedEnd, 0, static_cast<size_t>(end - loadedEnd));
    }
    Memmap_RelocateFragment(static_cast<u32>(fragmentId), fragment);
    Port_RelocateDataBlob(fragment);
    // The next allocation starts behind the cleared data. When the RAM size is smaller than what
    // was loaded, the end moves back instead.
    MainPool_ResetStateToOffset(pool, static_cast<s32>(end));
    return fragment;
}

Fragment* Fragment_LoadAndRelocateFromRomRange(MainPoolState* pool, s32 fragmentId, uintptr_t start, uintptr_t end,
                                               void* buffer, s32 bufferSize) {
    void* block = Fragment_LoadFromRomRange(pool, start, end, buffer, bufferSize);
    // Anything but a fragment counts as failure here, whereas BinArchive_LoadFileToPool also
    // returns pictures and plain data.
    if (!IsLoadedFragment(block)) {
        return nullptr;
    }
    Fragment* fragment = Fragment_RelocateAndCommit(pool, fragmentId, static_cast<Fragment*>(block));
    if (fragment != nullptr) {
        // Announced only after relocation has succeeded, so that no failed load is reported under
        // this id.
        Port_FragmentLoaded(static_cast<u32>(fragmentId), reinterpret_cast<u8*>(start));
    }
    return fragment;
}

// The length of the decoded picture is known only after decoding, so the block is taken with 256
// bytes to spare and the unused end is handed back.
void* Jpeg_AllocAndDecodeFragment(MainPoolState* pool, void* buffer, PRESJPEG* header) {
    const size_t have = LoaderExtent(buffer);
    // An unknown extent of 0 fails here as well, because no offset lies below it; the subtraction
    // further down relies on dataOffset being less than have.
    if (header->dataOffset >= have || header->decodedSize > 0x7FFFFF00u) {
        SPDLOG_WARN("PRESJPEG file: its picture lies outside the loaded bytes");
        return nullptr;
    }
    // Noted before the allocation, so that a failure also gives back the alignment padding.
    const s32 before = LoaderArenaUsed(pool);
    // With a decodedSize of 0x1000 the block takes 0x1100 bytes; if 0x1010 are written, the final
    // reset returns 0xF0 to the arena.
    const s32 capacity = static_cast<s32>(header->decodedSize + 256u);
    void* block = MainPool_AllocAligned(pool, capacity, 16);
    if (block == nullptr) {
        return nullptr;
    }
    const s32 written = Asset_DecodeJpeg(static_cast<const u8*>(buffer) + header->dataOffset,
                                         static_cast<u32>(have - header->dataOffset), static_cast<u8*>(block),
                                         static_cast<u32>(capacity));
    if (written <= 0) {
        MainPool_ResetStateToOffset(pool, before);
        return nullptr;
    }
    // The arena ends right after the picture; the alignment in front of it stays counted.
    MainPool_ResetStateToOffset(pool, LoaderArenaUsed(pool) - (capacity - written));
    return block;
}

// The decompressor gets the header and no separate data pointer, so header must be the one inside
// the loaded file, not a copy of it.
void* Kiv9_AllocAndDecompressFragment(MainPoolState* pool, void* buffer, PERSSZP* header) {
    if (header->decompressed_size2 > 0x7FFFFFF0u) {
        return nullptr;
    }
    const s32 before = LoaderArenaUsed(pool);
    void* block = MainPool_AllocAligned(pool, static_cast<s32>((header->decompressed_size2 + 15u) & ~15u), 16);
    if (block == nullptr) {
        return nullptr;
    }
    // A result of 0 means failure, and the arena returns to where it was before the allocation.
    if (Kiv9_DecompressAndRelocate(header, block) == 0) {
        MainPool_ResetStateToOffset(pool, before);
        return nullptr;
    }
    return block;
}

// The block is sized in units of 16 and the copy runs in whole 32-bit words: a size of 24 copies
// 24 bytes into a 32-byte block. The rest of the block is not cleared.
void* Asset_AllocAndCopyFragment(MainPoolState* pool, const void* source, u32 offset, u32 size) {
    if (size > 0x7FFFFFF0u) {
        return nullptr;
    }
    void* block = MainPool_AllocAligned(pool, static_cast<s32>((size + 15u) & ~15u), 16);
    if (block != nullptr) {
        std::memcpy(block, static_cast<const u8*>(source) + offset, size & ~3u);
    }
    return block;
}

// The result, its root array and the nodes come from the same pool and share its lifetime. On null
// some of them may already be allocated, so the caller drops the whole arena, as
// Model_LoadWithColorVariant does.
ModelLoadResult* Fragment_ProcessGeoLayout(MainPoolState* pool, Fragment* fragment, ModelColorVariant colorVariant) {
    if (pool == nullptr || !IsLoadedFragment(fragment)) {
        return nullptr;
    }
    const u32 address = ModelData_FindHeaderAddress(fragment);
    if (address == 0) {
        SPDLOG_WARN("model fragment at {}: no model table in its code", static_cast<void*>(fragment));
        return nullptr;
    }
    ModelHeaderInfo info{};
    if (ModelData_ReadHeader(ModelData_ResolveAddress(fragment, address), &info) == 0) {
        return nullptr;
    }
    const u8* layouts = static_cast<const u8*>(ModelData_ResolveAddress(fragment, info.layouts));
    const size_t layoutBytes = layouts != nullptr ? LoaderExtent(layouts) : 0;
    // Each layout address takes 4 bytes, so 40 bytes of data hold at most 10 layouts. An extent of
    // 0 means unknown and is let through.
    if (info.layoutCount != 0 && (layouts == nullptr || (layoutBytes != 0 && layoutBytes / 4 < info.layoutCount))) {
        SPDLOG_WARN("model fragment at {}: its {} layouts lie outside its data", static_cast<void*>(fragment),
                    info.layoutCount);
        return nullptr;
    }
    auto* result = static_cast<ModelLoadResult*>(MainPool_AllocAligned(pool, sizeof(ModelLoadResult), 8));
    if (result == nullptr) {
        return nullptr;
    }
    // One slot more than there are layouts: the clearing below leaves the last one null as an end
    // mark, and a model without layouts still gets a valid array.
    const s32 slots = info.layoutCount + 1;
    auto* roots = static_cast<GraphNode**>(MainPool_AllocAligned(pool, slots * static_cast<s32>(sizeof(void*)), 8));
    if (roots == nullptr) {
        return nullptr;
    }
    std::memset(result, 0, sizeof *result);
    std::memset(roots, 0, sizeof(void*) * static_cast<size_t>(slots));
    result->modelId = info.modelId;
    result->extra = info.extra;
    result->nodeCount = info.layoutCount;
    result->modelRoot = roots;
    result->fragment = fragment;
    // Lifted data that is not raw is in host order; everything else keeps the file's big-endian
    // order.
    const bool bigEndian = FLift_IsLifted(layouts) == 0 || FLift_IsRaw(layouts) != 0;
    for (u32 j = 0; j < info.layoutCount; j++) {
        const u32 layout = bigEndian ? Lumo::LoadBe32(layouts + 4 * j) : Lumo::LoadLe32(layouts + 4 * j);
        void* stream = ModelData_ResolveAddress(fragment, layout);
        // A layout that does not resolve leaves null in its own slot and the loop goes on, so the
        // other roots keep their indices.
        GraphNode* root = stream != nullptr ? GeoLayout_Process(pool, reinterpret_cast<uintptr_t>(stream)) : nullptr;
        if (root != nullptr && root->type == GEO_NODE_TEXTURE_BANK) {
            auto* bank = reinterpret_cast<GeoTextureBankNode*>(root);
            // ModelAnim_GetAnimationRecord follows this link from a drawn object back to the
            // fragment that holds its animation bank.
            bank->modelFragment = fragment;
            if (colorVariant.raw != 0) {
                GeoTextureBank_AdjustColors(bank, colorVariant);
            }
        }
        roots[j] = root;
    }
    return result;
}

// Works on textures of format 0, whose texels hold colours directly, and on the palettes. The
// bank's tables come in two forms: console addresses of big-endian records, or host pointers to
// GeoTexture and GeoPalette.
void GeoTextureBank_AdjustColors(GeoTextureBankNode* bank, ModelColorVariant colorVariant) {
    if (bank == nullptr || colorVariant.raw == 0) {
        return;
    }
    const auto textures = reinterpret_cast<uintptr_t>(bank->textures);
    const auto palettes = reinterpret_cast<uintptr_t>(bank->palettes);
    // One console address is enough to have both tables read in console form; a bank is not
    // expected to mix the two.
    const bool console =
        (textures != 0 && !Port::IsHostPointer(textures)) || (palettes != 0 && !Port::IsHostPointer(palettes));
    if (console) {
        const auto* table = static_cast<const u8*>(textures != 0 ? Util_ConvertAddrToVirtAddr(textures) : nullptr);
        for (s32 i = 0; table != nullptr && i < bank->textureCount; i++) {
            // 12-byte records, as the renderer's descriptor conversion reads them.
            const u8* t = table + 12 * i;
            // Byte 0 is the format, byte 1 the texel size, bytes 6 and 7 the texel count, and
            // bytes 8 to 11 the address of the texels.
            if (t[0] == 0) {
                AdjustBankTexels(BankTexelsAt(Lumo::LoadBe32(t + 8)), static_cast<s16>(Lumo::LoadBe16(t + 6)), t[1],
                                 colorVariant);
            }
        }
        const auto* list = static_cast<const u8*>(palettes != 0 ? Util_ConvertAddrToVirtAddr(palettes) : nullptr);
        for (s32 i = 0; list != nullptr && i < bank->paletteCount; i++) {
            // The colour count is in the first four bytes and the address in the next four.
            // Palette colours are 16-bit, hence the siz of 2 passed on.
            const u8* p = list + 12 * i;
            AdjustBankTexels(BankTexelsAt(Lumo::LoadBe32(p + 4)), static_cast<s32>(Lumo::LoadBe32(p)), 2, colorVariant);
        }
        return;
    }
    for (s32 i = 0; bank->textures != nullptr && i < bank->textureCount; i++) {
        const GeoTexture& t = bank->textures[i];
        if (t.fmt == 0) {
            // Even in a host record the texel pointer goes through BankTexelsAt, so a console
            // address left in it is resolved or skipped.
            AdjustBankTexels(BankTexelsAt(reinterpret_cast<uintptr_t>(t.texture)), t.num_texels, t.siz, colorVariant);
        }
    }
    for (s32 i = 0; bank->palettes != nullptr && i < bank->paletteCount; i++) {
        const GeoPalette& p = bank->palettes[i];
        AdjustBankTexels(BankTexelsAt(reinterpret_cast<uintptr_t>(p.data)), p.count, 2, colorVariant);
    }
}

// Widens the table so that value can later hold a host pointer, which the file's four bytes could
// not. The entries are counted first and then allocated in one block.
ResourceTableEntry* Port_ConvertResourceTable(MainPoolState* pool, const void* entries) {
    if (pool == nullptr || entries == nullptr) {
        return nullptr;
    }
    const auto* in = static_cast<const u8*>(entries);
    const size_t have = LoaderExtent(entries);
    // The search for the closing entry stops at the end of the data, or after 0x10000 entries when
    // the extent is unknown.
    const size_t limit = have != 0 ? have / 8 : 0x10000;
    size_t count = 0;
    while (count < limit && in[8 * count] != RESOURCE_END) {
        count++;
    }
    if (count == limit) {
        SPDLOG_WARN("resource table at {}: no closing entry within its data", entries);
        return nullptr;
    }
    // Counts the closing entry in, so that walkers of the new table find their end. Kinds 3, 5, 0
    // make 3 entries: 24 bytes in the file, 48 in memory.
    count++;
    auto* out = static_cast<ResourceTableEntry*>(
        MainPool_AllocAligned(pool, static_cast<s32>(count * sizeof(ResourceTableEntry)), 8));
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < count; i++) {
        out[i].kind = static_cast<s8>(in[8 * i]);
        out[i].id = static_cast<s16>(Lumo::LoadBe16(in + 8 * i + 2));
        out[i].value = Lumo::LoadBe32(in + 8 * i + 4);
    }
    return out;
}

// Each layout's value is replaced in place, a layout address before and a root pointer after, so a
// table may go through here only once.
void Fragment_ProcessGeoLayoutList(MainPoolState* pool, ResourceTableEntry* entries) {
    for (ResourceTableEntry* e = entries; e != nullptr && e->kind != RESOURCE_END; e++) {
        if (e->kind == RESOURCE_LAYOUT) {
            e->value = reinterpret_cast<uintptr_t>(GeoLayout_Process(pool, e->value));
        }
    }
}

ModelLoadResult* Model_LoadByArchiveIndex(s32 species) {
    // An empty variant has a raw value of 0, which leaves the file's colours unchanged.
    return Model_LoadWithColorVariant(species, ModelColorVariant{});
}

ModelLoadResult* Model_LoadForVorplin(const BattleCrin* crin) {
    if (crin == nullptr) {
        return nullptr;
    }
    ModelColorVariant variant{};
    Model_ComputeNicknameColorVariant(&variant, crin);
    return Model_LoadWithColorVariant(crin->species.id, variant);
}

ModelLoadResult* Model_LoadWithColorVariant(s32 species, ModelColorVariant colorVariant) {
    // Species count from 1 and archive files from 0, so species 1 is file 0. The file is fetched
    // before the arena below claims all available space.
    void* file = BinArchive_GetFile(VorpIcon_ModelArchive(), species - 1);
    if (!IsLoadedFragment(file)) {
        return nullptr;
    }
    // The size of the finished tree is not known beforehand, so the arena opens over everything
    // available and is finalised once the tree stands.
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        return nullptr;
    }
    ModelLoadResult* result = Fragment_ProcessGeoLayout(arena, static_cast<Fragment*>(file), colorVariant);
    if (result == nullptr) {
        // Freeing the arena also drops whatever a half-finished build had allocated in it.
        MainPool_TryFree(arena);
        return nullptr;
    }
    MainPool_FinalizeAllocation(arena);
    return result;
}

ResourceTableEntry* BattleAnim_LoadResourceTable(s32 index) {
    // The index is used as it is, without the step down by one that species numbers need.
    void* file = BinArchive_GetFile(VorpIcon_BattleAnimArchive(), index);
    if (file == nullptr) {
        return nullptr;
    }
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        return nullptr;
    }
    ResourceTableEntry* table = Port_ConvertResourceTable(arena, static_cast<u8*>(file) + kResourceTableOffset);
    if (table == nullptr) {
        MainPool_TryFree(arena);
        return nullptr;
    }
    // The nodes are built in the table's own arena, so that the root pointers stored in the table
    // live as long as it does.
    Fragment_ProcessGeoLayoutList(arena, table);
    MainPool_FinalizeAllocation(arena);
    return table;
}

} // extern "C"
