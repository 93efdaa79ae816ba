#pragma once

// The base of the factories that make typed resources, and the key under which each is registered.

#include "lumo/resource/Resource.h"
#include "lumo/resource/ResourceInitData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lumo {

struct File;

// Turns a loaded file into a resource of one (format, type code, version) key.
class ResourceFactory {
public:
    virtual ~ResourceFactory() = default;

    virtual std::shared_ptr<IResource> ReadResource(std::shared_ptr<File> file,
                                                    std::shared_ptr<ResourceInitData> initData) = 0;
    virtual bool FileHasValidFormatAndReader(std::shared_ptr<File> file,
                                             std::shared_ptr<ResourceInitData> initData) = 0;
};

struct ResourceFactoryKey {
    uint32_t resourceFormat;
    uint32_t resourceType;
    uint32_t resourceVersion;

    bool operator==(const ResourceFactoryKey& other) const = default;
};

struct ResourceFactoryKeyHash {
    size_t operator()(const ResourceFactoryKey& key) const {
        return key.resourceFormat ^ key.resourceType ^ key.resourceVersion;
    }
};

} // namespace Lumo
