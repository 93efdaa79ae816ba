#pragma once

// The resource manager under plain functions, for C code and for callers that hold no framework context. Also a C
// header.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <memory>

namespace Lumo {
class IResource;
class ResourceManager;
} // namespace Lumo

// The manager the plain functions below forward to. Without one, every function gives its empty answer.
void ResourceSetResourceManager(std::shared_ptr<Lumo::ResourceManager> resourceManager);
std::shared_ptr<Lumo::ResourceManager> ResourceGetResourceManager();

// Wait for the load. A resource that fails to load, also by raising an error, gives an empty pointer.
std::shared_ptr<Lumo::IResource> ResourceLoad(const char* name);
std::shared_ptr<Lumo::IResource> ResourceLoad(uint64_t crc);

extern "C" {
#endif

/* Names are resource paths, crcs their 64-bit path hashes. A null name gives the empty answer. */
uint64_t ResourceGetCrcByName(const char* name);
const char* ResourceGetNameByCrc(uint64_t crc);
size_t ResourceGetSizeByName(const char* name);
size_t ResourceGetSizeByCrc(uint64_t crc);
uint8_t ResourceGetIsCustomByName(const char* name);
uint8_t ResourceGetIsCustomByCrc(uint64_t crc);
void* ResourceGetDataByName(const char* name);
void* ResourceGetDataByCrc(uint64_t crc);

/* Texture dimensions: all bits set, with an error logged, when the resource is missing or not a texture. */
uint16_t ResourceGetTexWidthByName(const char* name);
uint16_t ResourceGetTexWidthByCrc(uint64_t crc);
uint16_t ResourceGetTexHeightByName(const char* name);
uint16_t ResourceGetTexHeightByCrc(uint64_t crc);
size_t ResourceGetTexSizeByName(const char* name);
size_t ResourceGetTexSizeByCrc(uint64_t crc);

/* versionsSize is the capacity of versions in bytes; versionsCount receives the number known, even when not all fit. */
void ResourceGetGameVersions(uint32_t* versions, size_t versionsSize, size_t* versionsCount);
uint32_t ResourceHasGameVersion(uint32_t hash);

void ResourceLoadDirectoryAsync(const char* name);
void ResourceLoadDirectory(const char* name);
void ResourceDirtyDirectory(const char* name);
void ResourceDirtyByName(const char* name);
void ResourceDirtyByCrc(uint64_t crc);
void ResourceUnloadByName(const char* name);
void ResourceUnloadByCrc(uint64_t crc);
void ResourceUnloadDirectory(const char* name);
uint32_t IsResourceManagerLoaded(void);

#ifdef __cplusplus
}
#endif
