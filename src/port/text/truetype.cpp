// stb_truetype's code, compiled here rather than taken from the system's library, so that it is built (and fuzzed)
// with the program's own sanitizers, and the checks of outline_font.cpp that need its internal readers. Its
// functions are file-static: the system's copy, which the GUI's font atlas uses with its own rectangle packer, is
// left as it is. Its assertions are consistency checks whose failure it survives; a font that would trip one is
// refused before.
#define STBTT_STATIC
#include "port/text/truetype.h"

// The declarations came with the header above (static, as defined before it); this adds the code once.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_assert(x) ((void)0)
#include <stb_truetype.h>

#include <cmath>
#include <cstdint>

namespace Port::Text::Truetype {
namespace {

// A CFF INDEX at `pos`, read as stb_truetype reads it (its last offset says where the data ends), lying wholly
// inside the buffer; the buffer's cursor ends behind it.
bool IndexAt(stbtt__buf& b, int64_t pos, int* count = nullptr) {
    if (pos < 0 || pos + 2 > b.size) {
        return false;
    }
    stbtt__buf_seek(&b, static_cast<int>(pos));
    const int entries = static_cast<int>(stbtt__buf_get16(&b));
    if (count != nullptr) {
        *count = entries;
    }
    if (entries == 0) {
        return true;
    }
    if (pos + 3 > b.size) {
        return false;
    }
    const int offSize = stbtt__buf_get8(&b);
    if (offSize < 1 || offSize > 4) {
        return false;
    }
    const int64_t offsets = pos + 3;
    const int64_t data = offsets + (static_cast<int64_t>(entries) + 1) * offSize;
    if (data > b.size) {
        return false;
    }
    stbtt__buf_seek(&b, static_cast<int>(offsets + static_cast<int64_t>(entries) * offSize));
    const int64_t last = stbtt__buf_get(&b, offSize);
    if (last < 1 || data + last - 1 > b.size) {
        return false;
    }
    stbtt__buf_seek(&b, static_cast<int>(data + last - 1));
    return true;
}

// A Type 2 number as stb_truetype turns it into a subroutine number: out-of-range values as the processor's own
// conversion gives them, which no subroutine index ever matches.
int SubroutineNumber(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return INT32_MIN;
    }
    return static_cast<int>(value);
}

} // namespace

const char* CheckCffTable(const unsigned char* cff, uint32_t length, uint32_t* fdSelect) {
    *fdSelect = 0;
    if (length < 4 || length >= 0x40000000u) {
        return "its CFF table is too short or too long";
    }
    stbtt__buf b = stbtt__new_buf(cff, length);
    stbtt__buf_skip(&b, 2);
    const int headerSize = stbtt__buf_get8(&b);
    int topCount = 0;
    int64_t topStart = 0;
    if (!IndexAt(b, headerSize) || !IndexAt(b, topStart = b.cursor, &topCount) || topCount < 1 ||
        !IndexAt(b, b.cursor) || !IndexAt(b, b.cursor)) {
        return "its CFF table's header indexes run past the table";
    }
    stbtt__buf topIndex = stbtt__buf_range(&b, static_cast<int>(topStart), b.cursor - static_cast<int>(topStart));
    stbtt__buf top = stbtt__cff_index_get(topIndex, 0);
    stbtt_uint32 charStrings = 0;
    stbtt_uint32 charStringType = 2;
    stbtt_uint32 fdArray = 0;
    stbtt_uint32 privateDict[2] = {0, 0};
    stbtt__dict_get_ints(&top, 17, 1, &charStrings);
    stbtt__dict_get_ints(&top, 0x100 | 6, 1, &charStringType);
    stbtt__dict_get_ints(&top, 0x100 | 36, 1, &fdArray);
    stbtt__dict_get_ints(&top, 0x100 | 37, 1, fdSelect);
    stbtt__dict_get_ints(&top, 18, 2, privateDict);
    if (charStringType != 2 || charStrings == 0) {
        return "its CFF outlines are not Type 2 charstrings";
    }
    // The private dictionary and its subroutines, as stb_truetype finds them from the top dictionary.
    if (privateDict[0] != 0 && privateDict[1] != 0) {
        if (static_cast<uint64_t>(privateDict[1]) + privateDict[0] > length) {
            return "its CFF private dictionary lies outside the table";
        }
        stbtt__buf priv = stbtt__buf_range(&b, static_cast<int>(privateDict[1]), static_cast<int>(privateDict[0]));
        stbtt_uint32 subrs = 0;
        stbtt__dict_get_ints(&priv, 19, 1, &subrs);
        if (subrs != 0 && !IndexAt(b, static_cast<int32_t>(privateDict[1] + subrs))) {
            return "its CFF subroutines run past the table";
        }
    }
    if (fdArray != 0) {
        if (*fdSelect == 0 || *fdSelect >= length || !IndexAt(b, static_cast<int32_t>(fdArray))) {
            return "its CFF font dictionaries lie outside the table";
        }
    }
    int glyphs = 0;
    if (!IndexAt(b, static_cast<int32_t>(charStrings), &glyphs) || glyphs < 1) {
        return "its CFF charstrings run past the table";
    }
    return nullptr;
}

