#ifndef GAME_ASSET_ARCHIVE_H
#define GAME_ASSET_ARCHIVE_H

/* Assets by ROM range into the main pool: plain bytes, "PERS-SZP" containers of a Kiv9 stream and "PRESJPEG"
 * pictures, told apart by their first eight bytes; segment assets, overlays, data blobs and file archives on top,
 * and small 32-bit handles for loaded files. Every ROM read goes through the storage thread. */

#include "liblumo/libhexos/os_types.h"
#include "port/gfx/memmap.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char magic[8]; /* "PERS-SZP" */
    u32 header_size;
    u32 decompressed_size1;
    u32 decompressed_size2;
    u32 relocCount;
} PERSSZP;

typedef struct {
    char magic[8]; /* "PRESJPEG" */
    u32 dataOffset;
    u32 decodedSize;
} PRESJPEG;

typedef struct {
    u32 offset; /* from the archive's source */
    u32 size;
    u32 cached; /* handle of the loaded file, 0 = none */
    u8 unk0C[4];
} BinArchiveFile;

typedef struct {
    u16 flags;
    u16 fragmentId;
    u32 source;
    u32 total_size;
    u32 num_files;
    /* num_files BinArchiveFile entries follow */
} BinArchive;

#define BINARCHIVE_IN_MEMORY 1
#define BINARCHIVE_TABLE_ONLY 2
#define BINARCHIVE_NO_REUSE 4
#define BINARCHIVE_ON_DISK 0x80
#define PORT_HANDLE_COUNT 65536

/* The picture decoder behind "PRESJPEG" assets: decodes jpegSize bytes into at most outSize bytes and returns the
 * bytes written, or a negative value on failure. Set by the JPEG decoder at start; until then such assets fail. */
typedef s32 (*AssetJpegDecoder)(const u8* jpeg, u32 jpegSize, u8* out, u32 outSize);
void Asset_SetJpegDecoder(AssetJpegDecoder decoder);
/* Runs the decoder set above; -1 without one. */
s32 Asset_DecodeJpeg(const u8* jpeg, u32 jpegSize, u8* out, u32 outSize);

s32 Kiv9_Decompress(const void* stream, void* destination);
s32 Kiv9_DecompressAndRelocate(const PERSSZP* container, void* destination);
void* Asset_LoadCompressed(uintptr_t romStart, uintptr_t romEnd, s32 side, s32 device);
void* Asset_LoadToSegment(s32 id, uintptr_t romStart, uintptr_t romEnd, s32 side);
void Fragment_Register(s32 slot, Fragment* frag);
void* Fragment_Load(s32 slot, uintptr_t romStart, uintptr_t romEnd);
s32 Fragment_FreeCallback(void* base, u32 arg);
s32 Memmap_ClearSegmentOnBlockFree(void* block, u32 arg);
BinArchive* BinArchive_Open(uintptr_t romStart, uintptr_t romEnd, s32 mode, s32 noReuse);
void BinArchive_Free(BinArchive* archive);
void* BinArchive_GetFile(BinArchive* archive, s32 n);
void* BinArchive_GetCachedFile(BinArchive* archive, s32 n);
void* BinArchive_LoadFileFromRom(BinArchive* archive, BinArchiveFile* entry);
u32 Port_PtrToHandle(void* pointer);
void* Port_HandleToPtr(u32 handle);
void Port_FixPersHeader(PERSSZP* header);
void Port_FixPresJpegHeader(PRESJPEG* header);
void* Kiv9_LoadDecompressedAsset(void* container, PERSSZP* header, s32 side);
void* Jpeg_LoadDecodedImage(void* container, PRESJPEG* header, s32 side);
void* Asset_CopyUncompressed(void* buffer, u32 offset, u32 size, s32 side);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// A ROM asset several screens load, under its name in the ROM.
struct RomAsset {
    uintptr_t romStart;
    uintptr_t romEnd;
};
// common_menu1_ui: the frames, buttons and glyphs every menu screen draws from segment 1.
inline constexpr RomAsset kCommonMenu1Ui{0x2E0BE0, 0x2E2B90};
// qzx_logo_texture: the console logo's picture.
inline constexpr RomAsset kQzxLogoTexture{0x2B21A0, 0x2B2C80};

inline void* Asset_LoadToSegment(s32 id, const RomAsset& asset, s32 side) {
    return Asset_LoadToSegment(id, asset.romStart, asset.romEnd, side);
}

namespace AssetArchive {

// No open file handles, no JPEG decoder and data-blob relocation off, as at program start.
void Reset();

} // namespace AssetArchive
#endif

#endif
