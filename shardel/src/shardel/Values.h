#pragma once

// The values a template expression can take, and what counts as true.

#include "shardel/MTDArray.h"
#include "shardel/utils/Invoke.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

namespace shardel {

struct Void {};

// A range made by "..": it covers start, start + 1, ..., end - 1.
struct GeneratedRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// A loop header made by "in".
struct ForContext {
    std::string name;
    std::variant<GeneratedRange, MTDArray<bool>, MTDArray<int>, MTDArray<float>> iterator;
};

// A host word that expressions can hold but not read.
struct Opaque {
    std::uintptr_t ptr = 0;
};

using ContextVariant = std::variant<Void, std::int32_t, float, MTDArray<bool>, MTDArray<int>, MTDArray<float>,
                                    GeneratedRange, std::string, ForContext, HostFunction, Opaque>;

// The value of a template variable or expression. The position of an alternative is its kind number (see ValueKind).
struct ContextTypes : ContextVariant {
    using ContextVariant::ContextVariant;
    using ContextVariant::operator=;
    ContextTypes() = default;

    ValueKind kind() const noexcept { return static_cast<ValueKind>(index()); }
};

using ContextItems = std::unordered_map<std::string, ContextTypes>;

// Truth values are integers and only the integer 1 is true.
inline bool IsTrue(const ContextTypes& value) {
    const auto* number = std::get_if<std::int32_t>(&value);
    return number != nullptr && *number == 1;
}

} // namespace shardel
