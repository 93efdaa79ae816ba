#pragma once

#include "fakes/ResourceSetup.h"

#include "BuiltinArchive.h"

#include <memory>

namespace Fakes {

// A resource manager over the program's own built-in archive only (shader templates, warm-up list).
class BuiltinResources {
public:
    BuiltinResources() : mSetup(1) {
        mSetup.Manager->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        mSetup.Init({});
    }

    std::shared_ptr<Lumo::ResourceManager> Manager() const { return mSetup.Manager; }

private:
    ResourceSetup mSetup;
};

} // namespace Fakes
