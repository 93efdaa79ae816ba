#pragma once

#include <string>
#include <vector>

namespace Lumo {

// The mapping id lists that controller parts keep in the configuration: every id, the last one too, followed by a
// comma. An empty text holds no id; two commas in a row hold an empty id.
std::vector<std::string> SplitMappingIdList(const std::string& list);

// Appends one id of a list being built.
inline void AppendMappingId(std::string& list, const std::string& id) {
    list += id;
    list += ',';
}

} // namespace Lumo
