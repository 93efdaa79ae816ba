/*
 * Checks the translation of a Western cartridge save into a Japanese-layout view and back. The
 * save tests build a Western save with the fakes, turn it into a view with WestToJp, edit the view
 * as the game would, and hand it to JpToWest together with a copy of the Western save, which
 * receives the changes. The other tests cover the name conversions and the store of Western names,
 * kept in a file beside the save. Game tables and store outlive a single test, so the fixture
 * installs and resets them around each one.
 */
#include "port/tobik_save_convert/tobik_save_convert.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikSaves.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using Fakes::TobikSaves::Creature;
using Fakes::TobikSaves::kJapanese;
using Fakes::TobikSaves::kWestern;
using TobikSaveConvert::Bytes;
using TobikSaveConvert::ByteString;

// Western text of ASCII letters, digits and spaces.
ByteString W(const std::string& text) {
    ByteString out;
    for (const char c : text) {
        // A character outside the three ranges becomes 0x7F, so punctuation in a test string turns
        // into a space. "Bo" gives 0x81 0xAE. No 0x50 is appended; a caller that needs a padded
        // field adds it.
        out.push_back(c >= 'A' && c <= 'Z'   ? static_cast<uint8_t>(0x80 + (c - 'A'))
                      : c >= 'a' && c <= 'z' ? static_cast<uint8_t>(0xA0 + (c - 'a'))
                      : c >= '0' && c <= '9' ? static_cast<uint8_t>(0xF6 + (c - '0'))
                                             : uint8_t{0x7F});
    }
    return out;
}

// Static storage keeps the pointer given to SetGameTables valid after InstallTables returns.
uint16_t sCharset[256];

// The game's tables as the tests make them: made-up console codes, species n named by two kana codes.
void InstallTables() {
    for (int i = 0; i < 256; ++i) {
        // Code 0xE5 becomes the two bytes B0 E5. The display-name tests spell their lookup keys
        // this way for marks, while letters appear there with A3 as first byte and so do not come
        // from this table.
        sCharset[i] = static_cast<uint16_t>(0xB000 | i);
    }
    TobikSaveConvert::SetGameTables({.charset = sCharset,
                                     .speciesFromInternal = [](int index) -> uint8_t {
                                         // Index and species number are the same here, so a test
                                         // can use one value for both; an index outside 1 to 151
                                         // gives 0, no species.
                                         return index >= 1 && index <= 151 ? static_cast<uint8_t>(index) : 0;
                                     },
                                     .japaneseSpeciesName =
                                         [](int number, uint8_t* codes) {
                                             // Species 2 is named 0x80 0x83 and species 151 is
                                             // named 0x80 0x88, because 151 % 16 is 7. Species
                                             // sixteen numbers apart share a name, so a test
                                             // cannot tell those apart by it.
                                             codes[0] = 0x80;
                                             codes[1] = static_cast<uint8_t>(0x81 + number % 16);
                                             codes[2] = 0x50;
                                         }});
}

class WesternView : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so PORT_SRAM_FILE already points into the
    // temporary folder when the store is reset.
    WesternView() {
        InstallTables();
        TobikSaveConvert::ResetStore();
    }
    // The body of a destructor runs before the members go, so the store is dropped while its
    // folder and the variable still exist.
    ~WesternView() override { TobikSaveConvert::ResetStore(); }

    // Must stay declared before mSram, whose initializer asks this folder for a path.
    Fakes::TemporaryFolder mFolder;
    Fakes::ScopedEnv mSram{"PORT_SRAM_FILE", mFolder.File("tarvel.sra")};
    TobikSaveConvert::Context mCtx;
};

// Builds a creature whose genes follow from its trainer id. Two calls with the same species, id
// and names therefore give twins that the converter cannot tell apart, which the box tests rely
// on.
Creature Crin(uint8_t species, uint16_t otId, const std::string& nick, const std::string& ot = "NEM") {
    Creature c;
    c.species = species;
    c.otId = otId;
    // The product is cut to 16 bits: id 0x1234 gives 0x7F6C. Seven is odd, so different ids still
    // give different genes.
    c.genes = static_cast<uint16_t>(otId * 7);
    c.nick = W(nick);
    c.ot = W(ot);
    return c;
}

