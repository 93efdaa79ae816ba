/*
 * Drives the interpreter in two ways: TexList packs commands into display list words, while the
 * TextureTest helpers call the GfxDp handlers directly with unpacked arguments. Either way an
 * image and a tile have to be set before a load, because a load names only its tile and extent.
 * Resource lookups are answered from the fixture's own maps: a test builds a texture with
 * MakeTexture, registers it with AddResource, and the names the interpreter asks for collect in
 * mLoads.
 */
#pragma once

// The fixture of the texture tests: display lists that load textures, and texture resources as the archives would
// give them.

#include "InterpreterFixture.h"

#include "rastra/Texture.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TextureMemory.h"
#include "rastra/interpreter/WordRanges.h"

#include "lumo/resource/ResourceInitData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RastraTest {

// Cuts the value to its low `width` bits before shifting, so an oversized argument is truncated
// and can't spill into the neighbouring field.
inline uint64_t Field(uint64_t value, int pos, int width) {
    return (value & ((uint64_t{1} << width) - 1)) << pos;
}

// A display list with the texture commands spelled out in their console words.
class TexList : public DisplayList {
public:
    // The width goes in as width minus one: 64 texels are stored as 63. The second word carries
    // the host pointer at full size.
    TexList& SetTimg(uint32_t fmt, uint32_t siz, uint32_t width, const void* addr) {
        Add(uint64_t{0xFD} << 24 | Field(fmt, 21, 3) | Field(siz, 19, 2) | Field(width - 1, 0, 12),
            reinterpret_cast<uintptr_t>(addr));
        return *this;
    }
    // Takes the second word as a plain number, so a test can pass a value that is no host pointer.
    TexList& SetTimgRaw(uint32_t fmt, uint32_t siz, uint32_t width, uint64_t w1) {
        Add(uint64_t{0xFD} << 24 | Field(fmt, 21, 3) | Field(siz, 19, 2) | Field(width - 1, 0, 12), w1);
        return *this;
    }
    // `lineWords` and `tmem` count 8-byte words: a line of 4 is 32 bytes, and tmem 256 is byte
    // 2048. The shift fields of both axes stay zero.
    TexList& SetTile(uint32_t tile, uint32_t fmt, uint32_t siz, uint32_t lineWords, uint32_t tmem, uint32_t palette = 0,
                     uint32_t cms = 2, uint32_t masks = 0, uint32_t cmt = 2, uint32_t maskt = 0) {
        Add(uint64_t{0xF5} << 24 | Field(fmt, 21, 3) | Field(siz, 19, 2) | Field(lineWords, 9, 9) | Field(tmem, 0, 9),
            Field(tile, 24, 3) | Field(palette, 20, 4) | Field(cmt, 18, 2) | Field(maskt, 14, 4) | Field(cms, 8, 2) |
                Field(masks, 4, 4));
        return *this;
    }
    // Corners are in quarter texels and inclusive, so the last column of a 32-texel tile is 31 * 4
    // = 124.
    TexList& SetTileSize(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
        Add(uint64_t{0xF2} << 24 | Field(uls, 12, 12) | Field(ult, 0, 12),
            Field(tile, 24, 3) | Field(lrs, 12, 12) | Field(lrt, 0, 12));
        return *this;
    }
    TexList& LoadTile(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
        Add(uint64_t{0xF4} << 24 | Field(uls, 12, 12) | Field(ult, 0, 12),
            Field(tile, 24, 3) | Field(lrs, 12, 12) | Field(lrt, 0, 12));
        return *this;
    }
    // `lrs` is the index of the last texel, so 2047 loads 2048 texels. The upper-left fields stay
    // zero.
    TexList& LoadBlock(uint32_t tile, uint32_t lrs, uint32_t dxt = 0) {
        Add(uint64_t{0xF3} << 24, Field(tile, 24, 3) | Field(lrs, 12, 12) | Field(dxt, 0, 12));
        return *this;
    }
    // `highIndex` is the last entry, not the count: 15 loads 16 entries.
    TexList& LoadTlut(uint32_t tile, uint32_t highIndex) {
        Add(uint64_t{0xF0} << 24, Field(tile, 24, 3) | Field(highIndex, 14, 10));
        return *this;
    }
};

