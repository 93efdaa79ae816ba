/*
 * Tests textures that a display list names by resource instead of by memory address. The name,
 * hash or path is resolved to a texture, whose image and scales go into texture_to_load; a load
 * command moves them to a loaded_texture slot, and ImportTexture uploads the slot. The tests
 * follow that path and its failures: addresses that resolve to nothing, missing resources and
 * images shorter than they claim. Masks and replacements registered under a name join at the load.
 * The last two tests check the draw log.
 */
#include "TextureFixture.h"

#include "rastra/Texture.h"
#include "rastra/interpreter/ResourceTextures.h"

#include "lumo/resource/type/TextureDescription.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace RastraTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

namespace {

// Resource names as display lists carry them: even, long-lived strings.
struct alignas(8) Name {
    char text[64];
    // Copies at most 63 characters, and the zeroed buffer keeps the text terminated. Having a
    // buffer per object also gives two names with equal text different addresses, which the
    // resource cache test depends on.
    explicit Name(const char* s) {
        std::memset(text, 0, sizeof(text));
        std::strncpy(text, s, sizeof(text) - 1);
    }
    const char* c_str() const { return text; }
};

class ResourceTextures : public TextureTest {
protected:
    std::shared_ptr<Rastra::Texture> Box(const std::string& path = "tex/box", uint8_t fill = 0x42) {
        // An 8 x 8 texture of 16-bit texels takes 128 bytes. With one fill byte throughout, texels
        // read the same in either byte order.
        auto texture = MakeTexture(path, std::vector<uint8_t>(8 * 8 * 2, fill), 8, 8);
        AddResource(texture);
        return texture;
    }

    // Loads a resource texture through its display-list name and points tile 0 at it.
    void LoadByName(const Name& name) {
        TexList dl;
        // Loads 64 texels, given as the last index 63. Tile 0 then reads lines of 2 words, 16
        // bytes or 8 texels, and its far corner of 28 is 7 in quarter texels, which makes it 8 x
        // 8.
        dl.SetTimg(0, 2, 8, name.c_str()).SetTile(7, 0, 2, 0, 0).LoadBlock(7, 63).SetTile(0, 0, 2, 2, 0);
        dl.SetTileSize(0, 0, 0, 28, 28).End();
        Run(dl);
    }
};

TEST(ImageSignature, NeedsAnEvenHostPointerToThePrefix) {
    alignas(8) static const char valid[] = "__KZR__tex/a";
    // Aligned like the valid name, so the missing prefix is the one reason to refuse it.
    alignas(8) static const char other[] = "tex/a";
    EXPECT_TRUE(Rastra::gfx_check_image_signature(valid));
    EXPECT_FALSE(Rastra::gfx_check_image_signature(other));
    EXPECT_FALSE(Rastra::gfx_check_image_signature(valid + 1));
    // Neither this address nor the next belongs to the test, so they have to be turned down by
    // value, before a byte is read from them.
    EXPECT_FALSE(Rastra::gfx_check_image_signature(reinterpret_cast<const char*>(uintptr_t{0x8000})));
    EXPECT_FALSE(Rastra::gfx_check_image_signature(reinterpret_cast<const char*>(uintptr_t{1} << 48)));
    EXPECT_FALSE(Rastra::gfx_check_image_signature(nullptr));
}

// Console data that happens to start with the prefix is a texture, and may end inside the prefix.
TEST(ImageSignature, IsNeverReadFromConsoleData) {
    alignas(8) static const char console[] = "__KZR__tex/a";
    // Reports the first 6 bytes of the string as console memory. The prefix is 7 characters long,
    // so comparing it in full would run past the end of that region.
    Rastra::gPortServices.rawExtent = [](const void* p) -> size_t {
        const auto* at = static_cast<const char*>(p);
        return at >= console && at < console + 6 ? static_cast<size_t>(console + 6 - at) : 0;
    };
    EXPECT_FALSE(Rastra::gfx_check_image_signature(console));
    // The services are global, so the hook has to go before other tests run. The same pointer then
    // passes, which shows that the hook caused the refusal.
    Rastra::gPortServices.rawExtent = nullptr;
    EXPECT_TRUE(Rastra::gfx_check_image_signature(console));
}

// The resource bridge below the renderer finds a texture's size through its description, from a plain resource.
TEST(TextureResource, DescribesItsSizeToTheLayersBelow) {
    auto texture = std::make_shared<Rastra::Texture>(nullptr);
    texture->Width = 40;
    texture->Height = 24;
    texture->ImageDataSize = 3840;
    const std::shared_ptr<Lumo::IResource> resource = texture;
    // The cast goes sideways from one base class to another, so it needs the real type behind the
    // pointer to derive from both.
    const auto description = std::dynamic_pointer_cast<Lumo::TextureDescription>(resource);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->TexelWidth(), 40);
    EXPECT_EQ(description->TexelHeight(), 24);
    EXPECT_EQ(description->ImageBytes(), 3840u);
}

