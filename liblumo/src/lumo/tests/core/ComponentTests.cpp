/*
 * Exercises the component base class: how Init guards OnInit, what the name strings and log lines
 * hold, how a component finds a shared pointer to itself, and how parent and child lists answer
 * type lookups and tree printing. Two helper subclasses supply the behaviour to observe, a run
 * count and a failure that can be switched on. The cases share no fixture, and each one builds its
 * own components. Adding a child also fills the child's parents list, and the shared-self and
 * lookup cases rely on that two-way link.
 */
#include "lumo/core/Component.h"
#include "lumo/core/Context.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Lets a test watch initialisation from outside. The using declaration makes MarkInitialized
// callable from test bodies.
class CountingComponent : public Lumo::Component {
public:
    explicit CountingComponent(std::string name = "Counting") : Lumo::Component(std::move(name)) {}

    int InitCalls = 0;
    // Set before Init to make OnInit throw; clear it again to let a retry succeed.
    bool FailInit = false;
    nlohmann::json LastArgs;

    using Lumo::Component::MarkInitialized;

protected:
    void OnInit(const nlohmann::json& initArgs) override {
        // Counted and stored ahead of the throw, so a failed attempt shows up in InitCalls too.
        ++InitCalls;
        LastArgs = initArgs;
        if (FailInit) {
            throw std::runtime_error("not ready");
        }
    }
};

// A second level of inheritance: type lookups need a subclass to match through its base, and the
// logging case needs a type more derived than the one that gets logged.
class DerivedComponent : public CountingComponent {
public:
    DerivedComponent() : CountingComponent("Derived") {}
};

TEST(Component, ListsTakeTheTwoIdsAfterTheComponent) {
    Lumo::Component component("Plain");
    // Ids keep counting across tests, so only the offsets are fixed: a component with id 7 has
    // parents list 8 and children list 9.
    EXPECT_EQ(component.GetParents().GetId(), component.GetId() + 1);
    EXPECT_EQ(component.GetChildren().GetId(), component.GetId() + 2);
}

TEST(Component, InitRunsOnInitOnce) {
    CountingComponent component;
    EXPECT_FALSE(component.IsInitialized());
    component.Init(nlohmann::json{{"a", 1}});
    // The second call returns without reaching OnInit, so LastArgs still holds 1 and the 2 is
    // dropped.
    component.Init(nlohmann::json{{"a", 2}});
    EXPECT_EQ(component.InitCalls, 1);
    EXPECT_EQ(component.LastArgs["a"], 1);
    EXPECT_TRUE(component.IsInitialized());
}

TEST(Component, MarkInitializedSkipsOnInit) {
    CountingComponent component;
    // Sets the initialised state directly, which makes the Init below a no-op.
    component.MarkInitialized();
    component.Init(nlohmann::json::object());
    EXPECT_EQ(component.InitCalls, 0);
    EXPECT_TRUE(component.IsInitialized());
}

TEST(Component, FailedOnInitLeavesItUninitialisedAndRetries) {
    CountingComponent component;
    component.FailInit = true;
    // The exception passes through Init to the caller, and the component counts as initialised
    // only once OnInit has returned. The later call therefore runs OnInit again, giving a count of
    // 2: one failure and one success.
    EXPECT_THROW(component.Init(nlohmann::json()), std::runtime_error);
    EXPECT_FALSE(component.IsInitialized());
    component.FailInit = false;
    component.Init(nlohmann::json());
    EXPECT_EQ(component.InitCalls, 2);
    EXPECT_TRUE(component.IsInitialized());
}

TEST(Component, ToStringNamesIdNameAndMostDerivedType) {
    const auto context = Lumo::Context::CreateInstance("Context", "context");
    // The type part is a mangled name of the Itanium C++ ABI, used by GCC and Clang: N and E
    // enclose length-prefixed names, here 4Lumo and 7Context. A compiler with another naming
    // scheme would not match this text.
    EXPECT_EQ(context->ToString(), std::to_string(context->GetId()) + "-Context-N4Lumo7ContextE");
    EXPECT_EQ(static_cast<std::string>(*context), context->ToString());
}

TEST(Component, ConstructionAndDestructionLinesNameTheBaseType) {
    Fakes::LogCapture log;
    uint64_t id = 0;
    {
        // The inner scope ends the component's life before the destruction line is looked for,
        // which is why the id is copied out.
        DerivedComponent component;
        id = component.GetId();
        // While the base constructor runs, the object's dynamic type is still Lumo::Component, and
        // the same holds again in the base destructor. Both lines therefore name 9Component
        // although the object is a DerivedComponent.
        EXPECT_TRUE(
            log.Contains("[info] Constructing component " + std::to_string(id) + "-Derived-N4Lumo9ComponentE\n"));
    }
    EXPECT_TRUE(log.Contains("[info] Destructing component " + std::to_string(id) + "-Derived-N4Lumo9ComponentE\n"));
}

TEST(Component, LogsNothingWithoutADefaultLogger) {
    // Declared before the component so that it is still in force when the component is destroyed,
    // as locals go in reverse order.
    Fakes::NoDefaultLogger noLogger;
    DerivedComponent component;
    SUCCEED();
}

TEST(Component, SharedSelfComesFromTheOwningPointer) {
    const auto component = std::make_shared<CountingComponent>();
    EXPECT_EQ(component->TryGetSharedComponent(), component);
    EXPECT_EQ(component->GetSharedComponent(), component);
}

