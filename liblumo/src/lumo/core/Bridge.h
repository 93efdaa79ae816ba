#pragma once

// The base of the component that hands the context's services to code outside the object model.

#include "lumo/core/Component.h"

#include <memory>
#include <string>

namespace Lumo {

class Context;

// A component that caches what it finds in the context; the context refreshes and clears those caches.
class Bridge : public Component {
public:
    explicit Bridge(std::string name, const std::shared_ptr<Context>& context = nullptr);
    ~Bridge() override;

    // Called once the context has its components.
    virtual void UpdateCaches(const std::shared_ptr<Context>& context);
    // Called first thing when the context is destroyed.
    virtual void ClearCaches();
};

} // namespace Lumo
