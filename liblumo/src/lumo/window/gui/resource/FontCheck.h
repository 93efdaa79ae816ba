#pragma once

// A quick structural check of font files, so that one bad file cannot spoil the whole font atlas.

#include <cstddef>

namespace Lumo {

// Whether `data` is a TrueType or OpenType font (or the first font of a collection) whose table directory and the
// tables the GUI library's font reader needs lie inside the data. Not a full validation: it keeps files that are
// no font at all, or are cut short, away from the font atlas, which would otherwise fail as a whole.
bool LooksLikeFont(const char* data, size_t size);

} // namespace Lumo
