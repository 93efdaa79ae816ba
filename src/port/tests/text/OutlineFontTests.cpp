/*
 * These tests feed fonts held in memory to ParseOutlineFont and check its verdict, its reason and
 * the glyph lookups that follow. A tiny TrueType font is built once and kept constant, and the
 * tests patch copies of it. Damage to the font's structure must refuse the font as a whole, while
 * damage inside one outline must leave the font loaded and turn that character into glyph 0. For
 * CFF outlines a second font is put together from the inside out: indexes make up a CFF table, and
 * a directory writer wraps it with tables taken from the tiny font.
 */
#include "port/tests/text/TinyFont.h"
#include "port/text/outline_font.h"

#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Port::Text::FontLoad;
using Port::Text::OutlineFont;

// Font files are big-endian, so the high byte goes first: 4000 is 0x0FA0 and is written as 0F A0.
// The bytes are overwritten in place, so the string must already reach past at + 1, and bits above
// the sixteenth are dropped.
void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v >> 8 & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v >> 16);
    Put16(s, at + 2, v & 0xFFFF);
}
uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++) {
        // The cast to uint8_t matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and overwrite the bits collected so far.
        v = v << 8 | static_cast<uint8_t>(s[at + i]);
    }
    return v;
}
void Append16(std::string& s, uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

// The directory record of a table: offset at +8, length at +12.
size_t RecordOf(const std::string& font, const char* tag) {
    const size_t tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (size_t i = 0; i < tables; i++) {
        // The four bytes are compared with the whole of tag, so a tag must be exactly four
        // characters long, with its spaces, as in "CFF ". The header takes 12 bytes and a record
        // 16, so the record at index 2 starts at byte 44.
        if (font.compare(12 + 16 * i, 4, tag) == 0) {
            return 12 + 16 * i;
        }
    }
    // No record can start at 0, since the first one is at 12. Callers use the result unchecked, so
    // they must ask for a tag that the font has.
    return 0;
}
// The offset counts from the start of the file, so a field is reached by adding its place in the
// table to the result.
size_t TableAt(const std::string& font, const char* tag) {
    return Get32(font, RecordOf(font, tag) + 8);
}

// Fonts are edited as strings and copied here into the unsigned bytes that the parser takes; font
// and why are its outputs.
FontLoad Parse(const std::string& bytes, OutlineFont& font, std::string& why) {
    return Port::Text::ParseOutlineFont(std::vector<unsigned char>(bytes.begin(), bytes.end()), font, why);
}

// The font is built on the first call and shared by the tests of this program, so a test that
// changes bytes must work on a copy. Its one drawn character is a rectangle 800 units wide and 700
// high on an em of 1000.
const std::string& Tiny() {
    static const std::string sFont = TextTesting::TinyFont('X', {{100, 0}, {900, 0}, {900, 700}, {100, 700}}, 1000);
    return sFont;
}

TEST(OutlineFont, AWholeFontLoadsAndGivesItsGlyph) {
    OutlineFont font;
    std::string why;
    ASSERT_EQ(Parse(Tiny(), font, why), FontLoad::Loaded) << why;
    EXPECT_EQ(font.unitsPerEm, 1000.0f);
    EXPECT_EQ(font.Glyph('X'), 1);
    // Glyph 0 is the answer for a character that the font does not map, also for a value far above
    // the last Unicode code point.
    EXPECT_EQ(font.Glyph('Y'), 0);
    EXPECT_EQ(font.Glyph(0xFFFFFFFF), 0);
    stbtt_vertex* vertices = nullptr;
    // Four corners give five vertices: a move to the first, lines to the other three and a line
    // that closes the contour.
    EXPECT_EQ(Port::Text::Truetype::GetGlyphShape(&font.info, 1, &vertices), 5);
    Port::Text::Truetype::FreeShape(&font.info, vertices);
}

// One way to spoil the tiny font. The name becomes part of the test's name, so it must be unique
// and made of letters and digits; why is the complete message expected, not a part of it.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* why;
};

// GoogleTest finds this function by its name and prints the case with it; without it the failure
// output would show the struct's raw bytes.
void PrintTo(const Damage& damage, std::ostream* os) {
    *os << damage.name;
}

class DamagedFont : public ::testing::TestWithParam<Damage> {};

// stb_truetype trusted every offset and count: a font with a truncated head table read past its buffer.
TEST_P(DamagedFont, IsRefusedWithItsReason) {
    std::string bytes = Tiny();
    GetParam().apply(bytes);
    OutlineFont font;
    std::string why;
    EXPECT_EQ(Parse(bytes, font, why), FontLoad::NotAFont);
    EXPECT_EQ(why, GetParam().why);
    // A refused font object must still answer lookups, with glyph 0, so a caller can ask it
    // without looking at ok first.
    EXPECT_FALSE(font.ok);
    EXPECT_EQ(font.Glyph('X'), 0);
}

