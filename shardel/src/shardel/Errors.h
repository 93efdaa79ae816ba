#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace shardel {

// Line and column, both counted from 1; line 0 means "not known". Inside an expression the position is relative to
// the expression's own text until the template layer places it in the template file.
struct SourcePosition {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// Places a position given relative to an expression's text after the position where that text starts.
SourcePosition Rebase(SourcePosition base, SourcePosition relative);

// The error of the template language: syntax errors and evaluation errors alike.
class SyntaxError : public std::exception {
public:
    explicit SyntaxError(std::string message, SourcePosition position = {});

    // The message followed by the position, when one is known.
    const char* what() const noexcept override { return m_what.c_str(); }

    const std::string& message() const noexcept { return m_message; }
    SourcePosition position() const noexcept { return m_position; }
    // The include path the position lies in; empty for the loaded template itself.
    const std::string& source() const noexcept { return m_source; }
    bool located() const noexcept { return m_located; }

    // Fixes the position in the template file: a relative position is placed after `base`.
    void Locate(SourcePosition base, const std::string& source);
    // Gives an error raised without a position (by a host function or a view) the position of its expression node.
    void Place(SourcePosition relative);

    std::string m_message;

private:
    void Format();

    SourcePosition m_position;
    std::string m_source;
    bool m_located = false;
    std::string m_what;
};

// Bounds and set-up errors; the message text is static and not owned.
class RuntimeError : public std::exception {
public:
    explicit RuntimeError(const char* message, SourcePosition position = {});

    const char* what() const noexcept override { return m_what.c_str(); }

    const char* message() const noexcept { return m_message; }
    SourcePosition position() const noexcept { return m_position; }
    const std::string& source() const noexcept { return m_source; }
    bool located() const noexcept { return m_located; }

    void Locate(SourcePosition base, const std::string& source);
    void Place(SourcePosition relative);

    const char* m_message;

private:
    void Format();

    SourcePosition m_position;
    std::string m_source;
    bool m_located = false;
    std::string m_what;
};

} // namespace shardel
