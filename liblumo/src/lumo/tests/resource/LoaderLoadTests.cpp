/*
 * Covers the two halves of loading a resource: the registry that maps format, type and version to
 * a factory, and the load that picks a header, prepares a reader and calls that factory. A header
 * comes either from the file's own first 64 bytes or from the caller, and which one applies
 * decides the payload offset and byte order. The load changes its arguments, since the reader and
 * offset end up in the file and the identifier in the header, and the tests inspect them there.
 * Failed loads return null, and the captured log tells which step stopped.
 */
#include "ResourceTestSupport.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/factory/JsonFactory.h"
#include "lumo/resource/type/Json.h"
#include "lumo/resource/type/Shader.h"

#include "fakes/BinaryResource.h"
#include "fakes/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using Lumo::File;
using Lumo::ResourceIdentifier;
using Lumo::ResourceLoader;
using ResourceTesting::CallerHeader;
using ResourceTesting::MakeFile;

// A new loader needs no manager for its built-in factories. They can be found by type code or by
// type name, under format 0 and version 0.
TEST(FactoryRegistry, RegistersJsonAndShaderAtConstruction) {
    ResourceLoader loader(nullptr);
    EXPECT_EQ(loader.GetResourceType("Json"), Fakes::kJsonType);
    EXPECT_EQ(loader.GetResourceType("Shader"), Fakes::kShaderType);
    EXPECT_NE(loader.GetFactory(0, Fakes::kJsonType, 0), nullptr);
    EXPECT_NE(loader.GetFactory(0, "Shader", 0), nullptr);
}

TEST(FactoryRegistry, RefusesASecondFactoryForTheSameKey) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_FALSE(loader.RegisterResourceFactory(std::make_shared<Lumo::ResourceFactoryBinaryJsonV0>(), 0, "Json",
                                                Fakes::kJsonType, 0));
    // The key is format, type code and version written one after another in decimal: 0, then
    // 1246973774 (0x4A534F4E, the letters JSON), then 0.
    EXPECT_TRUE(log.Contains("[error] Failed to register resource factory: factory with key 012469737740 already "
                             "exists"));
}

// A type name stands for one code only. The refused call must leave the first binding intact,
// which the last check confirms.
TEST(FactoryRegistry, RefusesANameAlreadyBoundToAnotherCode) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_FALSE(
        loader.RegisterResourceFactory(std::make_shared<Lumo::ResourceFactoryBinaryJsonV0>(), 0, "Json", 0x1234, 0));
    EXPECT_TRUE(log.Contains("[error] Failed to register resource factory: conflicting types for name Json"));
    EXPECT_EQ(loader.GetResourceType("Json"), Fakes::kJsonType);
}

// Reusing a name with its own code is no conflict, and version 1 forms a new key beside the
// built-in version 0.
TEST(FactoryRegistry, KeepsTheNameOfARefusedKeyAndAcceptsANewVersion) {
    ResourceLoader loader(nullptr);
    auto factory = std::make_shared<Lumo::ResourceFactoryBinaryJsonV0>();
    EXPECT_TRUE(loader.RegisterResourceFactory(factory, 0, "Json", Fakes::kJsonType, 1));
    EXPECT_EQ(loader.GetFactory(0, Fakes::kJsonType, 1), factory);
}

TEST(FactoryRegistry, UnknownTypeNameIsZeroAndNeverAdded) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_EQ(loader.GetResourceType("Font"), 0u);
    EXPECT_EQ(loader.GetFactory(0, "Font", 0), nullptr);
    EXPECT_TRUE(log.Contains("[error] Could not find resource type for name Font"));
    // Asked again on purpose: the failed lookups in between must not have added the name to the
    // registry.
    EXPECT_EQ(loader.GetResourceType("Font"), 0u);
}

TEST(FactoryRegistry, MissingFactoryNamesTheKeyInLettersAndHex) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    // The code 0x464F4E54 spells FONT, byte by byte from the high end, and the message shows it
    // both ways.
    EXPECT_EQ(loader.GetFactory(0, 0x464F4E54, 2), nullptr);
    EXPECT_TRUE(log.Contains("[error] GetFactory failed to find an import factory for resource of type FONT as hex: "
                             "0x464F4E54. Format: 0, Version: 2"));
}

// Exactly 64 bytes is the smallest file with a header of its own. Nothing is left for the payload,
// which must give an empty text in either byte order and not a failed read.
TEST(LoaderLoad, SixtyFourByteShaderHeaderLoadsAnEmptyText) {
    ResourceLoader loader(nullptr);
    for (int8_t byteOrder : {0, 1}) {
        SCOPED_TRACE(byteOrder);
        auto resource = loader.LoadResource(
            "s.shader", MakeFile(Fakes::MakeBinaryResource(byteOrder, Fakes::kShaderType, 0, 0, "")));
        auto shader = std::dynamic_pointer_cast<Lumo::Shader>(resource);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->Data, "");
        // The binary header carries no path, so the resource takes the one it was requested under.
        EXPECT_EQ(shader->GetInitData()->Identifier.GetPath(), "s.shader");
    }
}

