/*
 * Checks how a resource header is obtained from each of its sources: the 64-byte binary block, a
 * JSON .meta file, and the root element of an XML document. A loader turns the source into one
 * header record, and the tests compare its fields, the log text and the file's payload offset.
 * Failures take three forms that callers must tell apart: a header left at its defaults, a null
 * header, or an exception. Looking up a type by name needs a resource manager, so those tests
 * share a fixture that supplies one, while the others pass null.
 */
#include "ResourceTestSupport.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/utils/binarytools/BinaryReader.h"
#include "lumo/utils/binarytools/MemoryStream.h"

#include "fakes/BinaryResource.h"
#include "fakes/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lumo::Endianness;
using Lumo::File;
using Lumo::ResourceLoader;
using ResourceTesting::MakeFile;

// One binary header to write and read back. Version is unsigned here but signed in the parsed
// header, so 0xFFFFFFFF comes back as -1.
struct HeaderCase {
    const char* Name;
    int8_t ByteOrder;
    bool IsCustom;
    uint32_t Version;
    uint64_t Id;
    // Value handed to the header builder for the bytes that carry no field; the parsed result must
    // not depend on it.
    char Filler;
};

class BinaryHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BinaryHeader, ReadsEveryFieldInTheHeadersByteOrder) {
    const auto& c = GetParam();
    auto bytes = Fakes::MakeBinaryResource(c.ByteOrder, Fakes::kJsonType, c.Version, c.Id, "{}", c.IsCustom, c.Filler);
    // The reader is handed over without a byte order, so the header's first byte has to settle it
    // before any field wider than one byte is read.
    auto reader = std::make_shared<Lumo::BinaryReader>(
        std::make_shared<Lumo::MemoryStream>(std::make_shared<std::vector<char>>(bytes), 0));

    auto header = ResourceLoader::ReadResourceInitDataBinary("a/b.json", reader);

    EXPECT_EQ(header->Identifier.GetPath(), "a/b.json");
    // The raw byte is kept and not reduced to 0 or 1: an input of -1 must still be -1 afterwards.
    EXPECT_EQ(static_cast<int32_t>(header->ByteOrder), c.ByteOrder);
    EXPECT_EQ(header->IsCustom, c.IsCustom);
    EXPECT_EQ(header->Type, Fakes::kJsonType);
    EXPECT_EQ(header->ResourceVersion, static_cast<int32_t>(c.Version));
    EXPECT_EQ(header->Id, c.Id);
    EXPECT_EQ(header->Format, Lumo::RESOURCE_FORMAT_BINARY);
}

