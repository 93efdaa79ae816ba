/*
 * Checks that looking up a component by type makes no heap allocation, whether it hits, misses or
 * goes through the parents list. Set-up happens before the counter starts and the checks after it
 * stops, so only the three lookups are measured.
 */
#include "lumo/core/Component.h"
#include "lumo/core/Context.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Wanted : public Lumo::Component {
public:
    Wanted() : Lumo::Component("Wanted") {}
};

TEST(ComponentList, GetFirstDoesNotAllocate) {
    const auto parent = std::make_shared<Lumo::Component>("Parent");
    for (int i = 0; i < 12; ++i) {
        parent->GetChildren().Add(std::make_shared<Lumo::Component>("Child" + std::to_string(i)));
    }
    // Placed behind twelve plain children, so the hit has to step over non-matching entries first.
    parent->GetChildren().Add(std::make_shared<Wanted>());
    const auto child = std::make_shared<Lumo::Component>("Child");
    parent->GetChildren().Add(child);

    AllocationCounter::Start();
    const auto hit = parent->GetChildren().GetFirst<Wanted>();
    const auto miss = parent->GetChildren().GetFirst<Lumo::Context>();
    const auto viaParents = child->GetParents().GetFirst<Lumo::Component>();
    const auto allocations = AllocationCounter::Stop();

    EXPECT_NE(hit, nullptr);
    EXPECT_EQ(miss, nullptr);
    EXPECT_EQ(viaParents, parent);
    EXPECT_EQ(allocations, 0u);

    // The counter itself works: a snapshot allocates.
    AllocationCounter::Start();
    // Fourteen is the twelve numbered children plus Wanted and Child.
    EXPECT_EQ(parent->GetChildren().Get()->size(), 14u);
    EXPECT_GT(AllocationCounter::Stop(), 0u);
}

} // namespace