TEST(BaseTexturePath, DropsALeadingAltFolderOnly) {
    EXPECT_EQ(Rastra::Interpreter::GetBaseTexturePath("alt/tex/a"), "tex/a");
    // The slash is part of what is matched: "alt/" leaves an empty path, while "alt" alone is an
    // ordinary name and stays as it is.
    EXPECT_EQ(Rastra::Interpreter::GetBaseTexturePath("alt/"), "");
    EXPECT_EQ(Rastra::Interpreter::GetBaseTexturePath("alt"), "alt");
    EXPECT_EQ(Rastra::Interpreter::GetBaseTexturePath("tex/alt/a"), "tex/alt/a");
}

TEST_F(ResourceTextures, TextureImageAddressOfZeroChangesNothing) {
    const std::vector<uint8_t> image(64);
    Timg(0, 2, 4, image.data());
    TexList dl;
    dl.SetTimgRaw(0, 2, 8, 0).End();
    Run(dl);
    EXPECT_EQ(Zdp().texture_to_load.addr, image.data());
    // The refused command asked for a width of 8. Finding 4 shows that no field was taken from it.
    EXPECT_EQ(Zdp().texture_to_load.width, 4u);
}

TEST_F(ResourceTextures, UnresolvedTextureImageIsRefusedAndReportedFiveTimes) {
    const std::vector<uint8_t> image(64);
    Timg(0, 2, 4, image.data());
    TexList dl;
    for (int i = 0; i < 7; i++) {
        dl.SetTimgRaw(0, 2, 8, 0x80123450);
    }
    dl.End();
    testing::internal::CaptureStderr();
    Run(dl);
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    // The first search wants the whole message with both addresses, the later ones just its start.
    // Moving on by one character keeps a search from finding the same line again.
    for (size_t at = err.find("[timg] bad address 0x80123450 from w1=0x80123450\n"); at != std::string::npos;
         at = err.find("[timg] bad address", at + 1)) {
        lines++;
    }
    // Seven commands fail and five are reported, so a list that repeats a bad address cannot flood
    // the output.
    EXPECT_EQ(lines, 5u);
    EXPECT_EQ(Zdp().texture_to_load.addr, image.data());
}

// The image stays current, but a load meant for the refused image reads nothing of it: the load is sized for the
// refused image, and the current one may be far smaller (a digit's 96 bytes read as a 4 KiB band).
TEST_F(ResourceTextures, ALoadAfterARefusedImageReadsNothingOfTheCurrentOne) {
    const std::vector<uint8_t> image(64, 0x5A);
    TexList dl;
    dl.SetTimg(0, 2, 4, image.data()).SetTile(7, 0, 2, 0, 0).LoadBlock(7, 31);
    // The load asks for 2048 texels, 4096 bytes, while the image that is still current holds 64.
    dl.SetTimgRaw(0, 2, 64, 0x80123450).SetTile(7, 0, 2, 0, 0).LoadBlock(7, 2047).End();
    testing::internal::CaptureStderr();
    Run(dl);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Zdp().texture_to_load.addr, image.data());
    const Rastra::LoadedTextureState& loaded = Zdp().loaded_texture[Zdp().texture_tile[7].tmem_index];
    // A null source marks the slot as empty. It also shows that the earlier good load of this slot
    // was replaced rather than left to pass for the new one.
    EXPECT_EQ(loaded.raw_addr, nullptr);

    // The next accepted image is read again.
    TexList next;
    next.SetTimg(0, 2, 4, image.data()).SetTile(7, 0, 2, 0, 0).LoadBlock(7, 31).End();
    Run(next);
    EXPECT_EQ(Zdp().loaded_texture[Zdp().texture_tile[7].tmem_index].raw_addr, image.data());
}

