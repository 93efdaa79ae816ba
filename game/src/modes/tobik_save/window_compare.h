#pragma once

// Comparison of the save screens' windows and save prompt, so that a screen's state record holding them can default
// its own `==`. They are C layouts without a comparison; they compare field by field, padding left out.

#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/menu_compare.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(WindowFrame) == 28 && sizeof(Window) == 48 && sizeof(SavePrompt) == 136,
              "a field added must be compared below");

inline bool operator==(const WindowFrame& a, const WindowFrame& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.style == b.style &&
           std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           std::memcmp(&a.color2, &b.color2, sizeof a.color2) == 0;
}

inline bool operator==(const Window& a, const Window& b) {
    return a.frame == b.frame && a.title == b.title && a.animTimer == b.animTimer && a.state == b.state;
}

inline bool operator==(const SavePrompt& a, const SavePrompt& b) {
    return a.window == b.window && a.menu == b.menu && a.items == b.items &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}