// The patches aim at fixed places in the tables: units per em at head + 18, the long metric count
// at hhea + 34, the glyph count at maxp + 4. The character map's subtable starts 12 bytes into
// cmap; with two segments its range offsets start 14 + 4 + 2 + 4 + 4 = 28 bytes further in. A
// table count of 4000 asks for a directory of 12 + 16 * 4000 = 64012 bytes.
INSTANTIATE_TEST_SUITE_P(
    Fonts, DamagedFont,
    ::testing::Values(
        Damage{"NotAFont", [](std::string& f) { f = "GIF89a and then some more bytes"; },
               "it is not a TrueType or OpenType font"},
        Damage{"TooShort", [](std::string& f) { f.resize(8); }, "it is shorter than a font's header"},
        Damage{"DirectoryPastTheEnd", [](std::string& f) { Put16(f, 4, 4000); },
               "its table directory runs past the end of the file"},
        Damage{"HeadCutShortAtTheEnd",
               [](std::string& f) {
                   // The head table moved to the end of the file, and the file cut in its middle.
                   const size_t head = RecordOf(f, "head");
                   // The table is copied before the file grows, and the record's new offset is the
                   // old file size. The record's length stays as it was, so 20 bytes follow where
                   // 54 are announced.
                   const std::string table = f.substr(Get32(f, head + 8), 54);
                   Put32(f, head + 8, static_cast<uint32_t>(f.size()));
                   f += table.substr(0, 20);
               },
               "a table of its directory lies outside the file"},
        Damage{"HeadShorterThanItsFixedPart", [](std::string& f) { Put32(f, RecordOf(f, "head") + 12, 20); },
               "its head, hhea or maxp table is shorter than its fixed part"},
        Damage{"GlyfFarOutside", [](std::string& f) { Put32(f, RecordOf(f, "glyf") + 8, 0x7FFFFFF0); },
               "a table of its directory lies outside the file"},
        Damage{"NoMaxp", [](std::string& f) { f.replace(RecordOf(f, "maxp"), 4, "maxq"); },
               "it lacks one of the cmap, head, hhea, hmtx and maxp tables"},
        Damage{"UnitsPerEmZero", [](std::string& f) { Put16(f, TableAt(f, "head") + 18, 0); },
               "its units per em lie outside 16 to 16384"},
        Damage{"NoLongMetrics", [](std::string& f) { Put16(f, TableAt(f, "hhea") + 34, 0); },
               "it has no glyphs or no horizontal metrics"},
        Damage{"MetricsForMoreGlyphsThanTheTableHolds", [](std::string& f) { Put16(f, TableAt(f, "maxp") + 4, 900); },
               "its hmtx table is shorter than its glyphs need"},
        Damage{"CharacterMapOfFormatTwo", [](std::string& f) { Put16(f, TableAt(f, "cmap") + 12, 2); },
               "its character map has a format that is not read"},
        Damage{"CharacterMapSearchSteeredOutside", [](std::string& f) { Put16(f, TableAt(f, "cmap") + 12 + 12, 400); },
               "its character map's search values do not match its segments"},
        Damage{"CharacterMapGlyphListOutside",
               [](std::string& f) {
                   // The first segment's range offset points far past the table.
                   Put16(f, TableAt(f, "cmap") + 12 + 14 + 2 * 2 + 2 + 2 * 2 + 2 * 2, 0x7000);
               },
               "its character map's glyph list runs past the cmap table"},
        Damage{"LocaShorterThanItsGlyphs", [](std::string& f) { Put32(f, RecordOf(f, "loca") + 12, 2); },
               "its loca table does not cover its glyphs"}),
    [](const auto& test) { return std::string(test.param.name); });

// Glyph 1's bytes rewritten in place (the font keeps its sizes).
std::string WithGlyph(const std::vector<uint8_t>& glyph) {
    std::string font = Tiny();
    // The new bytes go in from the start of the glyf table, where glyph 1's data lies in this
    // font. They must fit into the old glyph's room, since anything longer would run into what
    // follows; old bytes after them stay in place.
    const size_t at = TableAt(font, "glyf");
    for (size_t i = 0; i < glyph.size(); i++) {
        font[at + i] = static_cast<char>(glyph[i]);
    }
    return font;
}

