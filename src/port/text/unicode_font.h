#pragma once

/* The Unicode glyph source of translated text: glyphs of GNU Unifont (the default and the fallback) or of the
 * optional rounded outline font, outlined in black and turned into IA8 textures (intensity in the high nibble,
 * alpha in the low one), built once per code point and height and kept for the run; and the one UTF-8 decoder of
 * the text layer. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a glyph exists for cp in the font in use (Unifont always counts). */
int Port_Font_HasGlyph(uint32_t cp);
/* tex_width x height IA8 bytes, or null (then nothing is written). height lies in 1 to 64. The texture stays
 * valid for the run. */
const unsigned char* Port_Font_Glyph(uint32_t cp, int height, int* tex_width, int* draw_width, int* advance);
/* The next code point of the NUL-terminated UTF-8 text at *s (0 at its end, without moving). */
uint32_t Port_Utf8Next(const char** s);

#ifdef __cplusplus
}

#include <string_view>
#include <vector>

namespace Port::Font {

// The Unifont glyphs of a text in the ".hex" form instead of the file's, and an outline font's bytes as the rounded
// font instead of the file (false, with Unifont serving, when the font is refused). Tests and fuzzing.
void UseUnifontText(std::string_view text);
bool UsePopFontBytes(std::vector<unsigned char> bytes);

// Forgets both fonts, their glyphs and the font choice. Tests only, between cases.
void Reset();

} // namespace Port::Font
#endif
