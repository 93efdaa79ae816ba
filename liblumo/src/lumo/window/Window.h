#pragma once

#include "lumo/core/Component.h"

#include <memory>

namespace Lumo {

class Config;

// The window component. For now only what the context's teardown needs: a component named "Window" that can write
// its geometry into the config.
class Window : public Component {
public:
    explicit Window(std::shared_ptr<Config> config);
    ~Window() override;

    virtual void SaveWindowToConfig();

private:
    std::shared_ptr<Config> mConfig;
};

} // namespace Lumo
