#pragma once

// What the service fakes share: the calls they record as one line each ("print 74,32 NAME", "sound 4"), in order
// across the fakes of one test, and the fakes' common frame: the game's own table copied, the fake's entries filled
// in, installed for the fake's lifetime.

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace Fakes {

class ServiceLog {
public:
    ServiceLog() = default;
    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;

    void Add(std::string call) {
        std::lock_guard lock(mLock);
        mCalls.push_back(std::move(call));
    }
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mLock);
        return mCalls;
    }
    // The calls that begin with the prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> picked;
        for (const std::string& c : Calls()) {
            if (c.rfind(prefix, 0) == 0) {
                picked.push_back(c);
            }
        }
        return picked;
    }
    std::vector<int> Sounds() const {
        std::vector<int> sounds;
        for (const std::string& c : Starting("sound ")) {
            sounds.push_back(std::stoi(c.substr(6)));
        }
        return sounds;
    }
    bool Has(const std::string& call) const {
        for (const std::string& c : Calls()) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
    void Clear() {
        std::lock_guard lock(mLock);
        mCalls.clear();
    }

    static std::string Join(std::initializer_list<int> values) {
        std::string text;
        for (const int v : values) {
            text += (text.empty() ? "" : ",") + std::to_string(v);
        }
        return text;
    }

    // Guards the scripted answers the fakes hand out front first.
    std::mutex& Lock() const { return mLock; }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mCalls; // guarded by mLock
};

// The frame of one concern's fake: Derived fills its entries into a copy of the game's table in its constructor
// and calls Install(); the game's own calls stand for everything not filled. One of each at a time.
template <typename Derived, typename CallTable, void (*InstallCalls)(const CallTable*)> class ServiceFake {
public:
    ServiceFake(const ServiceFake&) = delete;
    ServiceFake& operator=(const ServiceFake&) = delete;

    // The table, for a test that replaces more entries (it stays installed).
    CallTable& Table() { return mTable; }

protected:
    ServiceFake(ServiceLog& log, const CallTable& game) : mLog(log), mTable(game) {
        sInstance = static_cast<Derived*>(this);
    }
    ~ServiceFake() {
        InstallCalls(nullptr);
        sInstance = nullptr;
    }
    void Install() { InstallCalls(&mTable); }

    static Derived& Self() { return *sInstance; }
    static void Add(std::string call) { sInstance->mLog.Add(std::move(call)); }
    static std::string Join(std::initializer_list<int> values) { return ServiceLog::Join(values); }

    ServiceLog& mLog;
    CallTable mTable;

private:
    static inline Derived* sInstance = nullptr;
};

} // namespace Fakes
