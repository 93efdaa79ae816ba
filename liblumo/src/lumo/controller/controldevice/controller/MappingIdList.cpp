/*
 * Converts between stored id lists and vectors of ids, and builds the per-port keys under which
 * controller parts keep their settings.
 */
#include "lumo/controller/controldevice/controller/MappingIdList.h"

#include "lumo/config/CVarKeys.h"
#include "lumo/config/ConsoleVariable.h"

namespace Lumo {

std::vector<std::string> SplitMappingIdList(const std::string& list) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            // Text after the last comma still counts as an id, so "a,b" and "a,b," both give a and
            // b.
            ids.push_back(list.substr(start));
            break;
        }
        ids.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

void StoreMappingIdList(ConsoleVariable& consoleVariable, const std::string& key, const std::string& list) {
    if (list.empty()) {
        consoleVariable.ClearVariable(key.c_str());
    } else {
        consoleVariable.SetString(key.c_str(), list.c_str());
    }
}

std::string PortConfigKey(uint8_t portIndex, const std::string& rest) {
    std::string key(kCVarControllersBlock);
    // Keys count ports from 1, so port index 0 with "HasConfig" gives a key ending in
    // ".Port1.HasConfig".
    key.append(".Port").append(std::to_string(portIndex + 1)).append(".").append(rest);
    return key;
}

void MarkPortConfigured(ConsoleVariable& consoleVariable, uint8_t portIndex) {
    consoleVariable.SetInteger(PortConfigKey(portIndex, "HasConfig").c_str(), 1);
    consoleVariable.Save();
}

} // namespace Lumo
