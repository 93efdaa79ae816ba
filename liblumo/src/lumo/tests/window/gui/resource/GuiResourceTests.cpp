/*
 * Checks that the GUI texture and font factories turn file bytes into resources, and that
 * LooksLikeFont tells fonts from other data. Most factory tests build a File and its init data in
 * memory and hand both straight to ReadResource; one goes through the resource manager, which
 * needs the factories registered before it loads. PNG inputs are generated from known pixels so
 * that the decoded bytes can be written out, and refusals are told apart by the captured log,
 * since they all come back as null.
 */
#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/binarytools/BinaryReader.h"
#include "lumo/utils/binarytools/MemoryStream.h"
#include "lumo/window/gui/resource/Font.h"
#include "lumo/window/gui/resource/FontCheck.h"
#include "lumo/window/gui/resource/FontFactory.h"
#include "lumo/window/gui/resource/GuiTexture.h"
#include "lumo/window/gui/resource/GuiTextureFactory.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/LogCapture.h"
#include "fakes/PngWriter.h"
#include "fakes/ResourceSetup.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
using Fakes::LogCapture;
using Fakes::PngWriter;

// The buffer keeps all the bytes, prefix included; payloadStart goes both to BufferOffset and to
// the reader's stream, so the two agree on where the payload begins.
std::shared_ptr<Lumo::File> FileOf(const std::string& bytes, size_t payloadStart = 0) {
    auto file = std::make_shared<Lumo::File>();
    file->Buffer = std::make_shared<std::vector<char>>(bytes.begin(), bytes.end());
    file->BufferOffset = payloadStart;
    file->Reader =
        std::make_shared<Lumo::BinaryReader>(std::make_shared<Lumo::MemoryStream>(file->Buffer, payloadStart));
    file->IsLoaded = true;
    return file;
}

// Format is left at its default, which the factories have to accept as binary; a test of another
// format sets it afterwards.
std::shared_ptr<Lumo::ResourceInitData> Header(uint32_t type, const std::string& path) {
    auto initData = std::make_shared<Lumo::ResourceInitData>();
    initData->Identifier = Lumo::ResourceIdentifier(path, 0, nullptr);
    initData->Type = type;
    initData->ResourceVersion = 0;
    initData->Id = 0;
    return initData;
}

// The cast gives null for a refused file and also for a resource of another type, so a non-null
// result proves both the decoding and the type.
std::shared_ptr<Lumo::GuiTexture> ReadTexture(const std::string& bytes) {
    Lumo::ResourceFactoryBinaryGuiTextureV0 factory;
    return std::dynamic_pointer_cast<Lumo::GuiTexture>(
        factory.ReadResource(FileOf(bytes), Header(Lumo::GUI_TEXTURE_RESOURCE_TYPE, "image.png")));
}

TEST(GuiTextureFactory, DecodesAPalettePngToRgba) {
    // The indices make rows of two: red green, blue red, green blue. Swapping width and height
    // would leave the same run of bytes, so the two dimensions are checked on their own.
    const std::string png = PngWriter::Palette(2, 3, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {0, 1, 2, 0, 1, 2});
    const auto texture = ReadTexture(png);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Metadata.Width, 2);
    EXPECT_EQ(texture->Metadata.Height, 3);
    // The pointer size is the length of the encoded PNG, not of the 24 decoded bytes (2 * 3 * 4)
    // at the raw pointer, so it does not tell how far Data can be read.
    EXPECT_EQ(texture->GetPointerSize(), png.size());
    EXPECT_EQ(texture->GetRawPointer(), texture->Data);
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                           255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(texture->Data, texture->Data + 24), expected);
}

