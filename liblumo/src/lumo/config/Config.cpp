#include "lumo/config/Config.h"

namespace Lumo {

Config::Config(std::string path, std::shared_ptr<Window> window)
    : Component("Config", nullptr), mPath(std::move(path)), mWindow(std::move(window)) {
    MarkInitialized();
}

Config::~Config() = default;

void Config::Save() {}

} // namespace Lumo
