#pragma once

// The errors a template can raise, each carrying the line and column in the template file, so that a faulty
// template is reported where it went wrong.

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

// What both errors share: a position that the template layer fixes in the template file, and the text `what` gives.
class PositionedError : public std::exception {
public:
    // The message followed by the position, when one is known.
    const char* what() const noexcept override { return m_what.c_str(); }

    SourcePosition position() const noexcept { return m_position; }
    // The include path the position lies in; empty for the loaded template itself.
    const std::string& source() const noexcept { return m_source; }
    bool located() const noexcept { return m_located; }

    // Fixes the position in the template file: a relative position is placed after `base`.
    void Locate(SourcePosition base, const std::string& source);
    // Gives an error raised without a position (by a host function or a view) the position of its expression node.
    void Place(SourcePosition relative);

protected:
    explicit PositionedError(SourcePosition position) : m_position(position) {}
    // Each class formats once its message is set, and again whenever the position changes.
    void Format();

private:
    virtual std::string MessageText() const = 0;

    SourcePosition m_position;
    std::string m_source;
    bool m_located = false;
    std::string m_what;
};

// The error of the template language: syntax errors and evaluation errors alike.
class SyntaxError : public PositionedError {
public:
    explicit SyntaxError(std::string message, SourcePosition position = {});

    const std::string& message() const noexcept { return m_message; }

    std::string m_message;

private:
    std::string MessageText() const override { return m_message; }
};

// Bounds and set-up errors; the message text is static and not owned.
class RuntimeError : public PositionedError {
public:
    explicit RuntimeError(const char* message, SourcePosition position = {});

    const char* message() const noexcept { return m_message; }

    const char* m_message;

private:
    std::string MessageText() const override { return m_message; }
};

} // namespace shardel