// The first two Ids are made of eight different bytes, so a missed or doubled swap cannot go
// unnoticed.
INSTANTIATE_TEST_SUITE_P(ByteOrders, BinaryHeader,
                         ::testing::Values(HeaderCase{"Little", 0, false, 3, 0x0102030405060708ull, 0},
                                           HeaderCase{"Big", 1, true, 7, 0x1122334455667788ull, 0},
                                           // Any other non-zero byte also swaps and is kept as it was read.
                                           HeaderCase{"AllOnesMeansSwapped", -1, false, 0xFFFFFFFF, 42, 0},
                                           HeaderCase{"TailMayHoldAnything", 1, false, 0, 1, static_cast<char>(0xA5)}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The parameterized tests register as ByteOrders/BinaryHeader, so this plain test can use the name
// BinaryHeader without mixing fixtures in one suite.
TEST(BinaryHeader, TypeCodeIsStoredAsItsLettersInBigEndianAndReversedInLittle) {
    const auto big = Fakes::MakeBinaryResource(1, Fakes::kJsonType, 0, 0, "");
    const auto little = Fakes::MakeBinaryResource(0, Fakes::kJsonType, 0, 0, "");
    // The type code sits at offset 4 and is 4 bytes long. It is written as a number, so
    // little-endian files show its letters backwards.
    EXPECT_EQ(std::string(big.begin() + 4, big.begin() + 8), "JSON");
    EXPECT_EQ(std::string(little.begin() + 4, little.begin() + 8), "NOSJ");
}

// A missing reader is logged but still gives a usable header that carries the requested path, so
// callers cannot detect this failure by testing for null.
TEST(BinaryHeader, WithoutReaderGivesTheDefaultsAndSaysWhy) {
    Fakes::LogCapture log;
    auto header = ResourceLoader::ReadResourceInitDataBinary("x.bin", nullptr);
    EXPECT_EQ(header->Identifier.GetPath(), "x.bin");
    EXPECT_EQ(header->Type, 0u);
    EXPECT_EQ(header->ResourceVersion, -1);
    EXPECT_EQ(header->Id, 0xDEADBEEFDEADBEEFull);
    EXPECT_TRUE(log.Contains("[error] Error reading KZR header from Binary: No header buffer document for file x.bin"));
}

// Version -1 marks a version that was never stated, which differs from the 0 that an XML root
// without a Version attribute gets.
TEST(ResourceInitData, DefaultsAreThoseOfAHeaderNobodyStated) {
    auto header = ResourceLoader::CreateDefaultResourceInitData();
    EXPECT_TRUE(header->Identifier.IsPath());
    EXPECT_EQ(header->Identifier.GetPath(), "");
    EXPECT_EQ(header->Identifier.GetOwner(), 0u);
    EXPECT_EQ(header->Identifier.GetParent(), nullptr);
    EXPECT_EQ(header->ByteOrder, Endianness::Little);
    EXPECT_EQ(header->Type, 0u);
    EXPECT_EQ(header->ResourceVersion, -1);
    EXPECT_EQ(header->Id, 0xDEADBEEFDEADBEEFull);
    EXPECT_FALSE(header->IsCustom);
    EXPECT_EQ(header->Format, 0u);
}

// 63 is the largest size that must fail, one byte short of the header.
TEST(LegacyHeader, SixtyThreeBytesAreTooFewForABinaryHeader) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    auto file = MakeFile(std::vector<char>(63, 'x'));

    EXPECT_EQ(loader.ReadResourceInitDataLegacy("short.bin", file), nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to parse ResourceInitData, buffer size too small. File: short.bin. Got 63 "
                             "bytes and needed 64 bytes."));
    // The payload start moves only once a header was really read, so a failed attempt leaves the
    // file as it was.
    EXPECT_EQ(file->BufferOffset, 0u);
}

// An empty file throws, unlike a short one, which gives null. Callers of this function need to be
// ready for both.
TEST(LegacyHeader, EmptyFileRaisesOutOfRange) {
    ResourceLoader loader(nullptr);
    EXPECT_THROW(loader.ReadResourceInitDataLegacy("empty.bin", MakeFile({})), std::out_of_range);
}

TEST(LegacyHeader, BinaryHeaderMovesThePayloadStartPastIt) {
    ResourceLoader loader(nullptr);
    auto file = MakeFile(Fakes::MakeBinaryResource(1, Fakes::kShaderType, 0, 9, "text"));
    auto header = loader.ReadResourceInitDataLegacy("s.bin", file);
    ASSERT_NE(header, nullptr);
    // The offset tells later readers where the payload begins: the text starts at byte 64.
    EXPECT_EQ(file->BufferOffset, 64u);
    EXPECT_EQ(header->Type, Fakes::kShaderType);
    EXPECT_EQ(header->Id, 9u);
}

TEST(DecodeASCII, GivesTheFourLettersHighByteFirst) {
    // Each byte is one ASCII letter: 0x4A is J, 0x53 is S, 0x4F is O and 0x4E is N.
    EXPECT_EQ(ResourceLoader::DecodeASCII(0x4A534F4E), "JSON");
    EXPECT_EQ(ResourceLoader::DecodeASCII(0x47544558), "GTEX");
}

// Header sources that need a resource manager: .meta side files and XML roots.
class LoaderWithManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The header tests use neither archives nor a pool, so null arguments are enough. The
        // fixture holds on to the manager, which keeps it alive while the loader is in use.
        mManager = std::make_shared<Lumo::ResourceManager>(nullptr, nullptr);
        mLoader = std::make_shared<ResourceLoader>(mManager);
    }

    std::shared_ptr<Lumo::ResourceManager> mManager;
    std::shared_ptr<ResourceLoader> mLoader;
};

