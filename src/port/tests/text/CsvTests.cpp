/*
 * Pins down how ParseCsv cuts text into records of cells and how Unescape turns hex escapes in a
 * cell into bytes. The two functions are checked separately, each from its own table of cases.
 */
#include "port/text/text_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Port::Text::CsvRecord;

struct CsvCase {
    const char* name;
    std::string text;
    std::vector<CsvRecord> records;
};

class Csv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(Csv, ReadsRecordsAndCells) {
    EXPECT_EQ(Port::Text::ParseCsv(GetParam().text), GetParam().records);
}

// Quotes switch quoted text on and off even inside a cell: in ab"c,d"e,f the first comma is
// quoted, so the cells are "abc,de" and "f". A break ends a record instead of separating two, so a
// final one adds nothing, while an empty line gives a record with one empty cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, Csv,
    ::testing::Values(CsvCase{"QuotedCellKeepsLineBreakCommaAndDoubledQuote",
                              "a,\"one\ntwo, \"\"three\"\"\",c\n",
                              {{"a", "one\ntwo, \"three\"", "c"}}},
                      CsvCase{"QuoteInsideAnUnquotedCellStartsQuotedText", "ab\"c,d\"e,f\n", {{"abc,de", "f"}}},
                      CsvCase{"CarriageReturnLineFeedIsOneBreak", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                      CsvCase{"LoneCarriageReturnEndsARecord", "a\rb\n", {{"a"}, {"b"}}},
                      CsvCase{"FinalBreakMakesNoEmptyRecord", "a\n", {{"a"}}},
                      CsvCase{"LastRecordWithoutBreakCounts", "a\nb,c", {{"a"}, {"b", "c"}}},
                      CsvCase{"EmptyLineIsARecordOfOneEmptyCell", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
                      CsvCase{"EmptyTextHasNoRecord", "", {}},
                      CsvCase{"TrailingCommaGivesAnEmptyLastCell", "a,\n", {{"a", ""}}}),
    [](const ::testing::TestParamInfo<CsvCase>& p) { return p.param.name; });

struct EscapeCase {
    const char* name;
    const char* cell;
    const char* text;
};

class CsvEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(CsvEscape, HexEscapesWhollyInsideTheCellBecomeBytes) {
    EXPECT_EQ(Port::Text::Unescape(GetParam().cell), GetParam().text);
}

// An escape needs both of its hex digits inside the cell. A cut one, one with a letter such as g,
// and a backslash before another character all stay as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvEscape,
    ::testing::Values(EscapeCase{"Letter", "\\x41", "A"}, EscapeCase{"InsideText", "a\\x41b\\x2C", "aAb,"},
                      EscapeCase{"HighByte", "\\xa4\\xa2", "\xa4\xa2"}, EscapeCase{"CutAtTheEnd", "end\\x4", "end\\x4"},
                      EscapeCase{"NotHex", "\\xg1", "\\xg1"}, EscapeCase{"OtherBackslash", "a\\nb\\", "a\\nb\\"}),
    [](const ::testing::TestParamInfo<EscapeCase>& p) { return p.param.name; });

} // namespace