// Unlike the damaged fonts above, these must load: one bad outline costs its own character and not
// the font.
TEST(OutlineFont, AGlyphStbTruetypeCannotWalkSafelyIsNoGlyph) {
    struct Case {
        const char* name;
        std::vector<uint8_t> glyph;
    };
    // The first two bytes are the signed contour count, and FF FF, which is -1, marks a composite.
    // In a simple glyph the contour ends follow the ten-byte header: ends 2 and 3 mean four
    // points, with point 3 alone in the last contour, and an end of 0x7FFF claims 32768 points.
    const Case cases[] = {
        // A composite glyph made of itself: stb_truetype recursed until the stack ran out.
        {"composite of itself", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x01, 0, 0}},
        // Placement by matching points, which stb_truetype cannot read and then misreads.
        {"composite placed by points", {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0, 0}},
        // A last contour of one point off the curve: stb_truetype read one point past its list.
        {"last contour one off-curve point",
         {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0x37, 0x37, 0x37, 0x36, 1, 1, 1, 1, 1, 1, 1, 1}},
        // More points than the glyph's bytes hold.
        {"points past the glyph", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0, 0, 0x01}},
        // Contour ends that go backwards.
        {"contour ends backwards", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0x37, 0x37, 0x37, 0x37}},
    };
    for (const Case& c : cases) {
        OutlineFont font;
        std::string why;
        ASSERT_EQ(Parse(WithGlyph(c.glyph), font, why), FontLoad::Loaded) << c.name << ": " << why;
        EXPECT_EQ(font.Glyph('X'), 0) << c.name;
    }
}

// ---- CFF outlines ----

std::string CffIndex(const std::vector<std::string>& entries) {
    std::string index;
    Append16(index, static_cast<uint32_t>(entries.size()));
    // An empty CFF index is its zero count and nothing else: no offset size, no offsets.
    if (entries.empty()) {
        return index;
    }
    index += '\x02'; // two-byte offsets
    // CFF offsets count from the byte before the data, so the first is 1, and there is one more
    // offset than entries because the last marks the end. The index of {"A"} is 00 01, 02, 00 01,
    // 00 02, 41: eight bytes. With two-byte offsets the entries together must stay below 64 KB.
    uint32_t offset = 1;
    Append16(index, offset);
    for (const std::string& entry : entries) {
        offset += static_cast<uint32_t>(entry.size());
        Append16(index, offset);
    }
    for (const std::string& entry : entries) {
        index += entry;
    }
    return index;
}

// A CFF table with the charstrings given and global subroutines; charstring offsets patched to fit.
std::string CffTable(const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs) {
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end.
    const std::string header = std::string("\x01\x00\x04\x01", 4);
    const std::string names = CffIndex({"A"});
    std::string top = std::string("\x1D\0\0\0\0\x11", 6); // charstrings at (patched), operator 17
    // Built with the offset still zero, just to learn its size. The number after 1D takes four
    // bytes whatever its value, so patching it later moves nothing.
    const std::string topIndexSize = CffIndex({top});
    const std::string strings = CffIndex({});
    const std::string globals = CffIndex(subrs);
    // The offset counts from the start of the CFF table. Without subroutines it is 4 + 8 + 13 + 2
    // + 2 = 29.
    const uint32_t charStringsAt =
        static_cast<uint32_t>(header.size() + names.size() + topIndexSize.size() + strings.size() + globals.size());
    Put32(top, 1, charStringsAt);
    return header + names + CffIndex({top}) + strings + globals + CffIndex(charStrings);
}

// The map hands out the tags in sorted order, which is the order a font directory needs. The
// tables are taken by value because they are padded here.
std::string Sfnt(const char* version, std::map<std::string, std::string> tables) {
    std::string font(version, 4);
    Append16(font, static_cast<uint32_t>(tables.size()));
    // The three search fields of the header stay zero; they are there to make it 12 bytes long.
    font.append(6, '\0');
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    std::string data;
    for (auto& [tag, table] : tables) {
        // Padding lets the next table start on a multiple of four. The record gets the padded
        // length, so a maxp of 6 bytes is listed with 8.
        while (table.size() % 4 != 0) {
            table += '\0';
        }
        font += tag;
        font.append(4, '\0');
        const size_t at = font.size();
        font.append(8, '\0');
        Put32(font, at, offset + static_cast<uint32_t>(data.size()));
        Put32(font, at + 4, static_cast<uint32_t>(table.size()));
        // This must come after the record is written, because the size of data so far is what
        // gives the table its offset.
        data += table;
    }
    return font + data;
}

