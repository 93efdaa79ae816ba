/*
 * Tests the parent and child lists that link components into a graph. A change to one list is
 * mirrored in the list at the other end, provided that a shared_ptr still owns the component whose
 * list is changed; when none does, the mirroring is skipped and logged. Children are owned and
 * parents only observed. A new child also receives its parent's context, with everything below it,
 * and a tickable child can join the context's list of tickables.
 */
#include "lumo/core/Component.h"
#include "lumo/core/Context.h"
#include "lumo/core/TickableComponent.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lumo::Component;
using Lumo::ListReturnCode;

// The components must be owned by a shared_ptr, because the mirrored entry at the other end needs
// a pointer to the owner of the list.
std::shared_ptr<Component> Make(const std::string& name) {
    return std::make_shared<Component>(name);
}

std::shared_ptr<Lumo::TickableComponent> MakeTickable(const std::shared_ptr<Lumo::Context>& context) {
    return std::make_shared<Lumo::TickableComponent>("Ticker", context, Lumo::TickGroupDefault,
                                                     Lumo::TickPriorityDefault);
}

// Keeps order and duplicates, so that a comparison of names covers both.
std::vector<std::string> Names(const std::shared_ptr<std::vector<std::shared_ptr<Component>>>& components) {
    std::vector<std::string> names;
    for (const auto& component : *components) {
        names.push_back(component->GetName());
    }
    return names;
}

TEST(ComponentList, AddingAChildLinksBothSidesAndRemovingUnlinksThem) {
    const auto parent = Make("Parent");
    const auto child = Make("Child");
    ASSERT_EQ(parent->GetChildren().Add(child), ListReturnCode::Success);
    EXPECT_TRUE(child->GetParents().Has(parent));

    ASSERT_EQ(parent->GetChildren().Remove(child), ListReturnCode::Success);
    EXPECT_FALSE(child->GetParents().Has(parent));
    EXPECT_FALSE(parent->GetChildren().Has(child));
}

TEST(ComponentList, AddingAParentAlsoRecordsTheChild) {
    const auto parent = Make("Parent");
    const auto child = Make("Child");
    // The link is made from the child's end this time and must give the same result as adding to
    // the parent's list.
    ASSERT_EQ(child->GetParents().Add(parent), ListReturnCode::Success);
    EXPECT_TRUE(parent->GetChildren().Has(child));
    ASSERT_EQ(child->GetParents().Remove(parent), ListReturnCode::Success);
    EXPECT_FALSE(parent->GetChildren().Has(child));
}

TEST(ComponentList, ChildrenAreCoOwnedAndParentsOnlyObserved) {
    std::weak_ptr<Component> watchChild;
    std::weak_ptr<Component> watchParent;
    const auto child = Make("Child");
    {
        const auto parent = Make("Parent");
        watchParent = parent;
        {
            const auto grandchild = Make("Grandchild");
            watchChild = grandchild;
            // Once this scope ends, the child's list is the only owner of the grandchild and has
            // to keep it alive.
            child->GetChildren().Add(grandchild);
        }
        // The child's entry for this parent must not own it. If it did, the two would hold each
        // other and the parent would outlive its scope.
        parent->GetChildren().Add(child);
    }
    EXPECT_FALSE(watchChild.expired());
    EXPECT_TRUE(watchParent.expired());
    EXPECT_EQ(child->GetParents().GetCount(), 0u);
}

TEST(ComponentList, NewChildTakesTheContextDownItsWholeSubtree) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    const auto child = Make("Child");
    const auto grandchild = Make("Grandchild");
    child->GetChildren().Add(grandchild);
    EXPECT_EQ(grandchild->GetContext(), nullptr);

    context->GetChildren().Add(child);
    EXPECT_EQ(child->GetContext(), context);
    EXPECT_EQ(grandchild->GetContext(), context);

    context->GetChildren().Remove(child);
    // Removal does not take the context back: the whole subtree keeps it.
    EXPECT_EQ(child->GetContext(), context);
    EXPECT_EQ(grandchild->GetContext(), context);
}

TEST(ComponentList, ContextPropagationEndsOnCyclesAndSharedDescendants) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    const auto a = Make("A");
    const auto b = Make("B");
    const auto c = Make("C");
    const auto shared = Make("Shared");
    // The links form a diamond, A to B and C and from both to Shared, and a cycle from Shared back
    // to A. The descent has to recognise components it has already served, or it would never end.
    a->GetChildren().Add(b);
    a->GetChildren().Add(c);
    b->GetChildren().Add(shared);
    c->GetChildren().Add(shared);
    shared->GetChildren().Add(a);

    context->GetChildren().Add(a);
    for (const auto& component : {a, b, c, shared}) {
        EXPECT_EQ(component->GetContext(), context) << component->GetName();
    }
    // Children are owned, so the cycle would keep its components alive after the test. Cutting one
    // link lets them all be freed.
    shared->GetChildren().Remove(a);
}