// A Japanese box block's creatures as raw entries (record, original-trainer name, nickname).
struct RawEntry {
    Bytes rec, ot, nick;
};
// Reads the block by its fixed offsets: a count byte, 30 species bytes and an end byte make 32,
// then come 30 records of 33 bytes up to 1022, 30 trainer names of 6 up to 1202, and 30 nicknames
// of 6 up to 1382.
std::vector<RawEntry> ReadJBox(const Bytes& view, size_t at) {
    std::vector<RawEntry> out;
    // The bound of 30 keeps a wrong count byte from running the reads past the arrays of the
    // block.
    for (size_t i = 0; i < view[at] && i < 30; ++i) {
        const auto* rec = view.data() + at + 32 + 33 * i;
        const auto* ot = view.data() + at + 1022 + 6 * i;
        const auto* nick = view.data() + at + 1202 + 6 * i;
        out.push_back({Bytes(rec, rec + 33), Bytes(ot, ot + 6), Bytes(nick, nick + 6)});
    }
    return out;
}
// Rewrites a whole 1382-byte block in the layout ReadJBox reads. The caller passes at most 30
// entries, each with a 33-byte record and 6-byte names; more would run one array into the next.
// The checksums of the view are left as they were.
void WriteJBox(Bytes& view, size_t at, const std::vector<RawEntry>& box) {
    // Filling with 0xFF first also ends the species list: with two entries, the byte at offset 3
    // stays 0xFF.
    std::fill(view.begin() + static_cast<std::ptrdiff_t>(at), view.begin() + static_cast<std::ptrdiff_t>(at + 1382),
              0xFF);
    view[at] = static_cast<uint8_t>(box.size());
    for (size_t i = 0; i < box.size(); ++i) {
        // The species list repeats the first byte of each record and has to agree with it.
        view[at + 1 + i] = box[i].rec[0];
        std::copy(box[i].rec.begin(), box[i].rec.end(), view.begin() + static_cast<std::ptrdiff_t>(at + 32 + 33 * i));
        std::copy(box[i].ot.begin(), box[i].ot.end(), view.begin() + static_cast<std::ptrdiff_t>(at + 1022 + 6 * i));
        std::copy(box[i].nick.begin(), box[i].nick.end(),
                  view.begin() + static_cast<std::ptrdiff_t>(at + 1202 + 6 * i));
    }
}
size_t WestBoxCount(const Bytes& west, size_t box) {
    return west[Fakes::TobikSaves::BoxAt(kWestern, box)];
}
// A Western box holds 20, so its records start at 1 + 20 + 1 = 22. The id lies in record bytes 12
// and 13, high byte first: 0x77 and 0x02 read as 0x7702.
uint16_t WestBoxOtId(const Bytes& west, size_t box, size_t i) {
    const size_t at = Fakes::TobikSaves::BoxAt(kWestern, box) + 22 + 33 * i;
    return static_cast<uint16_t>(west[at + 12] << 8 | west[at + 13]);
}

TEST_F(WesternView, UnchangedViewWritesNothingBack) {
    // The two creatures are in Western box 3, the selected one, and the last argument leaves the
    // boxes never set up. The view shows them both in its selected copy at 0x302D and in its first
    // box at 0x4000.
    const Bytes west = Fakes::TobikSaves::MakeSave(kWestern, W("RED"), {Crin(1, 1, "SPARKY"), Crin(2, 2, "Bo")},
                                                   {{}, {}, {}, {Crin(3, 3, "Pip"), Crin(4, 4, "Zed")}}, 3, false);
    Fakes::StderrCapture err;
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    EXPECT_TRUE(err.Contains("[dovel] Western save shown in the Japanese layout: 2 in the party, 2 in the boxes"));
    EXPECT_EQ(view[0x2ED5], 2);
    EXPECT_EQ(view[0x302D], 2);
    EXPECT_EQ(view[0x4000], 2);
    // 0x80 is the set-up bit with box number 0: the view counts its boxes as set up even though
    // the Western save does not.
    EXPECT_EQ(view[0x2842], 0x80);
    EXPECT_TRUE(Port::TobikLayout::MainChecksumValid(view.data(), true));
    // The nickname is cut to five Japanese codes.
    EXPECT_EQ(view[0x2ED5 + 308 + 5], 0x50);
    // JpToWest merges into the save it is given, so the copy starts out equal to the original. A
    // false result means that nothing in it was changed.
    Bytes back = west;
    EXPECT_FALSE(TobikSaveConvert::JpToWest(mCtx, view, back));
    EXPECT_EQ(back, west);
    // Names and the never-copied ranges stay as they are: the player's name is not written back.
    view[0x2598] = 0x61;
    view[0x3000] ^= 1;
    EXPECT_FALSE(TobikSaveConvert::JpToWest(mCtx, view, back));
    EXPECT_EQ(back, west);
}

