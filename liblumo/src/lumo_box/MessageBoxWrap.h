#pragma once

// The text of a message box broken into lines that fit its display. SDL's boxes do not wrap: a long line makes the box
// wider than the screen and cuts off both ends.

#include <functional>
#include <string>
#include <string_view>

namespace Lumo::MessageBox {

// Pixel width of one line of text as the box will draw it.
using Measure = std::function<int(std::string_view line)>;

// Share of the display's width a box may take.
inline constexpr int kMaxWidthPercent = 80;
// Without an X server to ask: a wide glyph of the box's font.
inline constexpr int kEstimatedGlyphWidth = 8;

// `text` broken into lines no wider than `maxWidth`: between words where it can, after a '/' of a long path, else
// between two characters (never inside one). Line breaks already there are kept, and a word that fits on a line
// (a 40-digit digest) is never split.
std::string Wrap(std::string_view text, int maxWidth, const Measure& measure);

// The widest line of text a box may hold on a display `displayWidth` pixels wide.
int MaxTextWidth(int displayWidth);

} // namespace Lumo::MessageBox
