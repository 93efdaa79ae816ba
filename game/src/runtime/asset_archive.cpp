/*
 * Loads assets from ROM into main pool blocks, unpacks the two compressed container kinds, and
 * ties fragments, segments and file archives to the memory map. Nearly all loading goes through
 * Asset_LoadCompressed, which hands a container to the matching decoder and returns a block on the
 * side asked for. Fragments and segments leave a callback on their block, so that freeing it also
 * clears the mapping. Archives either stay whole in memory or keep only their table, load files on
 * request and remember them by 32-bit handle. The handle table, the JPEG decoder and a relocation
 * flag form one shared state that is reset together.
 */
#include "game/runtime/asset_archive.h"

#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/lift/kiv9.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

// These bases tag the callback argument of a block: the slot or segment number is added on top.
// They lie 0x1000000 apart, which is the range the callbacks accept.
constexpr u32 kSlotArg = 0x81000000u;
constexpr u32 kSegmentArg = 0x82000000u;

// The module's state, reset whole with the rest of the game's (the decoder too, as the program sets it again).
struct AssetArchiveState {
    // Works as a hidden argument from BinArchive_GetFile to Fragment_Register, and is 1 only
    // during that call.
    int portRelocateDataBlob = 0;
    void* portHandlePtrs[PORT_HANDLE_COUNT] = {};
    // Starts at 1 because handle 0 means no pointer, so the table holds at most PORT_HANDLE_COUNT
    // - 1 pointers.
    u32 portHandleCount = 1;
    AssetJpegDecoder jpegDecoder = nullptr;
    bool operator==(const AssetArchiveState&) const = default;
};
AssetArchiveState sAssetArchive;
// The initialiser is here for its side effect. It must stay below sAssetArchive, because objects
// in one source file are initialised in the order they are defined.
[[maybe_unused]] const bool kAssetArchiveRegistered = Lumo::StateRecords::Register("asset archive", sAssetArchive);

void Swap32InPlace(u32* p) {
    *p = __builtin_bswap32(*p);
}

// Swaps sides 0 and 1. Another value gives no valid side, which is why Asset_LoadCompressed checks
// the side first.
s32 Opposite(s32 side) {
    return 1 - side;
}

BinArchiveFile* Files(BinArchive* archive) {
    return reinterpret_cast<BinArchiveFile*>(archive + 1);
}

// The slot an overlay names itself: a jump whose link window lies in the fragment range.
s32 SlotFromHeader(const Fragment* frag, s32 slot) {
    // The instruction words are still big-endian here, whatever the host's order. For example,
    // 0x08480000 has opcode 2 and a target field that shifts to 0x01200000, so the link is
    // 0x81200000, its window byte is 0x12, and the slot is 18 - 16 = 2. A link below 0x81000000
    // would give a negative slot, so the caller's number is kept instead.
    const u32 word = Lumo::LoadBe32(&frag->inst[0]);
    const u32 link = 0x80000000u | (((word & 0x03FFFFFFu) << 2) & 0x0FF00000u);
    if ((word >> 26) == 2 && link >= kSlotArg) {
        return static_cast<s32>((link >> 20) & 0xFF) - 16;
    }
    return slot;
}

// Loads the archive's header and table and puts them in host order; null when they do not fit the loaded bytes.
BinArchive* ConvertArchive(void* block, uintptr_t romStart) {
    auto* archive = static_cast<BinArchive*>(block);
    const size_t have = MainPool_GetBlockDist(block);
    archive->flags = __builtin_bswap16(archive->flags);
    archive->fragmentId = __builtin_bswap16(archive->fragmentId);
    Swap32InPlace(&archive->source);
    Swap32InPlace(&archive->total_size);
    Swap32InPlace(&archive->num_files);
    // Dividing the space avoids the overflow that multiplying a huge count could cause. The
    // subtraction is unsigned, so the block must hold at least a BinArchive before it comes here.
    // On refusal the block is freed, and the caller must not touch it again.
    if (archive->num_files > (have - sizeof(BinArchive)) / sizeof(BinArchiveFile)) {
        SPDLOG_ERROR("file archive at ROM 0x{:X}: {} files do not fit its {} bytes", static_cast<u32>(romStart),
                     archive->num_files, have);
        MainPool_TryFree(block);
        return nullptr;
    }
    for (u32 i = 0; i < archive->num_files; i++) {
        BinArchiveFile& f = Files(archive)[i];
        Swap32InPlace(&f.offset);
        Swap32InPlace(&f.size);
        Swap32InPlace(&f.cached);
    }
    // From here on, source holds the archive's ROM start, to which BinArchive_LoadFileFromRom adds
    // each file's offset.
    archive->source = static_cast<u32>(romStart);
    return archive;
}