// A byte the game changed goes back to its Western place (the layouts shift by the longer names), and the bytes
// never copied back change nothing: a byte one off would corrupt the cartridge's save.
TEST_F(WesternView, ChangedViewBytesGoBackToTheirWesternPlace) {
    // The Western name fields are 11 bytes long and the Japanese ones 6. Bytes after the player's
    // name therefore move by 5 (0x259E to 0x25A3), and bytes after the rival's name by 10 (0x25F7
    // to 0x2601). The cases sit on both edges of each range, where a wrong bound would show first.
    const Bytes west = Fakes::TobikSaves::MakeSave(kWestern, W("RED"), {Crin(1, 1, "Ann")},
                                                   {{}, {}, {}, {Crin(3, 3, "Pip"), Crin(4, 4, "Zed")}}, 3, false);
    struct Case {
        const char* name;
        size_t view;
        uint8_t value;
        std::optional<size_t> western;
    };
    // A case without a Western place must leave the save unchanged and make JpToWest return false.
    const Case cases[] = {
        {"first byte", 0x0000, 0x5A, 0x0000},
        {"last byte before the player's name", 0x2597, 0x5A, 0x2597},
        {"first of the main block", 0x259E, 0x5A, 0x25A3},
        {"last of the main block", 0x25F0, 0x5A, 0x25F5},
        {"rival's name", 0x25F1, 0x81, std::nullopt},
        {"first after the rival", 0x25F7, 0x5A, 0x2601},
        {"trainer id", 0x25FB, 0x5A, 0x2605},
        {"last shifted byte", 0x2A93, 0x5A, 0x2A9D},
        {"first byte past the shifted range", 0x2A94, 0x5A, std::nullopt},
        // Box 0 stays selected; the Western boxes keep their own current box.
        {"current box", 0x2842, 0x00, std::nullopt},
    };
    for (const Case& c : cases) {
        Bytes view;
        TobikSaveConvert::WestToJp(mCtx, west, view);
        // If the view already held the value, the case would change nothing and prove nothing.
        ASSERT_NE(view[c.view], c.value) << c.name;
        view[c.view] = c.value;
        Bytes back = west;
        EXPECT_EQ(TobikSaveConvert::JpToWest(mCtx, view, back), c.western.has_value()) << c.name;
        std::vector<size_t> changed;
        for (size_t i = 0; i < 0x30C0; ++i) {
            if (back[i] != west[i] && i != 0x3523) {
                changed.push_back(i);
            }
        }
        EXPECT_EQ(changed, c.western ? std::vector<size_t>{*c.western} : std::vector<size_t>{}) << c.name;
        if (c.western) {
            EXPECT_EQ(back[*c.western], c.value) << c.name;
        }
        // Holds for the unchanged saves too; where a byte was written, the checksum has to be
        // renewed with it.
        EXPECT_TRUE(Port::TobikLayout::MainChecksumValid(back.data(), false)) << c.name;
    }
}

