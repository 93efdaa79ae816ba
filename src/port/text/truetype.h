#pragma once

// stb_truetype as the program calls it: a copy of its code of the program's own (truetype.cpp), built with the
// program and its sanitizers, whose functions are private to it. The system's copy stays the GUI's font atlas's.
// Only fonts and glyphs that outline_font.h checked may be handed to these.

#include <stb_truetype.h>

#include <cstdint>

namespace Port::Text::Truetype {

int InitFont(stbtt_fontinfo* info, const unsigned char* data, int offset);
int FindGlyphIndex(const stbtt_fontinfo* info, int codePoint);
void GetGlyphHMetrics(const stbtt_fontinfo* info, int glyph, int* advance, int* leftSideBearing);
void GetGlyphBitmapBoxSubpixel(const stbtt_fontinfo* info, int glyph, float scaleX, float scaleY, float shiftX,
                               float shiftY, int* x0, int* y0, int* x1, int* y1);
void MakeGlyphBitmapSubpixel(const stbtt_fontinfo* info, unsigned char* output, int width, int height, int stride,
                             float scaleX, float scaleY, float shiftX, float shiftY, int glyph);
int GetGlyphShape(const stbtt_fontinfo* info, int glyph, stbtt_vertex** vertices);
void FreeShape(const stbtt_fontinfo* info, stbtt_vertex* vertices);

// Null when the CFF table of `length` bytes holds every structure stb_truetype reads when it sets the font up (the
// header's indexes, the top and private dictionaries, the subroutines, font dictionaries and charstrings) inside
// itself; else the reason. `fdSelect` receives the offset of its font-dictionary selector (0 for none).
const char* CheckCffTable(const unsigned char* cff, uint32_t length, uint32_t* fdSelect);
// Whether the Type 2 charstring of a CFF glyph ends within `budget` steps as stb_truetype would run it. Its
// subroutines may call each other ten deep with no loop count, so a few hundred bytes could otherwise keep
// stb_truetype busy for hours.
bool CharstringEndsWithin(const stbtt_fontinfo& info, int glyph, long budget);

} // namespace Port::Text::Truetype