TEST_F(ResourceTextures, TextureImageNamesAResourceTexture) {
    auto texture = Box();
    texture->Flags = Rastra::TEX_FLAG_LOAD_AS_RAW;
    texture->HByteScale = 2.0f;
    texture->VPixelScale = 0.5f;
    // The type and scales differ from what the command says, so the checks below can tell which
    // side a value came from.
    texture->Type = Rastra::TextureType::Palette8bpp;
    const Name name("__KZR__tex/box");
    TexList dl;
    dl.SetTimg(2, 1, 16, name.c_str()).End();
    Run(dl);
    const Rastra::TextureImageState& timg = Zdp().texture_to_load;
    EXPECT_EQ(timg.addr, texture->Image());
    // Size and width come from the command, 1 and 16, although the texture is 8 wide. The
    // texture's own measures are kept apart in raw_tex_metadata.
    EXPECT_EQ(timg.siz, 1);
    EXPECT_EQ(timg.width, 16u);
    EXPECT_EQ(timg.tex_flags, Rastra::TEX_FLAG_LOAD_AS_RAW);
    EXPECT_EQ(timg.raw_tex_metadata.resource, texture);
    EXPECT_EQ(timg.raw_tex_metadata.width, 8);
    EXPECT_EQ(timg.raw_tex_metadata.height, 8);
    EXPECT_EQ(timg.raw_tex_metadata.h_byte_scale, 2.0f);
    EXPECT_EQ(timg.raw_tex_metadata.v_pixel_scale, 0.5f);
    EXPECT_EQ(timg.raw_tex_metadata.type, Rastra::TextureType::Palette8bpp);
}

TEST_F(ResourceTextures, NameThatLoadsNoTextureSkipsTheNextCommand) {
    const Name name("__KZR__tex/missing");
    TexList dl;
    dl.SetTimg(0, 2, 8, name.c_str()).SetTile(4, 0, 2, 3, 0).SetTile(5, 0, 2, 3, 0).End();
    Run(dl);
    // Tile 4 was set by the command right after the failed one, so it stays untouched. Tile 5 runs
    // as usual: 3 words make 24 bytes.
    EXPECT_EQ(Zdp().texture_tile[4].line_size_bytes, 0u);
    EXPECT_EQ(Zdp().texture_tile[5].line_size_bytes, 24u);
}

TEST_F(ResourceTextures, ResolvedResourceCacheKeysByNamePointer) {
    Box();
    const Name a("__KZR__tex/box");
    const Name b("__KZR__tex/box");
    mGfx->mTexturing.SetResolvedResourceCacheEnabled(true);
    TexList dl;
    // Two uses of the first name share one load. The second name has the same text at another
    // address and misses the cache, so two loads are expected, and three with the cache off.
    dl.SetTimg(0, 2, 8, a.c_str()).SetTimg(0, 2, 8, a.c_str()).SetTimg(0, 2, 8, b.c_str()).End();
    Run(dl);
    EXPECT_THAT(mLoads, SizeIs(2));

    mGfx->mTexturing.SetResolvedResourceCacheEnabled(false);
    // Turning the cache off also empties it, so no old entry can come back when it is turned on
    // again.
    EXPECT_TRUE(mGfx->mTexturing.mResolvedResourceCache.empty());
    mLoads.clear();
    Run(dl);
    EXPECT_THAT(mLoads, SizeIs(3));
}

TEST_F(ResourceTextures, TextureByHashRewritesTheListToTheImage) {
    auto texture = Box();
    mHashes[0x1122334455667788ULL] = "tex/box";
    TexList dl;
    dl.Add(uint64_t{0x20} << 24 | Field(2, 19, 2) | 7, 0);
    // The second record is the hash, high half first, and belongs to the command. The 7 in the
    // first record is the width minus one.
    dl.Add(0x11223344, 0x55667788).End();
    Run(dl);
    // The image address is written into the list itself, over the 0 that stood there.
    EXPECT_EQ(dl[0].words.w1, reinterpret_cast<uintptr_t>(texture->Image()));
    EXPECT_EQ(Zdp().texture_to_load.addr, texture->Image());
    EXPECT_EQ(Zdp().texture_to_load.width, 8u);
    EXPECT_EQ(Zdp().texture_to_load.raw_tex_metadata.resource, texture);
}

