#pragma once

// The mapping table every controller part holds, with the bookkeeping they all share written once.

#include "lumo/controller/controldevice/controller/ControllerTypes.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumo {

// The id-keyed mapping table of a controller part (a button, one stick direction, the rumble, the LED) with what
// every part does with it alike: list the ids for the configuration, save or erase the mappings' own records and
// answer for a device type. Members that touch a mapping need its class complete, so they are instantiated in the
// parts' sources. Main thread only.
template <typename Mapping> class MappingTable {
public:
    using Map = std::unordered_map<std::string, std::shared_ptr<Mapping>>;

    // Replaces a mapping held under the same id.
    void Add(const std::string& id, std::shared_ptr<Mapping> mapping) { mMappings[id] = std::move(mapping); }
    // Drops the id; the mapping's record stays.
    void Remove(const std::string& id) { mMappings.erase(id); }
    // Erases the mapping's record and drops it; an id not held changes nothing.
    void Erase(const std::string& id) {
        const auto found = mMappings.find(id);
        if (found != mMappings.end()) {
            found->second->EraseFromConfig();
            mMappings.erase(found);
        }
    }
    std::shared_ptr<Mapping> Find(const std::string& id) const {
        const auto found = mMappings.find(id);
        return found != mMappings.end() ? found->second : nullptr;
    }
    const Map& All() const { return mMappings; }
    void Clear() { mMappings.clear(); }

    bool HasType(PhysicalDeviceType physicalDeviceType) const {
        for (const auto& [id, mapping] : mMappings) {
            if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
                return true;
            }
        }
        return false;
    }
    void SaveAllToConfig() const {
        for (const auto& [id, mapping] : mMappings) {
            mapping->SaveToConfig();
        }
    }
    // Erases every record and empties the table.
    void EraseAll() {
        for (const auto& [id, mapping] : mMappings) {
            mapping->EraseFromConfig();
        }
        mMappings.clear();
    }
    // Erases the records of one device type and drops those mappings.
    void EraseType(PhysicalDeviceType physicalDeviceType) {
        std::vector<std::string> erased;
        for (const auto& [id, mapping] : mMappings) {
            if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
                mapping->EraseFromConfig();
                erased.push_back(id);
            }
        }
        for (const std::string& id : erased) {
            mMappings.erase(id);
        }
    }
    // Every id followed by a comma, in table order.
    std::string IdList() const {
        std::string list;
        for (const auto& [id, mapping] : mMappings) {
            list += id;
            list += ',';
        }
        return list;
    }

private:
    Map mMappings;
};

} // namespace Lumo