// Swaps the two creatures in the view's selected copy only, leaving its first box in the old
// order. The new order must reach the Western selected copy at 0x30C0, so for the selected box
// that copy counts and not the one at 0x4000.
TEST_F(WesternView, BoxesNeverSetUpStayUnsetAndOnlyTheSelectedCopyIsRewritten) {
    const Bytes west = Fakes::TobikSaves::MakeSave(kWestern, W("RED"), {},
                                                   {{}, {}, {}, {Crin(3, 3, "Pip"), Crin(4, 4, "Zed")}}, 3, false);
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    std::vector<RawEntry> box = ReadJBox(view, 0x302D);
    ASSERT_EQ(box.size(), 2u);
    std::swap(box[0], box[1]);
    WriteJBox(view, 0x302D, box);
    Bytes back = west;
    ASSERT_TRUE(TobikSaveConvert::JpToWest(mCtx, view, back));
    // Box 3 with the 0x80 bit clear: the boxes still count as never set up, which is why the box
    // banks from 0x4000 on must stay as they were.
    EXPECT_EQ(back[0x284C], 3);
    EXPECT_TRUE(std::equal(back.begin() + 0x4000, back.end(), west.begin() + 0x4000));
    EXPECT_EQ(back[0x30C0], 2);
    EXPECT_EQ(back[0x30C0 + 22 + 12], 0);
    EXPECT_EQ(back[0x30C0 + 22 + 13], 4);
    // The selected copy keeps the Western names.
    EXPECT_EQ(ByteString(back.begin() + 0x30C0 + 902, back.begin() + 0x30C0 + 905), W("Zed"));
    EXPECT_TRUE(Port::TobikLayout::MainChecksumValid(back.data(), false));

    // A third Zed has no home left: it goes to the first box, and the boxes count as set up from then on.
    WriteJBox(view, 0x4000 + 1382, {box[0]});
    // Starts again from the untouched save, while the view keeps the swap made above.
    back = west;
    ASSERT_TRUE(TobikSaveConvert::JpToWest(mCtx, view, back));
    // The selected box 3 with the set-up bit 0x80 added. The bit has to come with the first write
    // to a box in the banks.
    EXPECT_EQ(back[0x284C], 0x83);
    EXPECT_EQ(WestBoxCount(back, 0), 1u);
    EXPECT_EQ(WestBoxOtId(back, 0, 0), 4);
}

TEST_F(WesternView, CreaturesGoBackToTheirBoxAndNewOnesToTheFirstWithRoom) {
    // The view packs the Western boxes in order into its own larger ones, so creatures from boxes
    // 0, 4 and 5 all land in the first Japanese box. Going back, each has to find the box it came
    // from, whatever Japanese box it is in by then.
    const Bytes west = Fakes::TobikSaves::MakeSave(
        kWestern, W("RED"), {},
        {{Crin(1, 1, "Ann")}, {}, {}, {}, {Crin(5, 5, "Dup"), Crin(5, 5, "Dup")}, {Crin(2, 2, "Bee")}}, 0, true);
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    std::vector<RawEntry> box0 = ReadJBox(view, 0x302D);
    ASSERT_EQ(box0.size(), 4u); // Ann, Dup, Dup, Bee
    // Bee moves to Japanese box 2; a creature new to the save appears in Japanese box 3.
    RawEntry bee = box0.back();
    box0.pop_back();
    WriteJBox(view, 0x302D, box0);
    // The first Japanese box is selected, so the selected copy and the box in the bank are kept
    // alike. Bee is gone from both and is found once only, in box 2.
    WriteJBox(view, 0x4000, box0);
    WriteJBox(view, 0x4000 + 1382, {bee});
    RawEntry stranger = bee;
    // Changes the high byte of the trainer id from 0x00 to 0x77, so the id becomes 0x7702 and the
    // record no longer matches Bee.
    stranger.rec[12] = 0x77;
    WriteJBox(view, 0x4000 + 2 * 1382, {stranger});
    Bytes back = west;
    ASSERT_TRUE(TobikSaveConvert::JpToWest(mCtx, view, back));
    EXPECT_EQ(back[0x284C] & 0x80, 0x80);
    // Bee returns to Western box 5 although the view had moved her to another Japanese box.
    EXPECT_EQ(WestBoxCount(back, 5), 1u);
    EXPECT_EQ(WestBoxOtId(back, 5, 0), 2);
    EXPECT_EQ(WestBoxCount(back, 4), 2u) << "both twins return to their box";
    // Ann comes first and the newcomer second, since box 0 is the first with room.
    EXPECT_EQ(WestBoxCount(back, 0), 2u);
    EXPECT_EQ(WestBoxOtId(back, 0, 1), 0x7702);
    // Bank and box checksums hold.
    for (const size_t bank : {size_t{0x4000}, size_t{0x6000}}) {
        // Six boxes of 1122 bytes make 6732, which is 0x1A4C, so the checksum lies right behind
        // the boxes it covers.
        EXPECT_EQ(back[bank + 0x1A4C], Fakes::TobikSaves::Complement(back.data() + bank, 6732));
    }
}

