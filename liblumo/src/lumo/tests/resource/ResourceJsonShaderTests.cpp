/*
 * Feeds in-memory bytes to a ResourceLoader and checks how JSON and shader payloads are cut, sized
 * and parsed. The bytes are either bare payload, described by a header the caller passes along, or
 * a complete binary file that carries its own header. The last two tests call the factories
 * directly, to see them refuse input before any payload is parsed.
 */
#include "ResourceTestSupport.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/factory/JsonFactory.h"
#include "lumo/resource/factory/ShaderFactory.h"
#include "lumo/resource/type/Json.h"
#include "lumo/resource/type/Shader.h"

#include "fakes/BinaryResource.h"
#include "fakes/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lumo::File;
using Lumo::ResourceLoader;
using ResourceTesting::CallerHeader;
using ResourceTesting::MakeFile;

// The caller's header states the type, so the bytes can be bare text. The cast gives null both for
// a failed load and for another type, hence the null check in tests that go on to use the result.
std::shared_ptr<Lumo::Json> LoadJson(ResourceLoader& loader, std::vector<char> bytes) {
    return std::dynamic_pointer_cast<Lumo::Json>(
        loader.LoadResource("data.json", MakeFile(std::move(bytes)), CallerHeader(Fakes::kJsonType)));
}

std::shared_ptr<Lumo::Shader> LoadShader(ResourceLoader& loader, std::vector<char> bytes) {
    return std::dynamic_pointer_cast<Lumo::Shader>(
        loader.LoadResource("s.glsl", MakeFile(std::move(bytes)), CallerHeader(Fakes::kShaderType)));
}

TEST(JsonResource, AllowsLineAndBlockComments) {
    ResourceLoader loader(nullptr);
    auto json = LoadJson(loader, Fakes::Bytes("// settings\n{ /* width */ \"w\": 320, \"h\": 240 }"));
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->Data["w"], 320);
    EXPECT_EQ(json->GetPointer(), &json->Data);
    EXPECT_EQ(json->GetRawPointer(), &json->Data);
}

TEST(JsonResource, ZeroByteEndsTheText) {
    ResourceLoader loader(nullptr);
    std::vector<char> bytes = Fakes::Bytes("[1, 2]");
    bytes.push_back('\0');
    for (char c : std::string("garbage }{")) {
        bytes.push_back(c);
    }
    auto json = LoadJson(loader, bytes);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->Data, nlohmann::json::array({1, 2}));
    // The size counts what follows the zero byte too: 6 bytes of JSON, the zero and 10 bytes of
    // garbage make 17.
    EXPECT_EQ(json->GetPointerSize(), bytes.size());
}

TEST(JsonResource, SizeIsTheWholeFileHeaderIncluded) {
    ResourceLoader loader(nullptr);
    const std::string payload = R"({"name": "x", "padding": "abcdefgh"})";
    // Pins the payload length that the 100 below depends on: a 64-byte header plus 36 bytes of
    // text.
    ASSERT_EQ(payload.size(), 36u);
    auto json = std::dynamic_pointer_cast<Lumo::Json>(
        loader.LoadResource("h.json", MakeFile(Fakes::MakeBinaryResource(0, Fakes::kJsonType, 0, 0, payload))));
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->Data["name"], "x");
    EXPECT_EQ(json->GetPointerSize(), 100u);
}

TEST(JsonResource, MalformedTextRaisesTheParseError) {
    ResourceLoader loader(nullptr);
    // The parser's exception leaves LoadResource as it is and is not turned into a null result.
    EXPECT_THROW(LoadJson(loader, Fakes::Bytes("{\"open\": ")), nlohmann::json::parse_error);
    // A header with no payload leaves no text at all.
    EXPECT_THROW(loader.LoadResource("h.json", MakeFile(Fakes::MakeBinaryResource(1, Fakes::kJsonType, 0, 0, ""))),
                 nlohmann::json::parse_error);
}

TEST(ShaderResource, TextWithoutZeroByteIsTakenWhole) {
    ResourceLoader loader(nullptr);
    auto shader = LoadShader(loader, std::vector<char>(500, 'v'));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->Data.size(), 500u);
    EXPECT_EQ(shader->GetPointerSize(), 500u);
    EXPECT_EQ(shader->GetPointer(), &shader->Data);
}

TEST(ShaderResource, ZeroByteEndsTheTextAndStaysInIt) {
    ResourceLoader loader(nullptr);
    std::vector<char> bytes = Fakes::Bytes("abcdefghij");
    bytes.push_back('\0');
    for (char c : std::string("klmno")) {
        bytes.push_back(c);
    }
    auto shader = LoadShader(loader, bytes);
    ASSERT_NE(shader, nullptr);
    // Ten letters and the zero byte make 11; the five letters behind it are dropped.
    EXPECT_EQ(shader->Data.size(), 11u);
    EXPECT_EQ(shader->Data.back(), '\0');
}

TEST(BinaryFactory, RefusesANonBinaryHeader) {
    Fakes::LogCapture log;
    Lumo::ResourceFactoryBinaryShaderV0 factory;
    auto header = CallerHeader(Fakes::kShaderType);
    // The type still fits the factory, so the format is what it must object to. The log text tells
    // this refusal from the one in the next test, as both return null.
    header->Format = Lumo::RESOURCE_FORMAT_XML;
    EXPECT_EQ(factory.ReadResource(MakeFile(Fakes::Bytes("x")), header), nullptr);
    EXPECT_TRUE(log.Contains("[error] resource file format does not match factory format."));
}

TEST(BinaryFactory, RefusesAFileWithoutBinaryReader) {
    Fakes::LogCapture log;
    Lumo::ResourceFactoryBinaryJsonV0 factory;
    auto header = CallerHeader(Fakes::kJsonType);
    // The hash given here is the 99 at the end of the expected message.
    header->Identifier = Lumo::ResourceIdentifier(uint64_t{99}, 0, nullptr);
    EXPECT_EQ(factory.ReadResource(MakeFile(Fakes::Bytes("{}")), header), nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to load resource: File has Reader (1246973774 - 99)"));
}

} // namespace
