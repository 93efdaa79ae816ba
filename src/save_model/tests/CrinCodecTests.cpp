#include "save_model/tests/SaveModelFixture.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;
namespace vp = tarvel_save::vorplin;

namespace {

class CrinCodec : public WithTestTables {
protected:
    static json Decode(const Bytes& bytes) { return vp::Crin()->decode(bytes.data()); }
    static Bytes Encode(const json& value) { return vp::Crin()->encode(value); }

    // Catalogue number 25 (index 45) at level 30 with two moves and names.
    static Bytes Sparky() {
        Bytes b(45, 0);
        b[0] = 45;
        b[1] = 0x00;
        b[2] = 0x50; // hp 80
        b[3] = 30;   // level
        b[5] = 21;   // Zap
        b[6] = 21;
        b[7] = 170;
        b[8] = 1;     // TAP
        b[9] = 40;    // BIG SIP
        b[12] = 0x12; // ot id
        b[13] = 0x34;
        b[14] = 0x00; // exp 0x006978
        b[15] = 0x69;
        b[16] = 0x78;
        b[17] = 0x01; // stat exp hp 0x0102
        b[18] = 0x02;
        b[27] = 0xAB; // genes
        b[28] = 0xCD;
        b[29] = 0x80 | 20; // two boosts, 20 MP
        b[30] = 40;
        const uint8_t nick[6] = {0x80, 0x81, 0x50, 0x50, 0x50, 0x50};
        const uint8_t ot[6] = {0x8E, 0xA5, 0x93, 0x50, 0x50, 0x50};
        std::copy(nick, nick + 6, b.begin() + 33);
        std::copy(ot, ot + 6, b.begin() + 39);
        return b;
    }
};

TEST_F(CrinCodec, DecodesEveryField) {
    const json crin = Decode(Sparky());
    EXPECT_EQ(crin["species"], "SPARKY");
    EXPECT_FALSE(crin.contains("species_index"));
    EXPECT_EQ(crin["hp"], 80);
    EXPECT_EQ(crin["level"], 30);
    EXPECT_EQ(crin["catch_rate"], 170);
    EXPECT_EQ(crin["moves"], json::parse(R"([{"move":"TAP","mp":20,"move_boost":2},
                                           {"move":"BIG SIP","mp":40,"move_boost":0},null,null])"));
    EXPECT_EQ(crin["ot_id"], 0x1234);
    EXPECT_EQ(crin["exp"], 0x6978);
    EXPECT_EQ(crin["stat_exp"], (json{{"hp", 0x0102}, {"atk", 0}, {"def", 0}, {"spd", 0}, {"spc", 0}}));
    EXPECT_EQ(crin["genes"], (json{{"atk", 10}, {"def", 11}, {"spd", 12}, {"spc", 13}}));
    EXPECT_EQ(crin["nickname"], "アイ");
    EXPECT_EQ(crin["ot_name"], "ソラト");
    const json& info = crin["_info"];
    EXPECT_EQ(info["catalon"], 25);
    EXPECT_EQ(info["hp_gene"], 0b0101);
    EXPECT_EQ(info["types"], json::parse(R"(["Zap","Zap"])"));
    EXPECT_EQ(info["stats"], vp::CalcStats(25, 30, crin["genes"], crin["stat_exp"]));
    EXPECT_EQ(info["level_from_exp"], vp::LevelForExp(25, 0x6978));
    EXPECT_EQ(Encode(crin), Sparky());
}

TEST_F(CrinCodec, ZeroRecordRoundTripsWithoutInfo) {
    const Bytes zero(45, 0);
    const json crin = Decode(zero);
    EXPECT_EQ(crin["species_index"], 0);
    EXPECT_FALSE(crin.contains("_info"));
    EXPECT_EQ(crin["moves"], json::parse("[null,null,null,null]"));
    EXPECT_EQ(crin["nickname"], (json{{"text", "<00><00><00><00><00><00>"}, {"raw", "000000000000"}}));
    EXPECT_EQ(Encode(crin), zero);
}

TEST_F(CrinCodec, UnknownSpeciesBytesStayNumbers) {
    // Index 4 names catalogue number 25 one way only: number 25 lives at index 45.
    tarvel_save::gamedata::Tables tables = TestTables();
    tables.INDEX_TO_CATALON[4] = 25;
    tarvel_save::gamedata::Set(tables);
    // Beyond the indexes; an index that is no species; beyond everything; an index whose two maps disagree.
    for (int s : {191, 5, 255, 4}) {
        Bytes bytes = Sparky();
        bytes[0] = static_cast<uint8_t>(s);
        const json crin = Decode(bytes);
        EXPECT_EQ(crin["species_index"], s);
        EXPECT_FALSE(crin.contains("_info"));
        EXPECT_EQ(Encode(crin), bytes);
    }
}

TEST_F(CrinCodec, EncodingTakesSpeciesIndexFirstAndNumbersAsGiven) {
    json crin = Decode(Sparky());
    crin["species_index"] = 7;
    EXPECT_EQ(Encode(crin)[0], 7);
    crin.erase("species_index");
    crin["species"] = 0;
    EXPECT_EQ(Encode(crin)[0], 0);
    crin["species"] = 999;
    EXPECT_EQ(Encode(crin)[0], 0);
    crin["species"] = "alpha";
    EXPECT_EQ(Encode(crin)[0], 21);
    crin.erase("species");
    EXPECT_THROW(Encode(crin), json::out_of_range);
    EXPECT_THROW(Encode("ALPHA"), json::type_error);
}

TEST_F(CrinCodec, OutOfRangeFieldsNameTheirLimit) {
    const std::string byteRange = "byte must be in range(0, 256)";
    const std::string tooBig = "int too big to convert";
    const std::pair<json, std::string> cases[] = {
        {{{"level", 256}}, byteRange},
        {{{"type2", -1}}, byteRange},
        {{{"hp", 65536}}, tooBig},
        {{{"exp", -1}}, tooBig},
        {{{"exp", 16777216}}, tooBig},
        {{{"stat_exp", {{"spc", 70000}}}}, tooBig},
        {{{"genes", {{"atk", 16}}}}, tooBig},
        {{{"genes", {{"spc", -1}}}}, tooBig},
        {{{"species_index", 256}}, byteRange},
        {{{"moves", {{{"move", 300}}}}}, byteRange},
    };
    for (const auto& [change, error] : cases) {
        json crin = Decode(Sparky());
        crin.update(change);
        EXPECT_EQ(ErrorOf([&] { Encode(crin); }), error) << change.dump();
    }
}

TEST_F(CrinCodec, MovesTakeNamesNumbersAndFullMp) {
    json crin = {{"species", "ALPHA"}, {"moves", {"bump"}}};
    Bytes bytes = Encode(crin);
    EXPECT_EQ(bytes[8], 33);
    EXPECT_EQ(bytes[29], 35);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[30], 0);

