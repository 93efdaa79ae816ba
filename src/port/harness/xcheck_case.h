#pragma once

// The cross-check harness's case file: creature overrides, random-value rules, a stop after some turns, and the
// set-up of a battle started directly (arena, mode, trainers, scripted actions, frame dumps). One command a line;
// unknown commands and malformed lines are ignored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Port::Xcheck {

// A field of the battle creature record that a case may overwrite: its name in the file, place and width.
struct CrinField {
    const char* name;
    int offset;
    int size; // 1 or 2 bytes, written in host order
};

struct CrinLine {
    int side = 0;
    int slot = -1; // -1: every slot
    std::vector<std::pair<const CrinField*, uint32_t>> set;
    std::string nick;
    bool operator==(const CrinLine&) const = default;
};

// Values handed out in turn, cycling, to the random source `fn` (0 battle, 1 computer player) when asked from
// `caller` (empty: any caller).
struct Rule {
    int fn = 0;
    std::string caller;
    std::vector<uint32_t> values;
    size_t next = 0;
    bool operator==(const Rule&) const = default;
};

struct BootAction {
    char kind = 'm';
    int arg = 0;
    bool operator==(const BootAction&) const = default;
};

struct BootSide {
    std::string name;
    bool scripted = false;
    std::vector<BootAction> acts;
    size_t next = 0;
    bool operator==(const BootSide&) const = default;
};

// What a case file sets; a second file read into the same record adds to it.
struct CaseFile {
    std::optional<uint32_t> seed;
    std::vector<CrinLine> crins;
    std::vector<Rule> rules;
    int stopTurns = 0;
    bool noMusic = false;
    int bootArena = -1;
    int bootMode = 9;
    int bootRule = 6;
    int bootThink = 20;
    int bootAi = 0;
    bool bootIntro = true;
    BootSide sides[2];
    std::string dumpDir;
    std::string dumpRes;
    int dumpEvery = 1;
    int maxFrames = 0;
    bool operator==(const CaseFile&) const = default;
};

// The random sources' names in rules and in the event log.
inline constexpr const char* kRandomNames[2] = {"Battle_Random", "BattleAi_StirRandom"};

// Reads a case's text into `into`; `fields` are the creature fields the game names.
void ReadCase(std::string_view text, const std::vector<CrinField>& fields, CaseFile& into);

} // namespace Port::Xcheck
