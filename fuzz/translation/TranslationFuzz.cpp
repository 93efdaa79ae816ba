// The translation tables (translations/*.csv in the application folder replace the built-in ones): the CSV reader
// and the rows made from its records.
#include "port/text/text_csv.h"
#include "port/text/text_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Port::Text::RowTable rows;
    std::unordered_map<std::string, std::vector<std::string>> md5Ids;
    Port::Text::ReadTable(text, rows, md5Ids);
    for (const auto& [md5, ids] : md5Ids) {
        for (const std::string& id : ids) {
            // Every id the digest index names is a row.
            if (rows.find(id) == rows.end()) {
                __builtin_trap();
            }
        }
    }
    for (const auto& record : Port::Text::ParseCsv(text)) {
        for (const std::string& cell : record) {
            Port::Text::Unescape(cell);
        }
    }
    return 0;
}
