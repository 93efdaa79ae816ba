/*
 * Finds the registered name of a custom shader by its id.
 */
#include "rastra/interpreter/ShaderState.h"

namespace Rastra {

const char* ShaderState::GetShaderName(int16_t id) const {
    // Cast to unsigned, a negative id would become a huge key.
    if (id < 0) {
        return nullptr;
    }
    const auto it = mShaders.find(static_cast<uint64_t>(id));
    return it == mShaders.end() ? nullptr : it->second.c_str();
}

} // namespace Rastra
