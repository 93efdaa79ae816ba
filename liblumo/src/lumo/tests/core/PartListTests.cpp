/*
 * Fixes the rules of the generic part list: order, duplicates, vetoes, hooks, roll-back, return
 * codes and snapshots. HookList and TestPart stand on the two sides of each change, and both
 * record their hooks and can be told to throw. An addition asks CanAdd first, then stores the
 * part, then runs the list's hook and after it the part's. The mutation version shows whether a
 * call really altered the list. Two further cases use weak storage, where entries can die while
 * listed.
 */
#include "lumo/core/PartList.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Lumo::ListReturnCode;

struct TestPart : Lumo::Part {
    std::vector<std::string> Hooks;
    bool ThrowOnAdded = false;

    void OnAdded(bool forced) override {
        // Recorded before the throw, so a failing hook still leaves its trace.
        Hooks.push_back(forced ? "OnAdded(forced)" : "OnAdded");
        if (ThrowOnAdded) {
            throw std::runtime_error("OnAdded failed");
        }
    }
    void OnRemoved(bool forced) override { Hooks.push_back(forced ? "OnRemoved(forced)" : "OnRemoved"); }
};

using PartPtr = std::shared_ptr<TestPart>;

// A list whose hooks can veto, record and fail.
class HookList : public Lumo::PartList<TestPart> {
public:
    bool AllowAdd = true;
    bool AllowRemove = true;
    bool ThrowInCanAdd = false;
    bool ThrowInRemoved = false;
    std::vector<std::string> Hooks;

    std::vector<uint64_t> Ids() const {
        std::vector<uint64_t> ids;
        // Keeps the snapshot alive for the whole loop; the parts are read from that copy and not
        // from the live list.
        const auto parts = Get();
        for (const auto& part : *parts) {
            ids.push_back(part->GetId());
        }
        return ids;
    }

protected:
    bool CanAdd(const PartPtr& part) override {
        // Checked ahead of AllowAdd, so a throwing CanAdd gives no verdict at all.
        if (ThrowInCanAdd) {
            throw std::logic_error("CanAdd failed");
        }
        return AllowAdd;
    }
    bool CanRemove(const PartPtr& part) override { return AllowRemove; }
    void Added(const PartPtr& part, bool forced) override { Hooks.push_back(forced ? "Added(forced)" : "Added"); }
    void Removed(const PartPtr& part, bool forced) override {
        // The forced flag is kept in the text, so a test can tell an overridden veto from an
        // ordinary removal.
        Hooks.push_back(forced ? "Removed(forced)" : "Removed");
        if (ThrowInRemoved) {
            throw std::runtime_error("Removed failed");
        }
    }
};

PartPtr MakePart() {
    return std::make_shared<TestPart>();
}

TEST(Part, IdsComeFromOneCounterInConstructionOrder) {
    TestPart first;
    TestPart second;
    Lumo::PartList<TestPart> list;
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    // Lists draw their ids from the same counter as parts, so a list and a part never share a
    // number.
    EXPECT_EQ(list.GetId(), second.GetId() + 1);
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(first == first);
    EXPECT_EQ(first.GetContext(), nullptr);
}

TEST(ListReturnCode, HasFixedValues) {
    // Values above zero mean the list changed, zero that the part was already there, and below
    // zero that the call was refused, failed or had nothing to work on.
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::ForcedSuccess), 2);
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::Success), 1);
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::Duplicate), 0);
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::NoItemsProvided), -1);
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::NotPermitted), -2);
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::NotFound), -3);
    EXPECT_EQ(static_cast<int32_t>(ListReturnCode::Failed), -4);
}

TEST(PartList, RefusesEmptyPointers) {
    HookList list;
    EXPECT_EQ(list.Add(nullptr), ListReturnCode::Failed);
    EXPECT_EQ(list.Remove(PartPtr{}), ListReturnCode::Failed);
    EXPECT_FALSE(list.Has(PartPtr{}));
    // An empty pointer is turned away before any hook is reached.
    EXPECT_TRUE(list.Hooks.empty());
}

