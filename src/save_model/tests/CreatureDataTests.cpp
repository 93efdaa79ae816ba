/*
 * Checks the lookup and arithmetic layer of the creature model: loosely written names to numbers,
 * catalogue numbers to species indexes and back, stats, experience and MP, and then the creatures
 * built and checked from them. The tables are shared state behind gamedata::Set, which the
 * functions read when called, so a test that needs other tables, or none, has to call Set before
 * its first lookup. Expected values are worked out by hand where a rounding or a limit matters.
 * The later tests compare MakeCrin and Validate with CalcStats and ExpForLevel, so a mistake in a
 * formula is caught by the figures of the earlier tests and not by these.
 */
#include "save_model/tests/SaveModelFixture.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;
namespace vp = tarvel_save::vorplin;

namespace {

class CreatureData : public WithTestTables {};

// An exact name wins over its normalized form: "ZAP♂" is 44, but "zap ♂" loses its space and sign,
// becomes ZAP and gives 40. Accents count in the same way, so "PÉLA" and "pela" are different
// species. Numbers pass through without a range check, which is why 0 and 999 come back unchanged.
TEST_F(CreatureData, SpeciesLookupAcceptsLooselyWrittenNames) {
    const std::pair<json, int64_t> cases[] = {
        {" 25 ", 25}, {0, 0},        {999, 999},   {true, 1},    {"charlie", 3}, {"  cha-rlie! ", 3}, {"Sparky", 25},
        {"ZAP", 40},  {"zap ♂", 40}, {"ZAP♂", 44}, {"pela", 11}, {"PÉLA", 10},   {"p é l a", 10},     {"OMEGA", 151},
    };
    for (const auto& [value, n] : cases) {
        EXPECT_EQ(vp::SpeciesLookup(value), n) << value.dump();
    }
    EXPECT_EQ(ErrorOf([] { vp::SpeciesLookup(" nobody "); }), "unknown species ' nobody '");
    // A float is refused even when it is whole; 25.0 does not stand for 25. The message quotes the
    // value as its JSON text, and a string as it was written, spaces included.
    EXPECT_EQ(ErrorOf([] { vp::SpeciesLookup(25.0); }), "unknown species '25.0'");
    EXPECT_EQ(ErrorOf([] { vp::SpeciesLookup(json::array({1})); }), "unknown species '[1]'");
}

TEST_F(CreatureData, MoveLookupIgnoresSpacesAndPunctuation) {
    EXPECT_EQ(vp::MoveLookup("sideswipe"), 2);
    EXPECT_EQ(vp::MoveLookup("Two Way"), 3);
    EXPECT_EQ(vp::MoveLookup("33"), 33);
    // A number is not checked against the move table, so 200 passes here and has to be caught
    // later, as Validate does.
    EXPECT_EQ(vp::MoveLookup(200), 200);
    EXPECT_EQ(ErrorOf([] { vp::MoveLookup(""); }), "unknown move ''");
    EXPECT_EQ(ErrorOf([] { vp::MoveLookup("KICK"); }), "unknown move 'KICK'");
}

// The second argument folds accented letters to plain ones, so é becomes E instead of É. The signs
// × and ÷ are dropped although they sit among the accented letters in Latin-1, and a name written
// only in kana normalizes to an empty string.
TEST(Norm, KeepsLettersDigitsAndLatinCharacters) {
    EXPECT_EQ(vp::Norm("é-1 x", false), "É1X");
    EXPECT_EQ(vp::Norm("é-1 x", true), "E1X");
    EXPECT_EQ(vp::Norm("a×b÷c♀", false), "ABC");
    EXPECT_EQ(vp::Norm("ソラト", false), "");
}

// Without data the types that have a name are named by their number; the others have none either way.
TEST(TypeName, NamesOnlyTheTypesThatHaveOne) {
    ts::gamedata::Set(std::nullopt);
    EXPECT_EQ(vp::TypeName(0), "0");
    EXPECT_EQ(vp::TypeName(26), "26");
    for (int id : {6, 9, 19, 27, -1}) {
        EXPECT_FALSE(vp::TypeName(id).has_value()) << id;
    }
}

TEST_F(CreatureData, TypeNamesComeFromTheTables) {
    EXPECT_EQ(vp::TypeName(21), "Zap");
    // Loaded tables do not give every type a word: 20 still shows as its number, while 6 has no
    // value at all.
    EXPECT_EQ(vp::TypeName(20), "20");
    EXPECT_FALSE(vp::TypeName(6).has_value());
}

// The two directions report a miss differently: IndexToCatalon returns an empty optional,
// CatalonToIndex returns 0. A caller of the second must therefore treat 0 as no species.
TEST_F(CreatureData, IndexMapsAnswerOnlyForSpecies) {
    EXPECT_EQ(vp::IndexToCatalon(21), 1);
    for (int index : {0, 191, 5, -3}) {
        EXPECT_FALSE(vp::IndexToCatalon(index).has_value()) << index;
    }
    EXPECT_EQ(vp::CatalonToIndex(151), 171);
    EXPECT_EQ(vp::CatalonToIndex(0), 0);
    EXPECT_EQ(vp::CatalonToIndex(152), 0);
}

// The HP gene is not stored; it is put together from the lowest bits of atk, def, spd and spc, in
// that order. Here 15, 14, 13 and 12 give 1, 0, 1, 0.
TEST_F(CreatureData, StatsFollowTheHandheldFormula) {
    const json genes = {{"atk", 15}, {"def", 14}, {"spd", 13}, {"spc", 12}};
    const json none = {{"hp", 0}, {"atk", 0}, {"def", 0}, {"spd", 0}, {"spc", 0}};
    // HP gene 1010b = 10. HP: floor(50 * ((40 + 10) * 2 + 0) / 100) + 50 + 10 = 110; attack: 50 * (52 + 15) * 2 / 100
    // + 5 = 72.
    EXPECT_EQ(vp::CalcStats(1, 50, genes, none),
              (json{{"hp", 110}, {"atk", 72}, {"def", 66}, {"spd", 62}, {"spc", 78}}));
    // Stat experience 0 and 1 give the same root; 64516 gives 254 and 64517 and above 255 (both /4 = 63).
    const json one = {{"hp", 1}, {"atk", 1}, {"def", 1}, {"spd", 1}, {"spc", 1}};
    EXPECT_EQ(vp::CalcStats(1, 50, genes, one), vp::CalcStats(1, 50, genes, none));
    // At level 100 the division by 100 cancels out, so one more quarter of the root shows as
    // exactly one more HP.
    const auto hpWith = [&](int statExp) {
        return vp::CalcStats(1, 100, genes, {{"hp", statExp}, {"atk", 0}, {"def", 0}, {"spd", 0}, {"spc", 0}})["hp"];
    };
    // The root is rounded up: 63 takes 8 (8 / 4 = 2), 49 takes 7 (7 / 4 = 1).
    EXPECT_EQ(hpWith(63), hpWith(64));
    EXPECT_EQ(hpWith(63).get<int>(), hpWith(49).get<int>() + 1);
    EXPECT_EQ(hpWith(64516), hpWith(65535));
    EXPECT_EQ(hpWith(64515), hpWith(64516)); // 254 / 4 and 255 / 4 are both 63
    const json huge = {{"atk", 300}, {"def", 0}, {"spd", 0}, {"spc", 0}};
    EXPECT_EQ(vp::CalcStats(3, 100, genes, one)["atk"], (250 + 15) * 2 + 5);
    // The uncapped result would be (250 + 300) * 2 + 5 = 1105; stats stop at 999.
    EXPECT_EQ(vp::CalcStats(3, 100, huge, one)["atk"], 999);
    // Species 152 has no base data. The wording is the one Python gives for indexing None, and
    // callers see it unchanged.
    EXPECT_EQ(ErrorOf([&] { vp::CalcStats(152, 5, genes, none); }), "'NoneType' object is not subscriptable");
    // Genes are not masked: 31 counts as 31.
    const json big = {{"atk", 31}, {"def", 0}, {"spd", 0}, {"spc", 0}};
    EXPECT_EQ(vp::CalcStats(1, 100, big, none)["atk"].get<int>(), (52 + 31) * 2 + 5);
    // Absurd levels neither overflow nor crash.
    EXPECT_EQ(vp::CalcStats(1, INT64_MAX, genes, none)["atk"], 999);
    // Only the upper end is capped: a hugely negative level gives a negative HP instead of being
    // raised to 0.
    EXPECT_LT(vp::CalcStats(1, INT64_MIN, genes, none)["hp"].get<int64_t>(), 0);
}

// LevelForExp returns the highest level whose requirement is met: species 2 needs 10 * 10 * 10 =
// 1000 for level 10, so 999 is still level 9. The result is held to 1..100, which is how -100,
// below even the -54 of level 1, gives 1.
TEST_F(CreatureData, ExperienceCurves) {
    EXPECT_EQ(vp::ExpForLevel(1, 1), -54);          // growth 3
    EXPECT_EQ(vp::ExpForLevel(2, 10), 1000);        // growth 0
    EXPECT_EQ(vp::ExpForLevel(25, 2), 6 + 80 - 30); // growth 2: floor(3 * 8 / 4) + 20 * 4 - 30
    EXPECT_EQ(vp::ExpForLevel(3, 3), 33);           // growth 5: floor(5 * 27 / 4)
    EXPECT_EQ(vp::LevelForExp(1, -100), 1);
    EXPECT_EQ(vp::LevelForExp(2, 999), 9);
    EXPECT_EQ(vp::LevelForExp(2, 1000), 10);
    EXPECT_EQ(vp::LevelForExp(2, INT64_MAX), 100);
}

// One boost adds a fifth of the base MP, at most 7. Move 40 would gain 8 and gets 7, so 40 + 3 * 7
// = 61; move 1 gains exactly 7, so 35 + 21 = 56. Move numbers without data, 0 and 166, give 0
// instead of an error.
TEST_F(CreatureData, FullMpGrowsWithMoveBoosts) {
    // The handheld adds at most 7 per boost: base 40 with three boosts is 61, not 64 (which six bits keep as 0).
    EXPECT_EQ(vp::MaxMp(40, 3), 61);
    EXPECT_EQ(vp::MaxMp(40, 1), 47);
    EXPECT_EQ(vp::MaxMp(1, 3), 56);
    EXPECT_EQ(vp::MaxMp(1, 0), 35);
    EXPECT_EQ(vp::MaxMp(1, 5), 56) << "more than three boosts count as three";
    EXPECT_EQ(vp::MaxMp(1, -2), 35) << "fewer than none count as none";
    EXPECT_EQ(vp::MaxMp(0, 3), 0);
    EXPECT_EQ(vp::MaxMp(166, 3), 0);
}

TEST_F(CreatureData, FullMpStaysWithinSixBits) {
    tarvel_save::gamedata::Tables t = TestTables();
    t.MOVE_DATA[165].mp = 60;
    // MaxMp reads the shared tables, so the changed copy has no effect until it is set.
    tarvel_save::gamedata::Set(t);
    EXPECT_EQ(vp::MaxMp(165, 0), 60);
    // 60 + 3 * 7 = 81 does not fit in six bits and is held at 63.
    EXPECT_EQ(vp::MaxMp(165, 3), 63);
}

TEST_F(CreatureData, LevelOneOfTheSlowestCurveHasNoNegativeExperience) {
    // Species 1 has growth code 3, whose curve is negative at level 1.
    ASSERT_LT(vp::ExpForLevel(1, 1), 0);
    const json made = ts::MakeCrinRequest({{"species", 1}, {"level", 1}});
    // The request raises the -54 of the curve to 0, because the record stores experience as an
    // unsigned number; the level stays as asked and is not worked out again from it.
    EXPECT_EQ(made["crin"]["exp"], 0);
    EXPECT_EQ(made["crin"]["level"], 1);
}

// Null, false, zero and empty strings, arrays and objects are false. The string "0" is true
// because it is not empty, and a binary value is true even without bytes, unlike an empty array.
TEST(Truthy, FollowsTheScriptLanguage) {
    const std::pair<json, bool> cases[] = {
        {json(), false},
        {json::array(), false},
        {json::object(), false},
        {"", false},
        {0, false},
        {0.0, false},
        {false, false},
        {json::array({0}), true},
        {"0", true},
        {-1, true},
        {json::binary({}), true},
    };
    for (const auto& [value, truth] : cases) {
        EXPECT_EQ(ts::Truthy(value), truth) << value.dump();
    }
}

// Null and empty arguments differ: null moves take the species' own starting moves, while an empty
// array means four empty slots. A null nickname takes the species name, and the last argument
// chooses between its Japanese and its western form.
TEST_F(CreatureData, MakeCrinFillsAWholeCreature) {
    const json crin = vp::MakeCrin("alpha", 5, nullptr, nullptr, "ソラト", 7, nullptr, nullptr, false);
    EXPECT_EQ(crin["species"], "ALPHA");
    EXPECT_EQ(crin["moves"], json::parse(R"([{"move":"BUMP","mp":35,"move_boost":0},null,null,null])"));
    EXPECT_EQ(crin["nickname"], "アルファ");
    EXPECT_EQ(crin["genes"], (json{{"atk", 15}, {"def", 15}, {"spd", 15}, {"spc", 15}}));
    EXPECT_EQ(crin["exp"], vp::ExpForLevel(1, 5));
    EXPECT_EQ(crin["hp"], vp::CalcStats(1, 5, crin["genes"], crin["stat_exp"])["hp"]);
    EXPECT_EQ(crin["type1"], 22);
    EXPECT_EQ(crin["type2"], 4);
    EXPECT_EQ(crin["catch_rate"], 50);
    EXPECT_EQ(crin["ot_id"], 7);

    const json empty = vp::MakeCrin(25, 5, json::array(), "Zip", "TARVEL", 0, nullptr, nullptr, true);
    EXPECT_EQ(empty["moves"], json::parse("[null,null,null,null]"));
    EXPECT_EQ(vp::MakeCrin(25, 5, nullptr, nullptr, "", 0, nullptr, nullptr, true)["nickname"], "SPARKY");
    // Move 166 passes the lookup as a plain number and fails only when its MP is read from the
    // move table.
    EXPECT_EQ(ErrorOf([] { vp::MakeCrin(1, 5, json::array({166}), nullptr, "", 0, nullptr, nullptr, false); }),
              "list index out of range");
    // Species 0 is likewise accepted by the lookup and fails for want of base data.
    EXPECT_EQ(ErrorOf([] { vp::MakeCrin(0, 5, nullptr, nullptr, "", 0, nullptr, nullptr, false); }),
              "'NoneType' object is not subscriptable");
}

TEST_F(CreatureData, ValidateWarnsInWords) {
    json crin = vp::MakeCrin("bravo", 20, nullptr, nullptr, "ソラト", 1, nullptr, nullptr, false);
    EXPECT_TRUE(vp::Validate(crin).empty());
    crin["hp"] = 999;
    crin["moves"] = json::parse("[null,null,null,null]");
    EXPECT_EQ(vp::Validate(crin),
              (std::vector<std::string>{"current HP 999 above max HP " +
                                            vp::CalcStats(2, 20, crin["genes"], crin["stat_exp"])["hp"].dump(),
                                        "no moves"}));
    crin["moves"][0] = {{"move", 200}};
    crin["level"] = 0;
    // Only the first and last warnings are compared, because level 0 also lowers the maximum HP
    // and the HP of 999 adds a warning between them.
    const auto warnings = vp::Validate(crin);
    EXPECT_EQ(warnings.front(), "level 0 outside 1..100");
    EXPECT_EQ(warnings.back(), "invalid move 200");
    json byIndex = crin;
    byIndex.erase("species");
    byIndex["species_index"] = 191;
    // An unresolved species ends the check with this single warning. The level of 0 and the move
    // 200 are still in the creature but are not reported.
    EXPECT_EQ(vp::Validate(byIndex), std::vector<std::string>{"invalid species index"});
    json unknown = crin;
    unknown["species"] = "nobody";
    EXPECT_EQ(vp::Validate(unknown), std::vector<std::string>{"unknown species 'nobody'"});
}

// Without ROM data the model knows no names and no species index: creatures and moves show as numbers.
TEST(Placeholders, ShowNumbersInsteadOfNames) {
    ts::gamedata::Set(std::nullopt);
    EXPECT_FALSE(vp::SpeciesName(25).has_value());
    EXPECT_EQ(vp::SpeciesValue(25), 25);
    EXPECT_EQ(vp::MoveValue(33), 33);
    EXPECT_FALSE(vp::IndexToCatalon(21).has_value());
    // Digits in a string are read as a number before any name is needed, so this works without
    // tables, while the move name below cannot be resolved.
    EXPECT_EQ(vp::SpeciesLookup("25"), 25);
    EXPECT_EQ(ErrorOf([] { vp::MoveLookup("BUMP"); }), "unknown move 'BUMP'");
}

} // namespace