TEST_F(ResourceTextures, UnknownHashConsumesBothCommandsAndChangesNothing) {
    Fakes::LogCapture log;
    TexList dl;
    dl.Add(uint64_t{0x20} << 24 | 7, 0);
    dl.Add(0xDEAD, 0xBEEF);
    dl.SetTile(5, 0, 2, 3, 0).End();
    Run(dl);
    EXPECT_EQ(dl[0].words.w1, 0u);
    EXPECT_EQ(Zdp().texture_to_load.addr, nullptr);
    EXPECT_EQ(Zdp().texture_tile[5].line_size_bytes, 24u); // the command after the pair ran
    // A hash with no known name is passed over in silence. The error below belongs to another
    // case: the hash has a name but no texture loads for it.
    EXPECT_EQ(log.Text(), "");

    // The key is the two halves joined: 0xDEAD shifted up by 32 bits, plus 0xBEEF.
    mHashes[0xDEAD0000BEEFULL] = "tex/none";
    Run(dl);
    EXPECT_TRUE(log.Contains("[error] G_SETTIMG_KZR_HASH: Texture is null"));
}

TEST_F(ResourceTextures, TextureByPathSetsTheImageOrSaysItIsMissing) {
    Fakes::LogCapture log;
    auto texture = Box();
    const Name found("__KZR__tex/box");
    const Name missing("__KZR__tex/none");
    TexList dl;
    dl.Add(uint64_t{0x25} << 24 | Field(2, 19, 2) | 7, reinterpret_cast<uintptr_t>(found.c_str())).End();
    Run(dl);
    EXPECT_EQ(Zdp().texture_to_load.addr, texture->Image());
    // Unlike the hash command, this one leaves its record alone, and the list still holds the
    // path.
    EXPECT_EQ(dl[0].words.w1, reinterpret_cast<uintptr_t>(found.c_str()));

    TexList other;
    other.Add(uint64_t{0x25} << 24, reinterpret_cast<uintptr_t>(missing.c_str())).End();
    Run(other);
    EXPECT_TRUE(log.Contains("[error] G_SETTIMG_KZR_FILEPATH: Texture is null"));
    // The missing path leaves the image of the list before in place.
    EXPECT_EQ(Zdp().texture_to_load.addr, texture->Image());
}

TEST_F(ResourceTextures, FramebufferTextureStaysBoundUntilTheNextTileCommand) {
    TexList dl;
    dl.SetTile(0, 0, 2, 2, 0).Add(uint64_t{0x23} << 24, 7).End();
    Run(dl);
    EXPECT_THAT(mApi.Calls("SelectTextureFb"), ElementsAre("SelectTextureFb(7)"));
    // The tile command before it marks textures as changed. The framebuffer command has to clear
    // those marks, or the next draw would import a texture over the framebuffer.
    EXPECT_FALSE(Zdp().textures_changed[0]);
    EXPECT_FALSE(Zdp().textures_changed[1]);
}

TEST_F(ResourceTextures, RegisteredMaskAppliesToTheAltPathToo) {
    std::vector<uint8_t> mask(64, 1);
    std::vector<uint8_t> replacement(128, 7);
    // The texture exists under the alt path alone, while the mask is registered under the plain
    // one.
    Box("alt/tex/box");
    const Name name("__KZR__tex/box");
    const Name alt("__KZR__alt/tex/box");

    TexList reg;
    reg.Add(uint64_t{0x3F} << 24, reinterpret_cast<uintptr_t>(name.c_str()));
    // The second record holds two host pointers, the mask and then the replacement. The mask has
    // one byte per texel, 64 for 8 x 8, and the replacement two.
    reg.Add(reinterpret_cast<uintptr_t>(mask.data()), reinterpret_cast<uintptr_t>(replacement.data())).End();
    Run(reg);
    // The key is the name without its prefix. A load through the alt path drops that folder as
    // well and so ends up at the same key.
    ASSERT_EQ(mGfx->mTexturing.mMaskedTextures.count("tex/box"), 1u);

    LoadByName(alt);
    EXPECT_TRUE(Zdp().loaded_texture[0].masked);
    EXPECT_TRUE(Zdp().loaded_texture[0].blended);

    // A null mask removes the registration.
    TexList unreg;
    unreg.Add(uint64_t{0x3F} << 24, reinterpret_cast<uintptr_t>(name.c_str())).Add(0, 0).End();
    Run(unreg);
    EXPECT_EQ(mGfx->mTexturing.mMaskedTextures.count("tex/box"), 0u);
    LoadByName(alt);
    EXPECT_FALSE(Zdp().loaded_texture[0].masked);
    EXPECT_FALSE(Zdp().loaded_texture[0].blended);
}