TEST(GuiTextureFactory, ExpandsGreyToOpaqueRgba) {
    const auto texture = ReadTexture(PngWriter::Grey(2, 2, {0, 64, 128, 255}));
    ASSERT_NE(texture, nullptr);
    // Each grey value is repeated for red, green and blue and gets alpha 255, so 64 becomes 64,
    // 64, 64, 255.
    const std::vector<uint8_t> expected = {0, 0, 0, 255, 64, 64, 64, 255, 128, 128, 128, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(texture->Data, texture->Data + 16), expected);
}

TEST(GuiTextureFactory, RefusesWhatDoesNotDecodeWithTheDecodersReason) {
    const std::string png = PngWriter::Grey(2, 2, {1, 2, 3, 4});
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"text", "just a line of text\n"},
        {"empty", ""},
        {"truncated", png.substr(0, png.size() / 2)},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(ReadTexture(c.Bytes), nullptr) << c.Name;
        EXPECT_TRUE(log.Contains("[error] Error loading imgui texture ")) << c.Name << ": " << log.Text();
    }
    // The loop checks only the common prefix, as the reason after it depends on the input; the
    // text case is read again to pin its reason.
    LogCapture log;
    ReadTexture("just a line of text\n");
    EXPECT_TRUE(log.Contains("[error] Error loading imgui texture unknown image type")) << log.Text();
}

TEST(GuiTextureFactory, DecodesFromTheFirstByteWhateverTheReaderPosition) {
    const std::string png = PngWriter::Grey(1, 1, {9});
    Lumo::ResourceFactoryBinaryGuiTextureV0 factory;
    // The reader starts at byte 8, just past the PNG signature. A factory that decoded from there
    // would find no signature and return null, so success shows that it uses the buffer from byte
    // 0.
    const auto texture = std::dynamic_pointer_cast<Lumo::GuiTexture>(
        factory.ReadResource(FileOf(png, 8), Header(Lumo::GUI_TEXTURE_RESOURCE_TYPE, "image.png")));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Data[0], 9);
}

TEST(GuiResourceFactories, RefuseAHeaderThatIsNotBinary) {
    auto header = Header(Lumo::FONT_RESOURCE_TYPE, "font.ttf");
    header->Format = Lumo::RESOURCE_FORMAT_XML;
    LogCapture log;
    Lumo::ResourceFactoryBinaryFontV0 fonts;
    Lumo::ResourceFactoryBinaryGuiTextureV0 textures;
    EXPECT_EQ(fonts.ReadResource(FileOf("abc"), header), nullptr);
    EXPECT_EQ(textures.ReadResource(FileOf("abc"), header), nullptr);
    // The bytes "abc" are no image, so null alone would not show why the texture was refused; two
    // messages show that both factories stopped at the format.
    EXPECT_EQ(log.Count("resource file format does not match factory format."), 2u);
}

TEST(FontFactory, CopiesTheWholeFile) {
    std::string bytes(120000, '\0');
    for (size_t i = 0; i < bytes.size(); i++) {
        // The first byte is 0 and the second is 221, the low byte of 989, so a copy that ended at
        // a zero byte would fail the comparison.
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    }
    Lumo::ResourceFactoryBinaryFontV0 factory;
    const auto font = std::dynamic_pointer_cast<Lumo::Font>(
        factory.ReadResource(FileOf(bytes), Header(Lumo::FONT_RESOURCE_TYPE, "big.ttf")));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->DataSize, 120000u);
    EXPECT_EQ(font->GetPointerSize(), 120000u);
    EXPECT_EQ(font->GetRawPointer(), font->Data.get());
    EXPECT_EQ(std::memcmp(font->Data.get(), bytes.data(), bytes.size()), 0);
}

TEST(FontFactory, AFontBehindABinaryHeaderHoldsOnlyThePayload) {
    const std::string payload = "FONTBYTES";
    // Unlike a texture, a font is taken from the payload offset: of these 73 bytes only the last 9
    // may reach it.
    const std::string bytes = std::string(64, 'h') + payload;
    Lumo::ResourceFactoryBinaryFontV0 factory;
    const auto font = std::dynamic_pointer_cast<Lumo::Font>(
        factory.ReadResource(FileOf(bytes, 64), Header(Lumo::FONT_RESOURCE_TYPE, "headed.ttf")));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->DataSize, payload.size());
    EXPECT_EQ(std::string(font->Data.get(), font->DataSize), payload);
}

