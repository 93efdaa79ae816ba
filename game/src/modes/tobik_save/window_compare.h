/*
 * Gives value equality to plain UI structs, built in layers: Window compares its frame with the
 * WindowFrame operator, and SavePrompt and TextBox compare their window with the Window operator.
 * A change to an inner comparison therefore changes the answer for the types that hold it. An
 * inner operator has to stand above its users, because an inline function sees only what is
 * declared before it.
 */
#pragma once

// Comparison of the save screens' windows, buttons, choices and save prompt, so that a screen's state record holding
// them can default its own `==`. They are C layouts without a comparison; they compare field by field, padding left
// out.

#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/menu_compare.h"

#include <algorithm>
#include <cstring>

// The sizes are pinned so that a struct that grows stops the build. Only size is checked, so a
// field placed in former padding needs its comparison added by hand.
static_assert(sizeof(WindowFrame) == 28 && sizeof(Window) == 48 && sizeof(SavePrompt) == 136 && sizeof(TextBox) == 64 &&
                  sizeof(LabeledButton) == 56 && sizeof(ImageButton) == 48 && sizeof(UiSelection) == 16 &&
                  sizeof(UiNumberInput) == 20,
              "a field added must be compared below");

inline bool operator==(const WindowFrame& a, const WindowFrame& b) {
    // Colours are compared as raw bytes, so their type needs no == of its own.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.style == b.style &&
           std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           std::memcmp(&a.color2, &b.color2, sizeof a.color2) == 0;
}

inline bool operator==(const Window& a, const Window& b) {
    return a.frame == b.frame && a.title == b.title && a.animTimer == b.animTimer && a.state == b.state;
}

inline bool operator==(const SavePrompt& a, const SavePrompt& b) {
    // The flags go through std::equal because == on two arrays compares their addresses, which
    // would make two separate prompts unequal.
    return a.window == b.window && a.menu == b.menu && a.items == b.items &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}

inline bool operator==(const TextBox& a, const TextBox& b) {
    return a.window == b.window && a.text == b.text && a.fontStyle == b.fontStyle && a.lineCount == b.lineCount;
}

inline bool operator==(const LabeledButton& a, const LabeledButton& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.flags == b.flags &&
           a.style == b.style && std::memcmp(&a.color, &b.color, sizeof a.color) == 0 && a.fontSize == b.fontSize &&
           a.labelX == b.labelX && a.labelY == b.labelY && a.fontSpacing == b.fontSpacing && a.label == b.label;
}

inline bool operator==(const ImageButton& a, const ImageButton& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.flags == b.flags &&
           std::memcmp(&a.selectedColor, &b.selectedColor, sizeof a.selectedColor) == 0 &&
           std::memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           std::memcmp(&a.highlightColor, &b.highlightColor, sizeof a.highlightColor) == 0 &&
           a.imageWidth == b.imageWidth && a.image == b.image;
}

inline bool operator==(const UiSelection& a, const UiSelection& b) {
    // Index 2 of 4 and index 2 of 6 count as different selections.
    return a.controller == b.controller && a.index == b.index && a.count == b.count;
}

inline bool operator==(const UiNumberInput& a, const UiNumberInput& b) {
    return a.value == b.value && a.min == b.min && a.max == b.max && a.digitCount == b.digitCount &&
           a.cursorDigit == b.cursorDigit;
}