    crin["moves"] = json::array({1, 2, 3, 33, 40});
    bytes = Encode(crin);
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), (Bytes{1, 2, 3, 33}));

    // Three boosts on a 40-MP move add 7 each (61), not a fifth each (64, whose low six bits would be 0).
    crin["moves"] = json::parse(R"([{"move":40,"move_boost":3}, {"move":"TAP","mp":63}, {"move":1,"move_boost":5}])");
    bytes = Encode(crin);
    EXPECT_EQ(bytes[29], 0xC0 | 61);
    EXPECT_EQ(bytes[30], 63);
    // Only the low two bits of the boost count are stored, and the MP follows what is stored.
    EXPECT_EQ(bytes[31], 0x40 | 42);
    // An MP that six bits cannot hold is refused instead of being cut to its low bits.
    for (const int mp : {64, 70, -1}) {
        crin["moves"] = json::array({{{"move", "TAP"}, {"mp", mp}}});
        EXPECT_EQ(ErrorOf([&] { Encode(crin); }), "mp must be 0..63") << mp;
    }
    // A move byte of 0 with MP shows the number 0.
    Bytes zeroMove = Sparky();
    zeroMove[8] = 0;
    EXPECT_EQ(Decode(zeroMove)["moves"][0]["move"], 0);
    EXPECT_EQ(Encode(Decode(zeroMove)), zeroMove);
}

