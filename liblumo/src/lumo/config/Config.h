#pragma once

#include "lumo/core/Component.h"

#include <memory>
#include <string>

namespace Lumo {

class Window;

// The settings file. For now only what the context's teardown needs: a component named "Config" with a Save.
class Config : public Component {
public:
    Config(std::string path, std::shared_ptr<Window> window);
    ~Config() override;

    const std::string& GetPath() const { return mPath; }

    virtual void Save();

private:
    std::string mPath;
    std::shared_ptr<Window> mWindow;
};

} // namespace Lumo
