#pragma once

// The base of every loaded resource, typed or not, as the resource manager hands it out.

#include "lumo/resource/ResourceInitData.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace Lumo {

// A file from the archives turned into a typed object by a factory. Lives as long as anyone holds it; the resource
// manager's cache is only one holder.
class IResource {
public:
    // Prefix of replacement assets.
    inline static const std::string gAltAssetPrefix = "alt/";

    explicit IResource(std::shared_ptr<ResourceInitData> initData);
    virtual ~IResource();

    IResource(const IResource&) = delete;
    IResource& operator=(const IResource&) = delete;

    virtual void* GetRawPointer() = 0;
    virtual size_t GetPointerSize() = 0;

    // A dirty resource stays valid for its holders but is no longer served from the cache. Nothing clears the flag.
    bool IsDirty() const { return mIsDirty.load(std::memory_order_acquire); }
    void Dirty() { mIsDirty.store(true, std::memory_order_release); }

    std::shared_ptr<ResourceInitData> GetInitData() const { return mInitData; }

protected:
    std::shared_ptr<ResourceInitData> mInitData;
    // Set from pool tasks while other threads check it.
    std::atomic<bool> mIsDirty = false;
};

template <class T> class Resource : public IResource {
public:
    using IResource::IResource;

    void* GetRawPointer() override { return static_cast<void*>(GetPointer()); }
    virtual T* GetPointer() = 0;
};

} // namespace Lumo