TEST_F(ResourceTextures, BlendedTextureNeedsAResourceName) {
    Fakes::LogCapture log;
    const Name plain("tex/box");
    std::vector<uint8_t> mask(64, 1);
    TexList dl;
    dl.Add(uint64_t{0x3F} << 24, reinterpret_cast<uintptr_t>(plain.c_str()));
    dl.Add(reinterpret_cast<uintptr_t>(mask.data()), 0).End();
    Run(dl);
    EXPECT_TRUE(log.Contains("[error] KZR_G_REGBLENDEDTEX: Texture is not a valid KZR resource name, unable to "
                             "register blended texture"));
    // The refusal leaves no entry behind, although a usable mask was given.
    EXPECT_TRUE(mGfx->mTexturing.mMaskedTextures.empty());
}

// The mask is a host pointer: whatever its opcode byte reads as, the command runs with it.
TEST_F(ResourceTextures, BlendedTextureRunsWhenItsMaskPointerLooksLikeAnEnd) {
    const Name plain("tex/box");
    // Bits 24 to 31 are where an opcode sits, and here they read B8, DF, DE and B8. These
    // addresses are made up and must not be read; the name without a prefix is refused, so none of
    // them gets registered.
    for (const uint64_t mask : {uint64_t{0x0000555EB8FD3F80}, uint64_t{0x00007F12DF000000},
                                uint64_t{0x00005601DE010000}, uint64_t{0xB8000010}}) {
        Fakes::LogCapture log;
        TexList dl;
        dl.Add(uint64_t{0x3F} << 24, reinterpret_cast<uintptr_t>(plain.c_str()));
        dl.Add(mask, 0).End();
        Run(dl);
        EXPECT_TRUE(log.Contains("[error] KZR_G_REGBLENDEDTEX: Texture is not a valid KZR resource name"))
            << std::hex << mask;
        // This message would mean that the second record was taken for the end of the list instead
        // of for data.
        EXPECT_FALSE(log.Contains("more records but the list ends first")) << std::hex << mask;
    }
}

TEST_F(ResourceTextures, ReplacementNamedByResourceIsHeldByTheRegistration) {
    auto replacement = MakeTexture("tex/rep", std::vector<uint8_t>(128, 9), 8, 8);
    AddResource(replacement);
    std::weak_ptr<Rastra::Texture> watch = replacement;
    // Taken before the test drops its own reference, since the watch does not give access without
    // locking it.
    uint8_t* image = replacement->Image();
    replacement.reset();
    std::vector<uint8_t> mask(64, 1);
    const Name name("__KZR__tex/box");
    const Name rep("__KZR__tex/rep");
    mGfx->RegisterBlendedTexture(name.c_str(), mask.data(), reinterpret_cast<uint8_t*>(const_cast<char*>(rep.c_str())));
    mResources.clear(); // the resource manager lets go of it

    // The test and the resource map have both let go, so the registration is what keeps the image
    // alive. Without that hold, replacementData would dangle.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(mGfx->mTexturing.mMaskedTextures.at("tex/box").replacementData, image);
    mGfx->UnregisterBlendedTexture(name.c_str());
    // Unregistering has to drop the last reference, or a replacement would stay in memory for
    // good.
    EXPECT_TRUE(watch.expired());
}