TEST(PartList, KeepsInsertionOrderAndClosesGapsOnRemoval) {
    HookList list;
    const auto a = MakePart();
    const auto b = MakePart();
    const auto c = MakePart();
    // Added as c, a, b while the ids rise from a to c, so a list sorted by id would fail the
    // comparison below.
    for (const auto& part : {c, a, b}) {
        ASSERT_EQ(list.Add(part), ListReturnCode::Success);
    }
    EXPECT_EQ(list.Ids(), (std::vector<uint64_t>{c->GetId(), a->GetId(), b->GetId()}));
    EXPECT_EQ(list.Remove(a), ListReturnCode::Success);
    EXPECT_EQ(list.Ids(), (std::vector<uint64_t>{c->GetId(), b->GetId()}));
    EXPECT_EQ(list.Get(b->GetId()), b);
    EXPECT_EQ(list.Get(a->GetId()), nullptr);
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST(PartList, HooksRunAfterStoringThenOnThePart) {
    HookList list;
    const auto part = MakePart();
    ASSERT_EQ(list.Add(part), ListReturnCode::Success);
    ASSERT_EQ(list.Remove(part), ListReturnCode::Success);
    EXPECT_EQ(list.Hooks, (std::vector<std::string>{"Added", "Removed"}));
    EXPECT_EQ(part->Hooks, (std::vector<std::string>{"OnAdded", "OnRemoved"}));
}

TEST(PartList, DuplicateLeavesTheListAndItsVersionAlone) {
    HookList list;
    const auto part = MakePart();
    list.Add(part);
    const auto version = list.GetMutationVersion();
    EXPECT_EQ(list.Add(part), ListReturnCode::Duplicate);
    // Code that compares versions to notice changes must not be woken by an addition that changed
    // nothing.
    EXPECT_EQ(list.GetMutationVersion(), version);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(PartList, VetoIsAskedBeforeTheDuplicateCheck) {
    HookList list;
    const auto part = MakePart();
    list.Add(part);
    list.AllowAdd = false;
    // The part is already listed, yet the answer is NotPermitted and not Duplicate, because CanAdd
    // is asked first.
    EXPECT_EQ(list.Add(part), ListReturnCode::NotPermitted);
    EXPECT_EQ(list.Add(MakePart()), ListReturnCode::NotPermitted);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(PartList, ForcedReachesTheHooksOnlyWhenItOverrodeAVeto) {
    struct Case {
        bool Allow;
        bool Forced;
        ListReturnCode Expected;
        const char* Hook;
    };
    // Forcing matters only against a veto. In the second row force is passed but the hooks allow
    // the change, so the result is plain Success and the hook sees false. Only the third row gives
    // ForcedSuccess and a forced hook.
    const Case cases[] = {
        {true, false, ListReturnCode::Success, "Added"},
        {true, true, ListReturnCode::Success, "Added"},
        {false, true, ListReturnCode::ForcedSuccess, "Added(forced)"},
    };
    for (const auto& c : cases) {
        HookList list;
        list.AllowAdd = c.Allow;
        list.AllowRemove = c.Allow;
        const auto part = MakePart();
        EXPECT_EQ(list.Add(part, c.Forced), c.Expected);
        ASSERT_EQ(list.Hooks.size(), 1u);
        EXPECT_EQ(list.Hooks[0], c.Hook);
        EXPECT_EQ(list.Remove(part, c.Forced), c.Expected);
        // The part's hook must carry the same flag as the list's. The std::string makes this a
        // comparison of text and not of pointers.
        EXPECT_EQ(part->Hooks.back(), std::string(c.Hook) == "Added" ? "OnRemoved" : "OnRemoved(forced)");
    }
}

TEST(PartList, RemovalRefusedWithoutForce) {
    HookList list;
    const auto part = MakePart();
    list.Add(part);
    list.AllowRemove = false;
    EXPECT_EQ(list.Remove(part), ListReturnCode::NotPermitted);
    EXPECT_TRUE(list.Has(part));
}

TEST(PartList, ExceptionFromCanAddReachesTheCallerWithNothingChanged) {
    HookList list;
    list.ThrowInCanAdd = true;
    const auto version = list.GetMutationVersion();
    // CanAdd runs before anything is stored, so its exception goes straight to the caller.
    // Exceptions from the hooks that run after storing become a Failed result instead.
    EXPECT_THROW(list.Add(MakePart()), std::logic_error);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetMutationVersion(), version);
}

TEST(PartList, FailingAddedHookRollsTheAdditionBack) {
    HookList list;
    const auto part = MakePart();
    part->ThrowOnAdded = true;
    EXPECT_EQ(list.Add(part), ListReturnCode::Failed);
    EXPECT_FALSE(list.Has(part));
    // Added was recorded although the part's OnAdded threw, so the list's hook runs first. Taking
    // the part out again does not call Removed.
    EXPECT_EQ(list.Hooks, std::vector<std::string>{"Added"});
}

TEST(PartList, FailingRemovedHookPutsThePartBackAtTheEnd) {
    HookList list;
    const auto a = MakePart();
    const auto b = MakePart();
    list.Add(a);
    list.Add(b);
    list.ThrowInRemoved = true;
    EXPECT_EQ(list.Remove(a), ListReturnCode::Failed);
    // The part is already out when the hook throws, and putting it back appends it: {a, b} becomes
    // {b, a}. A failed removal keeps the members but not their order.
    EXPECT_EQ(list.Ids(), (std::vector<uint64_t>{b->GetId(), a->GetId()}));
}

TEST(PartList, RemoveMissingPartIsNotFound) {
    HookList list;
    list.Add(MakePart());
    EXPECT_EQ(list.Remove(MakePart()), ListReturnCode::NotFound);
    // The explicit uint64_t selects the removal by id.
    EXPECT_EQ(list.Remove(uint64_t{0xFFFFFFFFFFFFull}, false), ListReturnCode::NotFound);
}

TEST(PartList, RemoveEverything) {
    HookList empty;
    // With a lone bool the call empties the whole list, and the argument is the forced flag. An
    // empty list answers NotFound.
    EXPECT_EQ(empty.Remove(false), ListReturnCode::NotFound);

    HookList list;
    list.Add(MakePart());
    list.Add(MakePart());
    EXPECT_EQ(list.Remove(false), ListReturnCode::Success);
    EXPECT_EQ(list.GetCount(), 0u);

    HookList vetoing;
    vetoing.Add(MakePart());
    vetoing.AllowRemove = false;
    // Force overrides the veto for the whole list, and the result says so.
    EXPECT_EQ(vetoing.Remove(true), ListReturnCode::ForcedSuccess);
    EXPECT_EQ(vetoing.GetCount(), 0u);
}

TEST(PartList, ListRemovalReportsTheLastFailureOrTheBestSuccess) {
    HookList list;
    const auto present = MakePart();
    const auto other = MakePart();
    const auto absent = MakePart();
    struct Case {
        std::vector<PartPtr> Parts;
        ListReturnCode Expected;
    };
    // What comes last decides between success and failure. {present, absent} ends in NotFound,
    // while {absent, present, other} gives Success although absent was never listed. Success
    // therefore does not prove that every part was found.
    const std::vector<Case> cases = {
        {{}, ListReturnCode::NoItemsProvided},
        {{nullptr, present}, ListReturnCode::Success},
        {{present, nullptr}, ListReturnCode::Failed},
        {{present, absent}, ListReturnCode::NotFound},
        {{absent, present, other}, ListReturnCode::Success},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The list carries over between cases, so both parts are put back first. Where one is
        // still listed, as after the empty case, the addition is just a duplicate.
        list.Add(present);
        list.Add(other);
        EXPECT_EQ(list.Remove(cases[i].Parts), cases[i].Expected) << "case " << i;
    }
}

TEST(PartList, SnapshotIsIndependentOfLaterChanges) {
    HookList list;
    const auto a = MakePart();
    list.Add(a);
    const auto snapshot = list.Get();
    list.Remove(a);
    list.Add(MakePart());
    ASSERT_EQ(snapshot->size(), 1u);
    // The live list also holds one part by now, so the size alone would not tell the two apart;
    // the identity does.
    EXPECT_EQ((*snapshot)[0], a);
}

TEST(PartList, WeakEntriesThatDiedArePrunedByTheNextLookup) {
    // Stores weak pointers, so an entry can expire while it is still in the list.
    Lumo::PartList<TestPart, std::weak_ptr<TestPart>> list;
    const auto keep = MakePart();
    auto dying = MakePart();
    list.Add(keep);
    list.Add(dying);
    const auto dyingId = dying->GetId();
    dying.reset();

    const auto version = list.GetMutationVersion();
    // The lookup meets the expired entry and drops it, which counts as one mutation. The calls
    // after it find nothing more to prune, so the version stays at version + 1.
    EXPECT_FALSE(list.Has(dyingId));
    EXPECT_EQ(list.GetMutationVersion(), version + 1);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetMutationVersion(), version + 1);
    const auto all = list.Get();
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ((*all)[0], keep);
}

TEST(PartList, WeakListDoesNotKeepItsEntriesAlive) {
    Lumo::PartList<TestPart, std::weak_ptr<TestPart>> list;
    std::weak_ptr<TestPart> watch;
    {
        auto part = MakePart();
        watch = part;
        list.Add(part);
    }
    EXPECT_TRUE(watch.expired());
    // Without arguments, Has asks whether the list holds anything at all; an expired entry does
    // not count.
    EXPECT_FALSE(list.Has());
}

TEST(PartList, IdFormsOfTheLookups) {
    HookList list;
    const auto a = MakePart();
    const auto b = MakePart();
    // The second a is a duplicate, but that does not replace the Success of the parts before it.
    EXPECT_EQ(list.Add(std::vector<PartPtr>{a, b, a}), ListReturnCode::Success);
    EXPECT_EQ(list.Add(std::vector<PartPtr>{}), ListReturnCode::NoItemsProvided);
    EXPECT_TRUE(list.Has(a->GetId()));
    // Both ids are known, so both parts come back.
    EXPECT_EQ(list.Get(std::vector<uint64_t>{b->GetId(), a->GetId()})->size(), 2u);
    EXPECT_EQ(list.Remove(std::vector<uint64_t>{a->GetId()}, false), ListReturnCode::Success);
    EXPECT_EQ(list.Remove(b->GetId(), false), ListReturnCode::Success);
    EXPECT_EQ(list.Remove(std::vector<uint64_t>{}, false), ListReturnCode::NoItemsProvided);
}

} // namespace
