#pragma once

// The one ordered list of the modules' shutdowns. Composition adds each module's shutdown as it composes the module;
// run backwards, the list takes the program apart in the reverse order of composition.

#include <functional>
#include <string>
#include <vector>

namespace Port {

class ModuleTeardown {
public:
    // A module's shutdown: it joins any thread the module owns and returns the module to its state at program start.
    void Add(std::string name, std::function<void()> shutdown);
    // Runs every shutdown added, the last added first, and forgets them.
    void RunInReverse();
    // The modules in the order they were added.
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::string name;
        std::function<void()> shutdown;
    };
    std::vector<Entry> mEntries;
};

} // namespace Port