TEST_F(ResourceTextures, MaskAndReplacementImportOnTheirOwnUnits) {
    std::vector<uint8_t> mask(64, 0);
    mask[1] = 1;
    std::vector<uint8_t> replacement(128, 0);
    replacement[0] = 0xF8; // red, opaque
    replacement[1] = 0x01;
    Box();
    const Name name("__KZR__tex/box");
    mGfx->RegisterBlendedTexture(name.c_str(), mask.data(), replacement.data());
    LoadByName(name);
    ASSERT_TRUE(Zdp().loaded_texture[0].masked);

    mGfx->ImportTextureMask(2, 0);
    ASSERT_THAT(mApi.mUploads, SizeIs(1));
    EXPECT_EQ(LastUpload().width, 8u);
    EXPECT_EQ(LastUpload().height, 8u);
    // Mask bytes become alpha on black: byte 0 gives alpha 0 and byte 1 gives 255.
    EXPECT_THAT(LastUpload().Texels(0, 0, 2), ElementsAre(0, 0, 0, 0, 0, 0, 0, 255));
    mGfx->ImportTextureMask(2, 0);
    EXPECT_THAT(mApi.mUploads, SizeIs(1)); // cached by the mask's address

    mGfx->ImportTexture(4, 0, true);
    ASSERT_THAT(mApi.mUploads, SizeIs(2));
    // The bytes F8 01 are one big-endian texel with five bits a colour and one of alpha: red 31
    // widens to 255 and the alpha bit makes it opaque.
    EXPECT_THAT(LastUpload().Texels(0, 0), ElementsAre(255, 0, 0, 255));
    EXPECT_THAT(mApi.Calls("SelectTexture("),
                ElementsAre("SelectTexture(2, 1)", "SelectTexture(2, 1)", "SelectTexture(4, 2)"));
    bool keyedByReplacement = false;
    for (const auto& [key, value] : mGfx->mTexturing.mTextureCache.map) {
        // The replacement must have a key of its own. Under the address of the original image,
        // either one could be returned for the other.
        keyedByReplacement |= key.texture_addr == replacement.data();
    }
    EXPECT_TRUE(keyedByReplacement);
}

TEST_F(ResourceTextures, ReadyImageUploadsAsIsAndAShortOneIsRefused) {
    Fakes::LogCapture log;
    auto image = MakeTexture("tex/img", std::vector<uint8_t>(4 * 4 * 4, 0x80), 4, 4, Rastra::TextureType::RGBA32bpp,
                             Rastra::TEX_FLAG_LOAD_AS_IMG);
    ResourceTimg(0, 2, 4, image);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 15, 0);
    Tile(0, 0, 2, 1, 0);
    TileTexels(0, 4, 4);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(LastUpload().width, 4u);
    EXPECT_EQ(LastUpload().height, 4u);
    // The 64 bytes go up unchanged, although the tile says 16-bit: the image flag makes the pixels
    // count as finished RGBA.
    EXPECT_EQ(LastUpload().rgba, image->ImageData);

    image->Height = 40; // the metadata claims more than the image holds
    ResourceTimg(0, 2, 4, image);
    mGfx->GfxDpLoadBlock(7, 0, 0, 15, 0);
    // Without this the import would find the earlier upload in the cache, and the empty upload
    // list below would prove nothing.
    mGfx->TextureCacheClear();
    mApi.mUploads.clear();
    mGfx->ImportTexture(0, 0, false);
    EXPECT_TRUE(mApi.mUploads.empty());
    // The need comes from the metadata, 4 * 40 * 4 = 640 bytes, and is compared with the 64 that
    // the image holds.
    EXPECT_TRUE(
        log.Contains("[error] ImportTextureImg: 4x40 image of tile 0 needs 640 bytes but has 64; not uploaded"));
}

TEST_F(ResourceTextures, RawImageUploadsWholeWhenItMatchesTheScaledTile) {
    // An RGBA32 picture standing for an 8 x 8 16-bit texture: twice the bytes per row.
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = static_cast<uint8_t>(i);
    }
    auto raw = MakeTexture("tex/raw", pixels, 8, 8, Rastra::TextureType::RGBA32bpp, Rastra::TEX_FLAG_LOAD_AS_RAW);
    // The tile's row of 16 bytes doubles to the picture's 32, and the load of 128 bytes to its
    // 256.
    raw->HByteScale = 2.0f;
    ResourceTimg(0, 2, 8, raw);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 63, 0);
    Tile(0, 0, 2, 2, 0);
    TileTexels(0, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(LastUpload().width, 8u);
    EXPECT_EQ(LastUpload().height, 8u);
    EXPECT_EQ(LastUpload().rgba, pixels);
}

TEST_F(ResourceTextures, RawImageOfAnotherShapeIsCopiedRowByRow) {
    // 16 bytes per row in the image, 4 rows, for a tile that reads 8-byte lines: copied, then sized by the image.
    std::vector<uint8_t> pixels(64);
    for (size_t i = 0; i < pixels.size(); i++) {
        // Values from 100 to 163 do not repeat, so a row that is copied twice or to the wrong
        // place shows up.
        pixels[i] = static_cast<uint8_t>(100 + i);
    }
    auto raw = MakeTexture("tex/raw2", pixels, 4, 4, Rastra::TextureType::RGBA32bpp, Rastra::TEX_FLAG_LOAD_AS_RAW);
    raw->HByteScale = 2.0f;
    ResourceTimg(0, 2, 4, raw);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 15, 0); // 32 bytes, scaled to 64
    Tile(0, 0, 2, 1, 0);
    TileTexels(0, 4, 4);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(LastUpload().width, 4u);
    EXPECT_EQ(LastUpload().height, 4u);
    EXPECT_EQ(LastUpload().rgba, pixels);
}