// An OpenType font with CFF outlines: 'X' is glyph 1, 'Y' glyph 2; the other tables as in the tiny TrueType one.
std::string CffFont(const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs) {
    const std::string tiny = Tiny();
    std::map<std::string, std::string> tables;
    for (const char* tag : {"head", "hhea", "hmtx"}) {
        const size_t record = RecordOf(tiny, tag);
        tables[tag] = tiny.substr(Get32(tiny, record + 8), Get32(tiny, record + 12));
    }
    // Byte 35 is the low half of the long metric count. The line below adds the third four-byte
    // metric, a copy of the first, so that hmtx covers glyph 2 as well.
    tables["hhea"][35] = 3; // three long metrics
    tables["hmtx"] += tables["hmtx"].substr(0, 4);
    std::string maxp;
    // Version 0.5 of maxp, the short form that goes with CFF outlines, holds nothing after the
    // glyph count.
    Append16(maxp, 0), Append16(maxp, 0x5000), Append16(maxp, 3);
    tables["maxp"] = maxp;
    std::string cmap;
    for (const uint32_t v : {0u, 1u, 3u, 1u, 0u, 12u}) {
        Append16(cmap, v);
    }
    // Format 6: code points 'X' and 'Y' to glyphs 1 and 2.
    for (const uint32_t v : {6u, 14u, 0u, uint32_t{'X'}, 2u, 1u, 2u}) {
        Append16(cmap, v);
    }
    tables["cmap"] = cmap;
    tables["CFF "] = CffTable(charStrings, subrs);
    return Sfnt("OTTO", tables);
}

// Type 2 numbers from -107 to 107 take one byte.
char Small(int v) {
    // A reader subtracts 139 again: Small(100) is byte 239 and Small(-107) is byte 32. A value
    // outside the range would come out as an operator or as the start of a longer number.
    return static_cast<char>(v + 139);
}

// The nesting is just ten deep, so a limit on depth does not catch it; the total work has to be
// bounded. The same font also holds a plain glyph, which must survive its neighbour.
TEST(OutlineFont, CffGlyphsLoadAndAChainOfSubroutineCallsThatWouldRunForHoursIsNoGlyph) {
    // Ten global subroutines, each calling the next fifty times: fifty to the tenth calls.
    std::vector<std::string> subrs;
    for (int i = 0; i < 10; i++) {
        std::string body;
        for (int call = 0; i < 9 && call < 50; call++) {
            // Subroutine numbers are stored less a bias, which is 107 for an index this small, so
            // i + 1 - 107 names the next subroutine. The tenth body has no calls and returns at
            // once, which ends the chain.
            body += Small(i + 1 - 107);
            body += '\x1D';
        }
        subrs.push_back(body + '\x0B');
    }
    std::string bomb;
    for (int call = 0; call < 50; call++) {
        bomb += Small(-107);
        bomb += '\x1D';
    }
    // The pen moves to 100, 100 and draws a line of 500 units to the right and one of 500 up. F8
    // 88 is the two-byte form of 500: (0xF8 - 247) * 256 + 0x88 + 108.
    const std::string square = std::string{Small(100), Small(100), '\x15', '\xF8', '\x88', Small(0),
                                           '\x05',     Small(0),   '\xF8', '\x88', '\x05', '\x0E'};
    const std::string font = CffFont({"\x0E", square, bomb + '\x0E'}, subrs);
    // It is created before the parse so that it spans both the load and the lookups, wherever the
    // outlines are walked.
    Fakes::Watchdog watchdog("a CFF subroutine chain", std::chrono::seconds(60));
    OutlineFont outline;
    std::string why;
    ASSERT_EQ(Parse(font, outline, why), FontLoad::Loaded) << why;
    EXPECT_EQ(outline.Glyph('X'), 1);
    stbtt_vertex* vertices = nullptr;
    EXPECT_GT(Port::Text::Truetype::GetGlyphShape(&outline.info, 1, &vertices), 2);
    Port::Text::Truetype::FreeShape(&outline.info, vertices);
    EXPECT_EQ(outline.Glyph('Y'), 0);
}

TEST(OutlineFont, CffStructuresOutsideTheirTableAreRefused) {
    std::string font = CffFont({"\x0E", "\x0E"}, {});
    // The charstrings offset of the top dictionary, past the table's end.
    const size_t cff = TableAt(font, "CFF ");
    // The steps are the CFF header, the name index, then the count, offset size and two offsets of
    // the top index: 4 + 8 + 7 = 19 bytes into the table.
    const size_t top = cff + 4 + CffIndex({"A"}).size() + 2 + 1 + 2 * 2;
    // This proves the sum above before anything is patched; if the builder's layout changed, the
    // patch would hit some other field.
    ASSERT_EQ(static_cast<uint8_t>(font[top]), 0x1D);
    Put32(font, top + 1, 0x00FFFFFF);
    OutlineFont outline;
    std::string why;
    EXPECT_EQ(Parse(font, outline, why), FontLoad::NotAFont);
    EXPECT_EQ(why, "its CFF charstrings run past the table");
}

} // namespace