bool CharstringEndsWithin(const stbtt_fontinfo& info, int glyph, long budget) {
    stbtt__buf charStrings = info.charstrings;
    if (glyph < 0 || glyph >= stbtt__cff_index_count(&charStrings)) {
        return false;
    }
    // stbtt__run_charstring's own walk through the code and its subroutines, drawing nothing: wherever it stops,
    // this stops too, and every byte and every point it would draw costs one step.
    int inHeader = 1;
    int maskBits = 0;
    int depth = 0;
    int sp = 0;
    bool hasSubrs = false;
    float s[48];
    stbtt__buf returns[10];
    stbtt__buf subrs = info.subrs;
    stbtt__buf b = stbtt__cff_index_get(info.charstrings, glyph);
    while (b.cursor < b.size) {
        if (--budget < 0) {
            return false;
        }
        bool clearStack = true;
        const int b0 = stbtt__buf_get8(&b);
        switch (b0) {
        case 0x13:
        case 0x14:
            if (inHeader) {
                maskBits += sp / 2;
            }
            inHeader = 0;
            stbtt__buf_skip(&b, (maskBits + 7) / 8);
            break;
        case 0x01:
        case 0x03:
        case 0x12:
        case 0x17:
            maskBits += sp / 2;
            break;
        case 0x15:
            inHeader = 0;
            if (sp < 2) {
                return true;
            }
            break;
        case 0x04:
        case 0x16:
            inHeader = 0;
            if (sp < 1) {
                return true;
            }
            break;
        case 0x05:
        case 0x06:
        case 0x07:
            if (sp < (b0 == 0x05 ? 2 : 1)) {
                return true;
            }
            budget -= sp;
            break;
        case 0x1E:
        case 0x1F:
        case 0x1A:
        case 0x1B:
            if (sp < 4) {
                return true;
            }
            budget -= sp;
            break;
        case 0x08:
            if (sp < 6) {
                return true;
            }
            budget -= sp;
            break;
        case 0x18:
        case 0x19:
            if (sp < 8) {
                return true;
            }
            budget -= sp;
            break;
        case 0x0A:
            if (!hasSubrs) {
                if (info.fdselect.size != 0) {
                    subrs = stbtt__cid_get_glyph_subrs(&info, glyph);
                }
                hasSubrs = true;
            }
            [[fallthrough]];
        case 0x1D: {
            if (sp < 1) {
                return true;
            }
            const int v = SubroutineNumber(s[--sp]);
            if (depth >= 10) {
                return true;
            }
            returns[depth++] = b;
            b = stbtt__get_subr(b0 == 0x0A ? subrs : info.gsubrs, v);
            if (b.size == 0) {
                return true;
            }
            b.cursor = 0;
            clearStack = false;
            break;
        }
        case 0x0B:
            if (depth <= 0) {
                return true;
            }
            b = returns[--depth];
            clearStack = false;
            break;
        case 0x0E:
            return true;
        case 0x0C: {
            const int b1 = stbtt__buf_get8(&b);
            const int needed = b1 == 0x22 ? 7 : b1 == 0x23 ? 13 : b1 == 0x24 ? 9 : b1 == 0x25 ? 11 : -1;
            if (needed < 0 || sp < needed) {
                return true;
            }
            budget -= 2;
            break;
        }
        default: {
            if (b0 != 255 && b0 != 28 && b0 < 32) {
                return true;
            }
            float f = 0;
            if (b0 == 255) {
                f = static_cast<float>(static_cast<stbtt_int32>(stbtt__buf_get32(&b))) / 0x10000;
            } else {
                stbtt__buf_skip(&b, -1);
                f = static_cast<float>(static_cast<stbtt_int16>(stbtt__cff_int(&b)));
            }
            if (sp >= 48) {
                return true;
            }
            s[sp++] = f;
            clearStack = false;
            break;
        }
        }
        if (clearStack) {
            sp = 0;
        }
    }
    return true;
}

int InitFont(stbtt_fontinfo* info, const unsigned char* data, int offset) {
    return stbtt_InitFont(info, data, offset);
}

int FindGlyphIndex(const stbtt_fontinfo* info, int codePoint) {
    return stbtt_FindGlyphIndex(info, codePoint);
}

void GetGlyphHMetrics(const stbtt_fontinfo* info, int glyph, int* advance, int* leftSideBearing) {
    stbtt_GetGlyphHMetrics(info, glyph, advance, leftSideBearing);
}

void GetGlyphBitmapBoxSubpixel(const stbtt_fontinfo* info, int glyph, float scaleX, float scaleY, float shiftX,
                               float shiftY, int* x0, int* y0, int* x1, int* y1) {
    stbtt_GetGlyphBitmapBoxSubpixel(info, glyph, scaleX, scaleY, shiftX, shiftY, x0, y0, x1, y1);
}

void MakeGlyphBitmapSubpixel(const stbtt_fontinfo* info, unsigned char* output, int width, int height, int stride,
                             float scaleX, float scaleY, float shiftX, float shiftY, int glyph) {
    stbtt_MakeGlyphBitmapSubpixel(info, output, width, height, stride, scaleX, scaleY, shiftX, shiftY, glyph);
}

int GetGlyphShape(const stbtt_fontinfo* info, int glyph, stbtt_vertex** vertices) {
    return stbtt_GetGlyphShape(info, glyph, vertices);
}

void FreeShape(const stbtt_fontinfo* info, stbtt_vertex* vertices) {
    stbtt_FreeShape(info, vertices);
}

} // namespace Port::Text::Truetype
