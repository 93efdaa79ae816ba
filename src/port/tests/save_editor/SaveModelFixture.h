#pragma once

#include "port/save_editor/tarvel_save.h"
#include "port/save_editor/tarvel_save_gamedata.h"

#include <gtest/gtest.h>

namespace SaveModelTesting {

using nlohmann::json;
using tarvel_save::Bytes;

// Small creature tables made for the tests: a few named species, moves and items, and index maps that put
// catalogue number n at internal index n + 20.
inline tarvel_save::gamedata::Tables TestTables() {
    tarvel_save::gamedata::Tables t = tarvel_save::gamedata::Placeholders();
    const std::pair<int, const char*> species[] = {
        {1, "ALPHA"}, {2, "BRAVO"}, {3, "CHARLIE"}, {10, "PÉLA"},   {11, "PELA"},
        {29, "ZAP♀"}, {32, "ZAP♂"}, {25, "SPARKY"}, {151, "OMEGA"},
    };
    for (const auto& [n, name] : species) {
        t.SPECIES[static_cast<size_t>(n)] = name;
    }
    t.JP_SPECIES[1] = "アルファ";
    t.JP_SPECIES[25] = "スパーキ";
    const std::pair<int, const char*> moves[] = {
        {1, "POUND"}, {2, "KARATE CHOP"}, {3, "DOUBLE-EDGE"}, {33, "TACKLE"}, {40, "MEGA DRAIN"}, {165, "STRUGGLE"},
    };
    for (const auto& [m, name] : moves) {
        t.MOVES[static_cast<size_t>(m)] = name;
    }
    t.MOVE_DATA[1] = {0, 40, 0, 255, 35};
    t.MOVE_DATA[2] = {0, 50, 1, 255, 25};
    t.MOVE_DATA[3] = {0, 100, 0, 255, 15};
    t.MOVE_DATA[33] = {0, 35, 0, 242, 35};
    t.MOVE_DATA[40] = {0, 40, 22, 255, 40};
    t.MOVE_DATA[165] = {0, 50, 0, 255, 10};
    t.ITEMS[1] = "ORB";
    t.ITEMS[2] = "BIG ORB";
    t.ITEMS[20] = "POTION";
    // hp atk def spd spc, type1 type2, catch, base exp, level-1 moves, growth
    t.BASE[1] = {45, 49, 49, 45, 65, 22, 3, 45, 64, {33, 0, 0, 0}, 3};
    t.BASE[2] = {60, 62, 63, 60, 80, 22, 3, 45, 141, {33, 1, 0, 0}, 0};
    t.BASE[3] = {250, 250, 250, 250, 250, 26, 26, 3, 255, {0, 0, 0, 0}, 5};
    t.BASE[25] = {35, 55, 30, 90, 50, 23, 23, 190, 82, {1, 40, 0, 0}, 2};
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

} // namespace SaveModelTesting
