// The cross-check harness's case files (PORT_XCHECK_CASE), read twice into one record as two files would be, with
// creature fields like the game's.
#include "port/harness/xcheck_case.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

const std::vector<Port::Xcheck::CrinField> kFields = {
    {"species", 0, 1}, {"hp", 2, 2}, {"status", 4, 1}, {"m1", 8, 1}, {"level", 16, 1}, {"maxhp", 18, 2},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Port::Xcheck::CaseFile kase;
    Port::Xcheck::ReadCase(text, kFields, kase);
    Port::Xcheck::ReadCase(text, kFields, kase);
    for (const auto& line : kase.crins) {
        for (const auto& [field, value] : line.set) {
            // Every field set is one of the game's, never a pointer made up from the text.
            if (field < kFields.data() || field >= kFields.data() + kFields.size()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