TEST(LoaderLoad, PayloadReaderUsesTheFilesByteOrder) {
    ResourceLoader loader(nullptr);
    auto file = MakeFile(Fakes::MakeBinaryResource(1, Fakes::kShaderType, 0, 0, "x"));
    ASSERT_NE(loader.LoadResource("s", file), nullptr);
    // The file keeps the reader that the load created. std::get throws if the variant holds the
    // XML alternative, so this also proves a binary reader was chosen.
    const auto& reader = std::get<std::shared_ptr<Lumo::BinaryReader>>(file->Reader);
    EXPECT_EQ(reader->GetEndianness(), Lumo::Endianness::Big);
}

// Two steps report the failure: the header parser gives the sizes, then the load says that it has
// no header to go on with.
TEST(LoaderLoad, ShortFileWithoutHeaderFailsWithBothMessages) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_EQ(loader.LoadResource("tiny", MakeFile(std::vector<char>(63, 1))), nullptr);
    EXPECT_TRUE(log.Contains("Got 63 bytes and needed 64 bytes."));
    EXPECT_TRUE(log.Contains("[error] Failed to load resource: initData is null"));
}

// The header is settled before the file is looked at. With neither, the missing header is
// reported; only a caller's header gets the load as far as noticing the missing file.
TEST(LoaderLoad, NoHeaderAndNoFile) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_EQ(loader.LoadResource("nothing", nullptr), nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to load resource: initData is null"));

    EXPECT_EQ(loader.LoadResource("nofile", nullptr, CallerHeader(Fakes::kShaderType)), nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to load file for resource nofile."));
}

// The header itself is valid, so the load stops at the factory lookup. The registry logs the type,
// then the load adds the resource's path.
TEST(LoaderLoad, UnknownTypeCodeFindsNoFactory) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_EQ(loader.LoadResource("blob", MakeFile(Fakes::MakeBinaryResource(1, 0x4F424C42, 0, 0, "raw"))), nullptr);
    EXPECT_TRUE(log.Contains("GetFactory failed to find an import factory for resource of type OBLB"));
    EXPECT_TRUE(log.Contains("[error] LoadResource failed to find factory for resource blob"));
}

// When the file starts with a header of the same type as the caller's, those 64 bytes are skipped
// and do not become part of the text.
TEST(LoaderLoad, CallerHeaderOverAFileWithItsOwnMatchingHeaderSkipsIt) {
    ResourceLoader loader(nullptr);
    auto file = MakeFile(Fakes::MakeBinaryResource(1, Fakes::kShaderType, 0, 0, "body"));
    auto shader =
        std::dynamic_pointer_cast<Lumo::Shader>(loader.LoadResource("s", file, CallerHeader(Fakes::kShaderType)));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->Data, "body");
    EXPECT_EQ(file->BufferOffset, 64u);
}

// The file's header names another type, so it is taken for payload and reading begins at offset 0.
TEST(LoaderLoad, CallerHeaderOverAFileWithAnotherTypesHeaderReadsFromTheStart) {
    ResourceLoader loader(nullptr);
    auto bytes = Fakes::MakeBinaryResource(1, Fakes::kJsonType, 0, 0, "body");
    auto file = MakeFile(bytes);
    auto shader =
        std::dynamic_pointer_cast<Lumo::Shader>(loader.LoadResource("s", file, CallerHeader(Fakes::kShaderType)));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(file->BufferOffset, 0u);
    // The header's first byte is the byte order 1, and its custom flag 0 ends the text.
    EXPECT_EQ(shader->Data, std::string("\x01\x00", 2));
}

// The file's first byte says big-endian, but the caller's header wins and its byte order is
// little-endian. The file's own header serves here only to find the payload.
TEST(LoaderLoad, CallerHeaderReadsLittleEndianWhateverTheFileSays) {
    ResourceLoader loader(nullptr);
    auto file = MakeFile(Fakes::MakeBinaryResource(1, Fakes::kShaderType, 0, 0, "x"));
    ASSERT_NE(loader.LoadResource("s", file, CallerHeader(Fakes::kShaderType)), nullptr);
    EXPECT_EQ(std::get<std::shared_ptr<Lumo::BinaryReader>>(file->Reader)->GetEndianness(), Lumo::Endianness::Little);
}

