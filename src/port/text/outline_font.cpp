/*
 * Loads a font and checks its structure before stb_truetype reads it. ParseOutlineFont takes over
 * the bytes, runs CheckTables on the directory and the tables, then has stb_truetype set up its
 * info, which points into those bytes. Outlines wait until OutlineFont::Glyph is asked for a
 * character: it checks that glyph, by CheckTrueTypeGlyph or by running its CFF charstring, and
 * keeps the verdict in glyphChecked. Table checks report a problem as text, with null for none. A
 * refused font is left empty, so its lookups return 0.
 */
#include "port/text/outline_font.h"

#include "lumo/utils/ByteOrder.h"
#include "port/app/app_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace Port::Text {
namespace {

// A real glyph's charstring runs a few hundred steps; stb_truetype runs it up to three times per glyph.
constexpr long kCharstringBudget = 1L << 20;
// Composite glyphs nest a level or two in real fonts.
constexpr int kMaxComponentDepth = 8;
// Points of a glyph with all its components: far above any real glyph, and a bound on what stb_truetype allocates.
constexpr uint32_t kMaxGlyphPoints = 1u << 18;
// Every font file the program reads is a few megabytes at most.
constexpr uint64_t kMaxFontBytes = uint64_t{64} << 20;

constexpr int8_t kUnchecked = 0;
constexpr int8_t kUsable = 1;
constexpr int8_t kRefused = -1;
// Marks a glyph whose check is still running, so that a component leading back to it is noticed;
// CheckTrueTypeGlyph replaces it with a verdict before returning.
constexpr int8_t kChecking = 2;

// Bounded reads of the font's bytes.
struct Bytes {
    const unsigned char* data;
    uint64_t size;

