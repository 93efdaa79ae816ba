/*
 * Reads a case line by line, splits each line into words and lets the first word choose what is
 * set. Rules, creature lines and actions are appended, while for single settings the last line
 * wins. ReadCase works on the caller's CaseFile, so earlier contents stay unless a line replaces
 * them. The creature lines keep pointers into `fields`, so that vector must outlive the CaseFile
 * and stay unchanged.
 */
#include "port/harness/xcheck_case.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace Port::Xcheck {
namespace {

// Splits at any whitespace, so names, nicknames and value lists cannot contain spaces. No word is
// empty, which lets callers read its first character.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Reads up to the first character that is no digit: "12x" gives 12, and text without a leading
// number gives 0.
long long Number(const std::string& text, int base = 10) {
    return std::strtoll(text.c_str(), nullptr, base);
}

// The fallback stands in for a missing word, not for one that is no number; that reads as 0.
int WordInt(const std::vector<std::string>& words, size_t index, int fallback) {
    return index < words.size() ? static_cast<int>(Number(words[index])) : fallback;
}

// Only the two sides of a battle exist; a line naming another is not ours to index with.
BootSide* SideOf(CaseFile& into, const std::vector<std::string>& words) {
    if (words.size() < 2) {
        return nullptr;
    }
    const long long side = Number(words[1]);
    return side == 0 || side == 1 ? &into.sides[side] : nullptr;
}

void ReadRule(const std::vector<std::string>& words, CaseFile& into) {
    if (words.size() < 3) {
        return;
    }
    const std::string& target = words[1];
    const size_t at = target.find('@');
    // Without an '@', `at` is npos and the whole word is the name; the caller then stays empty,
    // which matches any.
    const std::string name = target.substr(0, at);
    Rule rule;
    if (name == kRandomNames[0]) {
        rule.fn = 0;
    } else if (name == kRandomNames[1]) {
        rule.fn = 1;
    } else {
        return;
    }
    if (at != std::string::npos) {
        rule.caller = target.substr(at + 1);
    }
    std::istringstream values(words[2]);
    for (std::string value; std::getline(values, value, ',');) {
        if (!value.empty()) {
            // Base 0 accepts prefixes: "0x10,3" gives 16 and 3.
            rule.values.push_back(static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0)));
        }
    }
    // Values are handed out in a cycle, so a rule needs at least one; without any it is dropped.
    if (!rule.values.empty()) {
        into.rules.push_back(std::move(rule));
    }
}

void ReadCrin(const std::vector<std::string>& words, const std::vector<CrinField>& fields, CaseFile& into) {
    if (words.size() < 3) {
        return;
    }
    CrinLine line;
    line.side = static_cast<int>(Number(words[1]));
    line.slot = words[2] == "*" ? -1 : static_cast<int>(Number(words[2]));
    for (size_t i = 3; i < words.size(); i++) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = words[i].substr(0, eq);
        const std::string value = words[i].substr(eq + 1);
        // Tested before the field list, as the nickname is text and not a number.
        if (key == "nick") {
            line.nick = value;
            continue;
        }
        for (const CrinField& field : fields) {
            if (key == field.name) {
                line.set.emplace_back(&field, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0)));
                break;
            }
        }
    }
    into.crins.push_back(std::move(line));
}

void ReadAct(const std::vector<std::string>& words, CaseFile& into) {
    BootSide* side = SideOf(into, words);
    if (side == nullptr) {
        return;
    }
    // "act 0 s2 3" adds kind 's' with 2 and kind 'm' with 3, since a bare number keeps the default
    // kind. Further act lines for the side add to its list.
    for (size_t i = 2; i < words.size(); i++) {
        BootAction action;
        std::string number = words[i];
        if (number[0] == 's' || number[0] == 'm') {
            action.kind = number[0];
            number.erase(0, 1);
        }
        action.arg = static_cast<int>(Number(number));
        side->acts.push_back(action);
    }
    // Set even when the line names no action.
    side->scripted = true;
}

} // namespace

void ReadCase(std::string_view text, const std::vector<CrinField>& fields, CaseFile& into) {
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        const std::string& command = words[0];
        if (command == "seed") {
            // Decimal, unlike rule and field values: "0x10" reads as 0. A bare "seed" sets 0,
            // which differs from leaving the seed unset.
            into.seed = words.size() > 1 ? static_cast<uint32_t>(std::strtoul(words[1].c_str(), nullptr, 10)) : 0;
        } else if (command == "rule") {
            ReadRule(words, into);
        } else if (command == "crin") {
            ReadCrin(words, fields, into);
        } else if (command == "stop") {
            into.stopTurns = WordInt(words, 1, 0);
        } else if (command == "nomusic") {
            into.noMusic = true;
        } else if (command == "mode") {
            into.bootMode = WordInt(words, 1, into.bootMode);
            // A missing second word puts the rule back to 6, even if an earlier line chose
            // another.
            into.bootRule = WordInt(words, 2, 6);
        } else if (command == "ai") {
            into.bootAi = WordInt(words, 1, into.bootAi);
        } else if (command == "think") {
            into.bootThink = WordInt(words, 1, into.bootThink);
        } else if (command == "arena") {
            into.bootArena = WordInt(words, 1, into.bootArena);
        } else if (command == "intro") {
            // A bare "intro" turns the intro on; "intro 0" turns it off.
            into.bootIntro = WordInt(words, 1, 1) != 0;
        } else if (command == "trainer") {
            if (BootSide* side = SideOf(into, words); side != nullptr && words.size() > 2) {
                side->name = words[2];
            }
        } else if (command == "act") {
            ReadAct(words, into);
        } else if (command == "dump") {
            if (words.size() > 1) {
                into.dumpDir = words[1];
            }
        } else if (command == "dump_every") {
            into.dumpEvery = WordInt(words, 1, into.dumpEvery);
        } else if (command == "dump_res") {
            if (words.size() > 1) {
                into.dumpRes = words[1];
            }
        } else if (command == "frames") {
            into.maxFrames = WordInt(words, 1, into.maxFrames);
        }
    }
}

} // namespace Port::Xcheck
