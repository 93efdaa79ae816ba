#pragma once

// The base of every object of the framework's object model.

#include <atomic>
#include <cstdint>
#include <memory>

namespace Lumo {

class Context;

// Base of every object of the framework's object model: a process-wide unique id and a weak link to the
// application context.
class Part {
public:
    Part();
    explicit Part(const std::shared_ptr<Context>& context);
    virtual ~Part();

    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    // Called on a part right after a part list added or removed it.
    virtual void OnAdded(bool forced);
    virtual void OnRemoved(bool forced);

    uint64_t GetId() const { return mId; }
    bool operator==(const Part& other) const { return mId == other.mId; }

    std::shared_ptr<Context> GetContext() const { return mContext.lock(); }
    void SetContext(const std::shared_ptr<Context>& context) { mContext = context; }

private:
    uint64_t mId;
    std::weak_ptr<Context> mContext;

    static std::atomic<uint64_t> sNextPartId;
};

} // namespace Lumo
