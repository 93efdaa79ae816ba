/*
 * Decodes hand-built byte images to JSON and encodes them back, expecting the same bytes even
 * where counts, names, gaps or tails are irregular. What the plain fields cannot express travels
 * in side keys such as count_raw, _unused_entries, _tail and the _raw_ keys, which encode reads
 * again. Other tests edit the JSON between the two calls to pin which key wins, or hand encode bad
 * values and compare the error. The team tests start from one helper that builds a valid body, so
 * offsets in them refer to its layout.
 */
#include "save_model/tests/SaveModelFixture.h"

#include "save_model/frist_text.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;

namespace {

class CodecTree : public WithTestTables {
protected:
    // A team body (290 bytes) with the given count and `filled` creature slots of non-zero bytes.
    static Bytes TeamBody(int16_t count, size_t filled) {
        // The header takes 20 bytes and six slots of 45 follow: 20 + 6 * 45 = 290. A `filled`
        // above six would write past the end.
        Bytes body(290, 0);
        // 0x50 ends a name, so both names, at bytes 2 and 10, start out as empty text.
        body[2] = 0x50;
        body[10] = 0x50;
        // The count is stored high byte first: 7 becomes 00 07 at bytes 18 and 19.
        body[18] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
        body[19] = static_cast<uint8_t>(count & 0xFF);
        for (size_t i = 0; i < filled; i++) {
            for (size_t b = 0; b < 45; b++) {
                // Neither branch can give zero: the first byte is 21 to 26 and the others are at
                // least 1, so a lost slot always shows up in a comparison.
                body[20 + 45 * i + b] = static_cast<uint8_t>(b == 0 ? 21 + i : b + i);
            }
        }
        return body;
    }
};

TEST_F(CodecTree, CountsOutsideTheCapacityArePreserved) {
    const Bytes seven = TeamBody(7, 6);
    const json team = ts::TeamBody()->decode(seven.data());
    EXPECT_EQ(team["entries"].size(), 6u);
    // Only six slots exist, so the entries alone would encode as 6; count_raw carries the 7 back
    // into the header.
    EXPECT_EQ(team["count_raw"], 7);
    EXPECT_FALSE(team.contains("_unused_entries"));
    EXPECT_EQ(ts::TeamBody()->encode(team), seven);

    Bytes list(4506, 0);
    list[2] = 0xFF;
    list[3] = 0xFF; // -1
    // This is the first byte of slot 7, after a 4-byte header. A count of -1 yields no entries, so
    // the byte can only survive through _unused_entries.
    list[4 + 45 * 7] = 9;
    const json decoded = ts::ListRecordBody()->decode(list.data());
    EXPECT_TRUE(decoded["entries"].empty());
    EXPECT_EQ(decoded["count_raw"], -1);
    EXPECT_TRUE(decoded.contains("_unused_entries"));
    EXPECT_EQ(ts::ListRecordBody()->encode(decoded), list);
}

TEST_F(CodecTree, EntriesBeyondTheCountKeepTheirBytes) {
    const Bytes body = TeamBody(2, 4);
    const json team = ts::TeamBody()->decode(body.data());
    ASSERT_EQ(team["entries"].size(), 2u);
    // Two hex digits for each of 45 bytes in the four slots after the count, 360 characters; the
    // two zero slots among them are included.
    EXPECT_EQ(team["_unused_entries"].get<std::string>().size(), 2u * 45 * 4);
    EXPECT_EQ(ts::TeamBody()->encode(team), body);
    // Without them the slots after the count are zero.
    json trimmed = team;
    trimmed.erase("_unused_entries");
    const Bytes encoded = ts::TeamBody()->encode(trimmed);
    EXPECT_EQ(encoded[19], 2);
    // Two entries end at byte 20 + 2 * 45 = 110, and everything after it must be zero.
    EXPECT_TRUE(std::all_of(encoded.begin() + 20 + 90, encoded.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(CodecTree, AListsCountIsItsEntriesWhateverElseItHolds) {
    const Bytes body = TeamBody(2, 2);
    json team = ts::TeamBody()->decode(body.data());
    ASSERT_FALSE(team.contains("count"));
    // A stray "count" is not the header's: the entries (or "count_raw") say how many.
    team["count"] = 5;
    EXPECT_EQ(ts::TeamBody()->encode(team), body);
    team["count_raw"] = 7;
    // count_raw overrides the number of entries, so the header says 7 although two are given.
    EXPECT_EQ(ts::TeamBody()->encode(team)[19], 7);
    // Not a list at all: an empty one, its header zero.
    EXPECT_EQ(ts::TeamBody()->encode(nullptr), Bytes(290, 0));
}

TEST_F(CodecTree, ListBodiesRefuseMoreEntriesThanSlots) {
    // 1370 bytes are a 20-byte header and 30 slots of 45, so the 31 entries below are one too
    // many.
    json box = ts::BoxBody()->decode(Bytes(1370, 0).data());
    box["entries"] = json::array();
    for (int i = 0; i < 31; i++) {
        box["entries"].push_back({{"species_index", 0}});
    }
    EXPECT_EQ(ErrorOf([&] { ts::BoxBody()->encode(box); }), "at most 30 entries");
    box["entries"] = json::object();
    EXPECT_THROW(ts::BoxBody()->encode(box), json::type_error);
}

TEST_F(CodecTree, ItemBoxAndListTailsSurvive) {
    Bytes items(218, 0);
    // Bytes 212 and 217 are the first and last of the six-byte tail, so a tail cut short at either
    // end fails the comparison.
    items[212] = 1;
    items[217] = 2;
    const json decoded = ts::ItemBoxBody()->decode(items.data());
    EXPECT_TRUE(decoded.contains("_tail"));
    EXPECT_EQ(ts::ItemBoxBody()->encode(decoded), items);
    json wrong = decoded;
    // The fill notation is a hex byte and a repeat count; this one expands to five bytes, one
    // short of the tail.
    wrong["_tail"] = "fill:00*5";
    EXPECT_EQ(ErrorOf([&] { ts::ItemBoxBody()->encode(wrong); }), "raw field must be 6 bytes, got 5");

    Bytes list(4506, 0);
    // The last byte of the record: 4 + 100 * 45 = 4504 leaves two bytes that belong to no whole
    // slot.
    list[4505] = 3;
    EXPECT_EQ(ts::ListRecordBody()->encode(ts::ListRecordBody()->decode(list.data())), list);
}

TEST_F(CodecTree, GapsAppearOnlyWhenTheyHoldSomething) {
    Bytes session(12, 0);
    EXPECT_FALSE(ts::ContinueSession()->decode(session.data()).contains("_raw_0003"));
    session[3] = 7;
    const json decoded = ts::ContinueSession()->decode(session.data());
    EXPECT_EQ(decoded["_raw_0003"], "fill:07*1");
    EXPECT_EQ(ts::ContinueSession()->encode(decoded), session);

    Bytes cont(642, 0);
    cont[641] = 0x81;
    const json record = ts::ContinueBody()->decode(cont.data());
    // The key is the gap's offset in hex, padded to four digits: 641 is 0x281. A larger offset
    // widens the key instead of being cut.
    EXPECT_EQ(record["_raw_0281"], "fill:81*1");
    EXPECT_EQ(ts::ContinueBody()->encode(record), cont);
    EXPECT_EQ(ts::StructCodec::GapKey(0x12345), "_raw_12345");
}

TEST_F(CodecTree, HeaderNamesKeepTheirBytesUntilTheirTextChanges) {
    Bytes body = TeamBody(0, 0);
    // Codes, the terminator and then 0x50 bytes: the header codec fills with 0, so these bytes are no plain text.
    const uint8_t name[6] = {0x80, 0x81, 0x50, 0x50, 0x50, 0x50};
    std::copy(name, name + 6, body.begin() + 2);
    const json team = ts::TeamBody()->decode(body.data());
    // Plain encoding of this text would give 80 81 50 00 00 00, so raw is kept beside it and is
    // used while the text still matches.
    EXPECT_EQ(team["name"], (json{{"text", "アイ"}, {"raw", "808150505050"}}));
    EXPECT_EQ(ts::TeamBody()->encode(team), body);
    json renamed = team;
    renamed["name"]["text"] = "ウ";
    const Bytes encoded = ts::TeamBody()->encode(renamed);
    // The new text no longer matches raw, so the old bytes are dropped and the field is filled
    // with zeros after the terminator.
    EXPECT_EQ(Bytes(encoded.begin() + 2, encoded.begin() + 8), (Bytes{0x82, 0x50, 0, 0, 0, 0}));
    // A fresh name is the empty text.
    EXPECT_EQ(ts::TeamBody()->decode(TeamBody(0, 0).data())["name"], "");
    // The second name has room for seven codes before its terminator: bytes 10 to 17.
    json team2 = ts::TeamBody()->decode(TeamBody(0, 0).data());
    team2["second_name"] = "アイウエオカキ";
    const Bytes second = ts::TeamBody()->encode(team2);
    EXPECT_EQ(Bytes(second.begin() + 10, second.begin() + 18), (Bytes{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x50}));
    EXPECT_EQ(ts::TeamBody()->decode(second.data())["second_name"], "アイウエオカキ");
}

// A name given as raw bytes of another length than its field would be copied over its neighbours.
TEST_F(CodecTree, RawNamesOfAnotherLengthThanTheirFieldAreRefused) {
    json team = ts::TeamBody()->decode(TeamBody(0, 0).data());
    // The ID sits at bytes 8 and 9, directly after the six-byte name. Ten raw bytes from byte 2
    // would run over it and into the second name.
    team["trainer_id"] = 0x1234;
    team["name"] = {{"raw", "80818283848550505050"}};
    EXPECT_EQ(ErrorOf([&] { ts::TeamBody()->encode(team); }), "raw field must be 6 bytes, got 10");
    team["name"] = {{"raw", "8050"}};
    EXPECT_EQ(ErrorOf([&] { ts::TeamBody()->encode(team); }), "raw field must be 6 bytes, got 2");
    team["name"] = {{"raw", "805000000000"}, {"text", "ア"}};
    // Raw of the right length is accepted, and the ID's high byte is still in place behind it.
    EXPECT_EQ(ts::TeamBody()->encode(team)[8], 0x12);
}

TEST_F(CodecTree, IntegersCheckTheirRange) {
    const struct {
        ts::CodecPtr codec;
        json value;
        Bytes bytes;
        int64_t decoded;
    } cases[] = {
        {ts::U16(), "0x1F", {0x00, 0x1F}, 31}, {ts::S16(), -32768, {0x80, 0x00}, -32768},
        {ts::S16(), -1, {0xFF, 0xFF}, -1},     {ts::U16(), 65535, {0xFF, 0xFF}, 65535},
        {ts::U8(), true, {0x01}, 1},           {ts::U32(), 4294967295ll, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295ll},
        {ts::U16(), "0b11", {0x00, 0x03}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.codec->encode(c.value), c.bytes) << c.value.dump();
        EXPECT_EQ(c.codec->decode(c.bytes.data()), c.decoded);
    }
    // Each value lies one step outside its type's range; it must be refused, since wrapping would
    // store 65536 as 0.
    for (const auto& [codec, value] :
         {std::pair{ts::S16(), json(32768)}, std::pair{ts::U8(), json(-1)}, std::pair{ts::U16(), json(65536)}}) {
        EXPECT_EQ(ErrorOf([&c = codec, &v = value] { c->encode(v); }), "argument out of range");
    }
}

TEST_F(CodecTree, ArraysAndByteArraysCountTheirElements) {
    const ts::BytesCodec eight(8);
    EXPECT_EQ(ErrorOf([&] { eight.encode(json::array({1, 2, 3, 4, 5, 6, 7})); }), "expected 8 values");
    EXPECT_EQ(ErrorOf([&] { eight.encode(json::array({1, 2, 3, 4, 5, 6, 7, 256})); }), "byte must be in range(0, 256)");
    const ts::ArrayCodec six(ts::U8(), 6);
    EXPECT_EQ(ErrorOf([&] { six.encode(json::array({1, 2, 3, 4, 5})); }), "expected 6 entries, got 5");
    EXPECT_EQ(six.encode(json::array({1, 2, 3, 4, 5, 6})), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(CodecTree, ItemsAreNamedAndLookedUpByName) {
    const ts::ItemCodec items;
    const uint8_t tonic[2] = {20, 3};
    EXPECT_EQ(items.decode(tonic), (json{{"item", 20}, {"quantity", 3}, {"_name", "TONIC"}}));
    const uint8_t unnamed[2] = {251, 1};
    EXPECT_FALSE(items.decode(unnamed).contains("_name"));
    // Encoding turns the name into its index, here 2, and writes that byte before the quantity.
    EXPECT_EQ(items.encode({{"item", "big orb"}, {"quantity", 9}}), (Bytes{2, 9}));
    EXPECT_EQ(ErrorOf([&] { items.encode({{"item", "Nothing"}, {"quantity", 1}}); }), "unknown item \"Nothing\"");
    EXPECT_EQ(ErrorOf([&] { items.encode({{"item", 256}, {"quantity", 1}}); }), "byte must be in range(0, 256)");
    EXPECT_EQ(ErrorOf([&] { items.encode({{"item", 1}, {"quantity", 300}}); }), "byte must be in range(0, 256)");
    // A missing quantity is an error, not a default.
    EXPECT_THROW(items.encode({{"item", 1}}), json::out_of_range);
}

TEST_F(CodecTree, OptionsCoverEveryByte) {
    // The ten bytes split into fields of 2, 1, 1, 4 and 2 bytes, high byte first, so no gap key
    // appears in the result.
    const Bytes options = {0x00, 0x01, 0x02, 0x03, 0x12, 0x34, 0x56, 0x78, 0x02, 0x05};
    const json decoded = ts::OptionsBody()->decode(options.data());
    EXPECT_EQ(decoded, (json{{"flags", 1},
                             {"tobik_player_frames", 2},
                             {"sound", 3},
                             {"tobik_player_buttons", 0x12345678},
                             {"progress", 0x0205}}));
    EXPECT_EQ(ts::OptionsBody()->encode(decoded), options);
}

} // namespace
