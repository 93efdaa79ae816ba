/*
 * Turns code points into small IA8 glyph textures for translated text, from 16-row bitmaps parsed
 * out of .hex text or from an outline font rasterised at four times the size. A glyph request
 * takes the lock, settles which font is wanted, loads it on first need, and looks in that font's
 * cache before building. When the outline font has no glyph for the code point, the same request
 * falls through to the bitmaps. Fonts, caches and font choice sit in one record behind one mutex,
 * which the glyph lookups and the test hooks take once; the helpers expect it held.
 */
#include "port/text/unicode_font.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/utils/StringHelper.h"
#include "lumo_box/Env.h"
#include "lumo_box/Utf8.h"
#include "port/app/app_file.h"
#include "port/cvar_keys.h"
#include "port/text/outline_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Port::Font {
namespace {

constexpr const char* kUnifontPath = "assets/font/unifont_subset.hex";
constexpr const char* kPopPath = "assets/font/pop_subset.ttf";
// Heights up to this fit the low eight bits of CacheKey and keep the canvases of BuildPop small.
constexpr int kMaxHeight = 64;
// The whole of GNU Unifont as text is under 10 MB.
constexpr uint64_t kMaxUnifontBytes = uint64_t{32} << 20;
// BuildPop also uses this number in written-out form: 0.25f is 1 / 4 and 4080 is 4 * 4 * 255. A
// new value here needs new ones there.
constexpr int kSupersample = 4;

// pop: the rounded Pop font for the run; another value: Unifont; unset, the gPort.TextFont setting.
constinit Lumo::EnvSwitch sTextFontSwitch("PORT_TEXT_FONT");

struct Bitmap {
    int width = 8;
    // The leftmost pixel is bit width - 1, so an 8-wide row uses only the low byte.
    uint16_t rows[16] = {};
    bool operator==(const Bitmap&) const = default;
};

struct Glyph {
    std::vector<unsigned char> tex;
    // Bytes per row of tex: drawWidth rounded up to a multiple of 8. The columns past drawWidth
    // stay zero, which is transparent.
    int texWidth = 0;
    int drawWidth = 0;
    int advance = 0;
    bool operator==(const Glyph&) const = default;
};

// Glyphs by code point and height; each texture stays where it was built.
using GlyphCache = std::unordered_map<uint64_t, std::unique_ptr<Glyph>>;

// The height takes the low byte and the code point the bits above it: U+0041 at height 16 gives
// 0x4110. Port_Font_Glyph refuses heights outside 1 to 64 first, so a height can't spill into the
// code point.
uint64_t CacheKey(uint32_t cp, int height) {
    return static_cast<uint64_t>(cp) << 8 | static_cast<uint64_t>(height);
}

struct UnifontSet {
    bool loaded = false;
    std::unordered_map<uint32_t, Bitmap> bitmaps;
    GlyphCache glyphs;
    // The cache holds unique_ptr, which compare by address, so sets with separately built glyphs
    // differ even when their texels match.
    bool operator==(const UnifontSet&) const = default;
};

struct PopFont {
    bool loaded = false;
    Port::Text::OutlineFont font;
    GlyphCache glyphs;
    bool operator==(const PopFont&) const = default;
};

// Guarded by FontState::mutex.
struct FontRecord {
    UnifontSet unifont;
    PopFont pop;
    int popChoice = -2; // -2 switch not read, -1 console variable decides, 0 Unifont, 1 Pop
    bool operator==(const FontRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct FontState {
    // Callers are console threads one at a time in the game, but the self-test and tools call from the main thread;
    // the lock keeps the caches whole either way.
    std::mutex mutex;
    FontRecord record;
};

// The static is built on the first call, so the registration below gets a live record at start-up
// whatever the order in which files are initialised.
FontState& TheFontState() {
    static FontState state;
    return state;
}

[[maybe_unused]] const bool kFontsRegistered = Lumo::StateRecords::Register("text fonts", TheFontState().record);

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

// Caller holds s.mutex.
bool UsePop(FontState& s) {
    // The switch is read once and kept. With it unset, -1 sends each later call to the console
    // variable, so a changed setting shows at the next request.
    if (s.record.popChoice == -2) {
        s.record.popChoice = sTextFontSwitch.IsSet() ? (sTextFontSwitch.Text() == "pop" ? 1 : 0) : -1;
    }
    if (s.record.popChoice >= 0) {
        return s.record.popChoice == 1;
    }
    return CVarGet(Port::kCVarTextFont) == 1;
}

// The glyphs of a text in the Unifont ".hex" form: malformed lines are skipped.
void ParseUnifont(std::string_view all, std::unordered_map<uint32_t, Bitmap>& bitmaps) {
    while (!all.empty()) {
        // The last line may lack its newline: find then gives npos, substr takes the rest and the
        // loop ends.
        const size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        const size_t colon = line.find(':');
        if (line.empty() || line.front() == '#' || colon == std::string_view::npos) {
            continue;
        }
        std::string_view rows = line.substr(colon + 1);
        // Trailing blanks or a carriage return would spoil the length test below, which alone
        // tells the two widths apart.
        while (!rows.empty() && (rows.back() == ' ' || rows.back() == '\t' || rows.back() == '\r')) {
            rows.remove_suffix(1);
        }
        Bitmap bitmap;
        if (rows.size() == 32) {
            bitmap.width = 8;
        } else if (rows.size() == 64) {
            bitmap.width = 16;
        } else {
            continue;
        }
        // Hex digits per row: 8 / 4 = 2 or 16 / 4 = 4, hence 32 or 64 for sixteen rows. Row 3 of a
        // narrow glyph starts at digit 6.
        const size_t digits = static_cast<size_t>(bitmap.width / 4);
        for (size_t i = 0; i < 16; i++) {
            bitmap.rows[i] = static_cast<uint16_t>(StringHelper::LeadingHexValue(rows.substr(i * digits, digits)));
        }
        // A code point listed twice keeps its last bitmap.
        bitmaps.insert_or_assign(StringHelper::LeadingHexValue(line.substr(0, colon)), bitmap);
    }
}

UnifontSet& UnifontLocked(FontState& s) {
    UnifontSet& set = s.record.unifont;
    if (set.loaded) {
        return set;
    }
    // Set before the read, so a missing file is reported once and not looked for again at each
    // glyph.
    set.loaded = true;
    std::string text;
    std::string where;
    if (!Port::ReadAppFile(kUnifontPath, text, &where, kMaxUnifontBytes)) {
        std::fprintf(stderr, "[font] %s not found: translated text will not draw\n", where.c_str());
        return set;
    }
    ParseUnifont(text, set.bitmaps);
    return set;
}

// Caller holds s.mutex; loads the Pop font on first use.
PopFont& GetPopFont(FontState& s) {
    PopFont& pop = s.record.pop;
    if (!pop.loaded) {
        pop.loaded = true;
        std::string where;
        std::string why;
        if (Port::Text::LoadOutlineFont(kPopPath, pop.font, where, why) != Port::Text::FontLoad::Loaded) {
            std::fprintf(stderr, "[font] %s not loaded: translated text uses Unifont\n", where.c_str());
        }
    }
    return pop;
}

// Coordinates outside the bitmap count as empty, which lets Build probe beyond each edge. Row 0x18
// of an 8-wide glyph at x = 3 gives 0x18 >> 4 = 1, a set pixel.
bool Pixel(const Bitmap& b, int x, int y) {
    if (x < 0 || x >= b.width || y < 0 || y >= 16) {
        return false;
    }
    return (b.rows[y] >> (b.width - 1 - x) & 1) != 0;
}

// Alpha is the whole coverage and intensity the part of it that is ink, so an edge between ink and
// outline goes grey without turning transparent. The caller must pass all above zero, since it
// divides. Ink 0.5 under coverage 1.0 gives alpha 15 and intensity 8, the byte 0x8F.
unsigned char Texel(double ink, double all) {
    const int alpha = std::min(15, Round(all * 15));
    const int intensity = std::min(15, Round(ink / all * 15));
    return static_cast<unsigned char>(alpha | intensity << 4);
}

// The glyph in its outlined cell of 18 rows, box-filtered down to the height.
std::unique_ptr<Glyph> Build(const Bitmap& b, int h) {
    // One extra cell on each side leaves room for the outline: an 8-wide glyph gets a grid of 10
    // by 18, in which 2 is ink, 1 outline and 0 empty.
    const int sw = b.width + 2;
    constexpr int sh = 18;
    std::vector<int> src(static_cast<size_t>(sw * sh));
    for (int y = 0; y < sh; y++) {
        for (int x = 0; x < sw; x++) {
            int cell = 0;
            if (Pixel(b, x - 1, y - 1)) {
                cell = 2;
            } else {
                for (int dy = -1; dy <= 1 && cell == 0; dy++) {
                    for (int dx = -1; dx <= 1; dx++) {
                        if ((dx != 0 || dy != 0) && Pixel(b, x - 1 + dx, y - 1 + dy)) {
                            cell = 1;
                            break;
                        }
                    }
                }
            }
            src[static_cast<size_t>(y * sw + x)] = cell;
        }
    }
    const double scale = h / 18.0;
    auto glyph = std::make_unique<Glyph>();
    glyph->drawWidth = std::max(1, Round(sw * scale));
    glyph->texWidth = (glyph->drawWidth + 7) & ~7;
    // Neighbouring cells overlap by about one outline column. At height 18 the scale is 1, so an
    // 8-wide glyph draws 10, advances 9 and sits in a texture 16 wide.
    glyph->advance = std::max(1, glyph->drawWidth - Round(scale));
    glyph->tex.assign(static_cast<size_t>(glyph->texWidth * h), 0);
    for (int ty = 0; ty < h; ty++) {
        // The texel's span in source cells. At height 12 the scale is 2/3, so texel row 1 covers
        // 1.5 to 3.0: half of source row 1 and the whole of row 2, each weighted by its overlap.
        const double y0 = ty / scale;
        const double y1 = (ty + 1) / scale;
        for (int tx = 0; tx < glyph->drawWidth; tx++) {
            const double x0 = tx / scale;
            const double x1 = (tx + 1) / scale;
            double fill = 0;
            double line = 0;
            for (int row = static_cast<int>(std::floor(y0)); row < sh && row < y1; row++) {
                const double oy = std::min(y1, row + 1.0) - std::max(y0, static_cast<double>(row));
                // drawWidth may have rounded up past the source, so sw bounds the column too: at
                // height 14 ten cells scale to 7.78, drawn as 8, and the last texel reaches to
                // 10.29.
                for (int col = static_cast<int>(std::floor(x0)); col < sw && col < x1; col++) {
                    const double area = (std::min(x1, col + 1.0) - std::max(x0, static_cast<double>(col))) * oy;
                    const int cell = src[static_cast<size_t>(row * sw + col)];
                    if (cell == 2) {
                        fill += area;
                    } else if (cell == 1) {
                        line += area;
                    }
                }
            }
            // Divides by the texel's whole area, so a part beyond the source counts as
            // transparent. Half ink and a quarter outline make 0.75: alpha 11, intensity 10, the
            // byte 0xAB. The test below also keeps fill + line from being a zero divisor.
            const double a = (fill + line) / ((x1 - x0) * (y1 - y0));
            if (a > 0) {
                const int alpha = std::min(15, Round(a * 15));
                const int intensity = std::min(15, Round(fill / (fill + line) * 15));
                glyph->tex[static_cast<size_t>(ty * glyph->texWidth + tx)] =
                    static_cast<unsigned char>(alpha | intensity << 4);
            }
        }
    }
    return glyph;
}

// The outline font's ink in white inside a black outline about h/16 wide, rendered four times larger each way.
std::unique_ptr<Glyph> BuildPop(const Port::Text::OutlineFont& pop, int index, int h) {
    // Canvas pixels per font unit. With h = 16 and 1000 units to the em it is 0.064, and an
    // advance of 600 units becomes 600 * 0.064 / 4 = 9.6, rounded to 10.
    const float scale = static_cast<float>(kSupersample * h) / pop.unitsPerEm;
    int advUnits = 0;
    int bearing = 0;
    Port::Text::Truetype::GetGlyphHMetrics(&pop.info, index, &advUnits, &bearing);
    const double r = std::max(1.0, h * 0.0625);
    const int pad = static_cast<int>(std::ceil(r));
    // A glyph wider than two ems is no glyph of text: a font that claims one would cost seconds and megabytes a glyph.
    const int adv = std::clamp(static_cast<int>(std::lround(static_cast<float>(advUnits) * scale * 0.25f)), 1, 2 * h);
    auto glyph = std::make_unique<Glyph>();
    // The cell holds a pad on each side but the advance doesn't, so neighbours overlap by two
    // pads. An advance of 10 at height 16 has pad 1 and draws 12 wide, on a canvas of 48 by 64.
    glyph->drawWidth = adv + 2 * pad;
    glyph->texWidth = (glyph->drawWidth + 7) & ~7;
    glyph->advance = adv;
    glyph->tex.assign(static_cast<size_t>(glyph->texWidth * h), 0);

    const int cw = kSupersample * glyph->drawWidth;
    const int ch = kSupersample * h;
    std::vector<unsigned char> fillSS(static_cast<size_t>(cw * ch), 0);
    // The baseline lies 85 percent down the canvas. y0 is negative for ink above it, so base + y0
    // is the ink's top row.
    const int base = Round(ch * 0.85);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Port::Text::Truetype::GetGlyphBitmapBoxSubpixel(&pop.info, index, scale, scale, 0, 0, &x0, &y0, &x1, &y1);
    // A box far larger than the canvas (a font's glyph box may claim anything) would only cost memory: no ink then.
    const int64_t most = int64_t{8} * std::max(cw, ch);
    // Subtracts in 64 bits because the corners may lie far apart. At height 64 the canvas is at
    // most 544 wide, so a side is at most 4352 and bw * bh fits an int.
    if (x0 < x1 && y0 < y1 && int64_t{x1} - x0 <= most && int64_t{y1} - y0 <= most) {
        const int bw = x1 - x0;
        const int bh = y1 - y0;
        std::vector<unsigned char> coverage(static_cast<size_t>(bw * bh), 0);
        Port::Text::Truetype::MakeGlyphBitmapSubpixel(&pop.info, coverage.data(), bw, bh, bw, scale, scale, 0, 0,
                                                      index);
        const int left = kSupersample * pad + x0;
        const int top = base + y0;
        for (int y = 0; y < bh; y++) {
            const int cy = top + y;
            if (cy < 0 || cy >= ch) {
                continue;
            }
            for (int x = 0; x < bw; x++) {
                const int cx = left + x;
                if (cx >= 0 && cx < cw) {
                    fillSS[static_cast<size_t>(cy * cw + cx)] = coverage[static_cast<size_t>(y * bw + x)];
                }
            }
        }
    }

    const int rs = Round(r * kSupersample);
    std::vector<std::pair<int, int>> disc;
    for (int dy = -rs; dy <= rs; dy++) {
        for (int dx = -rs; dx <= rs; dx++) {
            // The limit rs * (rs + 1) makes a rounder disc than rs * rs: with rs = 4 it is 20,
            // which lets in (3, 3) at 18 and (4, 2) at 20.
            if (dx * dx + dy * dy <= rs * (rs + 1)) {
                disc.emplace_back(dx, dy);
            }
        }
    }
    std::vector<unsigned char> lineSS(fillSS.size(), 0);
    for (int y = 0; y < ch; y++) {
        for (int x = 0; x < cw; x++) {
            unsigned char best = 0;
            // Takes the strongest ink within the disc, so the outline keeps the ink's soft edge.
            // The disc holds (0, 0), so the result is never below the ink at the same place.
            for (const auto& [dx, dy] : disc) {
                const int sx = x + dx;
                const int sy = y + dy;
                if (sx >= 0 && sx < cw && sy >= 0 && sy < ch) {
                    best = std::max(best, fillSS[static_cast<size_t>(sy * cw + sx)]);
                }
            }
            lineSS[static_cast<size_t>(y * cw + x)] = best;
        }
    }

    for (int ty = 0; ty < h; ty++) {
        for (int tx = 0; tx < glyph->drawWidth; tx++) {
            int fillSum = 0;
            int lineSum = 0;
            for (int sy = 0; sy < kSupersample; sy++) {
                for (int sx = 0; sx < kSupersample; sx++) {
                    const size_t at = static_cast<size_t>((ty * kSupersample + sy) * cw + tx * kSupersample + sx);
                    fillSum += fillSS[at];
                    lineSum += lineSS[at];
                }
            }
            // Sixteen samples of up to 255 add up to 4080, which brings both sums into the range 0
            // to 1.
            const double fill = fillSum / 4080.0;
            const double all = std::max(fill, lineSum / 4080.0);
            if (all > 0) {
                glyph->tex[static_cast<size_t>(ty * glyph->texWidth + tx)] = Texel(fill, all);
            }
        }
    }
    return glyph;
}

// The pointer outlives the lock: each Glyph sits behind a unique_ptr, so a rehash of the cache
// doesn't move it.
const unsigned char* Hand(const Glyph& glyph, int* texWidth, int* drawWidth, int* advance) {
    *texWidth = glyph.texWidth;
    *drawWidth = glyph.drawWidth;
    *advance = glyph.advance;
    return glyph.tex.data();
}

} // namespace

void UseUnifontText(std::string_view text) {
    FontState& s = TheFontState();
    std::lock_guard lock(s.mutex);
    // Drops the cached glyphs along with the bitmaps they were built from, which frees textures
    // handed out earlier. Setting loaded keeps the file from being read on top.
    s.record.unifont = UnifontSet{};
    s.record.unifont.loaded = true;
    ParseUnifont(text, s.record.unifont.bitmaps);
}

bool UsePopFontBytes(std::vector<unsigned char> bytes) {
    FontState& s = TheFontState();
    std::lock_guard lock(s.mutex);
    // The cached glyphs belong to the font being replaced. Marking it loaded, even when parsing
    // then fails, keeps GetPopFont from loading the file. The font choice stays as it was.
    s.record.pop.glyphs.clear();
    s.record.pop.loaded = true;
    std::string why;
    return Port::Text::ParseOutlineFont(std::move(bytes), s.record.pop.font, why) == Port::Text::FontLoad::Loaded;
}

void Reset() {
    FontState& s = TheFontState();
    std::lock_guard lock(s.mutex);
    s.record = {};
}

} // namespace Port::Font

using namespace Port::Font;

extern "C" {

int Port_Font_HasGlyph(uint32_t cp) {
    FontState& s = TheFontState();
    std::lock_guard lock(s.mutex);
    // Unifont is asked first whichever font is in use, so the outline font is loaded here only for
    // a code point Unifont lacks.
    if (UnifontLocked(s).bitmaps.count(cp) != 0) {
        return 1;
    }
    if (UsePop(s)) {
        PopFont& pop = GetPopFont(s);
        if (pop.font.Glyph(cp) != 0) {
            return 1;
        }
    }
    return 0;
}

const unsigned char* Port_Font_Glyph(uint32_t cp, int height, int* tex_width, int* draw_width, int* advance) {
    FontState& s = TheFontState();
    std::lock_guard lock(s.mutex);
    const bool heightOk = height >= 1 && height <= kMaxHeight;
    if (UsePop(s)) {
        PopFont& pop = GetPopFont(s);
        // A bad height makes the index 0, which skips the outline font and ends at the null return
        // below, before a cache key is made.
        const int index = heightOk ? pop.font.Glyph(cp) : 0;
        if (index != 0) {
            std::unique_ptr<Glyph>& entry = pop.glyphs[CacheKey(cp, height)];
            if (!entry) {
                entry = BuildPop(pop.font, index, height);
            }
            return Hand(*entry, tex_width, draw_width, advance);
        }
    }
    UnifontSet& set = UnifontLocked(s);
    const auto bitmap = set.bitmaps.find(cp);
    // Tested before the cache is touched, so unknown code points leave no empty entries behind.
    if (bitmap == set.bitmaps.end() || !heightOk) {
        return nullptr;
    }
    std::unique_ptr<Glyph>& entry = set.glyphs[CacheKey(cp, height)];
    if (!entry) {
        entry = Build(bitmap->second, height);
    }
    return Hand(*entry, tex_width, draw_width, advance);
}

uint32_t Port_Utf8Next(const char** s) {
    // No sequence is longer than four bytes: look no further, and never past the terminator.
    size_t available = 0;
    while (available < 4 && (*s)[available] != 0) {
        available++;
    }
    // Zero tells the caller to stop; *s stays on the terminator, so asking again gives zero again.
    if (available == 0) {
        return 0;
    }
    const Lumo::Utf8::Decoded d = Lumo::Utf8::Decode({*s, available}, Lumo::Utf8::Policy::Replace);
    *s += d.length;
    return d.codePoint;
}

} // extern "C"
