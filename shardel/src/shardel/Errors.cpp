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
    if (relative.line == 1) {
        return {base.line, base.column + relative.column - 1};
    }
    // Later lines of an expression start at the start of a template line.
    return {base.line + relative.line - 1, relative.column};
}

SyntaxError::SyntaxError(std::string message, SourcePosition position)
    : m_message(std::move(message)), m_position(position) {
    Format();
}

void SyntaxError::Locate(SourcePosition base, const std::string& source) {
    if (m_located) {
        return;
    }
    m_position = Rebase(base, m_position);
    m_source = source;
    m_located = true;
    Format();
}

void SyntaxError::Place(SourcePosition relative) {
    if (m_located || m_position.line != 0) {
        return;
    }
    m_position = relative;
    Format();
}

void SyntaxError::Format() {
    m_what = WithPosition(m_message, m_position, m_source);
}

RuntimeError::RuntimeError(const char* message, SourcePosition position) : m_message(message), m_position(position) {
    Format();
}

void RuntimeError::Locate(SourcePosition base, const std::string& source) {
    if (m_located) {
        return;
    }
    m_position = Rebase(base, m_position);
    m_source = source;
    m_located = true;
    Format();
}

void RuntimeError::Place(SourcePosition relative) {
    if (m_located || m_position.line != 0) {
        return;
    }
    m_position = relative;
    Format();
}

void RuntimeError::Format() {
    m_what = WithPosition(m_message, m_position, m_source);
}

} // namespace shardel
