#pragma once

// The bounds on nesting, recursion, loops and output that keep any template, however malformed, from exhausting
// the stack or memory.

#include <cstddef>
#include <cstdint>

namespace shardel {

// Templates can come from a user archive, so every recursion a template controls is bounded.
inline constexpr int kMaxExpressionDepth = 64;  // nesting of one expression (parser and tree height)
inline constexpr int kMaxEvaluationDepth = 256; // recursion of the evaluator, also for trees made by hand
inline constexpr int kMaxBlockDepth = 64;       // nesting of @if / @for blocks
inline constexpr int kMaxIncludeDepth = 16;     // nesting of @include
inline constexpr std::size_t kMaxExpandedSize = std::size_t{16} << 20; // body size after includes
inline constexpr std::uint64_t kMaxLoopPasses = 65536;                 // passes of every @for of one process
inline constexpr std::size_t kMaxOutputSize = std::size_t{16} << 20;   // generated text of one process
inline constexpr std::size_t kMaxHostArguments = 20;

} // namespace shardel
