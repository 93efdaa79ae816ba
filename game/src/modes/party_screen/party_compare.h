/*
 * Builds equality from the inside out: the window comparisons come first, and the one for the
 * whole screen uses them for its nested windows. Pointer members compare by address, so two
 * records match when they refer to the same objects.
 */
#pragma once

// Comparison of the party screen's windows, so that its state record can default its own `==`. They are C layouts
// without a comparison; they compare field by field, padding left out.

#include "game/modes/party_screen/party_screen.h"
#include "game/modes/tobik_save/window_compare.h"
#include "game/records/battle_crin_compare.h"

#include <algorithm>

static_assert(sizeof(CrinSummaryWindow) == 64 && sizeof(PartyListWindow) == 120 &&
                  sizeof(PartyActionMenuWindow) == 160 && sizeof(PartyScreen) == 1096,
              "a field added must be compared below");

inline bool operator==(const CrinSummaryWindow& a, const CrinSummaryWindow& b) {
    return a.window == b.window && a.crin == b.crin && a.moveSlot == b.moveSlot && a.modelLoaded == b.modelLoaded;
}

inline bool operator==(const PartyListWindow& a, const PartyListWindow& b) {
    return a.window == b.window && a.menu == b.menu &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}

// The labels are untyped pointers, so two menus with equal text at different addresses count as
// different.
inline bool operator==(const PartyActionMenuWindow& a, const PartyActionMenuWindow& b) {
    return a.window == b.window && a.menu == b.menu && a.items == b.items &&
           std::equal(std::begin(a.labels), std::end(a.labels), std::begin(b.labels)) &&
           std::equal(std::begin(a.itemFlags), std::end(a.itemFlags), std::begin(b.itemFlags));
}

// The window pointers and crinPointers refer into one particular screen, so a plain copy still
// equals its original: both hold the original's addresses. A swap changes crinPointers and leaves
// crins alone, so both arrays have to be compared.
inline bool operator==(const PartyScreen& a, const PartyScreen& b) {
    return a.state == b.state && a.nextState == b.nextState && a.activeWindow == b.activeWindow &&
           a.nextWindow == b.nextWindow && a.listWindow == b.listWindow && a.swapIndex == b.swapIndex &&
           a.actionMenu == b.actionMenu && a.summaryWindow == b.summaryWindow && a.savePrompt == b.savePrompt &&
           a.crinTable == b.crinTable && a.crinList == b.crinList &&
           std::equal(std::begin(a.crinPointers), std::end(a.crinPointers), std::begin(b.crinPointers)) &&
           std::equal(std::begin(a.crins), std::end(a.crins), std::begin(b.crins)) && a.dirty == b.dirty;
}
