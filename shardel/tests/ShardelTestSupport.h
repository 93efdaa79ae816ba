#pragma once

// Shortcuts the template-language tests share: parse or evaluate one expression, expand a body under a minimal
// header, and print a case readably in test names.

#include "shardel/Lexer.h"
#include "shardel/Parser.h"
#include "shardel/Processor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace shardel::testing {

// A host array's address as templates receive it.
inline std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

inline ast::ASTPtr ParseExpression(const std::string& text) {
    lexer::Lexer lexer(text);
    ast::Parser parser(lexer.tokenize());
    return parser.parse();
}

inline ContextTypes Eval(Processor& processor, const std::string& text) {
    return processor.evaluate(ParseExpression(text));
}

inline std::string Expand(Processor& processor, const std::string& body) {
    processor.load("@shardel(type='fragment')\n" + body);
    return processor.process();
}

inline std::string Expand(const ContextItems& items, const std::string& body) {
    Processor processor;
    processor.populate(items);
    return Expand(processor, body);
}

// A case's text on one line for test names and failure messages: control and non-ASCII bytes escaped, long
// texts shortened.
inline std::string Printable(const std::string& text) {
    static const char* const sHex = "0123456789abcdef";
    std::string out;
    for (unsigned char ch : text) {
        if (out.size() >= 48) {
            out += "...";
            break;
        }
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 0x20 || ch >= 0x7f) {
            out += "\\x";
            out += sHex[ch >> 4];
            out += sHex[ch & 15];
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out.empty() ? "(empty)" : out;
}

// Runs `fn`, expecting an error of type E; returns it for the caller to inspect.
template <typename E, typename Fn> E Catch(Fn&& fn) {
    try {
        fn();
    } catch (const E& error) {
        return error;
    }
    ADD_FAILURE() << "no error was thrown";
    return E("none");
}

} // namespace shardel::testing
