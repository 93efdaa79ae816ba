#pragma once

#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace SaveModelTesting {

using nlohmann::json;
using tarvel_save::Bytes;

// Small creature tables made up for the tests: a few named species, moves, items and types, figures of no game,
// and index maps that put catalogue number n at internal index n + 20.
inline tarvel_save::gamedata::Tables TestTables() {
    tarvel_save::gamedata::Tables t = tarvel_save::gamedata::Placeholders();
    const std::pair<int, const char*> species[] = {
        {1, "ALPHA"}, {2, "BRAVO"}, {3, "CHARLIE"}, {10, "PÉLA"},   {11, "PELA"},
        {40, "ZAP♀"}, {44, "ZAP♂"}, {25, "SPARKY"}, {151, "OMEGA"},
    };
    for (const auto& [n, name] : species) {
        t.SPECIES[static_cast<size_t>(n)] = name;
    }
    t.JP_SPECIES[1] = "アルファ";
    t.JP_SPECIES[25] = "スパーキ";
    const std::pair<int, const char*> moves[] = {
        {1, "TAP"}, {2, "SIDE SWIPE"}, {3, "TWO-WAY"}, {33, "BUMP"}, {40, "BIG SIP"}, {165, "LAST TRY"},
    };
    for (const auto& [m, name] : moves) {
        t.MOVES[static_cast<size_t>(m)] = name;
    }
    // effect, power, type, accuracy, MP
    t.MOVE_DATA[1] = {0, 30, 0, 250, 35};
    t.MOVE_DATA[2] = {0, 45, 2, 240, 25};
    t.MOVE_DATA[3] = {0, 90, 0, 230, 15};
    t.MOVE_DATA[33] = {0, 25, 0, 220, 35};
    t.MOVE_DATA[40] = {0, 35, 22, 250, 40};
    t.MOVE_DATA[165] = {0, 55, 0, 200, 10};
    t.ITEMS[1] = "ORB";
    t.ITEMS[2] = "BIG ORB";
    t.ITEMS[20] = "TONIC";
    t.TYPES[21] = "Zap";
    t.TYPES[22] = "Leaf";
    // hp atk def spd spc, type1 type2, catch, base exp, level-1 moves, growth
    t.BASE[1] = {40, 52, 47, 44, 61, 22, 4, 50, 70, {33, 0, 0, 0}, 3};
    t.BASE[2] = {58, 61, 66, 57, 77, 22, 4, 40, 130, {33, 1, 0, 0}, 0};
    t.BASE[3] = {250, 250, 250, 250, 250, 26, 26, 3, 255, {0, 0, 0, 0}, 5};
    t.BASE[25] = {33, 57, 36, 88, 52, 21, 21, 170, 80, {1, 40, 0, 0}, 2};
    for (int n = 1; n <= 151; n++) {
        t.CATALON_TO_INDEX[static_cast<size_t>(n)] = static_cast<uint8_t>(n + 20);
        t.INDEX_TO_CATALON[static_cast<size_t>(n + 20)] = static_cast<uint8_t>(n);
    }
    return t;
}

// Installs the test tables for one test and puts the placeholders back after it.
class WithTestTables : public ::testing::Test {
protected:
    void SetUp() override { tarvel_save::gamedata::Set(TestTables()); }
    void TearDown() override { tarvel_save::gamedata::Set(std::nullopt); }
};

// Runs the body and returns the text of the tarvel_save::Error it throws ("" when it throws none).
template <typename Body> std::string ErrorOf(Body&& body) {
    try {
        body();
    } catch (const tarvel_save::Error& error) {
        return error.what();
    }
    return "";
}

// Bytes written as a list of numbers.
inline Bytes B(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

} // namespace SaveModelTesting
