/*
 * Strips the header line from a template text and keeps the body for the processor. ReadHeader
 * checks the first line, drops it and joins the remaining lines again; parse_header returns just
 * that body, while load also stores it and the number of dropped lines in the Processor.
 */
#include "shardel/Header.h"

#include "shardel/Errors.h"
#include "shardel/Processor.h"
#include "shardel/utils/Text.h"

#include <string_view>

namespace shardel {

namespace {

constexpr std::string_view kMagic = "@shardel";

// The header's own fields are checked and then dropped; only `type` is required.
void CheckArguments(const std::string& line) {
    const std::vector<std::string> groups = gv::parenthesis(line.substr(kMagic.size()));
    if (groups.empty()) {
        throw SyntaxError("Type not specified", {1, 1});
    }
    const auto args = gv::il_args(groups.front());
    if (args.find("type") == args.end()) {
        throw SyntaxError("Type not specified", {1, 1});
    }
}

} // namespace

std::string ReadHeader(const std::string& data, std::uint32_t& headerLines) {
    std::vector<std::string> lines = gv::new_line_split(data);
    if (lines.empty()) {
        throw RuntimeError("No data to process");
    }
    if (lines.front().compare(0, kMagic.size(), kMagic) != 0) {
        throw SyntaxError("Invalid shardel file", {1, 1});
    }
    // The prefix check has to come first: CheckArguments calls substr at the length of kMagic,
    // which throws std::out_of_range on a shorter line.
    CheckArguments(lines.front());

    std::size_t first = 1;
    if (first < lines.size() && lines[first].empty()) {
        ++first;
    }
    headerLines = static_cast<std::uint32_t>(first);

    std::string body;
    body.reserve(data.size());
    for (std::size_t i = first; i < lines.size(); ++i) {
        body += lines[i];
        body += '\n';
    }
    return body;
}

std::string Processor::parse_header(const std::string& data) {
    std::uint32_t headerLines = 0;
    return ReadHeader(data, headerLines);
}

void Processor::load(const std::string& data) {
    std::uint32_t headerLines = 0;
    // A throw from ReadHeader leaves both members as they were, because neither is assigned before
    // it returns.
    m_input = ReadHeader(data, headerLines);
    m_headerLines = headerLines;
}

} // namespace shardel
