#pragma once

// Calling host functions from templates, with the arguments checked against the declared kinds first.

#include "shardel/Limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace shardel {

class Processor;
struct ContextTypes;

// The kinds of ContextTypes, in the order of its alternatives; Any is only a parameter declaration.
enum class ValueKind : std::uint8_t {
    Void = 0,
    Integer = 1,
    Float = 2,
    BoolArray = 3,
    IntArray = 4,
    FloatArray = 5,
    Range = 6,
    String = 7,
    Loop = 8,
    Function = 9,
    Opaque = 10,
    Any = 255,
};

const char* KindName(ValueKind kind);

// A host function receives the processor that evaluates the call and the argument values, already checked against
// its declared parameters. It returns Void for no value.
using HostCallback = ContextTypes (*)(Processor& processor, std::span<const ContextTypes> args);

// A host function with its declared parameter kinds, so that a template can never make native code read arguments
// it did not get or of a kind it does not expect.
struct HostFunction {
    HostCallback callback = nullptr;
    std::array<ValueKind, kMaxHostArguments> parameters{};
    std::uint8_t count = 0;

    HostFunction() = default;
    // Throws std::invalid_argument for more than kMaxHostArguments parameters.
    HostFunction(HostCallback function, std::initializer_list<ValueKind> kinds);

    std::span<const ValueKind> Parameters() const { return {parameters.data(), count}; }
};

// SyntaxError naming the function unless it takes `count` arguments.
void CheckArgumentCount(const HostFunction& function, std::size_t count, std::string_view name);

// Calls `function` for the template call `name(args...)`: checks the number and kinds of the arguments
// (SyntaxError naming the function otherwise) and returns the host's result.
ContextTypes invoke(const HostFunction& function, Processor& processor, std::span<const ContextTypes> args,
                    std::string_view name);

} // namespace shardel
