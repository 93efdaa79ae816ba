#include "port/engine/module_teardown.h"

#include <utility>

namespace Port {

void ModuleTeardown::Add(std::string name, std::function<void()> shutdown) {
    mEntries.push_back({std::move(name), std::move(shutdown)});
}

void ModuleTeardown::RunInReverse() {
    // Taken out first: a shutdown that composes again (a test's reset) starts from an empty list.
    std::vector<Entry> entries;
    entries.swap(mEntries);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->shutdown) {
            it->shutdown();
        }
    }
}

std::vector<std::string> ModuleTeardown::Names() const {
    std::vector<std::string> names;
    names.reserve(mEntries.size());
    for (const Entry& entry : mEntries) {
        names.push_back(entry.name);
    }
    return names;
}

} // namespace Port
