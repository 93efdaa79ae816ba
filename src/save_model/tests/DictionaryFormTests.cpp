/*
 * Checks that a save image can be turned into a JSON dictionary, edited there and written back
 * without losing or disturbing bytes. ToDict and FromDict convert the whole image, DecodeRecord
 * and EncodeRecord a single record, and Edit and EncodeEdit carry changes made to the dictionary
 * back into the image. Most images come from the Fakes helpers; a record changed by hand has to be
 * sealed again afterwards, since its footer depends on its contents. The last tests cover
 * MakeCrinRequest, which builds the creatures that such an edit would insert.
 */
#include "save_model/tests/SaveModelFixture.h"

#include "fakes/SramImages.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;

namespace {

class DictionaryForm : public WithTestTables {
protected:
    // The path is the same one that leads to the record in the dictionary, for example
    // ["teams",3].
    static const ts::RecordRef& Ref(const json& path) { return ts::SaveFile::Record(path); }
    static json P(const char* text) { return json::parse(text); }

    // A save whose team 3 and box 0 hold creatures, with everything else fresh.
    static ts::SaveFile Stocked() {
        Bytes image = Fakes::FreshSram();
        uint8_t* team = Fakes::SramRecord(image, 0, 3);
        team[1] = 1; // present
        // The count decides how many of the following slots are creatures. Slots start at offset
        // 20 and are 45 bytes apart, so the second one starts at 65.
        team[19] = 2;
        for (size_t i = 0; i < 2; i++) {
            team[20 + 45 * i] = static_cast<uint8_t>(21 + i); // ALPHA, BRAVO
            team[20 + 45 * i + 3] = 12;
            team[20 + 45 * i + 8] = 33;
            team[20 + 45 * i + 29] = 35;
            // Fills both 6-byte names with the terminator, which makes them empty names that
            // encode back to the same bytes.
            std::memset(team + 20 + 45 * i + 33, 0x50, 12);
        }
        // Sealing comes after the last change to the contents. The size is 20 + 6 * 45 + 6 = 296:
        // header, six slots and footer.
        Fakes::SealSramRecord(team, 296);
        // The second copy is made from the sealed first one, so both are valid and identical.
        std::memcpy(Fakes::SramRecord(image, 0, 3, 1), team, 296);
        uint8_t* box = Fakes::SramRecord(image, 1, 0);
        box[1] = 1;
        box[19] = 5;
        for (size_t i = 0; i < 5; i++) {
            box[20 + 45 * i] = static_cast<uint8_t>(21 + 2 * i);
            box[20 + 45 * i + 3] = static_cast<uint8_t>(5 + i);
            std::memset(box + 20 + 45 * i + 33, 0x50, 12);
        }
        // A box holds thirty slots: 20 + 30 * 45 + 6 = 1376.
        Fakes::SealSramRecord(box, 1376);
        std::memcpy(Fakes::SramRecord(image, 1, 0, 1), box, 1376);
        return ts::SaveFile(image);
    }
};

TEST_F(DictionaryForm, AnySaveSurvivesTheDictionaryAndBackByteForByte) {
    for (uint32_t seed = 1; seed <= 12; seed++) {
        const ts::SaveFile file(Fakes::VariedSram(seed));
        const json dictionary = file.ToDict();
        // Comparing inside EXPECT_TRUE makes a failure print the seed, which is enough to rebuild
        // the image, instead of two whole images.
        EXPECT_TRUE(ts::SaveFile::FromDict(dictionary).data == file.data) << "seed " << seed;
        // Through the dictionary's text as well, as the editor keeps it.
        EXPECT_TRUE(ts::SaveFile::FromDict(json::parse(dictionary.dump())).data == file.data) << "seed " << seed;
    }
}

// Without tables creatures and moves appear as numbers, and those numbers alone must be enough to
// restore each byte.
TEST(DictionaryFormWithoutRomData, AnySaveSurvivesTheDictionaryAndBack) {
    ts::gamedata::Set(std::nullopt);
    for (uint32_t seed = 20; seed <= 24; seed++) {
        const ts::SaveFile file(Fakes::VariedSram(seed));
        EXPECT_TRUE(ts::SaveFile::FromDict(file.ToDict()).data == file.data) << "seed " << seed;
    }
}

TEST_F(DictionaryForm, AFreshSaveHasNoBackupsAndValidFooters) {
    const json dictionary = ts::SaveFile().ToDict();
    EXPECT_EQ(dictionary["format"], "pellaroo-tarvel-sram");
    EXPECT_EQ(dictionary["version"], 1);
    EXPECT_EQ(dictionary["teams"].size(), 16u);
    EXPECT_EQ(dictionary["boxes"].size(), 4u);
    // The bytes after the last record are kept as text too; a run of one value is shortened to the
    // value and its length, here 144 zeros.
    EXPECT_EQ(dictionary["_tail"], "fill:00*144");
    for (const ts::RecordRef& ref : ts::Records()) {
        const json& record = ts::GetPath(dictionary, ref.path);
        EXPECT_EQ(record["_footer"], "valid") << ref.key();
        EXPECT_FALSE(record.contains("_backup"));
        EXPECT_TRUE(ts::IsValidRecord(record));
    }
    EXPECT_EQ(dictionary["list"]["flags"], 1);
    EXPECT_EQ(dictionary["teams"][0]["flags"], 0);
}

TEST_F(DictionaryForm, FootersEncodeAsTheRecordSays) {
    const ts::SaveFile file;
    const ts::RecordRef& options = Ref(P(R"(["options"])"));
    json record = file.DecodeRecord(options, false);
    record["_footer"] = "pending";
    EXPECT_EQ(ts::FooterState(file.EncodeRecord(options, record).data(), 16), "pending");
    record.erase("_footer");
    // A record without a footer entry gets a valid footer, so a record put together by hand needs
    // no "_footer".
    EXPECT_EQ(ts::FooterState(file.EncodeRecord(options, record).data(), 16), "valid");
    record["_footer"] = {{"raw", "010203040506"}};
    const Bytes raw = file.EncodeRecord(options, record);
    // A raw footer is written exactly as given, without regard to the contents. This is how a
    // damaged footer survives a round trip.
    EXPECT_EQ(Bytes(raw.end() - 6, raw.end()), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ts::SaveFile(Bytes(32768, 0)).DecodeRecord(options, false)["_footer"], (json{{"raw", "000000000000"}}));
    record["_footer"] = {{"raw", "0102030405"}};
    EXPECT_EQ(ErrorOf([&] { file.EncodeRecord(options, record); }), "footer must be 6 bytes");
}

TEST_F(DictionaryForm, BackupsMustBeOneRecordLong) {
    json dictionary = ts::SaveFile().ToDict();
    dictionary["teams"][0]["_backup"] = "00";
    // The backup is hex text, so "00" is one byte where a team needs 296.
    EXPECT_EQ(ErrorOf([&] { ts::SaveFile::FromDict(dictionary); }), "_backup of teams/0 has the wrong size");
    dictionary = ts::SaveFile().ToDict();
    dictionary.erase("_tail");
    // "_tail" is required: without it the end of the image could not be restored, so the
    // conversion throws instead of assuming zeros.
    EXPECT_THROW(ts::SaveFile::FromDict(dictionary), json::out_of_range);
}

// Edit must write only records whose dictionary form changed. Encoding each record afresh would
// also commit those that the image holds in another state.
TEST_F(DictionaryForm, AnEditThatChangesNothingChangesNoByte) {
    ts::SaveFile file(Fakes::VariedSram(31));
    const Bytes before = file.data;
    file.Edit([](json&) {});
    EXPECT_TRUE(file.data == before);
}

TEST_F(DictionaryForm, AnEditedCreatureRewritesOnlyItsRecordCommitted) {
    ts::SaveFile file = Stocked();
    const ts::RecordRef& team = Ref(P(R"(["teams",3])"));
    // Make the record dirty in the file, as the game leaves one between write and commit.
    file.data[team.offset + 1] |= 2;
    // The flag byte is covered by the footer, so without a new seal the record would be damaged
    // and not merely dirty.
    Fakes::SealSramRecord(file.data.data() + team.offset, 296);
    const Bytes before = file.data;
    file.Edit([](json& d) { d["teams"][3]["entries"][1]["level"] = 40; });
    // The two copies of a team lie one after the other, 2 * 296 = 592 bytes; outside them nothing
    // may change.
    for (size_t i = 0; i < before.size(); i++) {
        if (i < team.offset || i >= team.offset + 592) {
            ASSERT_EQ(file.data[i], before[i]) << i;
        }
    }
    EXPECT_EQ(file.data[team.offset + 20 + 45 + 3], 40);
    EXPECT_EQ(file.data[team.offset + 1], 1); // dirty bit cleared
    EXPECT_EQ(file.RecordBytes(team, false), file.RecordBytes(team, true));
    // Check lists the records in a fixed order with the sixteen teams first, so 3 is team 3 and,
    // in the next test, 16 is box 0.
    EXPECT_EQ(file.Check()[3].primary, "valid");
}

TEST_F(DictionaryForm, BytesLeftByRemovedBoxEntriesSurviveTheEdit) {
    const ts::SaveFile file = Stocked();
    const json base = file.ToDict();
    json edited = base;
    // The later entry goes first: after erase(3) only four entries would be left and index 4 would
    // no longer exist.
    edited["boxes"][0]["entries"].erase(4);
    edited["boxes"][0]["entries"].erase(3);
    // EncodeEdit is given the dictionary before and after the change, and leaves the bytes behind
    // the shortened list as they were.
    const Bytes image = ts::EncodeEdit(base, edited);
    const ts::RecordRef& box = Ref(P(R"(["boxes",0])"));
    EXPECT_EQ(image[box.offset + 19], 3);
    // 1215 bytes from offset 155: entries 3 and 4 and the zeros after them.
    EXPECT_TRUE(std::equal(image.begin() + static_cast<std::ptrdiff_t>(box.offset + 155),
                           image.begin() + static_cast<std::ptrdiff_t>(box.offset + 1370),
                           file.data.begin() + static_cast<std::ptrdiff_t>(box.offset + 155)));
    EXPECT_EQ(ts::SaveFile(image).Check()[16].primary, "valid");
    // A plain edit through Edit would have zeroed them.
    ts::SaveFile plain = file;
    plain.Edit([&edited](json& d) { d = edited; });
    EXPECT_EQ(plain.data[box.offset + 155], 0);
}

// The count is a signed 16-bit number with its high byte first. 9 is limited to the six slots
// there are, and -1, stored as FF FF, decodes none.
TEST_F(DictionaryForm, ContinueCreaturesAreDecodedUpToTheirCount) {
    Bytes image = Fakes::FreshSram();
    uint8_t* cont = Fakes::SramRecord(image, 5, 0);
    for (size_t i = 0; i < 6; i++) {
        cont[16 + 45 * i] = static_cast<uint8_t>(21 + i);
    }
    for (const auto& [count, objects] : {std::pair{2, 2}, std::pair{9, 6}, std::pair{-1, 0}}) {
        cont[14] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
        cont[15] = static_cast<uint8_t>(count & 0xFF);
        Fakes::SealSramRecord(cont, 648);
        const ts::SaveFile file(image);
        const json record = file.DecodeRecord(Ref(P(R"(["continue"])")), false);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(record["vorplin"][static_cast<size_t>(i)].is_object(), i < objects) << count << " " << i;
        }
        // Slots beyond the count are not creatures in the dictionary, but their bytes are kept and
        // must come back unchanged.
        EXPECT_EQ(file.EncodeRecord(Ref(P(R"(["continue"])")), record),
                  file.RecordBytes(Ref(P(R"(["continue"])")), false));
    }
}

