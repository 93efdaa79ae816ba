#pragma once

// The base of every service of the framework, and how services find the others they depend on.

#include "lumo/core/ComponentList.h"
#include "lumo/core/Part.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace Lumo {

class Context;

// Base of every service of the framework: a named part with a once-only initialisation, parents it observes and
// children it co-owns. Components find each other by type with GetFirst and check what they found with
// RequireDependency.
class Component : public Part, public std::enable_shared_from_this<Component> {
public:
    explicit Component(std::string name, const std::shared_ptr<Context>& context = nullptr);
    ~Component() override;

    // Initialisation.
    void Init(const nlohmann::json& initArgs);
    bool IsInitialized() const { return mIsInitialized; }

    // Identity.
    const std::string& GetName() const { return mName; }
    std::string ToString() const;
    explicit operator std::string() const { return ToString(); }
    std::string ToTreeString(int depth = 0) const;

    // Links.
    ParentComponentList& GetParents() { return mParents; }
    const ParentComponentList& GetParents() const { return mParents; }
    ComponentList& GetChildren() { return mChildren; }
    const ComponentList& GetChildren() const { return mChildren; }

    // A strong pointer to this component, found through whatever owns it; empty when nothing does.
    virtual std::shared_ptr<Component> TryGetSharedComponent();
    // As TryGetSharedComponent, but throws std::bad_weak_ptr when nothing owns the component.
    virtual std::shared_ptr<Component> GetSharedComponent();

    // The tag that the construction and destruction lines carry in place of their function's name. They are written
    // at info for a log at warning: the log file, which takes the run's own info lines, leaves out the lines with this
    // tag and no others.
    static constexpr const char* kLifecycleLogTag = "component-lifecycle";

    // Throws std::runtime_error when the dependency is missing or not initialised yet.
    template <typename T>
    std::shared_ptr<T> RequireDependency(const std::shared_ptr<T>& dependency, const std::string& dependencyName) const;

protected:
    // For components that are ready without an initialisation step.
    void MarkInitialized() { mIsInitialized = true; }
    virtual void OnInit(const nlohmann::json& initArgs);

private:
    std::string mName;
    std::weak_ptr<Component> mWeakSelf;
    bool mIsInitialized = false;
    ParentComponentList mParents;
    ComponentList mChildren;
};

template <typename T>
std::shared_ptr<T> Component::RequireDependency(const std::shared_ptr<T>& dependency,
                                                const std::string& dependencyName) const {
    if (!dependency) {
        throw std::runtime_error("Component '" + mName + "' requires dependency '" + dependencyName +
                                 "' to exist before use");
    }
    if (!dependency->IsInitialized()) {
        throw std::runtime_error("Component '" + mName + "' requires dependency '" + dependencyName +
                                 "' to be initialized before use");
    }
    return dependency;
}

} // namespace Lumo