// A texture resource as the resource manager would hand it out, under `path` (without the resource prefix).
inline std::shared_ptr<Rastra::Texture> MakeTexture(const std::string& path, std::vector<uint8_t> image, uint16_t width,
                                                    uint16_t height,
                                                    Rastra::TextureType type = Rastra::TextureType::RGBA16bpp,
                                                    uint32_t flags = 0) {
    auto init = std::make_shared<Lumo::ResourceInitData>();
    init->Identifier = Lumo::ResourceIdentifier(path, 0, nullptr);
    auto texture = std::make_shared<Rastra::Texture>(init);
    texture->Type = type;
    texture->Width = width;
    texture->Height = height;
    texture->Flags = flags;
    // The size has to be taken before the next line moves the bytes out of `image`.
    texture->ImageDataSize = static_cast<uint32_t>(image.size());
    texture->ImageData = std::move(image);
    return texture;
}

// An interpreter with empty texture memory, no word ranges and every texture counter at its start value.
class TextureTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Rastra::PortServices services;
        // The services capture `this`, so they may only be called while the fixture is alive.
        services.LoadResourceProcess = [this](const char* path) -> std::shared_ptr<Lumo::IResource> {
            std::string name = path;
            if (name.rfind("__KZR__", 0) == 0) {
                // The prefix is seven characters long. Stripping it makes prefixed and plain paths
                // find the same entry.
                name = name.substr(7);
            }
            // Recorded before the lookup, so requests for missing resources are counted too.
            mLoads.push_back(name);
            const auto it = mResources.find(name);
            return it != mResources.end() ? it->second : nullptr;
        };
        services.HashToPath = [this](uint64_t hash) -> const char* {
            const auto it = mHashes.find(hash);
            // The pointer refers to the string inside mHashes and lasts only as long as that entry
            // is left unchanged.
            return it != mHashes.end() ? it->second.c_str() : nullptr;
        };
        Rastra::InstallServices(std::move(services));
    }

    // Direct operations, for tests that look at one step.
    void Timg(uint32_t fmt, uint32_t siz, uint32_t width, const void* addr) {
        mGfx->GfxDpSetTextureImage(fmt, siz, width, nullptr, 0, Rastra::RawTexMetadata{}, addr);
    }
    // Fills in the metadata from the texture and hands it straight to the handler, so no lookup by
    // path is needed and mResources may stay empty.
    void ResourceTimg(uint32_t fmt, uint32_t siz, uint32_t width, const std::shared_ptr<Rastra::Texture>& texture) {
        Rastra::RawTexMetadata meta;
        meta.width = texture->Width;
        meta.height = texture->Height;
        meta.h_byte_scale = texture->HByteScale;
        meta.v_pixel_scale = texture->VPixelScale;
        meta.resource = texture;
        meta.type = texture->Type;
        mGfx->GfxDpSetTextureImage(fmt, siz, width, nullptr, texture->Flags, meta, texture->Image());
    }
    void Tile(uint8_t tile, uint8_t fmt, uint32_t siz, uint32_t lineWords, uint32_t tmem, uint32_t palette = 0,
              uint32_t cms = 2, uint32_t masks = 0, uint32_t cmt = 2, uint32_t maskt = 0) {
        // The handler takes the T axis before the S axis, the reverse of this helper's parameters;
        // the two zeros are the shifts.
        mGfx->GfxDpSetTile(fmt, siz, lineWords, tmem, tile, palette, cmt, maskt, 0, cms, masks, 0);
    }
    // Corners in whole texels.
    void TileTexels(uint8_t tile, uint32_t width, uint32_t height) {
        mGfx->GfxDpSetTileSize(tile, 0, 0, static_cast<uint16_t>((width - 1) * 4),
                               static_cast<uint16_t>((height - 1) * 4));
    }
    // Replaces only the two bits at 12 and 13, leaving the rest of the mode word alone.
    // PaletteLookup does the same with bits 14 and 15.
    void Filtered(bool on) { Zdp().other_mode_h = (Zdp().other_mode_h & ~(3u << 12)) | (on ? 2u << 12 : 0u); }
    void PaletteLookup(bool on) { Zdp().other_mode_h = (Zdp().other_mode_h & ~(3u << 14)) | (on ? 2u << 14 : 0u); }

    void AddResource(const std::shared_ptr<Rastra::Texture>& texture) {
        // Keyed by the path given to MakeTexture. That path must lack the prefix, since the lookup
        // strips it.
        mResources[texture->GetInitData()->Identifier.GetPath()] = texture;
    }

    const Fakes::Upload& LastUpload() {
        EXPECT_FALSE(mApi.mUploads.empty());
        // Stands in when nothing was uploaded: the check above has already failed the test, and
        // the caller still gets a valid reference.
        static const Fakes::Upload kNone{0, 0, {}};
        return mApi.mUploads.empty() ? kNone : mApi.mUploads.back();
    }

    std::map<std::string, std::shared_ptr<Lumo::IResource>> mResources;
    std::map<uint64_t, std::string> mHashes;
    std::vector<std::string> mLoads;
};

} // namespace RastraTest
