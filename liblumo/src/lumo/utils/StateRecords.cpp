/*
 * Keeps one process-wide list of record addresses, each paired with a name and a callback that
 * tells whether the record is still fresh. Registration and the queries share one mutex, held only
 * while the list is read or changed. The queries that run callbacks first copy them out and
 * release the mutex, so a callback may call back into these functions without deadlock.
 */
#include "lumo/utils/StateRecords.h"

#include <mutex>
#include <utility>

namespace Lumo::StateRecords {
namespace {

struct Entry {
    std::string name;
    const void* record;
    std::function<bool()> isFresh;
};

struct RecordList {
    std::mutex lock;
    std::vector<Entry> entries; // guarded by lock
};

// Constructed on first use: modules register from their own initialisers, in no set order.
RecordList& TheRecords() {
    static RecordList records;
    return records;
}

} // namespace

bool Register(std::string name, const void* record, std::function<bool()> isFresh) {
    RecordList& r = TheRecords();
    std::lock_guard guard(r.lock);
    for (Entry& entry : r.entries) {
        // The address identifies a record, not its name: registering it again replaces name and
        // check in place and keeps its position, while two records may share a name.
        if (entry.record == record) {
            entry.name = std::move(name);
            entry.isFresh = std::move(isFresh);
            return true;
        }
    }
    r.entries.push_back({std::move(name), record, std::move(isFresh)});
    return true;
}

std::vector<std::string> Names() {
    RecordList& r = TheRecords();
    std::lock_guard guard(r.lock);
    std::vector<std::string> names;
    names.reserve(r.entries.size());
    for (const Entry& entry : r.entries) {
        names.push_back(entry.name);
    }
    return names;
}

std::vector<std::string> Stale() {
    // The checks run outside the lock: a record's comparison is the module's own code.
    std::vector<Entry> entries;
    {
        RecordList& r = TheRecords();
        std::lock_guard guard(r.lock);
        entries = r.entries;
    }
    std::vector<std::string> stale;
    for (const Entry& entry : entries) {
        if (!entry.isFresh()) {
            stale.push_back(entry.name);
        }
    }
    return stale;
}

bool IsStale(const std::string& name) {
    std::function<bool()> isFresh;
    {
        RecordList& r = TheRecords();
        std::lock_guard guard(r.lock);
        for (const Entry& entry : r.entries) {
            if (entry.name == name) {
                isFresh = entry.isFresh;
                // Where records share a name, the earliest registered one answers.
                break;
            }
        }
    }
    // An unknown name leaves the function empty; calling it would throw std::bad_function_call, so
    // it is tested first.
    return isFresh && !isFresh();
}

} // namespace Lumo::StateRecords