TEST(ComponentList, NameLookupsAreExactAndInListOrder) {
    const auto parent = Make("Parent");
    for (const char* name : {"Gui", "Window", "gui", "Console", "Gui"}) {
        parent->GetChildren().Add(Make(name));
    }
    const auto& children = parent->GetChildren();
    EXPECT_TRUE(children.Has("Window"));
    EXPECT_FALSE(children.Has("window"));
    EXPECT_EQ(Names(children.Get("Gui")), (std::vector<std::string>{"Gui", "Gui"}));
    // The result follows the order of the list, not of the request: the first "Gui", "Console",
    // then the last "Gui". Asking for "Gui" twice does not return its matches twice.
    EXPECT_EQ(Names(children.Get(std::vector<std::string>{"Console", "Gui", "Gui"})),
              (std::vector<std::string>{"Gui", "Console", "Gui"}));
    // A lookup without a match yields an empty vector and not a null pointer, so it can be used
    // without a check.
    EXPECT_TRUE(children.Get("Missing")->empty());
}

TEST(ComponentList, TickableJoinsItsContextWithItsFirstParentAndLeavesWithItsLast) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    const auto tickable = MakeTickable(context);
    const auto first = Make("First");
    const auto second = Make("Second");
    auto& tickables = context->GetTickableComponents();

    first->GetChildren().Add(tickable);
    EXPECT_TRUE(tickables.Has(tickable));
    second->GetChildren().Add(tickable);
    // A second parent must not register the component again, or it would stand in the context's
    // list twice.
    EXPECT_EQ(tickables.GetCount(), 1u);

    first->GetChildren().Remove(tickable);
    // One parent is left, so the component stays registered until that link goes too.
    EXPECT_TRUE(tickables.Has(tickable));
    second->GetChildren().Remove(tickable);
    EXPECT_FALSE(tickables.Has(tickable));
}

TEST(ComponentList, TickableWithoutContextTakesTheParentsButIsNotRegistered) {
    const auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    // The context passed at construction decides. One received later from a parent is stored but
    // does not register the component, so a component that is to tick needs its context from the
    // start.
    const auto tickable = MakeTickable(nullptr);
    context->GetChildren().Add(tickable);
    EXPECT_EQ(tickable->GetContext(), context);
    EXPECT_EQ(context->GetTickableComponents().GetCount(), 0u);
}

// Removes its children while it is being destroyed, as the context does.
class ClearsChildrenOnDestruction : public Component {
public:
    ClearsChildrenOnDestruction() : Component("Clearing") {}
    // This runs before the Component part is destroyed, so the list is still usable, but the last
    // shared_ptr is already gone and no new one to this object can be made.
    ~ClearsChildrenOnDestruction() override { GetChildren().Remove(true); }
};

TEST(ComponentList, OwnerBeingDestroyedSkipsTheReciprocalSync) {
    Fakes::LogCapture log;
    const auto child = Make("Child");
    uint64_t ownerId = 0;
    {
        const auto owner = std::make_shared<ClearsChildrenOnDestruction>();
        // The id is copied because the expected log text is put together after the owner is gone.
        ownerId = owner->GetId();
        owner->GetChildren().Add(child);
    }
    EXPECT_TRUE(log.Contains("[trace] Skipping Removed() reciprocal sync for owner id " + std::to_string(ownerId) +
                             " during teardown\n"));
    // The child's parents list still holds the dead owner until it prunes.
    EXPECT_EQ(child->GetParents().GetCount(), 0u);
}

TEST(ComponentList, UnownedOwnerSkipsTheReciprocalAdd) {
    Fakes::LogCapture log;
    // A local object has no shared_ptr that the child could record as its parent. Add() still
    // reports success, and the child's list of parents stays empty.
    Component owner("Owner");
    const auto child = Make("Child");
    EXPECT_EQ(owner.GetChildren().Add(child), ListReturnCode::Success);
    EXPECT_TRUE(log.Contains("Skipping Added() reciprocal sync for owner id " + std::to_string(owner.GetId())));
    EXPECT_EQ(child->GetParents().GetCount(), 0u);
}

} // namespace
