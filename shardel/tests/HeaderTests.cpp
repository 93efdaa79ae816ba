/*
 * Checks how Processor::parse_header cuts the header off a template text and returns the rest, or
 * refuses the text. Two parameterised suites run a table each, one of accepted texts with their
 * bodies and one of refused texts with their messages. The plain tests at the end cover empty
 * input and a processor that has to survive failed loads.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace shardel {
namespace {

struct BodyCase {
    std::string text;
    std::string body;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// BodyCase; otherwise a case is shown as raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class HeaderBodies : public ::testing::TestWithParam<BodyCase> {};

TEST_P(HeaderBodies, YieldBody) {
    EXPECT_EQ(Processor::parse_header(GetParam().text), GetParam().body);
}

// The header line goes, and with it one empty line: three newlines after the bracket leave
// "\na\n". A "\r\n" line does not count as empty and stays. A body without a final newline gains
// one, but a missing body stays "".
INSTANTIATE_TEST_SUITE_P(
    Shardel, HeaderBodies,
    ::testing::Values(
        BodyCase{"@shardel(type='fragment', name='Rastra Fragment Shader', version='1.0.0', description='d', "
                 "author='me')\n\na\n",
                 "a\n"},
        BodyCase{"@shardel(type=a)\n\n\na\n", "\na\n"}, BodyCase{"@shardel(type=a)\na", "a\n"},
        BodyCase{"@shardel(type=a)", ""}, BodyCase{"@shardel(type)\nx\n", "x\n"},
        BodyCase{"@shardel(name='n', type='metal', other=1) ignored (x)\nx\ny\n", "x\ny\n"},
        BodyCase{"@shardel(type=a)\r\n\r\nx\r\n", "\r\nx\r\n"}));

struct HeaderError {
    std::string text;
    std::string message;
};

void PrintTo(const HeaderError& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class HeaderErrors : public ::testing::TestWithParam<HeaderError> {};

TEST_P(HeaderErrors, FailOnLineOne) {
    auto error = testing::Catch<SyntaxError>([&] { Processor::parse_header(GetParam().text); });
    EXPECT_EQ(error.message(), GetParam().message) << GetParam().text;
    EXPECT_EQ(error.position().line, 1u);
    EXPECT_EQ(error.position().column, 1u);
}

// The key has to follow the bracket directly, in lower case and with no space before the equals
// sign.
INSTANTIATE_TEST_SUITE_P(Shardel, HeaderErrors,
                         ::testing::Values(HeaderError{"\n", "Invalid shardel file"},
                                           HeaderError{"hello\n@shardel(type=a)\n", "Invalid shardel file"},
                                           HeaderError{" @shardel(type=a)\n", "Invalid shardel file"},
                                           HeaderError{"@shardel\nx\n", "Type not specified"},
                                           HeaderError{"@shardel()\nx\n", "Type not specified"},
                                           HeaderError{"@shardel( type='x')\n", "Type not specified"},
                                           HeaderError{"@shardel(type = 'x')\n", "Type not specified"},
                                           HeaderError{"@shardel(Type='x')\n", "Type not specified"},
                                           HeaderError{"@shardel(name='x')\n", "Type not specified"}));

TEST(Header, EmptyTextHasNoDataToProcess) {
    auto error = testing::Catch<RuntimeError>([] { Processor::parse_header(""); });
    EXPECT_STREQ(error.what(), "No data to process");
}

// load may replace the stored body only after the header is accepted, so both refused loads leave
// "kept\n" for process().
TEST(Header, FailedLoadKeepsTheEarlierBody) {
    Processor processor;
    processor.load("@shardel(type=a)\nkept\n");
    EXPECT_THROW(processor.load("@shardel(name=a)\nlost\n"), SyntaxError);
    EXPECT_THROW(processor.load(""), RuntimeError);
    EXPECT_EQ(processor.process(), "kept\n");
}

} // namespace
} // namespace shardel
