/*
 * Keeps the position of a template error and its `what` text in step: each change of position
 * formats the text anew. Place fills in an unknown position, and Locate then settles it in the
 * template file, after which neither changes it.
 */
#include "shardel/Errors.h"

#include <utility>

namespace shardel {

namespace {

std::string WithPosition(const std::string& message, SourcePosition position, const std::string& source) {
    if (position.line == 0) {
        return message;
    }
    std::string text =
        message + " (line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
    if (!source.empty()) {
        text += " in \"" + source + "\"";
    }
    return text + ")";
}

} // namespace

SourcePosition Rebase(SourcePosition base, SourcePosition relative) {
    if (relative.line == 0) {
        return base;
    }
    if (base.line == 0) {
        return relative;
    }
    // Both columns count from 1, hence the -1: base 5:10 with relative 1:3 gives 5:12.
    if (relative.line == 1) {
        return {base.line, base.column + relative.column - 1};
    }
    // Later lines of an expression start at the start of a template line.
    return {base.line + relative.line - 1, relative.column};
}

void PositionedError::Locate(SourcePosition base, const std::string& source) {
    // The first call wins, so a second one cannot shift the position again.
    if (m_located) {
        return;
    }
    m_position = Rebase(base, m_position);
    m_source = source;
    m_located = true;
    Format();
}

void PositionedError::Place(SourcePosition relative) {
    if (m_located || m_position.line != 0) {
        return;
    }
    m_position = relative;
    Format();
}

void PositionedError::Format() {
    m_what = WithPosition(MessageText(), m_position, m_source);
}

SyntaxError::SyntaxError(std::string message, SourcePosition position)
    : PositionedError(position), m_message(std::move(message)) {
    // Not done in the base constructor, where MessageText is still pure virtual.
    Format();
}

RuntimeError::RuntimeError(const char* message, SourcePosition position)
    : PositionedError(position), m_message(message) {
    Format();
}

} // namespace shardel