    // Subtracting from size, once at is known not to exceed it, avoids the wrap that at + count
    // could suffer. The readers below test nothing themselves, so callers must have covered the
    // range first.
    bool Has(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    uint32_t U8(uint64_t at) const { return data[at]; }
    uint32_t U16(uint64_t at) const { return Lumo::LoadBe16(data + at); }
    uint32_t U32(uint64_t at) const { return Lumo::LoadBe32(data + at); }
    bool Tag(uint64_t at, const char* tag) const { return std::memcmp(data + at, tag, 4) == 0; }
};

// The version tags stb_truetype takes for a font.
bool IsFontAt(const Bytes& b, uint64_t at) {
    static constexpr std::array<std::array<unsigned char, 4>, 5> kTags = {{
        {'1', 0, 0, 0},
        {'t', 'y', 'p', '1'},
        {'O', 'T', 'T', 'O'},
        {0, 1, 0, 0},
        {'t', 'r', 'u', 'e'},
    }};
    return b.Has(at, 4) && std::any_of(kTags.begin(), kTags.end(),
                                       [&](const auto& tag) { return std::memcmp(b.data + at, tag.data(), 4) == 0; });
}

struct Table {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool Found() const { return offset != 0; } // stb_truetype takes offset 0 for a missing table
};

struct OutlineTables {
    Table cmap, loca, head, glyf, hhea, hmtx, maxp, cff;
};

// The first record of each tag, as stb_truetype's search finds it.
const char* ReadDirectory(const Bytes& b, uint64_t start, OutlineTables& t) {
    const uint64_t count = b.U16(start + 4);
    if (!b.Has(start + 12, count * 16)) {
        return "its table directory runs past the end of the file";
    }
    const std::pair<const char*, Table*> wanted[] = {{"cmap", &t.cmap}, {"loca", &t.loca}, {"head", &t.head},
                                                     {"glyf", &t.glyf}, {"hhea", &t.hhea}, {"hmtx", &t.hmtx},
                                                     {"maxp", &t.maxp}, {"CFF ", &t.cff}};
    for (const auto& [tag, table] : wanted) {
        for (uint64_t i = 0; i < count; i++) {
            const uint64_t record = start + 12 + 16 * i;
            if (!b.Tag(record, tag)) {
                continue;
            }
            // Offsets count from the start of the file, even for a font inside a collection, so
            // start is not added.
            table->offset = b.U32(record + 8);
            table->length = b.U32(record + 12);
            // A table with offset 0 goes unchecked here, so Found() must be asked before reading
            // one.
            if (table->Found() && !b.Has(table->offset, table->length)) {
                return "a table of its directory lies outside the file";
            }
            break;
        }
    }
    return nullptr;
}

// The character map stb_truetype picks (the last Unicode one listed), and that every read its lookup makes for any
// code point stays inside the cmap table.
const char* CheckCharacterMap(const Bytes& b, const Table& cmap) {
    if (cmap.length < 4) {
        return "its cmap table is too short";
    }
    const uint64_t records = b.U16(cmap.offset + 2);
    if (4 + records * 8 > cmap.length) {
        return "its cmap table's records run past the table";
    }
    uint64_t sub = 0;
    for (uint64_t i = 0; i < records; i++) {
        const uint64_t record = cmap.offset + 4 + 8 * i;
        const uint32_t platform = b.U16(record);
        const uint32_t encoding = b.U16(record + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            sub = b.U32(record + 4);
        }
    }
    if (sub == 0) {
        return "it has no Unicode character map";
    }
    const uint64_t end = cmap.offset + cmap.length;
    const uint64_t at = cmap.offset + sub;
    if (at + 2 > end) {
        return "its character map lies outside the cmap table";
    }
    const auto fits = [&](uint64_t from, uint64_t count) { return from <= end && count <= end - from; };
    switch (b.U16(at)) {
    case 0: {
        if (!fits(at, 6)) {
            return "its character map is too short";
        }
        const uint64_t bytes = b.U16(at + 2);
        return bytes <= 6 || fits(at, bytes) ? nullptr : "its character map runs past the cmap table";
    }
    case 6:
        return fits(at, 10) && fits(at + 10, 2 * uint64_t{b.U16(at + 8)})
                   ? nullptr
                   : "its character map runs past the cmap table";
    case 4: {
        if (!fits(at, 14)) {
            return "its character map is too short";
        }
        const uint64_t segments = b.U16(at + 6) / 2;
        // Four arrays of two bytes per segment, with a two-byte pad after the first, follow the
        // 14-byte header, hence 8 * segments + 2. The field holds twice the segment count, so an
        // odd value is refused.
        if (segments == 0 || b.U16(at + 6) % 2 != 0 || !fits(at + 14, 8 * segments + 2)) {
            return "its character map's segments run past the cmap table";
        }
        // The lookup's binary search steers by these three; only their proper values keep it inside the arrays.
        uint64_t power = 1;
        uint32_t log = 0;
        // Finds the largest power of two not above the segment count. For 39 segments power ends
        // at 32 and log at 5, so the three fields must read 64, 5 and 14.
        while (power * 2 <= segments) {
            power *= 2;
            log++;
        }
        if (b.U16(at + 8) != 2 * power || b.U16(at + 10) != log || b.U16(at + 12) != 2 * (segments - power)) {
            return "its character map's search values do not match its segments";
        }
        const uint64_t ends = at + 14;
        const uint64_t starts = ends + 2 * segments + 2;
        const uint64_t ranges = starts + 4 * segments;
        for (uint64_t k = 0; k < segments; k++) {
            const uint64_t first = b.U16(starts + 2 * k);
            const uint64_t last = b.U16(ends + 2 * k);
            const uint64_t rangeOffset = b.U16(ranges + 2 * k);
            // A range offset counts from its own slot in the array, and the list it leads to needs
            // two bytes per character: 0x41 to 0x5A takes 52. Offset 0 means the glyph comes from
            // the delta without a list, and a segment with first above last matches no character.
            if (rangeOffset != 0 && first <= last && !fits(ranges + 2 * k + rangeOffset, 2 * (last - first + 1))) {
                return "its character map's glyph list runs past the cmap table";
            }
        }
        return nullptr;
    }
    case 12:
    case 13:
        // The group count has 32 bits, so its product with 12 is taken in 64 bits to keep it from
        // wrapping.
        return fits(at, 16) && fits(at + 16, 12 * uint64_t{b.U32(at + 12)})
                   ? nullptr
                   : "its character map's groups run past the cmap table";
    default:
        return "its character map has a format that is not read";
    }
}

const char* CheckTables(const Bytes& b, int& fontStart, OutlineTables& t) {
    if (b.size < 12) {
        return "it is shorter than a font's header";
    }
    uint64_t start = 0;
    if (b.Tag(0, "ttcf")) {
        const uint32_t version = b.U32(4);
        // The size test comes first because the font offset at 12 needs 16 bytes, while just 12
        // are known to exist so far.
        if (b.size < 16 || (version != 0x00010000 && version != 0x00020000) || b.U32(8) == 0 || b.U32(8) > 0x7FFFFFFF) {
            return "its font collection header is damaged";
        }
        start = b.U32(12);
        if (!b.Has(start, 12) || !IsFontAt(b, start)) {
            return "its font collection names no font inside the file";
        }
    } else if (!IsFontAt(b, 0)) {
        return "it is not a TrueType or OpenType font";
    }
    fontStart = static_cast<int>(start);
    if (const char* problem = ReadDirectory(b, start, t)) {
        return problem;
    }
    if (!t.cmap.Found() || !t.head.Found() || !t.hhea.Found() || !t.hmtx.Found() || !t.maxp.Found()) {
        return "it lacks one of the cmap, head, hhea, hmtx and maxp tables";
    }
    if (t.head.length < 54 || t.hhea.length < 36 || t.maxp.length < 6) {
        return "its head, hhea or maxp table is shorter than its fixed part";
    }
    const uint32_t unitsPerEm = b.U16(t.head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) {
        return "its units per em lie outside 16 to 16384";
    }
    const uint64_t glyphs = b.U16(t.maxp.offset + 4);
    const uint64_t longMetrics = b.U16(t.hhea.offset + 34);
    if (glyphs == 0 || longMetrics == 0) {
        return "it has no glyphs or no horizontal metrics";
    }
    // The first longMetrics glyphs take four bytes each and the rest two: 100 glyphs with 3 long
    // metrics need 12 + 194 = 206 bytes.
    const uint64_t metricBytes =
        4 * std::min(longMetrics, glyphs) + (glyphs > longMetrics ? 2 * (glyphs - longMetrics) : 0);
    if (t.hmtx.length < metricBytes) {
        return "its hmtx table is shorter than its glyphs need";
    }
    if (const char* problem = CheckCharacterMap(b, t.cmap)) {
        return problem;
    }
    if (t.glyf.Found()) {
        const uint32_t locaFormat = b.U16(t.head.offset + 50);
        // The table needs one entry more than there are glyphs, as a glyph ends where the next one
        // starts; CheckTrueTypeGlyph reads entry glyph + 1 on the strength of this. Entries are
        // two bytes in format 0 and four in format 1.
        if (!t.loca.Found() || locaFormat > 1 || t.loca.length < (glyphs + 1) * (locaFormat == 0 ? 2 : 4)) {
            return "its loca table does not cover its glyphs";
        }
        return nullptr;
    }
    if (!t.cff.Found()) {
        return "it has neither glyf nor CFF outlines";
    }
    return nullptr;
}

// A simple glyph as stb_truetype walks it: the contour ends, the instructions it skips, one flag per point (with
// repeats), then the x and y coordinates, all inside the glyph's bytes. Its points counted into `points`.
bool CheckSimpleGlyph(const Bytes& b, uint64_t at, uint64_t length, int contours, uint32_t& points) {
    const uint64_t ends = at + 10;
    // The ten header bytes, the contour ends and the two-byte instruction count must fit before
    // they are read. The caller has already bounded length by the glyf table.
    if (10 + 2 * uint64_t(contours) + 2 > length) {
        return false;
    }
    uint32_t previous = 0;
    for (int c = 0; c < contours; c++) {
        const uint32_t end = b.U16(ends + 2 * uint64_t(c));
        // End points must rise strictly, which gives every contour at least one point and makes
        // the last end plus one the point count.
        if (c > 0 && end <= previous) {
            return false;
        }
        previous = end;
    }
    const uint64_t n = uint64_t{previous} + 1;
    const uint64_t lastStart = contours > 1 ? uint64_t{b.U16(ends + 2 * uint64_t(contours - 2))} + 1 : 0;
    // Skipping the instructions may already lead past length; n is at least 1, so the loop's first
    // test catches that.
    uint64_t p = 10 + 2 * uint64_t(contours) + 2 + b.U16(ends + 2 * uint64_t(contours));
    uint64_t coordinates = 0;
    uint32_t lastFlag = 0;
    for (uint64_t read = 0; read < n;) {
        if (p >= length) {
            return false;
        }
        const uint32_t flag = b.U8(at + p++);
        uint64_t repeat = 1;
        if ((flag & 8) != 0) {
            if (p >= length) {
                return false;
            }
            repeat += b.U8(at + p++);
        }
        repeat = std::min(repeat, n - read);
        // A coordinate takes one byte if its short bit is set; otherwise none if it repeats the
        // previous value, else two. For flag 0x2B with a repeat byte of 4, five points take one x
        // byte and no y byte each, 5 in all.
        const uint64_t xBytes = (flag & 2) != 0 ? 1 : (flag & 16) != 0 ? 0 : 2;
        const uint64_t yBytes = (flag & 4) != 0 ? 1 : (flag & 32) != 0 ? 0 : 2;
        coordinates += repeat * (xBytes + yBytes);
        read += repeat;
        lastFlag = flag;
    }
    // A last contour of one point off the curve makes stb_truetype read one point past its list.
    if (lastStart == n - 1 && (lastFlag & 1) == 0) {
        return false;
    }
    if (p + coordinates > length) {
        return false;
    }
    // Adds two per contour, matching the room stb_truetype allocates: a triangle in one contour
    // counts 3 + 2 = 5.
    points = static_cast<uint32_t>(n + 2 * uint64_t(contours));
    return true;
}

int8_t CheckTrueTypeGlyph(const OutlineFont& font, int glyph, int depth);

// A composite glyph's component records (stb_truetype reads only placements by offset), and each component.
bool CheckCompositeGlyph(const OutlineFont& font, const Bytes& b, uint64_t at, uint64_t length, int glyph, int depth) {
    uint64_t p = 10;
    uint64_t total = 0;
    for (bool more = true; more;) {
        if (p + 4 > length) {
            return false;
        }
        const uint32_t flags = b.U16(at + p);
        const uint32_t component = b.U16(at + p + 2);
        p += 4;
        if ((flags & 2) == 0) {
            return false; // placement by matching points: stb_truetype cannot read it
        }
        // The placement takes four bytes as words or two as bytes; then come 2, 4, 8 or no bytes
        // of scaling. Flags 0x2B make a record of 4 + 4 + 2 = 10 bytes with another one after it.
        p += (flags & 1) != 0 ? 4 : 2;
        p += (flags & 8) != 0 ? 2 : (flags & 0x40) != 0 ? 4 : (flags & 0x80) != 0 ? 8 : 0;
        if (p > length) {
            return false;
        }
        if (static_cast<int>(component) < font.numGlyphs) {
            if (depth >= kMaxComponentDepth ||
                CheckTrueTypeGlyph(font, static_cast<int>(component), depth + 1) != kUsable) {
                return false;
            }
            // The component has just passed its check, so its count is set. A component used twice
            // counts twice, and two uses per nesting level double the total each time; the test
            // inside the loop stops such growth early.
            total += font.glyphPoints[component];
        }
        if (total > kMaxGlyphPoints) {
            return false;
        }
        more = (flags & 0x20) != 0;
    }
    font.glyphPoints[static_cast<size_t>(glyph)] = static_cast<uint32_t>(total);
    return true;
}

int8_t CheckTrueTypeGlyph(const OutlineFont& font, int glyph, int depth) {
    // The caller must keep glyph within 0 to numGlyphs - 1. state refers to the cached entry, so a
    // glyph shared by many composites has its outline walked once.
    int8_t& state = font.glyphChecked[static_cast<size_t>(glyph)];
    if (state == kChecking) {
        return kRefused; // a component that contains itself
    }
    if (state != kUnchecked) {
        return state;
    }
    state = kChecking;
    const Bytes b{font.data.data(), font.data.size()};
    const uint64_t loca = static_cast<uint64_t>(font.info.loca);
    const uint64_t glyf = static_cast<uint64_t>(font.info.glyf);
    const bool shortOffsets = font.info.indexToLocFormat == 0;
    const uint64_t at =
        shortOffsets ? uint64_t{b.U16(loca + 2 * uint64_t(glyph))} * 2 : b.U32(loca + 4 * uint64_t(glyph));
    const uint64_t next =
        shortOffsets ? uint64_t{b.U16(loca + 2 * uint64_t(glyph) + 2)} * 2 : b.U32(loca + 4 * uint64_t(glyph) + 4);
    bool usable = false;
    uint32_t count = 0;
    if (next == at) {
        usable = true; // no outline: a space
    } else if (next > at && next <= font.glyfLength && next - at >= 10) {
        // The sign matters: 0xFFFF has to become -1, since a negative count marks a composite
        // glyph.
        const int contours = static_cast<int16_t>(b.U16(glyf + at));
        if (contours > 0) {
            usable = CheckSimpleGlyph(b, glyf + at, next - at, contours, count);
            font.glyphPoints[static_cast<size_t>(glyph)] = count;
        } else if (contours < 0) {
            usable = CheckCompositeGlyph(font, b, glyf + at, next - at, glyph, depth);
        } else {
            usable = true;
        }
    }
    // The composite check may have written the state through a component; this glyph's verdict is its own.
    font.glyphChecked[static_cast<size_t>(glyph)] = usable ? kUsable : kRefused;
    return usable ? kUsable : kRefused;
}

} // namespace

// Although const, this fills the mutable caches, so calls from several threads on one font need a
// lock outside.
int OutlineFont::Glyph(uint32_t codePoint) const {
    if (!ok || codePoint > 0x10FFFF) {
        return 0;
    }
    const int glyph = Truetype::FindGlyphIndex(&info, static_cast<int>(codePoint));
    // Index 0 is the font's missing glyph, and CheckCharacterMap does not bound the indices a map
    // yields, so both ends are tested before glyphChecked is indexed.
    if (glyph <= 0 || glyph >= numGlyphs) {
        return 0;
    }
    int8_t state = glyphChecked[static_cast<size_t>(glyph)];
    if (state == kUnchecked) {
        // A nonzero CFF size means the outlines are charstrings, which are small programs; one
        // that does not end within the budget is refused.
        if (info.cff.size != 0) {
            state = Truetype::CharstringEndsWithin(info, glyph, kCharstringBudget) ? kUsable : kRefused;
            glyphChecked[static_cast<size_t>(glyph)] = state;
        } else {
            state = CheckTrueTypeGlyph(*this, glyph, 0);
        }
    }
    return state == kUsable ? glyph : 0;
}

FontLoad ParseOutlineFont(std::vector<unsigned char> bytes, OutlineFont& font, std::string& why) {
    font = OutlineFont{};
    font.data = std::move(bytes);
    const Bytes b{font.data.data(), font.data.size()};
    OutlineTables tables;
    int fontStart = 0;
    const char* problem = CheckTables(b, fontStart, tables);
    uint32_t fdSelect = 0;
    if (problem == nullptr && !tables.glyf.Found()) {
        problem =
            Truetype::CheckCffTable(b.data + tables.cff.offset, static_cast<uint32_t>(tables.cff.length), &fdSelect);
    }
    if (problem == nullptr && Truetype::InitFont(&font.info, font.data.data(), fontStart) == 0) {
        problem = "stb_truetype cannot set it up";
    }
    if (problem != nullptr) {
        why = problem;
        font = OutlineFont{};
        return FontLoad::NotAFont;
    }
    if (font.info.cff.size != 0) {
        // stb_truetype sets the CFF table up as half a gigabyte long; from here its reads stop at the real end.
        font.info.cff.size = static_cast<int>(tables.cff.length);
        if (font.info.fdselect.size != 0) {
            // fdSelect counts from the start of the CFF table, and this part is taken to run to
            // the table's end: a table of 5000 bytes with fdSelect at 1200 leaves 3800.
            font.info.fdselect.size = static_cast<int>(tables.cff.length - fdSelect);
        }
    }
    font.glyfLength = tables.glyf.length;
    font.numGlyphs = static_cast<int>(b.U16(tables.maxp.offset + 4));
    font.glyphChecked.assign(static_cast<size_t>(font.numGlyphs), kUnchecked);
    font.glyphPoints.assign(static_cast<size_t>(font.numGlyphs), 0);
    font.unitsPerEm = static_cast<float>(b.U16(tables.head.offset + 18));
    // Set last: Glyph returns 0 while ok is false, so it does not index the two lists before they
    // are sized.
    font.ok = true;
    return FontLoad::Loaded;
}

FontLoad LoadOutlineFont(const char* relPath, OutlineFont& font, std::string& where, std::string& why) {
    std::string bytes;
    if (!ReadAppFile(relPath, bytes, &where, kMaxFontBytes)) {
        // font and why stay as they were here, unlike after a refused parse, which empties font
        // and sets why.
        return FontLoad::Missing;
    }
    return ParseOutlineFont(std::vector<unsigned char>(bytes.begin(), bytes.end()), font, why);
}

} // namespace Port::Text
