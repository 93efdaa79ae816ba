/*
 * Turns an archive entry into a resource: settles its header, builds a reader over the payload and
 * passes both to the factory registered for the header's format, type and version. The header
 * comes from the caller, or else from the file itself, either its XML root or its leading binary
 * bytes. Two maps under one mutex hold the type names and the factories; the lock is dropped
 * before errors are logged and before a factory runs. The manager is reached through a weak
 * reference, so each use must cope with its being gone. Failures are mostly logged and returned as
 * null, but bad side-file values and an empty file without a given header throw.
 */
#include "lumo/resource/ResourceLoader.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/factory/JsonFactory.h"
#include "lumo/resource/factory/ShaderFactory.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/binarytools/MemoryStream.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <tinyxml2.h>

#include <cstdint>
#include <mutex>
#include <variant>

namespace Lumo {

namespace {

// A missing buffer becomes an empty one, so the stream has a vector to read from. The reader
// starts at byte 0 and ignores BufferOffset, as header reading needs.
std::shared_ptr<BinaryReader> ReaderFromStart(const std::shared_ptr<std::vector<char>>& buffer) {
    auto bytes = buffer != nullptr ? buffer : std::make_shared<std::vector<char>>();
    return std::make_shared<BinaryReader>(std::make_shared<MemoryStream>(bytes, 0));
}

// One trailing zero is dropped, so a terminator kept in the string never reaches the JSON parser.
std::string TextUpToZero(BinaryReader& reader) {
    std::string text = reader.ReadCString();
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

// A number that does not fit 32 bits is no version: converting it would be undefined (a float) or would wrap, so it
// raises the library's type error like a value of the wrong type.
int32_t VersionOf(const nlohmann::json& value) {
    // Stays true for null or a string; the final get refuses those with its own type error.
    bool fits = true;
    // Must come before the signed test, which is true for unsigned numbers too:
    // 18446744073709551615 read as int64_t would be -1 and pass.
    if (value.is_number_unsigned()) {
        fits = value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
    } else if (value.is_number_integer()) {
        fits = value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
    } else if (value.is_number_float()) {
        // Both limits are exact as doubles. A fraction in range passes and is cut, so 2.9 becomes
        // version 2.
        const double number = value.get<double>();
        fits = number >= static_cast<double>(INT32_MIN) && number <= static_cast<double>(INT32_MAX);
    }
    if (!fits) {
        throw nlohmann::json::type_error::create(302, "version does not fit 32 bits", &value);
    }
    return value.get<int32_t>();
}

// Hash 0 and the empty path both count as "not set"; LoadResource then takes the requested
// identifier instead.
bool IsEmptyIdentifier(const ResourceIdentifier& identifier) {
    return identifier.IsHash() ? identifier.GetPathHash() == 0 : identifier.GetPath().empty();
}

} // namespace

ResourceLoader::ResourceLoader(std::shared_ptr<ResourceManager> resourceManager)
    : mResourceManager(std::move(resourceManager)) {
    // The built-in factories go in during construction, so a later registration under one of their
    // keys is refused.
    RegisterGlobalResourceFactories();
}

ResourceLoader::~ResourceLoader() {
    LUMO_LOG(SPDLOG_TRACE, "destruct resource loader");
}

void ResourceLoader::RegisterGlobalResourceFactories() {
    RegisterResourceFactory(std::make_shared<ResourceFactoryBinaryJsonV0>(), RESOURCE_FORMAT_BINARY, "Json",
                            static_cast<uint32_t>(ResourceType::Json), 0);
    RegisterResourceFactory(std::make_shared<ResourceFactoryBinaryShaderV0>(), RESOURCE_FORMAT_BINARY, "Shader",
                            static_cast<uint32_t>(ResourceType::Shader), 0);
}

// Binds the name to the type and the factory to format, type and version. The first registration
// of a key stays; a second one returns false and replaces nothing.
bool ResourceLoader::RegisterResourceFactory(std::shared_ptr<ResourceFactory> factory, uint32_t format,
                                             std::string typeName, uint32_t type, uint32_t version) {
    std::unique_lock lock(mMutex);
    const auto [named, inserted] = mResourceTypes.try_emplace(typeName, type);
    // The same name with the same type is accepted, which lets one type have factories for several
    // versions or formats; only a different type number is a conflict.
    if (!inserted && named->second != type) {
        // Unlocked first, so that other threads do not wait on the mutex while the log line is
        // written.
        lock.unlock();
        SPDLOG_ERROR("Failed to register resource factory: conflicting types for name {}", typeName);
        return false;
    }
    const ResourceFactoryKey key{format, type, version};
    if (mFactories.contains(key)) {
        lock.unlock();
        SPDLOG_ERROR("Failed to register resource factory: factory with key {}{}{} already exists", format, type,
                     version);
        return false;
    }
    mFactories.emplace(key, std::move(factory));
    return true;
}

// An unknown name gives 0, the same value as a header with no type, and nothing is logged here.
uint32_t ResourceLoader::GetResourceType(const std::string& type) {
    std::shared_lock lock(mMutex);
    const auto found = mResourceTypes.find(type);
    return found != mResourceTypes.end() ? found->second : 0;
}

// Returns a shared pointer copied under the lock, so the factory can be used after the lock is
// gone.
std::shared_ptr<ResourceFactory> ResourceLoader::GetFactory(uint32_t format, uint32_t type, uint32_t version) {
    {
        std::shared_lock lock(mMutex);
        const auto found = mFactories.find(ResourceFactoryKey{format, type, version});
        if (found != mFactories.end()) {
            return found->second;
        }
    }
    SPDLOG_ERROR("GetFactory failed to find an import factory for resource of type {} as hex: 0x{:X}. Format: {}, "
                 "Version: {}",
                 DecodeASCII(type), type, format, version);
    return nullptr;
}

std::shared_ptr<ResourceFactory> ResourceLoader::GetFactory(uint32_t format, const std::string& typeName,
                                                            uint32_t version) {
    uint32_t type = 0;
    {
        // The scope ends the lock before the other GetFactory is called: that one takes the same
        // mutex, and one thread must not lock it twice.
        std::shared_lock lock(mMutex);
        const auto found = mResourceTypes.find(typeName);
        if (found == mResourceTypes.end()) {
            lock.unlock();
            SPDLOG_ERROR("Could not find resource type for name {}", typeName);
            return nullptr;
        }
        type = found->second;
    }
    return GetFactory(format, type, version);
}

std::shared_ptr<ResourceInitData> ResourceLoader::CreateDefaultResourceInitData() {
    return std::make_shared<ResourceInitData>();
}

// Asks the loader that the manager holds, which need not be this one, so names registered there
// are found; this loader's own names serve when the manager has none.
uint32_t ResourceLoader::LookUpTypeName(const std::shared_ptr<ResourceManager>& manager, const std::string& typeName) {
    auto loader = manager->GetResourceLoader();
    return loader != nullptr ? loader->GetResourceType(typeName) : GetResourceType(typeName);
}

// Builds the header from a JSON side file. "type" and "version" are required and throw when
// missing; "path", "format" and "isCustom" are optional. Without a manager the default header
// comes back, with an empty identifier that LoadResource later fills in.
std::shared_ptr<ResourceInitData> ResourceLoader::ReadResourceInitData(const std::string& filePath,
                                                                       std::shared_ptr<File> metaFileToLoad) {
    auto initData = CreateDefaultResourceInitData();
    auto manager = mResourceManager.lock();
    if (manager == nullptr) {
        SPDLOG_ERROR("Failed to read resource init data for {}: no ResourceManager available", filePath);
        return initData;
    }

    auto reader = ReaderFromStart(metaFileToLoad != nullptr ? metaFileToLoad->Buffer : nullptr);
    // A missing or wrongly typed key reads as null and raises the library's type error, as does a root that is not
    // an object.
    nlohmann::json root = BoundedJson::Parse(TextUpToZero(*reader));

    // A "path" in the side file wins over filePath, so the header can name a different file from
    // the one asked for.
    const bool hasPath = root.is_object() && root.contains("path");
    initData->Identifier = ResourceIdentifier(hasPath ? root["path"].get<std::string>() : filePath, 0, nullptr);
    if (root.is_object() && root.contains("format") && root["format"] == "XML") {
        initData->Format = RESOURCE_FORMAT_XML;
    }
    initData->Type = LookUpTypeName(manager, root["type"].get<std::string>());
    initData->ResourceVersion = VersionOf(root["version"]);
    // Tested with contains because a missing key would read as null, and get<bool> would throw on
    // it.
    initData->IsCustom = root.contains("isCustom") ? root["isCustom"].get<bool>() : false;
    return initData;
}

// Tells the two kinds of file apart by the first byte: '<' means XML, anything else a binary
// header. A file with no bytes makes at(0) throw std::out_of_range.
std::shared_ptr<ResourceInitData> ResourceLoader::ReadResourceInitDataLegacy(const std::string& filePath,
                                                                             std::shared_ptr<File> fileToLoad) {
    static const std::vector<char> sNoBytes;
    const std::vector<char>& bytes = fileToLoad->Buffer != nullptr ? *fileToLoad->Buffer : sNoBytes;
    const char first = bytes.at(0);

    if (first == '<') {
        auto reader = ReaderFromStart(fileToLoad->Buffer);
        const std::string text = reader->ReadCString();
        // This document serves only to read the header; LoadResource parses the buffer again for
        // the factory.
        auto document = std::make_shared<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        if (document->Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
            SPDLOG_ERROR("Failed to parse XML file {}. Error: {}", filePath, document->ErrorStr());
            return nullptr;
        }
        return ReadResourceInitDataXml(filePath, document);
    }

    if (bytes.size() < BINARY_HEADER_SIZE) {
        SPDLOG_ERROR("Failed to parse ResourceInitData, buffer size too small. File: {}. Got {} bytes and needed {} "
                     "bytes.",
                     filePath, bytes.size(), BINARY_HEADER_SIZE);
        return nullptr;
    }
    // Moves the payload start past the header, so the reader made later for the factory begins at
    // the resource's own data.
    fileToLoad->BufferOffset = BINARY_HEADER_SIZE;
    return ReadResourceInitDataBinary(filePath, ReaderFromStart(fileToLoad->Buffer));
}

// Reads the fixed layout: byte order at 0, custom flag at 1, two skipped bytes, type at 4, version
// at 8 and id at 12, 20 bytes in all. The caller must have checked the size.
std::shared_ptr<ResourceInitData>
ResourceLoader::ReadResourceInitDataBinary(const std::string& filePath, std::shared_ptr<BinaryReader> headerReader) {
    auto initData = CreateDefaultResourceInitData();
    initData->Identifier = ResourceIdentifier(filePath, 0, nullptr);
    if (headerReader == nullptr) {
        SPDLOG_ERROR("Error reading KZR header from Binary: No header buffer document for file {}", filePath);
        return initData;
    }

    initData->ByteOrder = static_cast<Endianness>(headerReader->ReadInt8());
    // Has to be set before the type is read, since all the wider fields after it are stored in the
    // file's byte order.
    headerReader->SetEndianness(initData->ByteOrder);
    initData->IsCustom = headerReader->ReadInt8() != 0;
    headerReader->ReadInt8();
    headerReader->ReadInt8();
    initData->Type = headerReader->ReadUInt32();
    initData->ResourceVersion = static_cast<int32_t>(headerReader->ReadUInt32());
    initData->Id = headerReader->ReadUInt64();
    // Leaves the caller's reader at the start again, as if the header had not been read.
    headerReader->Seek(0, SeekOffsetType::Start);
    return initData;
}

// The root element's name gives the type and its "Version" attribute the version: <Shader
// Version="2"> yields the type registered as "Shader" and version 2. Without the attribute the
// version is 0, not the default -1.
std::shared_ptr<ResourceInitData>
ResourceLoader::ReadResourceInitDataXml(const std::string& filePath, std::shared_ptr<tinyxml2::XMLDocument> document) {
    auto initData = CreateDefaultResourceInitData();
    initData->Identifier = ResourceIdentifier(filePath, 0, nullptr);
    if (document == nullptr) {
        SPDLOG_ERROR("Error reading KZR header from XML: No XML document for file {}", filePath);
        return initData;
    }

    // Set before the checks below, so a header returned early is still marked as XML, with type 0
    // and version -1.
    initData->IsCustom = true;
    initData->Format = RESOURCE_FORMAT_XML;
    const tinyxml2::XMLElement* root = document->FirstChildElement();

    auto manager = mResourceManager.lock();
    if (manager == nullptr) {
        SPDLOG_ERROR("Error reading KZR header from XML: No ResourceManager for file {}", filePath);
        return initData;
    }
    // A document of comments or text alone parses but names no type.
    if (root == nullptr) {
        SPDLOG_ERROR("Error reading KZR header from XML: No root element in file {}", filePath);
        return initData;
    }
    initData->Type = LookUpTypeName(manager, root->Name());
    initData->ResourceVersion = root->IntAttribute("Version", 0);
    return initData;
}

std::shared_ptr<BinaryReader> ResourceLoader::CreateBinaryReader(std::shared_ptr<File> fileToLoad,
                                                                 std::shared_ptr<ResourceInitData> initData) {
    auto buffer = fileToLoad->Buffer != nullptr ? fileToLoad->Buffer : std::make_shared<std::vector<char>>();
    // The payload start is set outside this class; one past the end would start every read outside the buffer.
    if (fileToLoad->BufferOffset > buffer->size()) {
        SPDLOG_ERROR("Payload of resource {} starts at {} past the end of its {} bytes",
                     DisplayPath(initData->Identifier), fileToLoad->BufferOffset, buffer->size());
        return nullptr;
    }
    auto reader = std::make_shared<BinaryReader>(std::make_shared<MemoryStream>(buffer, fileToLoad->BufferOffset));
    reader->SetEndianness(initData->ByteOrder);
    return reader;
}

std::shared_ptr<tinyxml2::XMLDocument> ResourceLoader::CreateXMLReader(std::shared_ptr<File> fileToLoad,
                                                                       std::shared_ptr<ResourceInitData> initData) {
    auto document = std::make_shared<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    const auto& buffer = fileToLoad->Buffer;
    const char* text = buffer != nullptr ? buffer->data() : "";
    const size_t size = buffer != nullptr ? buffer->size() : 0;
    // The size is passed because the buffer need not end in a zero. Empty text is an error to
    // tinyxml2, so a missing or empty buffer returns null.
    if (document->Parse(text, size) != tinyxml2::XML_SUCCESS) {
        SPDLOG_ERROR("Failed to parse XML file {}. Error: {}", DisplayPath(initData->Identifier), document->ErrorStr());
        return nullptr;
    }
    return document;
}

std::shared_ptr<IResource> ResourceLoader::LoadResource(const std::string& filePath, std::shared_ptr<File> fileToLoad,
                                                        std::shared_ptr<ResourceInitData> initData) {
    return LoadResource(ResourceIdentifier(filePath, 0, nullptr), std::move(fileToLoad), std::move(initData));
}

// Works in place: it completes the given header's identifier and sets the file's offset and
// reader, so neither object may be in use by another load at the same time.
std::shared_ptr<IResource> ResourceLoader::LoadResource(const ResourceIdentifier& identifier,
                                                        std::shared_ptr<File> fileToLoad,
                                                        std::shared_ptr<ResourceInitData> initData) {
    const bool headerFromFile = initData == nullptr;
    if (headerFromFile) {
        if (fileToLoad == nullptr) {
            SPDLOG_ERROR("Failed to load resource: initData is null");
            return nullptr;
        }
        initData = ReadResourceInitDataLegacy(DisplayPath(identifier), fileToLoad);
        if (initData == nullptr) {
            SPDLOG_ERROR("Failed to load resource: initData is null");
            return nullptr;
        }
    }

    // A header that names a file keeps that name and only gains the owner and parent it lacks:
    // header path "a" with owner 0, requested as "b" with owner 7, becomes "a" with owner 7.
    if (IsEmptyIdentifier(initData->Identifier)) {
        initData->Identifier = identifier;
    } else {
        if (initData->Identifier.GetOwner() == 0 && identifier.GetOwner() != 0) {
            initData->Identifier.SetOwner(identifier.GetOwner());
        }
        if (initData->Identifier.GetParent() == nullptr) {
            initData->Identifier.SetParent(identifier.GetParent());
        }
    }

    // Reached with a null file only when the caller gave a header; checked after the identifier is
    // settled so the message can name the resource.
    if (fileToLoad == nullptr) {
        SPDLOG_ERROR("Failed to load file for resource {}.", DisplayPath(initData->Identifier));
        return nullptr;
    }

    // A reader that could not be made is stored as a null pointer and the factory is still called,
    // so factories must check it.
    switch (initData->Format) {
    case RESOURCE_FORMAT_XML:
        fileToLoad->Reader = CreateXMLReader(fileToLoad, initData);
        break;
    case RESOURCE_FORMAT_BINARY: {
        // A header stated elsewhere may still sit over a file that carries its own binary header.
        const auto& buffer = fileToLoad->Buffer;
        // Skipped when the header was read from this file, because the offset is then already set.
        if (!headerFromFile && buffer != nullptr && buffer->size() >= BINARY_HEADER_SIZE) {
            const auto byteOrder = static_cast<int8_t>((*buffer)[0]);
            // Only a first byte of 0 or 1 together with a matching type at byte 4 counts as a
            // header. Any other file is taken as bare payload and keeps its offset, so its first
            // bytes are not lost.
            if (byteOrder == 0 || byteOrder == 1) {
                auto reader = ReaderFromStart(buffer);
                reader->SetEndianness(static_cast<Endianness>(byteOrder));
                reader->Seek(4, SeekOffsetType::Start);
                if (reader->ReadUInt32() == initData->Type) {
                    fileToLoad->BufferOffset = BINARY_HEADER_SIZE;
                }
            }
        }
        fileToLoad->Reader = CreateBinaryReader(fileToLoad, initData);
        break;
    }
    // Other formats get no reader; a factory registered for one has to work from the buffer.
    default:
        break;
    }

    // The key holds an unsigned version, so a header left at -1 looks for version 4294967295 and
    // matches only a factory registered under that number.
    auto factory = GetFactory(initData->Format, initData->Type, static_cast<uint32_t>(initData->ResourceVersion));
    if (factory == nullptr) {
        SPDLOG_ERROR("LoadResource failed to find factory for resource {}", DisplayPath(initData->Identifier));
        return nullptr;
    }
    return factory->ReadResource(fileToLoad, initData);
}

// For messages: a hash is shown as its path when the manager knows it, otherwise as a decimal
// number.
std::string ResourceLoader::DisplayPath(const ResourceIdentifier& identifier) const {
    if (!identifier.IsHash()) {
        return identifier.GetPath();
    }
    const uint64_t hash = identifier.GetPathHash();
    if (auto manager = mResourceManager.lock()) {
        if (const auto* path = manager->PathOfHash(hash)) {
            // Copied out while the locked manager is still held, since the pointer refers to a
            // string that is not ours.
            return *path;
        }
    }
    return std::to_string(hash);
}

// Takes the highest byte first, so 0x4A534F4E gives "JSON". The result is four characters long
// whatever the value, zero bytes included.
std::string ResourceLoader::DecodeASCII(uint32_t value) {
    std::string text(4, '\0');
    for (size_t i = 0; i < 4; i++) {
        text[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
    return text;
}

} // namespace Lumo
