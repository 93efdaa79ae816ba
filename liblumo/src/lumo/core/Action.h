#pragma once

// The unit of work of the tick model: what a tickable runs when it is ticked.

#include "lumo/core/Part.h"

#include <memory>

namespace Lumo {

class Tickable;

// Something a tickable runs. Only a running action runs; an action list starts an action when it adds it and stops
// it when it removes it.
class Action : public Part {
public:
    explicit Action(const std::shared_ptr<Tickable>& tickable);
    ~Action() override;

    std::shared_ptr<Tickable> GetTickable() const { return mTickable.lock(); }

    bool Run();
    bool IsRunning() const { return mIsActionRunning; }
    bool Start(bool force = false);
    bool Stop(bool force = false);

    // What the action does; returns whether it ran.
    virtual bool ActionRan() = 0;

protected:
    virtual bool CanStart() { return true; }
    virtual bool CanStop() { return true; }
    virtual void Started(bool forced) {}
    virtual void Stopped(bool forced) {}

private:
    std::weak_ptr<Tickable> mTickable;
    bool mIsActionRunning = false;
};

} // namespace Lumo
