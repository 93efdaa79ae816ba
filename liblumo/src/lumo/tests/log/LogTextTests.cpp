/*
 * Checks that EscapeForLog writes control bytes, DEL and bytes from 0x80 up as \x and two
 * lower-case hex digits, while printable ASCII passes unchanged.
 */
#include "lumo/log/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogText, EscapesWhatATerminalWouldActOn) {
    struct Case {
        // A std::string with a given length, so that the input can hold a NUL byte.
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain text: 'a' {1}", "plain text: 'a' {1}"}, {std::string("\x1b]0;title\x07", 10), "\\x1b]0;title\\x07"},
        {std::string("nul\0here", 8), "nul\\x00here"},  {"line\nbreak\ttab\r", "line\\x0abreak\\x09tab\\x0d"},
        {"\x7f\xff\xc3\xa9", "\\x7f\\xff\\xc3\\xa9"},   {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumo::EscapeForLog(c.in), c.out);
    }
}

} // namespace