TEST_F(LoaderWithManager, MetaFileStatesTheWholeHeader) {
    auto meta = MakeFile(Fakes::Bytes(R"({"path": "real/file.bin", "format": "XML", "type": "Shader", "version": 4,
                                          "isCustom": true})"));
    // The path inside the file replaces the requested "alias.bin", which lets one name stand for a
    // file stored elsewhere.
    auto header = mLoader->ReadResourceInitData("alias.bin", meta);
    EXPECT_EQ(header->Identifier.GetPath(), "real/file.bin");
    EXPECT_EQ(header->Format, Lumo::RESOURCE_FORMAT_XML);
    EXPECT_EQ(header->Type, Fakes::kShaderType);
    EXPECT_EQ(header->ResourceVersion, 4);
    EXPECT_TRUE(header->IsCustom);
    // A .meta file never states these.
    EXPECT_EQ(header->ByteOrder, Endianness::Little);
    EXPECT_EQ(header->Id, 0xDEADBEEFDEADBEEFull);
}

TEST_F(LoaderWithManager, MetaFileDefaultsToTheResourcesOwnPathAndBinaryFormat) {
    // The format is matched by exact case: "xml" is not "XML" and falls back to binary. A missing
    // path falls back to the requested one, and a missing isCustom to false.
    auto header = mLoader->ReadResourceInitData(
        "data.json", MakeFile(Fakes::Bytes(R"({"type": "Json", "version": 0, "format": "xml"})")));
    EXPECT_EQ(header->Identifier.GetPath(), "data.json");
    EXPECT_EQ(header->Format, Lumo::RESOURCE_FORMAT_BINARY);
    EXPECT_EQ(header->Type, Fakes::kJsonType);
    EXPECT_FALSE(header->IsCustom);
}

// An unknown type name is not an error at this stage. It becomes type 0, the same value the direct
// name lookup returns.
TEST_F(LoaderWithManager, MetaFileWithUnregisteredTypeNameGivesTypeZero) {
    auto header =
        mLoader->ReadResourceInitData("t.bin", MakeFile(Fakes::Bytes(R"({"type": "Texture", "version": 1})")));
    EXPECT_EQ(header->Type, 0u);
    EXPECT_EQ(mLoader->GetResourceType("Texture"), 0u);
}

struct BadMetaCase {
    const char* Name;
    const char* Text;
    // True if the text is not valid JSON at all, false if it parses but a field is absent or has
    // an unusable value.
    bool IsParseError;
};

// The base fixture is not parameterized, so the parameter interface is mixed in beside it.
class BadMetaFile : public LoaderWithManager, public ::testing::WithParamInterface<BadMetaCase> {};

TEST_P(BadMetaFile, RaisesTheJsonLibrarysError) {
    auto meta = MakeFile(Fakes::Bytes(GetParam().Text));
    // The two exception types are siblings, so an expectation for one cannot be met by the other.
    if (GetParam().IsParseError) {
        EXPECT_THROW(mLoader->ReadResourceInitData("x", meta), nlohmann::json::parse_error);
    } else {
        EXPECT_THROW(mLoader->ReadResourceInitData("x", meta), nlohmann::json::type_error);
    }
}

