/*
 * Makes the texture of a tile ready for drawing. ImportTexture brings the load record up to date
 * with texture memory, settles the format, finds readable bytes, builds a cache key and decodes
 * only when the lookup misses. The order is binding: the refresh changes the record that the later
 * steps read, and ImportFormat sets gTextureDecode.ci4RawPalette, which both the key and the
 * decoder use. A picture drawn earlier into a framebuffer is bound directly and skips the cache
 * and the decode.
 */
#include "rastra/interpreter/Interpreter.h"

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TextureDiagnostics.h"
#include "rastra/interpreter/TextureMemory.h"

#include "lumo/resource/Resource.h"
#include "lumo/utils/Fnv.h"

#include <spdlog/spdlog.h>

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// Texture import: finds the bytes a tile reads, keys them by what the decoded picture depends on, and binds the
// cached texture or decodes a new one.
namespace Rastra {

namespace {
constexpr uint64_t kHashSeed = 0x14650fb0739d0383ULL;
constexpr size_t kMaxHashedBytes = 0x100000;

uint64_t FloatBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

uint64_t Mix(uint64_t seed, const void* data, size_t len) {
    // Null data leaves the hash as it was, so an absent palette adds nothing to a key.
    return data != nullptr ? XXH64(data, len, seed) : seed;
}

// Mix(kHashSeed, data, len) for bytes at `data`, loaded from `from`.
uint64_t FirstContentStep(const void* from, const uint8_t* data, size_t len) {
    // Entries are found by the address loaded from, because the copy in texture memory may move
    // with each load. `from` must not be null: an unused entry has a null source and no bytes, so
    // a length of 0 would match it and return its hash of 0.
    ImportHashMemo& memo = gTextureDecode.importHashMemo;
    if (len > ImportHashMemo::kMaxBytes) {
        return Mix(kHashSeed, data, len);
    }
    ImportHashMemo::Entry* entry = nullptr;
    for (ImportHashMemo::Entry& e : memo.entries) {
        if (e.from == from) {
            entry = &e;
            break;
        }
    }
    if (entry != nullptr && entry->bytes.size() == len && std::memcmp(entry->bytes.data(), data, len) == 0) {
        return entry->hash;
    }
    // A known source with changed bytes is overwritten in place. A new source takes the next entry
    // in rotation, whichever source that entry held.
    if (entry == nullptr) {
        entry = &memo.entries[memo.next];
        memo.next = (memo.next + 1) % ImportHashMemo::kEntries;
        entry->from = from;
    }
    entry->bytes.assign(data, data + len);
    entry->hash = Mix(kHashSeed, data, len);
    return entry->hash;
}

// The bytes of a resource's image from `p` to its end, when `p` lies in it.
bool ResourceBytesFrom(const std::shared_ptr<Texture>& resource, const uint8_t* p, size_t* avail) {
    if (!resource || resource->ImageData.empty()) {
        return false;
    }
    const uint8_t* begin = resource->ImageData.data();
    const uint8_t* end = begin + resource->ImageData.size();
    if (p < begin || p >= end) {
        return false;
    }
    *avail = static_cast<size_t>(end - p);
    return true;
}

enum class SourceState { Ok, Null, Unresolved, Stale };
// A warning kind beside the source states: neither texture-memory slot could be read.
constexpr int kBothSlotsEmpty = 100;

// Whether the bytes at `addr`, described by `slot`, may be read, and how many. A slot address that differs from
// its source address is a texture-memory copy; once no region holds it, the copy is gone.
SourceState SlotSource(const LoadedTextureState& slot, const uint8_t* addr, TextureSource* out) {
    // The output is filled in even when the result is not Ok, so callers must go by the state. An
    // extent of SIZE_MAX remains when neither texture memory nor a resource bounds the address.
    out->addr = addr;
    out->slot = &slot;
    out->avail = SIZE_MAX;
    if (addr == nullptr) {
        return SourceState::Null;
    }
    if (!IsHostAddress(addr)) {
        return SourceState::Unresolved;
    }
    if (TmemBytesFrom(addr, &out->avail) || ResourceBytesFrom(slot.raw_tex_metadata.resource, addr, &out->avail)) {
        return SourceState::Ok;
    }
    return addr == slot.raw_addr ? SourceState::Ok : SourceState::Stale;
}

void LogUnreadable(SourceState state, const char* who, int tile, const uint8_t* addr) {
    if (state == SourceState::Unresolved) {
        SPDLOG_WARN("{}: tile {} names {}, which is no host address; treated as empty", who, tile,
                    static_cast<const void*>(addr));
    } else if (state == SourceState::Stale) {
        SPDLOG_WARN("{}: tile {} points at texture memory that a later load replaced; treated as empty", who, tile);
    }
}

// A colour-indexed texture drawn without a palette lookup shows its raw indices: it decodes as intensities, and
// gTextureDecode.ci4RawPalette tells the decoder which palette a 4-bit one had.
uint8_t ImportFormat(const TileState& t, uint32_t otherModeH) {
    // Reset at each import, or a true 4-bit intensity texture would pick up the palette number of
    // an earlier one. Bits 14 and 15 of the mode hold the palette lookup setting. A 4-bit indexed
    // tile with palette 3 and no lookup returns 4 and leaves 3 here; an 8-bit one leaves -1, as
    // its byte is the whole index.
    gTextureDecode.ci4RawPalette = -1;
    const bool tlutOn = ((otherModeH >> 14) & 3) != 0;
    if (!Env::NoCiRaw() && t.fmt == 2 && !tlutOn && t.siz <= 1) {
        gTextureDecode.ci4RawPalette = t.siz == 0 ? t.palette : -1;
        return 4;
    }
    return t.fmt;
}

// The cache key of a decode: where the bytes are (or, for console memory that every load copies, what decodes
// them), their content and the palettes they use.
TextureCacheKey ImportCacheKey(const ZDP& zdp, const TileState& t, const LoadedTextureState& slot,
                               const TextureSource& src, uint8_t fmt, bool importReplacement) {
    const uint8_t siz = t.siz;
    const uint8_t palette = t.palette;
    TextureCacheKey key;
    key.texture_addr = src.addr;
    key.fmt = fmt;
    key.siz = siz;
    if (fmt == 2 && siz != 0) {
        key.palette_addrs[0] = zdp.palette_dram_addr[0];
        key.palette_addrs[1] = zdp.palette_dram_addr[1];
    } else if (fmt == 2) {
        // A 4-bit texture depends on one bank alone: palettes 0 to 7 use the first, 8 to 15 the
        // second. The unused address stays null, so that a change there causes no miss.
        key.palette_addrs[0] = palette < 8 ? zdp.palette_dram_addr[0] : nullptr;
        key.palette_addrs[1] = palette >= 8 ? zdp.palette_dram_addr[1] : nullptr;
    }
    key.palette_index = palette;
    key.size_bytes = slot.orig_size_bytes;

    uint64_t content = kHashSeed;
    const bool host = IsHostAddress(src.addr);
    if (host) {
        // The source address is the better memo key than the copy's own. The length is the
        // smallest of the loaded size, 0x100000 and what is readable, so the hash never reads past
        // a known end.
        const void* from = slot.raw_addr != nullptr ? static_cast<const void*>(slot.raw_addr) : src.addr;
        content =
            FirstContentStep(from, src.addr, std::min({size_t{slot.orig_size_bytes}, kMaxHashedBytes, src.avail}));
    }
    if (fmt == 2 && siz != 0) {
        content = Mix(content, zdp.palettes[0], 256);
        content = Mix(content, zdp.palettes[1], 256);
    } else if (fmt == 2) {
        // The bank is tested before the offset is added, so that a missing one reaches Mix as
        // null.
        const uint8_t* bank = zdp.palettes[(palette / 8) & 1];
        content = Mix(content, bank != nullptr ? bank + (palette % 8) * 32 : nullptr, 32);
    }
    key.content_hash = content;

    if (host && !importReplacement && slot.raw_tex_metadata.resource == nullptr) {
        // With the address dropped below, tiles that show the same bytes differently are told
        // apart by this hash. Whatever else DecodeConsoleTexture or ApplyExtent comes to read from
        // the slot, tile or mode must be added here, or two different pictures would share one
        // entry.
        uint64_t h = kHashSeed;
        h = Lumo::Fnv::Step64(h, slot.size_bytes);
        h = Lumo::Fnv::Step64(h, slot.full_image_line_size_bytes);
        h = Lumo::Fnv::Step64(h, slot.line_size_bytes);
        h = Lumo::Fnv::Step64(h, slot.tex_flags);
        h = Lumo::Fnv::Step64(h, (FloatBits(slot.raw_tex_metadata.h_byte_scale) << 32) |
                                     FloatBits(slot.raw_tex_metadata.v_pixel_scale));
        h = Lumo::Fnv::Step64(h, (uint64_t{slot.masked} << 8) | uint64_t{slot.blended});
        h = Lumo::Fnv::Step64(h, t.line_size_bytes);
        h = Lumo::Fnv::Step64(h,
                              (uint64_t{t.cms} << 24) | (uint64_t{t.cmt} << 16) | (uint64_t{t.masks} << 8) | t.maskt);
        h = Lumo::Fnv::Step64(h, (FloatBits(t.uls) << 32) | FloatBits(t.ult));
        h = Lumo::Fnv::Step64(h, (FloatBits(t.lrs) << 32) | FloatBits(t.lrt));
        // Adding one maps the -1 of an ordinary texture to 0, apart from palettes 0 to 15, which
        // become 1 to 16.
        h = Lumo::Fnv::Step64(h, static_cast<uint32_t>(gTextureDecode.ci4RawPalette + 1));
        h = Lumo::Fnv::Step64(h, ((zdp.other_mode_h >> 12) & 3) != 0 ? 1 : 0);
        // Every load makes a new copy: keyed by content, a texture reloaded each frame still hits its entry.
        key.decode_hash = h;
        key.texture_addr = nullptr;
    }
    return key;
}
} // namespace

// Returns null when the slot has no resource, the resource has no init data, or its base path is
// not registered. The pointer leads into mMaskedTextures and is good only while that entry stays
// there.
const MaskedTextureEntry* Interpreter::MaskEntryFor(const LoadedTextureState& slot) const {
    const std::shared_ptr<Texture>& resource = slot.raw_tex_metadata.resource;
    if (!resource) {
        return nullptr;
    }
    const auto initData = resource->GetInitData();
    if (!initData) {
        return nullptr;
    }
    const auto it = mTexturing.mMaskedTextures.find(GetBaseTexturePath(initData->Identifier.GetPath()));
    return it != mTexturing.mMaskedTextures.end() ? &it->second : nullptr;
}

bool Interpreter::ReplacementSource(const LoadedTextureState& slot, TextureSource* out) const {
    const MaskedTextureEntry* entry = MaskEntryFor(slot);
    if (entry == nullptr || entry->replacementData == nullptr) {
        return false;
    }
    out->addr = entry->replacementData;
    // The slot still describes the original, so sizes and flags come from there while the bytes
    // come from the replacement.
    out->slot = &slot;
    out->avail = SIZE_MAX;
    if (auto texture = std::dynamic_pointer_cast<Texture>(entry->replacementResource)) {
        if (!ResourceBytesFrom(texture, out->addr, &out->avail)) {
            // The address lies outside the replacement's own image: with nothing readable, the
            // console decoder cuts the picture to no rows.
            out->avail = 0;
        }
    }
    return true;
}

bool Interpreter::DecoderSource(int tile, bool importReplacement, const char* who, TextureSource* out) {
    const LoadedTextureState& slot = mZdp->loaded_texture[mZdp->texture_tile[tile].tmem_index];
    if (importReplacement && slot.raw_tex_metadata.resource) {
        if (!ReplacementSource(slot, out)) {
            SPDLOG_WARN("{}: the replacement of tile {} is no longer registered; skipped", who, tile);
            return false;
        }
        return true;
    }
    // Unlike FindImportSource, this looks at the tile's own slot alone, without trying the other
    // one.
    const SourceState state = SlotSource(slot, slot.addr, out);
    if (state == SourceState::Null) {
        SPDLOG_ERROR("{}: null texture address for tile {}", who, tile);
        return false;
    }
    if (state != SourceState::Ok) {
        LogUnreadable(state, who, tile, slot.addr);
        return false;
    }
    return true;
}

void Interpreter::RefreshSlotFromTmem(const TileState& tile, LoadedTextureState& slot) {
    // Tile addresses count 8-byte words, so tmem 256 is byte 2048. In a region that starts at 1024
    // and is 4096 long, `skip` is 1024 and 3072 bytes remain.
    const uint32_t a = uint32_t{tile.tmem} * 8;
    const TmemRegion* r = TmemFind(a);
    if (r == nullptr) {
        return;
    }
    const uint32_t skip = a - r->start;
    const uint8_t* here = r->data.data() + skip;
    // The slot already describes these bytes. Leaving early keeps the flags, scales and resource
    // of its load, which the lines below would discard.
    if (here == slot.addr) {
        return;
    }
    slot.addr = here;
    slot.raw_addr = r->raw != nullptr ? r->raw + skip : nullptr;
    slot.size_bytes = slot.orig_size_bytes = r->len - skip;
    if (tile.line_size_bytes != 0) {
        slot.full_image_line_size_bytes = slot.line_size_bytes = tile.line_size_bytes;
    }
    // The old flags and metadata belonged to other bytes; kept, they could send console texels to
    // the image or raw decoder or bound them by the wrong resource.
    slot.tex_flags = 0;
    slot.raw_tex_metadata = RawTexMetadata{};
    slot.masked = slot.blended = false;
}

void Interpreter::ImportTexture(int i, int tile, bool importReplacement) {
    ZDP& zdp = *mZdp;
    tile &= 7;
    const TileState& t = zdp.texture_tile[tile];
    if (!importReplacement) {
        RefreshSlotFromTmem(t, zdp.loaded_texture[t.tmem_index]);
    }
    const uint8_t fmt = ImportFormat(t, zdp.other_mode_h);

    TextureSource src;
    const LoadedTextureState* slot = nullptr;
    if (!FindImportSource(i, tile, importReplacement, &src, &slot)) {
        return;
    }
    if (TextureCacheLookup(i, ImportCacheKey(zdp, t, *slot, src, fmt, importReplacement))) {
        return;
    }
    if (t.line_size_bytes == 0 || slot->size_bytes == 0) {
        return;
    }
    DecodeImport(tile, *slot, fmt, src);
}

bool Interpreter::FirstImportWarning(int kind, const void* addr) {
    // Past this many sources every further one is only counted, so that the set stays small.
    constexpr size_t kMaxWarnedSources = 4096;
    // The size is tested before the insert, which stops the set at the limit. The kind is part of
    // the entry, so one address can be warned about once for each kind.
    if (mTexturing.mImportWarned.size() < kMaxWarnedSources && mTexturing.mImportWarned.emplace(kind, addr).second) {
        return true;
    }
    // Each power of ten from a thousand on keeps the log saying that they still come.
    const uint64_t repeats = ++mTexturing.mImportWarningRepeats;
    // Finds the first power of ten, from 1000 up, that is not below the count: 1000 and 10000
    // repeats are logged, 2500 is not. The division keeps the multiplication from overflowing.
    uint64_t power = 1000;
    while (power < repeats && power <= UINT64_MAX / 10) {
        power *= 10;
    }
    if (repeats == power) {
        SPDLOG_WARN("ImportTexture: {} repeats of warnings already given about texture sources", repeats);
    }
    return false;
}

bool Interpreter::FindImportSource(int i, int tile, bool importReplacement, TextureSource* src,
                                   const LoadedTextureState** slotOut) {
    ZDP& zdp = *mZdp;
    // False means that the import ends here, either because nothing can be read or because a
    // framebuffer texture has already been bound. On true, `src` and `slotOut` describe the same
    // slot, which need not be the tile's own.
    int slotIndex = zdp.texture_tile[tile].tmem_index;
    const LoadedTextureState* slot = &zdp.loaded_texture[slotIndex];
    *slotOut = slot;
    if (importReplacement && slot->raw_tex_metadata.resource) {
        if (!ReplacementSource(*slot, src)) {
            SPDLOG_WARN("ImportTexture: the replacement of tile {} is no longer registered; skipped", tile);
            return false;
        }
        return true;
    }
    // Framebuffer textures are keyed by console address: the check comes before any address is refused.
    if (!importReplacement && slot->addr != nullptr) {
        RttFinishIfPending(slot->addr, std::max<uint32_t>(slot->orig_size_bytes, 1));
        const auto fb = mTargets.mFbTextures.find(reinterpret_cast<uintptr_t>(slot->addr));
        if (fb != mTargets.mFbTextures.end()) {
            // Geometry gathered so far belongs to the earlier texture, so it is flushed before the
            // binding changes. Clearing the changed mark completes this import, since the caller
            // returns at once.
            Flush();
            mRapi->SelectTextureFb(fb->second);
            zdp.textures_changed[i & 1] = false;
            return false;
        }
    }
    SourceState state = SlotSource(*slot, slot->addr, src);
    if (state == SourceState::Ok) {
        return true;
    }
    if (state != SourceState::Null && FirstImportWarning(static_cast<int>(state), slot->addr)) {
        LogUnreadable(state, "ImportTexture", tile, slot->addr);
    }
    const int other = slotIndex ^ 1;
    const LoadedTextureState& otherSlot = zdp.loaded_texture[other];
    // Only slots 0 and 1 pair up through the exclusive or. This call overwrites what the first
    // attempt left in `src`; `slotOut` moves to the other slot only once its bytes prove readable,
    // so that key and decoder use the matching record.
    state = SlotSource(otherSlot, otherSlot.addr, src);
    if (state != SourceState::Ok) {
        if (FirstImportWarning(kBothSlotsEmpty, slot->addr)) {
            SPDLOG_WARN("ImportTexture: null texture address for tile {} (both TMEM slots empty)", tile);
        }
        return false;
    }
    SPDLOG_WARN("ImportTexture: tile {} TMEM slot {} empty, falling back to slot {}", tile, slotIndex, other);
    *slotOut = &otherSlot;
    return true;
}

void Interpreter::DecodeImport(int tile, const LoadedTextureState& slot, uint8_t fmt, const TextureSource& src) {
    // These flags outrank the tile's format, which the image and raw decoders are not given.
    if ((slot.tex_flags & TEX_FLAG_LOAD_AS_IMG) != 0) {
        DecodeImg(tile, src);
        return;
    }
    if ((slot.tex_flags & TEX_FLAG_LOAD_AS_RAW) != 0) {
        DecodeRaw(tile, src);
        return;
    }
    const uint8_t siz = mZdp->texture_tile[tile].siz;
    switch (fmt) {
    case 0:
        if (siz == 2 || siz == 3) {
            DecodeConsoleTexture(siz == 2 ? TexelFormat::Rgba16 : TexelFormat::Rgba32, tile, src);
        } else {
            SPDLOG_ERROR("RGBA Texture that isn't 16 or 32 bit. Size = {}", siz);
        }
        break;
    case 1:
        SPDLOG_ERROR("YUV Textures not supported");
        break;
    case 2: {
        // Indexed textures of 16 or 32 bits have no palette index to look up and decode as direct
        // colour.
        static constexpr TexelFormat kCi[4] = {TexelFormat::Ci4, TexelFormat::Ci8, TexelFormat::Rgba16,
                                               TexelFormat::Rgba32};
        if (siz <= 3) {
            DecodeConsoleTexture(kCi[siz], tile, src);
        } else {
            SPDLOG_ERROR("CI Texture with unexpected size = {}", siz);
        }
        break;
    }
    case 3:
        if (siz <= 2) {
            static constexpr TexelFormat kIa[3] = {TexelFormat::IA4, TexelFormat::IA8, TexelFormat::IA16};
            DecodeConsoleTexture(kIa[siz], tile, src);
        } else {
            SPDLOG_ERROR("IA Texture that isn't 4, 8, or 16 bit. Size = {}", siz);
        }
        break;
    case 4:
        if (siz <= 1) {
            // Indexed tiles drawn without a lookup also arrive here, as ImportFormat gave them
            // format 4 and left the size alone.
            DecodeConsoleTexture(siz == 0 ? TexelFormat::I4 : TexelFormat::I8, tile, src);
        } else {
            SPDLOG_ERROR("I Texture that isn't 4 or 8 bit. Size = {}", siz);
        }
        break;
    default:
        SPDLOG_ERROR("Invalid texture format. Fmt = {}", fmt);
        break;
    }
}

} // namespace Rastra
