#pragma once

// The "@shardel" line that every template file opens with.

#include <cstdint>
#include <string>

namespace shardel {

// Checks the header line of a whole template text and returns the body; `headerLines` is set to the number of
// lines taken off before the body (the header, and an empty line right after it).
std::string ReadHeader(const std::string& data, std::uint32_t& headerLines);

} // namespace shardel