// The numeric cases must be refused and not cut to 32 bits: 4294967296 is 2^32 and would turn into
// 0, while -2147483649 lies one below the smallest 32-bit value. Type and version are mandatory;
// path and isCustom may be absent but must have the right type when present.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMetaFile,
    ::testing::Values(BadMetaCase{"Malformed", R"({"type": "Json", )", true}, BadMetaCase{"Empty", "", true},
                      // Comments are fine in a JSON resource but not in its .meta file.
                      BadMetaCase{"Comment", "// header\n{\"type\": \"Json\", \"version\": 0}", true},
                      BadMetaCase{"NoVersion", R"({"type": "Json"})", false},
                      BadMetaCase{"NoType", R"({"version": 0})", false},
                      BadMetaCase{"VersionIsText", R"({"type": "Json", "version": "0"})", false},
                      BadMetaCase{"VersionPast32Bits", R"({"type": "Json", "version": 4294967296})", false},
                      BadMetaCase{"VersionFloatPast32Bits", R"({"type": "Json", "version": 1e118})", false},
                      BadMetaCase{"VersionNegativePast32Bits", R"({"type": "Json", "version": -2147483649})", false},
                      BadMetaCase{"PathIsNumber", R"({"path": 5, "type": "Json", "version": 0})", false},
                      BadMetaCase{"IsCustomIsText", R"({"type": "Json", "version": 0, "isCustom": "yes"})", false},
                      BadMetaCase{"RootIsArray", R"([1, 2])", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The .meta text is valid here, yet type stays 0, because without a manager none of its fields is
// applied.
TEST(MetaFile, WithoutManagerGivesTheDefaultsAndSaysWhy) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    auto header = loader.ReadResourceInitData("m.bin", MakeFile(Fakes::Bytes(R"({"type": "Json", "version": 0})")));
    EXPECT_EQ(header->Type, 0u);
    EXPECT_TRUE(log.Contains("[error] Failed to read resource init data for m.bin: no ResourceManager available"));
}

// XML resources count as custom without saying so. A root with an unregistered name still gives a
// header, with type 0, and a missing Version attribute reads as 0.
TEST_F(LoaderWithManager, XmlRootNamesTheTypeAndItsVersionAttributeTheVersion) {
    auto header =
        mLoader->ReadResourceInitDataLegacy("ui.xml", MakeFile(Fakes::Bytes("<Shader Version=\"3\"><a/></Shader>")));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Format, Lumo::RESOURCE_FORMAT_XML);
    EXPECT_TRUE(header->IsCustom);
    EXPECT_EQ(header->Type, Fakes::kShaderType);
    EXPECT_EQ(header->ResourceVersion, 3);

    auto unversioned = mLoader->ReadResourceInitDataLegacy("u.xml", MakeFile(Fakes::Bytes("<Unknown/>")));
    EXPECT_EQ(unversioned->Type, 0u);
    EXPECT_EQ(unversioned->ResourceVersion, 0);
}

TEST_F(LoaderWithManager, MalformedXmlGivesNoHeader) {
    Fakes::LogCapture log;
    // Text that cannot be parsed yields null, so callers must check before using the header.
    EXPECT_EQ(mLoader->ReadResourceInitDataLegacy("bad.xml", MakeFile(Fakes::Bytes("<Shader><open></Shader>"))),
              nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to parse XML file bad.xml. Error: "));
}

// A document holding only a comment parses without error but has no root element. The result is a
// header with default type and version, not null as for malformed text.
TEST_F(LoaderWithManager, XmlWithoutRootElementIsRefusedWithoutCrashing) {
    Fakes::LogCapture log;
    auto header =
        mLoader->ReadResourceInitDataLegacy("c.xml", MakeFile(Fakes::Bytes("<!-- nothing but a comment -->")));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Type, 0u);
    EXPECT_EQ(header->ResourceVersion, -1);
}

TEST(XmlHeader, WithoutManagerOrDocumentSaysWhy) {
    Fakes::LogCapture log;
    ResourceLoader loader(nullptr);
    auto noDocument = loader.ReadResourceInitDataXml("a.xml", nullptr);
    // With no document the header keeps its default, so IsCustom is false even though the XML
    // reader was asked.
    EXPECT_FALSE(noDocument->IsCustom);
    EXPECT_TRUE(log.Contains("[error] Error reading KZR header from XML: No XML document for file a.xml"));

    auto document = std::make_shared<tinyxml2::XMLDocument>();
    ASSERT_EQ(document->Parse("<Json Version=\"2\"/>"), tinyxml2::XML_SUCCESS);
    auto noManager = loader.ReadResourceInitDataXml("b.xml", document);
    // With a document but no manager the header is half filled: format and custom flag are set,
    // while type and version stay at their defaults although the root states Json and 2.
    EXPECT_TRUE(noManager->IsCustom);
    EXPECT_EQ(noManager->Format, Lumo::RESOURCE_FORMAT_XML);
    EXPECT_EQ(noManager->Type, 0u);
    EXPECT_EQ(noManager->ResourceVersion, -1);
    EXPECT_TRUE(log.Contains("[error] Error reading KZR header from XML: No ResourceManager for file b.xml"));
}

} // namespace
