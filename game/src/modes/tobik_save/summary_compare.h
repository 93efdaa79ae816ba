#pragma once

// Comparison of a port's save summary, so that a screen's state record holding one can default its own `==`.
// The summary is a C layout without a comparison; it compares field by field, padding left out.

#include "game/modes/tobik_save/tobik_save.h"

#include <cstring>

static_assert(sizeof(TobikSaveSummary) == 28, "a summary field added must be compared below");

inline bool operator==(const TobikSaveSummary& a, const TobikSaveSummary& b) {
    return a.state == b.state && a.game == b.game && a.trainerId == b.trainerId &&
           std::memcmp(a.name, b.name, sizeof a.name) == 0;
}