// Twins (one key) go back to the boxes they were read from in that order, and a twin with no home left goes to the
// first box with room.
TEST_F(WesternView, TwinsGoBackToTheirHomesInTheOrderTheyWereRead) {
    // Twenty fill a Western box. The 21st twin's home must be box 5, and counting shows whether
    // the homes were handed out in order.
    const std::vector<Creature> twenty(20, Crin(5, 5, "Dup"));
    const Bytes west = Fakes::TobikSaves::MakeSave(
        kWestern, W("RED"), {}, {{}, {}, {}, {}, twenty, {Crin(5, 5, "Dup")}, {Crin(2, 2, "Bee")}}, 0, true);
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    const std::vector<RawEntry> box0 = ReadJBox(view, 0x302D);
    ASSERT_EQ(box0.size(), 22u); // 21 twins, Bee
    // One more twin in Japanese box 2.
    WriteJBox(view, 0x4000 + 1382, {box0.front()});
    // The view now has 22 twins for 21 homes. The one in Japanese box 2 is read after those in the
    // first box, so it is the one left without a home.
    Bytes back = west;
    ASSERT_TRUE(TobikSaveConvert::JpToWest(mCtx, view, back));
    EXPECT_EQ(WestBoxCount(back, 4), 20u);
    EXPECT_EQ(WestBoxCount(back, 5), 1u) << "the 21st twin's home";
    EXPECT_EQ(WestBoxCount(back, 6), 1u);
    EXPECT_EQ(WestBoxOtId(back, 6, 0), 2);
    EXPECT_EQ(WestBoxCount(back, 0), 1u) << "the new twin";
    EXPECT_EQ(WestBoxOtId(back, 0, 0), 5);
}

TEST_F(WesternView, ASpeciesNameNicknameTravelsAsTheSpeciesName) {
    mCtx.speciesNames = {{}, W("TORVEK"), W("GLIMMERAX")};
    // Size 152 makes 151 the last valid index, so the third creature tests the upper edge of the
    // table.
    mCtx.speciesNames.resize(152);
    mCtx.speciesNames[151] = W("OMEGA");
    const Bytes west = Fakes::TobikSaves::MakeSave(
        kWestern, W("RED"), {Crin(2, 9, "GLIMMERAX"), Crin(1, 8, "GLIMMERAX"), Crin(151, 7, "OMEGA")}, {}, 0, false);
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    // The first is named as its species: the Japanese species name; the second keeps a letter spelling. The last
    // catalogue number still has its species name.
    EXPECT_EQ(view[0x2ED5 + 308], 0x80);
    EXPECT_EQ(view[0x2ED5 + 309], 0x81 + 2);
    // The second nickname starts at 308 + 6 = 314 and the third at 320.
    EXPECT_EQ(view[0x2ED5 + 314], TobikSaveConvert::LatinToJp('G'));
    EXPECT_EQ(view[0x2ED5 + 320], 0x80);
    EXPECT_EQ(view[0x2ED5 + 321], 0x81 + 151 % 16);
    // Touches byte 3 of the first record, behind the 8 bytes of count, species list and end byte.
    // Without a change the party would not be written back and its names would not be tested.
    view[0x2ED5 + 8 + 3] ^= 1; // a party change
    Bytes back = west;
    ASSERT_TRUE(TobikSaveConvert::JpToWest(mCtx, view, back));
    // Western party nicknames start at 338 and are 11 bytes apart. All nine letters return,
    // although the view had room for only five codes of the second name.
    EXPECT_EQ(ByteString(back.begin() + 0x2F2C + 338, back.begin() + 0x2F2C + 347), W("GLIMMERAX"));
    EXPECT_EQ(ByteString(back.begin() + 0x2F2C + 349, back.begin() + 0x2F2C + 358), W("GLIMMERAX"));
}

TEST_F(WesternView, OverfullJapaneseBoxesAndPartiesAreCut) {
    const Bytes west = Fakes::TobikSaves::MakeSave(kWestern, W("RED"), {}, {{Crin(1, 1, "Ann")}}, 0, true);
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    // Only the count bytes are raised; the entries behind them stay as the view had them. The
    // converter has to limit the counts itself before it walks the lists.
    view[0x4000 + 1382] = 200;
    view[0x2ED5] = 7;
    Fakes::StderrCapture err;
    Bytes back = west;
    TobikSaveConvert::JpToWest(mCtx, view, back);
    EXPECT_TRUE(err.Contains("[dovel] box 2 holds 200 creatures: only the first 30 are kept")) << err.Text();
    // Even a full Japanese box of 30 does not fit one Western box, so the surplus must be spread
    // and no box may pass 20.
    for (size_t box = 0; box < 12; ++box) {
        EXPECT_LE(WestBoxCount(back, box), 20u);
    }
    // The party is cut to six too, its list ended after the sixth.
    EXPECT_TRUE(err.Contains("[dovel] the party holds 7 creatures: only the first 6 are kept")) << err.Text();
    EXPECT_EQ(back[0x2F2C], 6);
    EXPECT_EQ(back[0x2F2C + 7], 0xFF);
}

