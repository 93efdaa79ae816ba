#pragma once

// Turns an archive entry into a typed resource: reads its header and picks the factory that makes the object.

#include "lumo/resource/Resource.h"
#include "lumo/resource/ResourceIdentifier.h"
#include "lumo/resource/ResourceInitData.h"
#include "lumo/resource/factory/ResourceFactory.h"
#include "lumo/utils/binarytools/BinaryReader.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace tinyxml2 {
class XMLDocument;
}

namespace Lumo {

struct File;
class ResourceManager;

// The registry of resource factories keyed by (format, type code, version), and one load: works out the header of a
// file, gives the file a reader positioned at its payload and hands both to the right factory.
class ResourceLoader {
public:
    // Size of the binary resource header at the start of a binary resource file.
    static constexpr size_t BINARY_HEADER_SIZE = 64;

    explicit ResourceLoader(std::shared_ptr<ResourceManager> resourceManager);
    virtual ~ResourceLoader();

    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // Factories
    // The JSON and shader factories; the constructor registers them.
    void RegisterGlobalResourceFactories();
    bool RegisterResourceFactory(std::shared_ptr<ResourceFactory> factory, uint32_t format, std::string typeName,
                                 uint32_t type, uint32_t version);
    uint32_t GetResourceType(const std::string& type);
    std::shared_ptr<ResourceFactory> GetFactory(uint32_t format, uint32_t type, uint32_t version);
    std::shared_ptr<ResourceFactory> GetFactory(uint32_t format, const std::string& typeName, uint32_t version);

    // Loading. Failures are logged and give null; malformed .meta or JSON text raises the JSON library's error.
    std::shared_ptr<ResourceInitData> ReadResourceInitData(const std::string& filePath,
                                                           std::shared_ptr<File> metaFileToLoad);
    std::shared_ptr<IResource> LoadResource(const ResourceIdentifier& identifier, std::shared_ptr<File> fileToLoad,
                                            std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_ptr<IResource> LoadResource(const std::string& filePath, std::shared_ptr<File> fileToLoad,
                                            std::shared_ptr<ResourceInitData> initData = nullptr);

    // Headers
    static std::shared_ptr<ResourceInitData> CreateDefaultResourceInitData();
    // The header of a file without .meta: an XML root or the binary header. Throws std::out_of_range for an empty file.
    std::shared_ptr<ResourceInitData> ReadResourceInitDataLegacy(const std::string& filePath,
                                                                 std::shared_ptr<File> fileToLoad);
    static std::shared_ptr<ResourceInitData> ReadResourceInitDataBinary(const std::string& filePath,
                                                                        std::shared_ptr<BinaryReader> headerReader);
    std::shared_ptr<ResourceInitData> ReadResourceInitDataXml(const std::string& filePath,
                                                              std::shared_ptr<tinyxml2::XMLDocument> document);

    // Payload readers
    std::shared_ptr<BinaryReader> CreateBinaryReader(std::shared_ptr<File> fileToLoad,
                                                     std::shared_ptr<ResourceInitData> initData);
    std::shared_ptr<tinyxml2::XMLDocument> CreateXMLReader(std::shared_ptr<File> fileToLoad,
                                                           std::shared_ptr<ResourceInitData> initData);

    static std::string DecodeASCII(uint32_t value);

private:
    std::string DisplayPath(const ResourceIdentifier& identifier) const;
    // The manager's loader when there is one (it holds the type names), else this one.
    uint32_t LookUpTypeName(const std::shared_ptr<ResourceManager>& manager, const std::string& typeName);

    // Both tables are filled while components start and read by loads on the pool's workers.
    std::shared_mutex mMutex;
    std::unordered_map<std::string, uint32_t> mResourceTypes; // guarded by mMutex
    std::unordered_map<ResourceFactoryKey, std::shared_ptr<ResourceFactory>, ResourceFactoryKeyHash>
        mFactories; // guarded by mMutex
    // The manager owns the loader; a weak link keeps the pair from keeping each other alive.
    std::weak_ptr<ResourceManager> mResourceManager;
};

} // namespace Lumo