// With a header from the caller an empty file is valid input: nothing has to be parsed from it,
// and the text has size 0.
TEST(LoaderLoad, EmptyShaderFileWithCallerHeaderIsAnEmptyText) {
    ResourceLoader loader(nullptr);
    auto shader = std::dynamic_pointer_cast<Lumo::Shader>(
        loader.LoadResource("empty.glsl", MakeFile({}), CallerHeader(Fakes::kShaderType)));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetPointerSize(), 0u);
}

TEST(LoaderLoad, PayloadStartPastTheEndIsRefused) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    auto file = MakeFile(Fakes::Bytes("short"));
    // The buffer holds 5 bytes, so an offset of 4096 points far outside it. The load has to notice
    // this before a factory reads anything.
    file->BufferOffset = 4096;
    EXPECT_EQ(loader.LoadResource("s", file, CallerHeader(Fakes::kShaderType)), nullptr);
    // The number is the shader type code in decimal, 0x53484144 in hex, followed by the resource's
    // path.
    EXPECT_TRUE(log.Contains("[error] Failed to load resource: File has Reader (1397244228 - s)"));
}

TEST(LoaderLoad, HeaderWithEmptyPathTakesTheRequestedIdentifier) {
    ResourceLoader loader(nullptr);
    auto header = CallerHeader(Fakes::kShaderType);
    const ResourceIdentifier requested("req/path", 77, nullptr);
    ASSERT_NE(loader.LoadResource(requested, MakeFile(Fakes::Bytes("t")), header), nullptr);
    // The load writes into the header object the caller passed in. An empty path means that the
    // whole identifier is taken over, owner 77 included.
    EXPECT_EQ(header->Identifier, requested);
}

// Path and owner are settled separately. The header's own path stays, owner 0 counts as not stated
// and becomes 77, and a stated owner such as 5 is kept.
TEST(LoaderLoad, HeaderWithOwnPathKeepsItButTakesAMissingOwner) {
    ResourceLoader loader(nullptr);
    auto header = CallerHeader(Fakes::kShaderType);
    header->Identifier = ResourceIdentifier("own/path", 0, nullptr);
    ASSERT_NE(loader.LoadResource(ResourceIdentifier("req/path", 77, nullptr), MakeFile(Fakes::Bytes("t")), header),
              nullptr);
    EXPECT_EQ(header->Identifier.GetPath(), "own/path");
    EXPECT_EQ(header->Identifier.GetOwner(), 77u);

    auto owned = CallerHeader(Fakes::kShaderType);
    owned->Identifier = ResourceIdentifier("own/path", 5, nullptr);
    ASSERT_NE(loader.LoadResource(ResourceIdentifier("req/path", 77, nullptr), MakeFile(Fakes::Bytes("t")), owned),
              nullptr);
    EXPECT_EQ(owned->Identifier.GetOwner(), 5u);
}

// Without a manager the hash cannot be turned into a path, so messages show the decimal number in
// its place.
TEST(LoaderLoad, HashIdentifierWithoutManagerIsNamedByItsNumber) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    EXPECT_EQ(loader.LoadResource(ResourceIdentifier(uint64_t{1234}, 0, nullptr), MakeFile(std::vector<char>(10, 'a'))),
              nullptr);
    EXPECT_TRUE(log.Contains("File: 1234. Got 10 bytes"));
}

// The built-in factories are registered under format 0 only, while an XML file gets format 1.
// Parsing therefore succeeds and the document stays in the file, but the lookup finds nothing.
TEST(LoaderLoad, XmlResourceFindsNoFactory) {
    Fakes::LogCapture log;
    auto manager = std::make_shared<Lumo::ResourceManager>(nullptr, nullptr);
    ResourceLoader loader(manager);
    auto file = MakeFile(Fakes::Bytes("<Json Version=\"0\"/>"));
    EXPECT_EQ(loader.LoadResource("doc.xml", file), nullptr);
    EXPECT_TRUE(std::get<std::shared_ptr<tinyxml2::XMLDocument>>(file->Reader) != nullptr);
    EXPECT_TRUE(log.Contains("Format: 1, Version: 0"));
    EXPECT_TRUE(log.Contains("[error] LoadResource failed to find factory for resource doc.xml"));
}

// The caller's format decides how the file is read; its content is not used to correct it. After
// the failed parse the file holds the XML alternative with a null document, so code that uses the
// reader must check the pointer as well as the alternative.
TEST(LoaderLoad, XmlFormatStatedOverTextThatIsNotXmlLeavesNoDocument) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    auto header = CallerHeader(Fakes::kJsonType);
    header->Format = Lumo::RESOURCE_FORMAT_XML;
    auto file = MakeFile(Fakes::Bytes("{\"not\": \"xml\"}"));
    EXPECT_EQ(loader.LoadResource("x", file, header), nullptr);
    EXPECT_EQ(std::get<std::shared_ptr<tinyxml2::XMLDocument>>(file->Reader), nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to parse XML file x. Error: "));
}

} // namespace