TEST_F(WesternView, NameRules) {
    using TobikSaveConvert::NameWestToJp;
    struct Case {
        ByteString west;
        bool european;
        ByteString jp;
    };
    // Names are cut to five codes and end at the first 0x50. Capitals do not lie in one run: A to
    // E start at 0x60, while O starts at 0x14. An accented letter loses its accent, and 0xBA is an
    // e or an a depending on the European flag. A character without a counterpart, such as 0x9A,
    // becomes 0xE6.
    const std::vector<Case> cases = {
        {W("ABCDEFGHIJ"), false, {0x60, 0x61, 0x62, 0x63, 0x64}},
        {W("OPWXYZ"), false, {0x14, 0x15, 0x16, 0x17, 0x18}},
        {{0xBA}, false, {0x21}},
        {{0xBA, 0xC0}, true, {0x1D, 0x60}},
        {{0xE8, 0xF2, 0xF4, 0xF6, 0x9A}, false, {0xE5, 0xE5, 0xE8, 0xF6, 0xE6}},
        {{0x80, 0x50, 0x81}, false, {0x60}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameWestToJp(c.west, c.european), c.jp);
    }
    TobikSaveConvert::Context ctx;
    ctx.speciesNames = {{}, W("TORVEK")};
    // Code 0x90 has no Western letter. With the last argument true the whole name gives way to the
    // species name; with false the letter A is kept and 0x90 becomes 0xE6.
    const ByteString kana = {0x60, 0x90};
    EXPECT_EQ(TobikSaveConvert::NameJpToWest(ctx, kana, 1, true), W("TORVEK"));
    EXPECT_EQ(TobikSaveConvert::NameJpToWest(ctx, kana, 1, false), (ByteString{0x80, 0xE6}));
    // These two codes are the Japanese name InstallTables makes for species 1, so the nickname
    // turns into the Western species name.
    EXPECT_EQ(TobikSaveConvert::NameJpToWest(ctx, {0x80, 0x82}, 1, true), W("TORVEK"));
    // Here each code has a Western character, so the name is carried over code by code and the
    // species plays no part.
    EXPECT_EQ(TobikSaveConvert::NameJpToWest(ctx, {0x1D, 0xE5}, 9, true), (ByteString{0xA0, 0xE8}));
    // One Western code can become several letters: 0x54 gives the four letters VORP.
    EXPECT_EQ(TobikSaveConvert::WestNameToUtf8({0x80, 0xBA, 0x54, 0xEF}, false), "A\xC3\xA9VORP\xE2\x99\x82");
    EXPECT_EQ(TobikSaveConvert::WestNameToUtf8({0xC0}, false), "?");
    EXPECT_EQ(TobikSaveConvert::WestNameToUtf8({0xC0}, true), "\xC3\x84");
}

TEST_F(WesternView, EveryLetterComesBackFromItsJapaneseCode) {
    // The trip back only works if no two letters share a Japanese code; two that did would both
    // return as one of them.
    for (char c = 'A'; c <= 'Z'; ++c) {
        EXPECT_EQ(TobikSaveConvert::JpCharToWest(TobikSaveConvert::LatinToJp(c)), 0x80 + (c - 'A')) << c;
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        EXPECT_EQ(TobikSaveConvert::JpCharToWest(TobikSaveConvert::LatinToJp(c)), 0xA0 + (c - 'a')) << c;
    }
    // Marks keep their code or trade it, and a code no letter uses has no Western character.
    const std::pair<uint8_t, uint8_t> others[] = {{0xE3, 0xE3}, {0xF6, 0xF6}, {0xE5, 0xE8}, {0xE8, 0xF4},
                                                  {0x00, 0x00}, {0x50, 0x00}, {0x90, 0x00}};
    // A result of 0x00 means that there is no Western character, which is also the answer for the
    // end mark 0x50.
    for (const auto& [code, west] : others) {
        EXPECT_EQ(TobikSaveConvert::JpCharToWest(code), west) << int{code};
    }
}