TEST_F(CrinCodec, GenesFillTheirNibbles) {
    json crin = {{"species", 1}, {"genes", {{"atk", 15}, {"def", 15}, {"spd", 15}, {"spc", 15}}}};
    Bytes bytes = Encode(crin);
    EXPECT_EQ(bytes[27], 0xFF);
    EXPECT_EQ(bytes[28], 0xFF);
    // The lower positions are not checked: they spill into their neighbours.
    crin["genes"] = {{"atk", 0}, {"def", 0}, {"spd", 0}, {"spc", 0x1F}};
    bytes = Encode(crin);
    EXPECT_EQ(bytes[28], 0x1F);
}

TEST_F(CrinCodec, NamesThatDoNotRoundTripKeepTheirBytes) {
    Bytes plain = Sparky();
    Bytes zeros = Sparky();
    zeros[36] = 0;
    zeros[37] = 0;
    zeros[38] = 0; // the nickname's terminator followed by zeros, where the codec fills with 0x50
    EXPECT_EQ(Decode(plain)["nickname"], "アイ");
    EXPECT_EQ(Decode(zeros)["nickname"], (json{{"text", "アイ"}, {"raw", "808150000000"}}));
    EXPECT_EQ(Encode(Decode(zeros)), zeros);
    EXPECT_EQ(Encode(Decode(plain)), plain);
}

// A raw name longer than its 6-byte field would run into the trainer name and past the record.
TEST_F(CrinCodec, RawNamesOfAnotherLengthAreRefused) {
    json crin = Decode(Sparky());
    crin["nickname"] = {{"raw", "80818283848586878889"}};
    EXPECT_EQ(ErrorOf([&] { Encode(crin); }), "raw field must be 6 bytes, got 10");
    crin["nickname"] = "アイ";
    crin["ot_name"] = {{"raw", "8050"}};
    EXPECT_EQ(ErrorOf([&] { Encode(crin); }), "raw field must be 6 bytes, got 2");
}

TEST_F(CrinCodec, WesternRecordsCarryElevenByteNames) {
    Bytes western(55, 0);
    western[0] = 22;
    const Bytes nick = ts::EncodeTobik("ZIPPY", 11, 0);
    const Bytes ot = ts::EncodeTobik("NEM", 11, 0);
    std::copy(nick.begin(), nick.end(), western.begin() + 33);
    std::copy(ot.begin(), ot.end(), western.begin() + 44);
    const json crin = vp::WesternCrin()->decode(western.data());
    EXPECT_EQ(crin["species"], "BRAVO");
    EXPECT_EQ(crin["nickname"], "ZIPPY");
    EXPECT_EQ(crin["ot_name"], "NEM");
    EXPECT_EQ(vp::WesternCrin()->encode(crin), western);
    EXPECT_EQ(vp::WesternCrin()->size, 55u);
    EXPECT_EQ(vp::CrinPtr().get(), vp::Crin());
}

TEST_F(CrinCodec, AnyRecordRoundTrips) {
    uint32_t state = 12345;
    for (int round = 0; round < 500; round++) {
        Bytes bytes(45);
        for (auto& b : bytes) {
            state = state * 1103515245u + 12345u;
            b = static_cast<uint8_t>(state >> 16);
        }
        if (round % 2 == 0) {
            bytes[0] = static_cast<uint8_t>(21 + round % 151); // a known species
        }
        EXPECT_EQ(Encode(Decode(bytes)), bytes) << ts::Hex(bytes.data(), bytes.size());
    }
}

} // namespace