// Loads twice: first 32 bytes, just to learn the file count, then the header with the whole table
// once its size is known.
BinArchive* OpenTable(uintptr_t romStart, s32 side) {
    void* head = Asset_LoadCompressed(romStart, romStart + 32, side, 0);
    if (head == nullptr) {
        return nullptr;
    }
    const u32 count = Lumo::LoadBe32(static_cast<u8*>(head) + 12);
    MainPool_TryFree(head);
    // Keeps the byte count below from wrapping in 32 bits, which would load a table too short for
    // its count.
    if (count > (0xFFFFFFF0u - sizeof(BinArchive)) / sizeof(BinArchiveFile)) {
        SPDLOG_ERROR("file archive at ROM 0x{:X}: refused a table of {} files", static_cast<u32>(romStart), count);
        return nullptr;
    }
    const u32 bytes = static_cast<u32>(sizeof(BinArchive) + sizeof(BinArchiveFile) * count);
    void* table = Asset_LoadCompressed(romStart, romStart + bytes, side, 0);
    return table != nullptr ? ConvertArchive(table, romStart) : nullptr;
}

} // namespace

extern "C" {

void Asset_SetJpegDecoder(AssetJpegDecoder decoder) {
    sAssetArchive.jpegDecoder = decoder;
}

// Returns -1 while no decoder is set. Jpeg_LoadDecodedImage also takes a negative result as
// failure.
s32 Asset_DecodeJpeg(const u8* jpeg, u32 jpegSize, u8* out, u32 outSize) {
    return sAssetArchive.jpegDecoder != nullptr ? sAssetArchive.jpegDecoder(jpeg, jpegSize, out, outSize) : -1;
}

s32 Kiv9_Decompress(const void* stream, void* destination) {
    return Kiv9Decode(stream, destination);
}

// Returns the number of bytes written, or 0 on failure. The header must already be in host order,
// and the container remains the caller's, unlike in Kiv9_LoadDecompressedAsset.
s32 Kiv9_DecompressAndRelocate(const PERSSZP* container, void* destination) {
    const auto* bytes = reinterpret_cast<const u8*>(container);
    Port::Kiv9::Container header;
    const char* error = nullptr;
    const size_t have = Port::BufferExtentOf(bytes);
    if (!Port::Kiv9::ParseHostOrderContainer(bytes, have, header, &error)) {
        SPDLOG_ERROR("PERS-SZP container at {}: {}", static_cast<const void*>(bytes),
                     error != nullptr ? error : "its buffer is unknown");
        return 0;
    }
    const Port::Kiv9::Result r = Port::Kiv9::DecodeContainer(bytes, have, header, static_cast<u8*>(destination),
                                                             Port::BufferExtentOf(destination));
    if (!r.ok) {
        SPDLOG_ERROR("PERS-SZP container at {}: {}", static_cast<const void*>(bytes), r.error);
        return 0;
    }
    return static_cast<s32>(r.written);
}

// Swaps in place, so it must run exactly once per loaded container; a second run would turn the
// fields back to big-endian.
void Port_FixPersHeader(PERSSZP* header) {
    Swap32InPlace(&header->header_size);
    Swap32InPlace(&header->decompressed_size1);
    Swap32InPlace(&header->decompressed_size2);
    Swap32InPlace(&header->relocCount);
}

void Port_FixPresJpegHeader(PRESJPEG* header) {
    Swap32InPlace(&header->dataOffset);
    Swap32InPlace(&header->decodedSize);
}

// Takes ownership of the container and frees it on every path. The sizes come from the parsed
// container, not from the header argument, and the decoder gets the real extent of the new block
// as its limit.
void* Kiv9_LoadDecompressedAsset(void* container, PERSSZP* header, s32 side) {
    const auto* bytes = static_cast<const u8*>(container);
    const size_t have = MainPool_GetBlockDist(container);
    Port::Kiv9::Container checked;
    const char* error = nullptr;
    void* block = nullptr;
    if (!Port::Kiv9::ParseHostOrderContainer(bytes, have, checked, &error)) {
        SPDLOG_ERROR("PERS-SZP asset refused: {}", error);
    } else if ((block = MainPool_Alloc(checked.size2, side)) != nullptr) {
        const Port::Kiv9::Result r =
            Port::Kiv9::DecodeContainer(bytes, have, checked, static_cast<u8*>(block), MainPool_GetBlockDist(block));
        if (!r.ok) {
            SPDLOG_ERROR("PERS-SZP asset refused: {}", r.error);
            MainPool_TryFree(block);
            block = nullptr;
        }
    }
    (void)header;
    MainPool_TryFree(container);
    return block;
}

void* Jpeg_LoadDecodedImage(void* container, PRESJPEG* header, s32 side) {
    const size_t have = MainPool_GetBlockDist(container);
    void* block = nullptr;
    // The offset must lie inside the container, and the size limit keeps decodedSize + 256 within
    // 0x7FFFFFFF. Without a decoder nothing is allocated and the result is null, but the container
    // is still freed.
    if (header->dataOffset >= have || header->decodedSize > 0x7FFFFFFFu - 256u) {
        SPDLOG_ERROR("PRESJPEG asset refused: its picture lies outside the container");
    } else if (sAssetArchive.jpegDecoder != nullptr &&
               (block = MainPool_Alloc(header->decodedSize + 256u, side)) != nullptr) {
        const u32 out = static_cast<u32>(MainPool_GetBlockDist(block));
        const s32 written =
            sAssetArchive.jpegDecoder(static_cast<const u8*>(container) + header->dataOffset,
                                      static_cast<u32>(have - header->dataOffset), static_cast<u8*>(block), out);
        if (written < 0) {
            MainPool_TryFree(block);
            block = nullptr;
        } else if (side == MAIN_POOL_SIDE_LEFT) {
            MainPool_Realloc(block, static_cast<size_t>(written));
        }
    }
    MainPool_TryFree(container);
    return block;
}

void* Asset_CopyUncompressed(void* buffer, u32 offset, u32 size, s32 side) {
    const size_t have = MainPool_GetBlockDist(buffer);
    const u32 words = (size + 3u) / 4u;
    void* block = nullptr;
    // Testing the offset first keeps the subtraction from wrapping. The source is measured in
    // whole words: 5 bytes count as 2 words, so 8 bytes must be there. The source buffer is freed
    // whether or not the copy is made.
    if (offset > have || (have - offset) / 4 < words) {
        SPDLOG_ERROR("asset copy refused: {} bytes at {} pass the loaded {} bytes", size, offset, have);
    } else if ((block = MainPool_Alloc(size, side)) != nullptr) {
        std::memcpy(block, static_cast<u8*>(buffer) + offset, size_t{words} * 4);
    }
    MainPool_TryFree(buffer);
    return block;
}

void* Asset_LoadCompressed(uintptr_t romStart, uintptr_t romEnd, s32 side, s32 device) {
    // The length limit leaves room for rounding up to 16 without wrapping in 32 bits; a length of
    // 0x25 becomes 0x30.
    if (romEnd < romStart || romEnd - romStart > 0x7FFFFFF0u || (side != 0 && side != 1)) {
        SPDLOG_WARN("asset load refused: ROM range 0x{:X}..0x{:X} side {}", static_cast<u32>(romStart),
                    static_cast<u32>(romEnd), side);
        return nullptr;
    }
    // The probe, and later a compressed container, go on the opposite side, so that the requested
    // side receives only the result.
    void* probe = MainPool_Alloc(24, Opposite(side));
    if (probe == nullptr) {
        return nullptr;
    }
    void* result = nullptr;
    const u32 size = (static_cast<u32>(romEnd - romStart) + 15u) & ~15u;
    if (Dma_WriteChunks(probe, romStart, romStart + 32, device) == 0) {
        // The first eight bytes choose the path. The tags are compared as raw bytes, so this needs
        // no byte swap; data with neither tag is loaded as it stands.
        if (std::memcmp(probe, "PRESJPEG", 8) == 0 || std::memcmp(probe, "PERS-SZP", 8) == 0) {
            const bool jpeg = std::memcmp(probe, "PRESJPEG", 8) == 0;
            void* container = MainPool_Alloc(size, Opposite(side));
            if (container != nullptr && Dma_WriteChunks(container, romStart, romEnd, device) != 0) {
                MainPool_TryFree(container);
                container = nullptr;
            }
            // The header is put in host order before the decoder reads it. The decoder then owns
            // the container and frees it, so it must not be freed again here.
            if (container != nullptr && jpeg) {
                auto* header = static_cast<PRESJPEG*>(container);
                Port_FixPresJpegHeader(header);
                result = Jpeg_LoadDecodedImage(container, header, side);
            } else if (container != nullptr) {
                auto* header = static_cast<PERSSZP*>(container);
                Port_FixPersHeader(header);
                result = Kiv9_LoadDecompressedAsset(container, header, side);
            }
        } else {
            result = MainPool_Alloc(size, side);
            if (result != nullptr && Dma_WriteChunks(result, romStart, romEnd, device) != 0) {
                MainPool_TryFree(result);
                result = nullptr;
            }
        }
    }
    MainPool_TryFree(probe);
    return result;
}

void* Asset_LoadToSegment(s32 id, uintptr_t romStart, uintptr_t romEnd, s32 side) {
    void* block = Asset_LoadCompressed(romStart, romEnd, side, 0);
    // An id of 0 or less loads the asset without mapping it. The callback argument carries the id,
    // so that Memmap_ClearSegmentOnBlockFree can find the segment again.
    if (block != nullptr && id > 0) {
        Memmap_SetSegmentMap(static_cast<u32>(id), reinterpret_cast<uintptr_t>(block), MainPool_GetBlockDist(block));
        if (id < MEMMAP_SEGMENT_COUNT) {
            MainPool_SetFunc(block, static_cast<s32>(kSegmentArg + static_cast<u32>(id)),
                             Memmap_ClearSegmentOnBlockFree);
        }
    }
    return block;
}

// Normalises the header before reading sizeInRam. The slot in the fragment's own jump overrides
// the argument, and the free callback carries the slot finally used.
void Fragment_Register(s32 slot, Fragment* frag) {
    Memmap_NormalizeFragmentHeader(frag);
    slot = SlotFromHeader(frag, slot);
    MainPool_SetFunc(frag, static_cast<s32>(kSlotArg + static_cast<u32>(slot)), Fragment_FreeCallback);
    const size_t usable = MainPool_GetBlockDist(frag);
    const bool grow = usable < frag->sizeInRam;
    // The maps and the relocation trust sizeInRam: a block that cannot hold it is not registered.
    if (grow && MainPool_Realloc(frag, frag->sizeInRam) == nullptr) {
        SPDLOG_ERROR("fragment at {} needs {} bytes but its block holds {}; not registered", static_cast<void*>(frag),
                     frag->sizeInRam, usable);
        return;
    }
    Memmap_RelocateFragment(static_cast<u32>(slot), frag);
    if (sAssetArchive.portRelocateDataBlob != 0) {
        Port_RelocateDataBlob(frag);
    }
    // Shrinking waits until relocation is done, so relocation still sees everything that was
    // loaded.
    if (!grow) {
        MainPool_Realloc(frag, frag->sizeInRam);
    }
}

void* Fragment_Load(s32 slot, uintptr_t romStart, uintptr_t romEnd) {
    void* block = Asset_LoadCompressed(romStart, romEnd, MAIN_POOL_SIDE_LEFT, 0);
    if (block != nullptr && MainPool_GetBlockDist(block) >= sizeof(Fragment)) {
        // Fragment_Register works out the slot for itself, but Port_FragmentLoaded below needs the
        // same number, so it is read here too.
        slot = SlotFromHeader(static_cast<Fragment*>(block), slot);
        Fragment_Register(slot, static_cast<Fragment*>(block));
    }
    auto* rom = reinterpret_cast<u8*>(romStart);
    // Runs even when the load failed and block is null. The fragment is known by its ROM start,
    // and the value returned is its entry from Port_FragmentEntry, not the block.
    Port_FragmentRemember(rom, block);
    Port_FragmentLoaded(static_cast<u32>(slot), rom);
    return Port_FragmentEntry(rom);
}

s32 Fragment_FreeCallback(void* base, u32 arg) {
    Port_VFree(base);
    // Argument 0x81000005 gives slot 5. A segment argument such as 0x82000005 gives 0x1000005 and
    // is refused, and a smaller argument wraps to a large number. The base comparison leaves the
    // mapping alone when the slot has since gone to another block.
    const u32 slot = arg - kSlotArg;
    if (slot < 0x1000000u && slot < MEMMAP_FRAGMENT_SLOTS &&
        Memmap_GetFragmentBaseVaddr(slot) == reinterpret_cast<uintptr_t>(base)) {
        Memmap_ClearFragmentMemmap(slot);
    }
    return 0;
}

s32 Memmap_ClearSegmentOnBlockFree(void* block, u32 arg) {
    // The counterpart for segments: the id comes back out of the argument, and the mapping is
    // cleared only while it still points at the block being freed.
    const u32 id = arg - kSegmentArg;
    if (id < 0x1000000u && id < MEMMAP_SEGMENT_COUNT &&
        Memmap_GetSegmentBaseVaddr(id) == reinterpret_cast<uintptr_t>(block)) {
        Memmap_ClearSegmentMemmap(id);
    }
    return 0;
}

// Mode 0 keeps the whole archive in memory, while modes 1 and 2 load only the table, on the left
// or right side. romEnd matters only in mode 0, noReuse only in the other two and only when it is
// exactly 1. Another mode gives null.
BinArchive* BinArchive_Open(uintptr_t romStart, uintptr_t romEnd, s32 mode, s32 noReuse) {
    BinArchive* archive = nullptr;
    switch (mode) {
    case 0: {
        void* block = Asset_LoadCompressed(romStart, romEnd, MAIN_POOL_SIDE_LEFT, 0);
        if (block != nullptr && MainPool_GetBlockDist(block) >= sizeof(BinArchive)) {
            archive = ConvertArchive(block, romStart);
        } else if (block != nullptr) {
            MainPool_TryFree(block);
        }
        if (archive != nullptr) {
            archive->flags |= BINARCHIVE_IN_MEMORY;
        }
        return archive;
    }
    case 1:
        archive = OpenTable(romStart, MAIN_POOL_SIDE_LEFT);
        if (archive != nullptr) {
            archive->flags |= noReuse == 1 ? (BINARCHIVE_TABLE_ONLY | BINARCHIVE_NO_REUSE) : BINARCHIVE_TABLE_ONLY;
        }
        return archive;
    case 2:
        archive = OpenTable(romStart, MAIN_POOL_SIDE_RIGHT);
        if (archive != nullptr) {
            archive->flags |= BINARCHIVE_TABLE_ONLY | (noReuse == 1 ? BINARCHIVE_NO_REUSE : 0);
        }
        return archive;
    default:
        return nullptr;
    }
}

// Hands only the archive's own block to the pool. Pointers into an in-memory archive end with it,
// whereas files loaded through a table are blocks of their own.
void BinArchive_Free(BinArchive* archive) {
    MainPool_TryFree(archive);
}

void* BinArchive_GetFile(BinArchive* archive, s32 n) {
    if (archive == nullptr || n < 0 || static_cast<u32>(n) >= archive->num_files) {
        return nullptr;
    }
    BinArchiveFile& entry = Files(archive)[n];
    // The result points into the archive's block, so it must not be freed alone and lasts only as
    // long as the archive. The size is compared with the space left after the offset, which avoids
    // an overflowing sum.
    if ((archive->flags & BINARCHIVE_IN_MEMORY) != 0) {
        const size_t have = MainPool_GetBlockDist(archive);
        if (entry.offset > have || have - entry.offset < entry.size) {
            SPDLOG_ERROR("file archive: file {} lies outside the loaded archive", n);
            return nullptr;
        }
        return reinterpret_cast<u8*>(archive) + entry.offset;
    }
    // A remembered file is handed out again without loading. With BINARCHIVE_NO_REUSE each call
    // loads a fresh copy, though the handle is still updated below.
    if ((archive->flags & BINARCHIVE_NO_REUSE) == 0 && entry.cached != 0) {
        return Port_HandleToPtr(entry.cached);
    }
    if ((archive->flags & BINARCHIVE_ON_DISK) != 0) {
        return nullptr; // no disk drive on the host
    }
    void* file = BinArchive_LoadFileFromRom(archive, &entry);
    if (file == nullptr) {
        return nullptr;
    }
    if (MainPool_GetBlockDist(file) >= sizeof(Fragment) &&
        std::memcmp(static_cast<u8*>(file) + 8, "FRAGMENT", 8) == 0) {
        // The flag is raised only around this registration, so that fragments coming through
        // Fragment_Load do not get the data blob relocation.
        sAssetArchive.portRelocateDataBlob = 1;
        Fragment_Register(archive->fragmentId, static_cast<Fragment*>(file));
        sAssetArchive.portRelocateDataBlob = 0;
    }
    entry.cached = Port_PtrToHandle(file);
    return file;
}

// Never loads: handle 0, or one outside the handle table, gives null.
void* BinArchive_GetCachedFile(BinArchive* archive, s32 n) {
    if (archive == nullptr || n < 0 || static_cast<u32>(n) >= archive->num_files) {
        return nullptr;
    }
    return Port_HandleToPtr(Files(archive)[n].cached);
}

void* BinArchive_LoadFileFromRom(BinArchive* archive, BinArchiveFile* entry) {
    // The sum is made in uintptr_t, so it cannot wrap at 32 bits on a 64-bit host. The file may
    // itself be a compressed container, and its entry size is the length stored in ROM.
    const uintptr_t start = uintptr_t{archive->source} + entry->offset;
    return Asset_LoadCompressed(start, start + entry->size, MAIN_POOL_SIDE_LEFT, 0);
}

// Stands in for a pointer in the archive's 32-bit cached field. A pointer already known gets its
// old handle back. When the table is full the result is 0, so the file is still returned but
// counts as not cached, and the next request loads it again.
u32 Port_PtrToHandle(void* pointer) {
    if (pointer == nullptr) {
        return 0;
    }
    for (u32 h = 1; h < sAssetArchive.portHandleCount; h++) {
        if (sAssetArchive.portHandlePtrs[h] == pointer) {
            return h;
        }
    }
    if (sAssetArchive.portHandleCount < PORT_HANDLE_COUNT) {
        sAssetArchive.portHandlePtrs[sAssetArchive.portHandleCount] = pointer;
        return sAssetArchive.portHandleCount++;
    }
    return 0;
}

void* Port_HandleToPtr(u32 handle) {
    return handle != 0 && handle < sAssetArchive.portHandleCount ? sAssetArchive.portHandlePtrs[handle] : nullptr;
}

} // extern "C"

void AssetArchive::Reset() {
    // Handles given out earlier stop resolving after this, since the count goes back to 1.
    Lumo::StateRecords::Reset(sAssetArchive);
}