TEST_F(WesternView, DisplayNamesAreRecordedAndClearedWhenTwoSpellingsMeet) {
    // The caller holds the store lock; nothing else runs here.
    TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp({0xBA}, false), {0xBA}, false);
    TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp(W("ABCDEF"), false), W("ABCDEF"), false);
    // ABCDE has the same Japanese spelling as the cut ABCDEF, but it reads back unchanged. It does
    // not count as a second spelling, and the entry for ABCDEF stays.
    TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp(W("ABCDE"), false), W("ABCDE"), false);
    ASSERT_NE(Port_TobikWesternDisplayName("\xA3\xE5"), nullptr);
    EXPECT_STREQ(Port_TobikWesternDisplayName("\xA3\xE5"), "\xC3\xA9");
    EXPECT_STREQ(Port_TobikWesternDisplayName("\xA3\xC1\xA3\xC2\xA3\xC3\xA3\xC4\xA3\xC5"), "ABCDEF");
    // The same spelling again keeps the entry.
    TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp(W("ABCDEF"), false), W("ABCDEF"), false);
    EXPECT_STREQ(Port_TobikWesternDisplayName("\xA3\xC1\xA3\xC2\xA3\xC3\xA3\xC4\xA3\xC5"), "ABCDEF");
    // ABCDEG is also cut to ABCDE. The shown text could now mean either name, so the lookup has to
    // give nothing rather than guess.
    TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp(W("ABCDEG"), false), W("ABCDEG"), false);
    EXPECT_EQ(Port_TobikWesternDisplayName("\xA3\xC1\xA3\xC2\xA3\xC3\xA3\xC4\xA3\xC5"), nullptr);
    // Once two spellings met, neither comes back.
    TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp(W("ABCDEF"), false), W("ABCDEF"), false);
    EXPECT_EQ(Port_TobikWesternDisplayName("\xA3\xC1\xA3\xC2\xA3\xC3\xA3\xC4\xA3\xC5"), nullptr);
}

// Only a name whose Japanese spelling reads back as other text is recorded: the text is compared, not the codes, so
// a '.' that comes back as the other '.' code is no different, and one code that stands for several letters is.
TEST_F(WesternView, DisplayNamesAreRecordedOnlyWhenTheTextReadBackDiffers) {
    struct Case {
        ByteString west;
        const char* key; // the console text the Japanese name shows as
        const char* recorded;
    };
    // 0xF2 becomes 0xE5 and comes back as 0xE8, another code for the same '.', so nothing is
    // recorded. 0x54 becomes 0xE6, which does not read back as VORP, so that one is recorded.
    const Case cases[] = {
        {W("AB"), "\xA3\xC1\xA3\xC2", nullptr},
        {{0xF2}, "\xB0\xE5", nullptr},
        {{0xE8, 0xF2}, "\xB0\xE5\xB0\xE5", nullptr},
        {{0x80, 0x81, 0xE3}, "\xA3\xC1\xA3\xC2\xB0\xE3", nullptr},
        {{0x54}, "\xB0\xE6", "VORP"},
        {{0x80, 0xBA}, "\xA3\xC1\xA3\xE5", "A\xC3\xA9"},
    };
    for (const Case& c : cases) {
        TobikSaveConvert::KeepStoreInMemoryForTesting();
        TobikSaveConvert::AddDisplayName(TobikSaveConvert::NameWestToJp(c.west, false), c.west, false);
        const char* shown = Port_TobikWesternDisplayName(c.key);
        if (c.recorded == nullptr) {
            EXPECT_EQ(shown, nullptr) << c.key;
        } else {
            EXPECT_STREQ(shown, c.recorded);
        }
    }
}