TEST(GuiResourceFactories, LoadThroughTheResourceManagerWithACallersHeader) {
    Fakes::Watchdog watchdog("gui resources");
    Fakes::ResourceSetup setup(1);
    const std::string png = PngWriter::Grey(3, 1, {10, 20, 30});
    setup.Init({setup.Folder("assets", {{"textures/logo.png", png}, {"fonts/a.ttf", "font bytes"}})});
    auto loader = setup.Manager->GetResourceLoader();
    ASSERT_TRUE(loader->RegisterResourceFactory(std::make_shared<Lumo::ResourceFactoryBinaryGuiTextureV0>(), 0,
                                                "GuiTexture", Lumo::GUI_TEXTURE_RESOURCE_TYPE, 0));
    ASSERT_TRUE(loader->RegisterResourceFactory(std::make_shared<Lumo::ResourceFactoryBinaryFontV0>(), 0, "Font",
                                                Lumo::FONT_RESOURCE_TYPE, 0));

    // The files on disk are bare content without a resource header, so the type comes from the
    // init data passed here.
    const auto texture = setup.Manager->LoadResource<Lumo::GuiTexture>(
        "textures/logo.png", false, Header(Lumo::GUI_TEXTURE_RESOURCE_TYPE, "textures/logo.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Metadata.Width, 3);
    // With four bytes per pixel, index 4 is the red byte of the second pixel, whose grey value is
    // 20.
    EXPECT_EQ(texture->Data[4], 20);

    const auto font =
        setup.Manager->LoadResource<Lumo::Font>("fonts/a.ttf", false, Header(Lumo::FONT_RESOURCE_TYPE, "fonts/a.ttf"));
    ASSERT_NE(font, nullptr);
    // These bytes are no real font and still load: the factory copies the content without judging
    // it.
    EXPECT_EQ(std::string(font->Data.get(), font->DataSize), "font bytes");
}

TEST(FontCheck, TellsFontsFromOtherBytes) {
    const std::vector<char> font = Fakes::ImGuiHeadless::DefaultFontFile();
    EXPECT_TRUE(Lumo::LooksLikeFont(font.data(), font.size()));
    // Cut short: the table directory points past the end.
    EXPECT_FALSE(Lumo::LooksLikeFont(font.data(), font.size() / 2));
    // One byte short of the 12-byte header that a font file starts with.
    EXPECT_FALSE(Lumo::LooksLikeFont(font.data(), 11));
    EXPECT_FALSE(Lumo::LooksLikeFont(nullptr, 0));
    // Longer than that header, so it has to be refused for its content and not for its length.
    const std::string text = "this is a text file, not a font at all";
    EXPECT_FALSE(Lumo::LooksLikeFont(text.data(), text.size()));

    // A collection whose first font is the same font.
    std::string collection("ttcf\x00\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x10", 16);
    std::string shifted(font.begin(), font.end());
    // Table offsets count from the start of the collection file, so move them by the 16-byte prefix.
    const uint16_t tables = Lumo::LoadBe16(shifted.data() + 4);
    // The table records follow the 12-byte header, 16 bytes each, with the offset at byte 8 of a
    // record: the first offset is at 20, the second at 36.
    for (uint16_t i = 0; i < tables; i++) {
        char* offset = shifted.data() + 12 + i * 16 + 8;
        Lumo::StoreBe32(offset, Lumo::LoadBe32(offset) + 16);
    }
    // The prefix gives 0x10 as the start of its first font, so the font must follow it directly.
    collection += shifted;
    EXPECT_TRUE(Lumo::LooksLikeFont(collection.data(), collection.size()));
}

} // namespace
