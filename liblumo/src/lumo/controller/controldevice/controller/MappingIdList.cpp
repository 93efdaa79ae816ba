#include "lumo/controller/controldevice/controller/MappingIdList.h"

namespace Lumo {

std::vector<std::string> SplitMappingIdList(const std::string& list) {
    std::vector<std::string> ids;
    size_t start = 0;
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            ids.push_back(list.substr(start));
            break;
        }
        ids.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

} // namespace Lumo
