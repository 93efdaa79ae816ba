// Console variables are read by game code every frame: a read must never touch the heap.
#include "lumo/config/ConsoleVariable.h"

#include "../core/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using Lumo::ConsoleVariable;

TEST(ConsoleVariableReads, NeverAllocate) {
    ConsoleVariable store(nullptr);
    // Names well past the short-string buffer, so a temporary std::string would have to allocate.
    const std::string prefix = "gAdvancedResolution.VerticalResolution.";
    store.SetInteger((prefix + "Int").c_str(), 5);
    store.SetFloat((prefix + "Float").c_str(), 1.5f);
    store.SetString((prefix + "String").c_str(), "a text long enough to live on the heap if copied");
    store.SetColor((prefix + "Color").c_str(), {1, 2, 3, 4});
    store.SetColor24((prefix + "Color24").c_str(), {1, 2, 3});
    // The full names are built before counting starts, because each concatenation allocates and
    // would be counted against the reads.
    const std::string intName = prefix + "Int";
    const std::string floatName = prefix + "Float";
    const std::string stringName = prefix + "String";
    const std::string colorName = prefix + "Color";
    const std::string color24Name = prefix + "Color24";
    const std::string missingName = prefix + "Missing";

    int32_t sum = 0;
    AllocationCounter::Start();
    for (int i = 0; i < 100; i++) {
        // No expectation stands inside the counted loop, since it could allocate by itself; the
        // results go into a sum instead. One round adds 5 + 1 + 97 (the 'a' of the text) + 4 + 3 +
        // 1 + 1 = 112, so the sum ends at 11200.
        sum += store.GetInteger(intName.c_str(), 0);
        sum += static_cast<int32_t>(store.GetFloat(floatName.c_str(), 0.0f));
        sum += store.GetString(stringName.c_str(), "")[0];
        sum += store.GetColor(colorName.c_str(), {}).a;
        sum += store.GetColor24(color24Name.c_str(), {}).b;
        // The last two reads take the default path: a missing name, then an Integer asked for as a
        // Float, which gives 2.0f and adds 1.
        sum += store.GetInteger(missingName.c_str(), 1);
        sum += store.GetFloat(intName.c_str(), 2.0f) > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(AllocationCounter::Stop(), 0u);
    EXPECT_GT(sum, 0);
}

} // namespace
