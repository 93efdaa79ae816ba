/*
 * Gives components their once-only start, their printable identity and a strong pointer to
 * themselves. Init looks that pointer up before running OnInit, and the parent and child lists use
 * the same lookup when they link both sides. A successful lookup is remembered in a weak pointer,
 * so later calls skip the search and the component does not keep itself alive.
 */
#include "lumo/core/Component.h"

#include "lumo/core/Tickable.h"
#include "lumo/core/TickableComponent.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

#include <typeinfo>
#include <unordered_set>

namespace Lumo {

namespace {

void LogLifecycle(int line, spdlog::format_string_t<const std::string&> text, const std::string& component) {
    if (spdlog::logger* logger = DefaultLoggerOrNull()) {
        logger->log(spdlog::source_loc{__FILE__, line, Component::kLifecycleLogTag}, spdlog::level::info, text,
                    component);
    }
}

} // namespace

Component::Component(std::string name, const std::shared_ptr<Context>& context)
    : Part(context), mName(std::move(name)), mParents(this, ComponentListRole::Parents),
      mChildren(this, ComponentListRole::Children) {
    // The dynamic type is still Component here, so the line always names the base class.
    LogLifecycle(__LINE__, "Constructing component {}", ToString());
}

Component::~Component() {
    // The derived parts are already destroyed, so this line too names the base class.
    LogLifecycle(__LINE__, "Destructing component {}", ToString());
}

void Component::Init(const nlohmann::json& initArgs) {
    if (mIsInitialized) {
        return;
    }
    // Fill the self cache first so that OnInit can hand out strong pointers to this component.
    TryGetSharedComponent();
    OnInit(initArgs);
    // Set only after OnInit returns: one that throws leaves the flag as it was, and Init can be
    // called again.
    mIsInitialized = true;
}

void Component::OnInit(const nlohmann::json& initArgs) {}

// The id comes first, as in "7-Audio-" followed by the type name as the C++ runtime spells it,
// which may be mangled.
std::string Component::ToString() const {
    const char* typeName = typeid(*this).name();
    if (*typeName == '*') {
        ++typeName;
    }
    return std::to_string(GetId()) + "-" + mName + "-" + typeName;
}

namespace {

void AppendTree(const Component& component, int depth, std::unordered_set<uint64_t>& visited, std::string& out) {
    out.append(static_cast<size_t>(depth > 0 ? depth : 0) * 2, ' ');
    out += component.GetName();
    out += '\n';
    // The name is written before this check, so a component reached twice is listed each time but
    // its children only once; this also ends a cycle.
    if (!visited.insert(component.GetId()).second) {
        return;
    }
    const auto children = component.GetChildren().Get();
    for (const auto& child : *children) {
        AppendTree(*child, depth + 1, visited, out);
    }
}

} // namespace

std::string Component::ToTreeString(int depth) const {
    std::unordered_set<uint64_t> visited;
    std::string out;
    AppendTree(*this, depth, visited, out);
    return out;
}

std::shared_ptr<Component> Component::TryGetSharedComponent() {
    if (auto self = mWeakSelf.lock()) {
        return self;
    }
    // With several shared-from-this bases (a tickable component has three) the library sets none of them, so each
    // one is tried and the parents are the last resort.
    if (auto self = weak_from_this().lock()) {
        mWeakSelf = self;
        return self;
    }
    if (auto* tickableComponent = dynamic_cast<TickableComponent*>(this)) {
        // The base is spelled out because weak_from_this is inherited from more than one base and
        // would be ambiguous.
        auto self = tickableComponent->std::enable_shared_from_this<TickableComponent>::weak_from_this().lock();
        if (self) {
            std::shared_ptr<Component> component = self;
            mWeakSelf = component;
            return component;
        }
    }
    if (auto* tickable = dynamic_cast<Tickable*>(this)) {
        auto component = std::dynamic_pointer_cast<Component>(tickable->weak_from_this().lock());
        if (component) {
            mWeakSelf = component;
            return component;
        }
    }
    const auto parents = mParents.Get();
    for (const auto& parent : *parents) {
        // A parent's children list holds strong pointers, so looking up this id there can yield
        // one when no base did.
        if (auto self = parent->GetChildren().Get(GetId())) {
            mWeakSelf = self;
            return self;
        }
    }
    return nullptr;
}

std::shared_ptr<Component> Component::GetSharedComponent() {
    auto self = TryGetSharedComponent();
    if (!self) {
        throw std::bad_weak_ptr();
    }
    return self;
}

} // namespace Lumo
