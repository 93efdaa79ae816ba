#pragma once

// The one ordered list of the modules' shutdowns. Composition adds each module's shutdown as it composes the module;
// run backwards, the list takes the program apart in the reverse order of composition.

#include "lumo/utils/StateRecords.h"

#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Port {

class ModuleTeardown {
public:
    // A module's shutdown: it joins any thread the module owns and returns the module to its state at program start.
    void Add(std::string name, std::function<void()> shutdown);
    // A module whose mutable state is one record: its shutdown (if any) runs, then the record is set back to `= {}`.
    // The record is registered so that a test can check it is fresh after a reset.
    template <std::equality_comparable Record>
    void AddRecord(std::string name, Record& record, std::function<void()> shutdown = {}) {
        Lumo::StateRecords::Register(name, record);
        Add(std::move(name), [&record, shutdown = std::move(shutdown)] {
            if (shutdown) {
                shutdown();
            }
            Lumo::StateRecords::Reset(record);
        });
    }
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