TEST_F(DictionaryForm, CreatureRequestsMakeCheckedCreatures) {
    // The boost count of 5 is lowered to 3, and the MP follows the lowered count: 35 + 3 * 7 = 56.
    // An empty object in the move list means an empty slot, just like null.
    const json made = ts::MakeCrinRequest(
        {{"species", "sparky"}, {"level", 25}, {"moves", json::parse(R"([{"move":"TAP","move_boost":5},{},null])")}});
    const json& crin = made["crin"];
    EXPECT_EQ(crin["species"], "SPARKY");
    EXPECT_EQ(crin["moves"][0]["move_boost"], 3);
    EXPECT_EQ(crin["moves"][0]["mp"], ts::vorplin::MaxMp(1, 3) & 0x3F);
    EXPECT_EQ(crin["moves"][1], nullptr);
    EXPECT_EQ(crin["genes"], (json{{"atk", 15}, {"def", 15}, {"spd", 15}, {"spc", 15}}));
    EXPECT_EQ(crin["ot_name"], "ソラト");
    EXPECT_EQ(crin["nickname"], "スパーキ");
    EXPECT_EQ(made["warnings"], json::array());

    // The western flag changes the default trainer name and the script of the default nickname.
    const json western = ts::MakeCrinRequest({{"species", 25}, {"level", 5}, {"western", true}});
    EXPECT_EQ(western["crin"]["ot_name"], "TARVEL");
    EXPECT_EQ(western["crin"]["nickname"], "SPARKY");

    // A creature without moves is still made; the problem is reported as a warning and not as an
    // error.
    const json noMoves = ts::MakeCrinRequest({{"species", 3}, {"level", 5}, {"moves", json::array()}});
    EXPECT_EQ(noMoves["warnings"], json::array({"no moves"}));
}

TEST_F(DictionaryForm, CreatureRequestsRefuseImpossibleFigures) {
    // The first case is wrong in two ways and shows the order: the level is checked before the
    // species is looked up. For the same reason the second case needs no species.
    const std::pair<json, std::string> cases[] = {
        {{{"level", 0}, {"species", "nobody"}}, "level must be 1..100"},
        {{{"level", 101}}, "level must be 1..100"},
        {{{"level", 5}, {"species", 1}, {"genes", {{"atk", 16}}}}, "genes must be 0..15"},
        {{{"level", 5}, {"species", 1}, {"stat_exp", {{"hp", 65536}}}}, "stat experience must be 0..65535"},
        {{{"level", 5}, {"species", "nobody"}}, "unknown species 'nobody'"},
    };
    for (const auto& [request, error] : cases) {
        // Before C++20 a lambda cannot capture a structured binding by name, so the capture
        // introduces a reference of its own.
        EXPECT_EQ(ErrorOf([&r = request] { ts::MakeCrinRequest(r); }), error) << request.dump();
    }
    // The level has no default; leaving it out throws the JSON library's own exception and not one
    // of the messages above.
    EXPECT_THROW(ts::MakeCrinRequest({{"species", 1}}), json::out_of_range);
}

} // namespace