TEST(Component, SharedSelfIsFoundThroughAParentWhenNoLinkIsSet) {
    // An aliasing pointer owns the component without setting its shared-from-this link.
    struct Holder {
        // Held by value, so no shared_ptr is ever created for the child itself.
        CountingComponent Child{"Child"};
    };
    const auto holder = std::make_shared<Holder>();
    // Shares ownership with holder but points at the member, so the whole Holder lives as long as
    // this pointer does.
    const std::shared_ptr<Lumo::Component> child(holder, &holder->Child);
    // Guards the premise: with the link set, the lookup below would succeed without searching any
    // parent.
    ASSERT_TRUE(holder->Child.weak_from_this().expired());

    const auto parent = std::make_shared<CountingComponent>("Parent");
    parent->GetChildren().Add(child);
    EXPECT_EQ(holder->Child.TryGetSharedComponent(), child);

    // The cache keeps answering after the parent has let go.
    parent->GetChildren().Remove(child);
    EXPECT_EQ(holder->Child.TryGetSharedComponent(), child);
}

TEST(Component, UnownedComponentHasNoSharedSelf) {
    CountingComponent component;
    // The two accessors differ only in how they report a missing owner: one returns null, the
    // other throws.
    EXPECT_EQ(component.TryGetSharedComponent(), nullptr);
    EXPECT_THROW(component.GetSharedComponent(), std::bad_weak_ptr);
}

TEST(Component, RequireDependencyExplainsWhatIsMissing) {
    Lumo::Component gui("Gui");
    const auto missing = std::shared_ptr<CountingComponent>();
    const auto uninitialised = std::make_shared<CountingComponent>();
    const auto ready = std::make_shared<CountingComponent>();
    ready->MarkInitialized();

    try {
        gui.RequireDependency(missing, "Window");
        // Reached only if the call above did not throw; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Component 'Gui' requires dependency 'Window' to exist before use");
    }
    try {
        gui.RequireDependency(uninitialised, "Window");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Component 'Gui' requires dependency 'Window' to be initialized before use");
    }
    // A dependency that exists and is initialised is handed back, so a caller can check and use it
    // in one expression.
    EXPECT_EQ(gui.RequireDependency(ready, "Window"), ready);
}

TEST(Component, OnInitFailsWithTheDependencyMessage) {
    class NeedsWindow : public Lumo::Component {
    public:
        NeedsWindow() : Lumo::Component("Gui") {}

    protected:
        void OnInit(const nlohmann::json&) override {
            // There are no children, so GetFirst yields null and RequireDependency throws from
            // inside OnInit. Init lets that exception out and the component stays uninitialised.
            RequireDependency(GetChildren().GetFirst<DerivedComponent>(), "Window");
        }
    };
    NeedsWindow gui;
    EXPECT_THROW(gui.Init(nlohmann::json()), std::runtime_error);
    EXPECT_FALSE(gui.IsInitialized());
}

TEST(Component, GetFirstFindsTheFirstOfATypeOrItsSubclasses) {
    const auto parent = std::make_shared<Lumo::Component>("Parent");
    EXPECT_EQ(parent->GetChildren().GetFirst<CountingComponent>(), nullptr);

    const auto plain = std::make_shared<Lumo::Component>("Plain");
    const auto derived = std::make_shared<DerivedComponent>();
    const auto counting = std::make_shared<CountingComponent>();
    parent->GetChildren().Add(plain);
    parent->GetChildren().Add(derived);
    parent->GetChildren().Add(counting);

    // The list is plain, derived, counting. A DerivedComponent is also a CountingComponent, so
    // list order decides and derived wins over the exact type behind it.
    EXPECT_EQ(parent->GetChildren().GetFirst<CountingComponent>(), derived);
    EXPECT_EQ(parent->GetChildren().GetFirst<DerivedComponent>(), derived);
    EXPECT_EQ(parent->GetChildren().GetFirst<Lumo::Component>(), plain);
    EXPECT_EQ(parent->GetChildren().GetFirst<Lumo::Context>(), nullptr);
    EXPECT_EQ(derived->GetParents().GetFirst<Lumo::Component>(), parent);
}

TEST(Component, TreeStringPrintsASharedGrandchildTwiceAndItsSubtreeOnce) {
    const auto root = std::make_shared<Lumo::Component>("Root");
    const auto left = std::make_shared<Lumo::Component>("Left");
    const auto right = std::make_shared<Lumo::Component>("Right");
    const auto shared = std::make_shared<Lumo::Component>("Shared");
    const auto leaf = std::make_shared<Lumo::Component>("Leaf");
    root->GetChildren().Add(left);
    root->GetChildren().Add(right);
    left->GetChildren().Add(shared);
    // Makes a diamond: Shared now hangs under both Left and Right.
    right->GetChildren().Add(shared);
    shared->GetChildren().Add(leaf);

    // A component met a second time still prints its own line, but its children are left out, so
    // Leaf appears under Left only.
    EXPECT_EQ(root->ToTreeString(), "Root\n  Left\n    Shared\n      Leaf\n  Right\n    Shared\n");
    // The argument is the starting depth, at two spaces a level. Leaf is printed again here, so
    // what was already visited is remembered per call and not between calls.
    EXPECT_EQ(left->ToTreeString(1), "  Left\n    Shared\n      Leaf\n");
}

TEST(Component, TreeStringEndsOnACycle) {
    const auto a = std::make_shared<Lumo::Component>("A");
    const auto b = std::make_shared<Lumo::Component>("B");
    a->GetChildren().Add(b);
    b->GetChildren().Add(a);
    // A is already visited when B reaches it, so its name is printed once more and the descent
    // stops there.
    EXPECT_EQ(a->ToTreeString(), "A\n  B\n    A\n");
    // Break the cycle so that both are freed.
    b->GetChildren().Remove(a);
}

} // namespace