TEST_F(WesternView, FindsTheSpeciesTableOrCarriesNamesLetterByLetter) {
    std::vector<uint8_t> rom(0x8000, 0);
    TobikSaveConvert::Context ctx;
    {
        // The block ends the capture before the second Init, so only the message of the first is
        // looked at.
        Fakes::StderrCapture err;
        TobikSaveConvert::Init(ctx, rom.data(), rom.size());
        EXPECT_TRUE(err.Contains("[dovel] species names not found in the cartridge"));
    }
    // Without a table the context stays usable: names are then carried letter by letter, and the
    // cartridge counts as European.
    EXPECT_TRUE(ctx.speciesNames.empty());
    EXPECT_TRUE(TobikSaveConvert::IsEuropean(ctx));
    ByteString first = W("TORVEK");
    // Table entries are 10 bytes wide and padded with 0x50, so the second begins at 0x2000 + 10 =
    // 0x200A.
    first.resize(10, 0x50);
    std::copy(first.begin(), first.end(), rom.begin() + 0x2000);
    ByteString second = W("GLIM");
    second.resize(10, 0x50);
    std::copy(second.begin(), second.end(), rom.begin() + 0x200A);
    TobikSaveConvert::Init(ctx, rom.data(), rom.size());
    // 190 entries and the unused index 0, so that species 1 is found at index 1. The names come
    // without their padding.
    ASSERT_EQ(ctx.speciesNames.size(), 191u);
    EXPECT_EQ(ctx.speciesNames[1], W("TORVEK"));
    EXPECT_EQ(ctx.speciesNames[2], W("GLIM"));
    EXPECT_FALSE(TobikSaveConvert::IsEuropean(ctx));
}

TEST_F(WesternView, StoreLinesAreReadStrictly) {
    struct Case {
        std::string line;
        bool accepted;
    };
    // A line is a key, a nickname and a trainer name, in hex, with "-" for an empty name. The key
    // needs at least four bytes, the id and the genes. A stray letter, an odd number of digits, a
    // lacking field or an overlong key rejects the whole line.
    const std::vector<Case> cases = {
        {"0102030407 8081 -", true},
        {"01020304 - -", true},
        {"010203 8081 8283", false},
        {"# comment 8081 8283", false},
        {"0102030g 8081 8283", false},
        {"010203040 8081 8283", false},
        {"01020304 8081", false},
        {"", false},
        {"01020304 " + std::string(160, 'a') + " 80", false},
    };
    for (const Case& c : cases) {
        ByteString key;
        TobikSaveConvert::NamePair names;
        EXPECT_EQ(TobikSaveConvert::ParseStoreLine(c.line, key, names), c.accepted) << c.line;
    }
    TobikSaveConvert::NameMap store;
    // The larger key goes in first, so the expected text also shows that the lines come out sorted
    // by key. The '|' in it is written as 7c.
    store.emplace(ByteString{1, 2, 3, 4, '|'}, TobikSaveConvert::NamePair{W("Ann"), {}});
    store.emplace(ByteString{0, 2, 3, 4}, TobikSaveConvert::NamePair{W("B"), W("C")});
    const std::string text = TobikSaveConvert::FormatStore(store);
    EXPECT_EQ(text,
              "# Western names of the Vorplin the PC port has seen on Western Tobik cartridges: key, nickname, OT\n"
              "00020304 81 82\n"
              "010203047c 80adad -\n");
}

TEST_F(WesternView, TheStoreFileAnswersWhetherACreatureIsWestern) {
    Fakes::TemporaryFolder::Write(mFolder.File("tarvel.sra.western"),
                                  "# header\n123403ff7c60 80 -\nnot hex at all\n567801 80 81\n");
    // The answer depends on the first four key bytes, id 0x1234 and genes 0x03FF; the caller need
    // not know the trainer name that follows them.
    EXPECT_EQ(Port_TobikCrinIsWestern(0x1234, 0x03FF), 1);
    EXPECT_EQ(Port_TobikCrinIsWestern(0x1234, 0x03FE), 0);
    EXPECT_EQ(Port_TobikCrinIsWestern(0x5678, 0x0100), 0) << "a 3-byte key is no entry";
}

TEST_F(WesternView, ABuildSavesNewNamesToTheStore) {
    const Bytes west = Fakes::TobikSaves::MakeSave(kWestern, W("RED"), {Crin(1, 0x1234, "SPARKY")}, {}, 0, false);
    Bytes view;
    TobikSaveConvert::WestToJp(mCtx, west, view);
    const std::string text = Fakes::TemporaryFolder::Read(mFolder.File("tarvel.sra.western"));
    // The line break before the digits makes sure that they begin a key and are not found inside
    // another field.
    EXPECT_NE(text.find("\n1234"), std::string::npos) << text;
    // Drops the names held in memory, so the answer below has to come from the file.
    TobikSaveConvert::ResetStore();
    EXPECT_EQ(Port_TobikCrinIsWestern(0x1234, static_cast<int>(0x1234 * 7 & 0xFFFF)), 1);
}

} // namespace
