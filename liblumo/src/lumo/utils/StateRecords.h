#pragma once

// The register of the modules' state records. A module keeps its mutable state in one record that its reset sets to
// `= {}`; registered here, the record can be checked after a run and a reset: a field that the reset misses, or state
// kept outside the record and copied back in, shows as a record that is not fresh.

#include <concepts>
#include <functional>
#include <string>
#include <vector>

namespace Lumo::StateRecords {

// A record as a value-initialised one of its type has it: what `= {}` leaves.
template <class Record> const Record& Fresh() {
    // Static, not a temporary: some records hold arrays too large for a thread's stack.
    static const Record fresh{};
    return fresh;
}

// Registers `record` under `name`, with the test that it is fresh; registering one record again keeps one entry.
// Returns true so that a module can register from a namespace-scope initialiser.
bool Register(std::string name, const void* record, std::function<bool()> isFresh);

template <std::equality_comparable Record> bool Register(std::string name, const Record& record) {
    return Register(std::move(name), &record, [&record] { return record == Fresh<Record>(); });
}

// Sets a record back to a fresh one without a temporary on the stack, and byte for byte: `= {}` sets only the first
// member of a union (a console message's first byte), so a record holding one is reset here.
template <std::copyable Record> void Reset(Record& record) {
    record = Fresh<Record>();
}

// The names of every registered record, in the order they were registered.
std::vector<std::string> Names();

// The names of the registered records that differ from a fresh one.
std::vector<std::string> Stale();

// Whether the record registered under `name` differs from a fresh one (false for a name not registered). Only that
// record is read, so a test may ask while other modules' threads still write theirs.
bool IsStale(const std::string& name);

} // namespace Lumo::StateRecords