TEST_F(ResourceTextures, ResourceLoadIsNotShadowedByOlderTextureMemory) {
    const std::vector<uint8_t> console(128, 0x00); // transparent black
    Timg(0, 2, 8, console.data());
    Tile(7, 0, 2, 0, 0);
    // Leaves a copy of the black image at word 0 of texture memory, the same place the resource
    // load below goes to.
    mGfx->GfxDpLoadBlock(7, 0, 0, 63, 0);

    auto texture = Box("tex/box", 0xFF); // opaque white
    ResourceTimg(0, 2, 8, texture);
    mGfx->GfxDpLoadBlock(7, 0, 0, 63, 0);
    Tile(0, 0, 2, 2, 0);
    TileTexels(0, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    // The slot points at the resource's own image, not at the older copy in texture memory, which
    // would upload as transparent black.
    EXPECT_EQ(Zdp().loaded_texture[0].addr, texture->Image());
    EXPECT_THAT(LastUpload().Texels(0, 0), ElementsAre(255, 255, 255, 255));
}

TEST_F(ResourceTextures, TextureImageTracesFollowTheDrawLog) {
    const std::vector<uint8_t> image(64);
    TexList dl;
    dl.SetTimg(0, 2, 4, image.data()).SetTile(1, 0, 2, 1, 0).End();
    Rastra::gPortServices.drawLog = true;
    testing::internal::CaptureStderr();
    Run(dl);
    const std::string err = testing::internal::GetCapturedStderr();
    // The flag is global. Left on, it would add trace lines to the output that other tests capture
    // and compare.
    Rastra::gPortServices.drawLog = false;
    EXPECT_THAT(err, HasSubstr(fmt::format("[timg] w1=0x{:x} -> {} fmt=0 siz=2 from list {}\n",
                                           reinterpret_cast<uintptr_t>(image.data()),
                                           static_cast<const void*>(image.data()), static_cast<void*>(dl.Data()))));
}

TEST_F(ResourceTextures, DrawLogSequenceShowsTheFollowingCommandsAndCalledLists) {
    Fakes::ScopedEnv seq("PORT_DRAWLOG_SEQ", std::string("1"));
    const std::vector<uint8_t> image(64);
    TexList sub;
    sub.SetTile(2, 0, 2, 1, 0).End();
    TexList dl;
    dl.SetTimg(0, 2, 4, image.data()).SetTile(1, 0, 2, 1, 0);
    dl.Add(uint64_t{0xDE} << 24, sub.Addr()).End();
    Rastra::gPortServices.drawLog = true;
    testing::internal::CaptureStderr();
    Run(dl);
    const std::string err = testing::internal::GetCapturedStderr();
    Rastra::gPortServices.drawLog = false;
    // Counted from the image command, +1 is the tile command: opcode F5, size 2 at bit 19 and one
    // word per line at bit 9 make f5100200.
    EXPECT_THAT(err, HasSubstr(fmt::format("    +1: f5100200 {:016x}\n", dl[1].words.w1)));
    EXPECT_THAT(err, HasSubstr(fmt::format("    +2: de000000 {:016x}\n", sub.Addr())));
    EXPECT_THAT(err, HasSubstr("    +3: df000000 0000000000000000\n"));
    // Records of the called list are numbered from 0 in that list, and its dump stops at its own
    // end command.
    EXPECT_THAT(err, HasSubstr(fmt::format("         0: f5100200 {:016x}\n", sub[0].words.w1)));
    EXPECT_THAT(err, HasSubstr("         1: df000000 0000000000000000\n"));
    EXPECT_THAT(err, HasSubstr(fmt::format("  sub +1 -> {}\n", reinterpret_cast<void*>(dl[1].words.w1))));
    // The end command at +3 closes the dump, so whatever lies behind the list is not followed.
    EXPECT_THAT(err, ::testing::Not(HasSubstr("sub +4")));
}

} // namespace
