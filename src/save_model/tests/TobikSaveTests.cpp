/*
 * Exercises the handheld save model on complete 32768-byte images built in memory. Image writes a
 * small save at raw offsets and has the model seal it. An edit test usually takes ToDict as its
 * base, changes a copy and hands both to Apply, which acts on the differences; the outcome is then
 * checked in the raw bytes or in a new dictionary. Smaller tests cover the badge names and the
 * reading of a ROM header.
 */
#include "save_model/tests/SaveModelFixture.h"

#include "fakes/TemporaryFolder.h"
#include "save_model/tarvel_save_tobik.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;
namespace tb = tarvel_save::tobik;

namespace {

// The low bits hold the box number and bit 7 says that the box banks are set up: 0x05 is box 5
// without banks, 0x83 is box 3 with them.
constexpr size_t kCurrentBoxByte = 0x284C;
constexpr size_t kWorkingBox = 0x30C0;
// The party takes 404 bytes, so it ends at 0x2F2C + 0x194 = 0x30C0, exactly where the working box
// starts.
constexpr size_t kParty = 0x2F2C;

// A Western cartridge save: a player, a rival, money, a bag, a party of one and boxes as the game leaves them.
class TobikSave : public WithTestTables {
protected:
    // Eleven bytes hold up to ten letters and the terminator; shorter names are filled with zeros.
    static Bytes Name(const std::string& text) { return ts::EncodeTobik(text, 11, 0); }

    static Bytes EmptyBox() {
        Bytes box(1122, 0);
        // A list starts with its count, here 0, and 0xFF closes the species that follow it.
        box[1] = 0xFF;
        return box;
    }

    // Callers choose the box byte to start with or without box banks. The banks themselves stay
    // zero in either case, so their boxes have a count of 0.
    static Bytes Image(uint8_t currentBox) {
        Bytes d(32768, 0);
        const auto put = [&d](size_t at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), d.begin() + at); };
        put(0x2598, Name("RED"));
        put(0x25F6, Name("BLUE"));
        // Money is stored as two decimal digits per byte, so 12 34 56 reads as 123456 and not as a
        // binary number.
        put(0x25F3, {0x12, 0x34, 0x56});
        d[0x2602] = 0x05;
        // The trainer number is stored with its high byte first, giving 0xBEEF.
        d[0x2605] = 0xBE;
        d[0x2606] = 0xEF;
        d[0x25A3] = 0x01; // owned: 1
        d[0x25B6] = 0x03; // seen: 1, 2
        // The count comes first, then pairs of item and quantity, then 0xFF: five of item 20 and
        // 99 of item 1.
        put(0x25C9, {2, 20, 5, 1, 99, 0xFF});
        put(0x27E6, {0, 0xFF});
        d[kCurrentBoxByte] = currentBox;
        // Party: one ALPHA (index 21) at level 12.
        Bytes party(404, 0);
        party[0] = 1;
        party[1] = 21;
        party[2] = 0xFF;
        // The species stands both in the list at the head and in the entry itself, and the two
        // must agree. The entries start at byte 8.
        party[8] = 21;
        party[8 + 3] = 12;
        party[8 + 8] = 33;
        party[8 + 29] = 35;
        // The level is stored twice, at 3 and at 33 within the entry.
        party[8 + 33] = 12;
        const Bytes ot = Name("RED");
        const Bytes nick = Name("ALFIE");
        // Six entries of 44 bytes behind the 8-byte head end at 0x110, where six owner names of 11
        // bytes start. The nicknames follow at 0x152 and end at 404.
        std::copy(ot.begin(), ot.end(), party.begin() + 0x110);
        std::copy(nick.begin(), nick.end(), party.begin() + 0x152);
        put(kParty, party);
        put(kWorkingBox, EmptyBox());
        tb::TobikSave save(d);
        // Comes last because the checksum covers bytes written above; any later change would leave
        // it stale.
        save.FixChecksums({});
        return save.data;
    }

    static json Creature(const char* species, int level) {
        return {{"species", species}, {"level", level},   {"moves", {"BUMP"}},
                {"nickname", "ZED"},  {"ot_name", "RED"}, {"genes", {{"atk", 1}, {"def", 2}, {"spd", 3}, {"spc", 4}}}};
    }

    // The cast keeps the low byte of the inverted sum, so carries beyond 8 bits do not matter. A
    // range of zeros gives 0xFF, which means that a bank that is merely zeroed does not carry a
    // valid checksum.
    static uint8_t Complement(const Bytes& d, size_t from, size_t length) {
        uint32_t sum = 0;
        for (size_t i = from; i < from + length; i++) {
            sum += d[i];
        }
        return static_cast<uint8_t>(~sum);
    }
};

TEST_F(TobikSave, ShowsTheSaveAsADictionary) {
    const tb::TobikSave save(Image(0x05));
    const json d = save.ToDict();
    EXPECT_EQ(d["format"], "vorplin-tobik-sav");
    EXPECT_EQ(d["valid"], true);
    EXPECT_EQ(d["trainer"]["name"], "RED");
    EXPECT_EQ(d["trainer"]["rival"], "BLUE");
    EXPECT_EQ(d["trainer"]["money"], 123456);
    EXPECT_EQ(d["trainer"]["id"], 0xBEEF);
    EXPECT_EQ(d["trainer"]["badges"], 5);
    EXPECT_EQ(d["catalon"]["owned"], json::array({1}));
    EXPECT_EQ(d["catalon"]["seen"], json::array({1, 2}));
    EXPECT_EQ(d["bag"], json::parse(R"([{"item":20,"quantity":5},{"item":1,"quantity":99}])"));
    EXPECT_EQ(d["pc_items"], json::array());
    // Asserted because the lines below index the first entry, which must exist in a const
    // document.
    ASSERT_EQ(d["party"].size(), 1u);
    EXPECT_EQ(d["party"][0]["species"], "ALPHA");
    EXPECT_EQ(d["party"][0]["nickname"], "ALFIE");
    EXPECT_EQ(d["current_box"], 5);
    EXPECT_EQ(d["boxes"].size(), 12u);
    EXPECT_FALSE(save.BoxesInitialized());
}

TEST_F(TobikSave, ChangingABoxBeforeTheBanksExistMakesThemAll) {
    tb::TobikSave save(Image(0x05));
    const json base = save.ToDict();
    json edited = base;
    // Only box 7 differs from the base, yet the whole set of banks has to be created, since one
    // box cannot be valid inside a bank that was never set up.
    edited["boxes"][7] = json::array({Creature("BRAVO", 20)});
    save.Apply(base, edited);
    EXPECT_TRUE(save.BoxesInitialized());
    EXPECT_EQ(save.CurrentBox(), 5);
    const json after = save.ToDict();
    ASSERT_EQ(after["boxes"][7].size(), 1u);
    EXPECT_EQ(after["boxes"][7][0]["species"], "BRAVO");
    for (int b = 0; b < 12; b++) {
        if (b != 7) {
            EXPECT_TRUE(after["boxes"][static_cast<size_t>(b)].empty()) << b;
        }
    }
    // Box 7 lies in bank 1 (0x6000) as its second slot; both banks carry fresh checksums.
    const Bytes& d = save.data;
    // Each bank holds six boxes, so box 7 is slot 7 - 6 = 1 of the second bank. This first byte of
    // the slot is its count.
    EXPECT_EQ(d[0x6000 + 1122], 1);
    for (size_t bank : {size_t{0x4000}, size_t{0x6000}}) {
        for (size_t k = 0; k < 6; k++) {
            // Six boxes of 1122 bytes fill 0x1A4C bytes. The checksum of the whole bank follows
            // directly at that offset, and the six checksums of the single boxes come after it.
            EXPECT_EQ(d[bank + 0x1A4D + k], Complement(d, bank + k * 1122, 1122)) << bank << " " << k;
        }
        EXPECT_EQ(d[bank + 0x1A4C], Complement(d, bank, 0x1A4C));
    }
    // The edit also changes the box byte and the catalogue in the main area, so its checksum must
    // be renewed along with those of the banks.
    EXPECT_TRUE(save.MainValid());
    // The new species is marked owned and seen.
    EXPECT_EQ(after["catalon"]["owned"], json::array({1, 2}));
    EXPECT_EQ(after["catalon"]["seen"], json::array({1, 2}));
}

TEST_F(TobikSave, TheCurrentBoxLivesInTheWorkingCopyToo) {
    tb::TobikSave save(Image(0x80 | 3));
    // Box 3 is the current one, so the write has to reach both its bank slot and the working copy;
    // otherwise the two would disagree.
    save.WriteBox(3, json::array({Creature("ALPHA", 5), Creature("SPARKY", 9)}));
    EXPECT_EQ(save.data[kWorkingBox], 2);
    EXPECT_EQ(save.data[0x4000 + 3 * 1122], 2);
    EXPECT_EQ(save.BoxBytes(3), Bytes(save.data.begin() + kWorkingBox, save.data.begin() + kWorkingBox + 1122));
    // The low bits of 0x8C give 12, one past the last box, and the model falls back to box 0 while
    // bit 7 still counts.
    EXPECT_EQ(tb::TobikSave(Image(0x8C)).CurrentBox(), 0); // 12 is no box
    EXPECT_TRUE(tb::TobikSave(Image(0x8C)).BoxesInitialized());
}

TEST_F(TobikSave, ListsWithImpossibleCountsShowEmpty) {
    Bytes image = Image(0x80);
    // A party holds six and a box twenty, so 7 and 21 are each one too many. Such a list is shown
    // as empty instead of being read past its end.
    image[kParty] = 7;
    image[0x4000 + 1122] = 21;
    const json d = tb::TobikSave(image).ToDict();
    EXPECT_TRUE(d["party"].empty());
    EXPECT_TRUE(d["boxes"][1].empty());
}

TEST_F(TobikSave, RefusesListsThatDoNotFit) {
    tb::TobikSave save(Image(0x80));
    json twentyOne = json::array();
    for (int i = 0; i < 21; i++) {
        twentyOne.push_back(Creature("ALPHA", 5));
    }
    EXPECT_EQ(ErrorOf([&] { save.WriteBox(2, twentyOne); }), "at most 20 Vorplin");
    const json base = save.ToDict();
    // Null, an empty list and an object all count as a party without members.
    for (const json& party : {json(), json::array(), json::object()}) {
        json edited = base;
        edited["party"] = party;
        EXPECT_EQ(ErrorOf([&] { save.Apply(base, edited); }), "the party needs at least one Vorplin");
    }
    json edited = base;
    edited["bag"] = json::array();
    for (int i = 0; i < 21; i++) {
        edited["bag"].push_back({{"item", 1}, {"quantity", 1}});
    }
    EXPECT_EQ(ErrorOf([&] { save.Apply(base, edited); }), "there is room for 20 items at most");
}

TEST_F(TobikSave, ANameRewritesItsSlotOnlyThroughItsTerminator) {
    tb::TobikSave save(Image(0x80));
    Bytes image = save.data;
    // Fills the slot with a byte that is neither terminator nor padding, so that any byte the edit
    // touches shows up. "ABC" takes four bytes, 80 81 82 50, and the seven behind them must keep
    // 0xAA.
    std::fill(image.begin() + kParty + 0x152, image.begin() + kParty + 0x152 + 11, 0xAA);
    save = tb::TobikSave(image);
    json base = save.ToDict();
    json edited = base;
    edited["party"][0]["nickname"] = "ABC";
    save.Apply(base, edited);
    // Taken after Apply, since an iterator from before would dangle if the data were replaced.
    const auto nick = save.data.begin() + kParty + 0x152;
    EXPECT_EQ(Bytes(nick, nick + 11), (Bytes{0x80, 0x81, 0x82, 0x50, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

// Money stops at 0 and 999999, the largest figure that six decimal digits can hold. A happiness of
// 300 stops at 0xFF; keeping its low byte would give 0x2C.
TEST_F(TobikSave, TrainerFiguresAreKeptInRange) {
    const struct {
        const char* key;
        json value;
        size_t at;
        Bytes bytes;
    } cases[] = {
        {"money", 1234567, 0x25F3, {0x99, 0x99, 0x99}}, {"money", -5, 0x25F3, {0x00, 0x00, 0x00}},
        {"money", 123456, 0x25F3, {0x12, 0x34, 0x56}},  {"badges", 0x1FF, 0x2602, {0xFF}},
        {"species025_happiness", 300, 0x271C, {0xFF}},
    };
    for (const auto& c : cases) {
        tb::TobikSave save(Image(0x80));
        json base = save.ToDict();
        base["trainer"]["money"] = 1; // so that the edit below differs from it
        json edited = base;
        edited["trainer"][c.key] = c.value;
        save.Apply(base, edited);
        EXPECT_EQ(Bytes(save.data.begin() + c.at, save.data.begin() + c.at + c.bytes.size()), c.bytes) << c.key;
    }
    tb::TobikSave save(Image(0x80));
    const json base = save.ToDict();
    // The trainer number is refused instead of limited: 65536 is the first value that two bytes
    // cannot hold.
    for (const json& id : {json(65536), json(-1)}) {
        json edited = base;
        edited["trainer"]["id"] = id;
        EXPECT_EQ(ErrorOf([&] { save.Apply(base, edited); }), "int too big to convert");
    }
    json edited = base;
    // Quantities are brought into 1 to 99, so 0 is written as 1 and 250 as 99.
    edited["bag"] = json::parse(R"([{"item":4,"quantity":0},{"item":5,"quantity":250}])");
    save.Apply(base, edited);
    EXPECT_EQ(Bytes(save.data.begin() + 0x25C9, save.data.begin() + 0x25C9 + 6), (Bytes{2, 4, 1, 5, 99, 0xFF}));
}

TEST_F(TobikSave, CatalogueEditsWriteOnlyRealChanges) {
    tb::TobikSave save(Image(0x80));
    json base = save.ToDict();
    // The image itself has just number 1 as owned. If Apply took the reordered list for a change,
    // it would set the bit of 4 and the bytes would differ.
    base["catalon"]["owned"] = json::array({1, 4});
    json edited = base;
    edited["catalon"]["owned"] = json::array({4, 1});
    const Bytes before = save.data;
    save.Apply(base, edited);
    EXPECT_EQ(save.data, before);
    // The new list replaces the old one, so 1 is cleared. Number 151 uses bit 150, which lies in
    // byte 18, the last of the field.
    edited["catalon"]["owned"] = json::array({3, 151});
    save.Apply(base, edited);
    EXPECT_EQ(save.ToDict()["catalon"]["owned"], json::array({3, 151}));
}

// A number outside 1-151 has no bit in the 19-byte fields: writing it would land outside them.
TEST_F(TobikSave, CatalogueNumbersOutsideTheSpeciesAreRefused) {
    tb::TobikSave save(Image(0x80));
    const json base = save.ToDict();
    for (int n : {0, 152, 1000, -8}) {
        json edited = base;
        edited["catalon"]["seen"] = json::array({1, n});
        EXPECT_EQ(ErrorOf([&] { save.Apply(base, edited); }),
                  "catalogue number " + std::to_string(n) + " outside 1..151");
    }
    json edited = base;
    json stranger = Creature("ALPHA", 5);
    // A box edit reaches the same check because species put into a box are also marked as owned
    // and seen.
    stranger["species"] = 0;
    edited["boxes"][2] = json::array({stranger});
    EXPECT_EQ(ErrorOf([&] { save.Apply(base, edited); }), "catalogue number 0 outside 1..151");
}

TEST_F(TobikSave, RawNamesOfAnotherLengthAreRefused) {
    tb::TobikSave save(Image(0x80));
    const json base = save.ToDict();
    json edited = base;
    // Raw bytes must fill the 11-byte slot exactly. The name starts at 0x2598, so anything longer
    // would overwrite the owned flags at 0x25A3.
    edited["trainer"]["name"] = {{"raw", "9184835000000000000000000000"}};
    EXPECT_EQ(ErrorOf([&] { save.Apply(base, edited); }), "raw field must be 11 bytes, got 14");
}

TEST_F(TobikSave, ImagesMustBeWhole) {
    EXPECT_EQ(ErrorOf([] { tb::TobikSave(Bytes(32767, 0)); }), "a Tobik Vorplin save is 32768 bytes, got 32767");
    const Bytes image = Image(0x80);
    const json base = tb::TobikSave(image).ToDict();
    json edited = base;
    edited["trainer"]["id"] = -1;
    Bytes copy = image;
    // A refused edit leaves the caller's buffer as it was, with no part of the edit applied.
    EXPECT_THROW(tb::ApplyEdit(copy, base, edited), ts::Error);
    EXPECT_EQ(copy, image);
    edited["trainer"]["id"] = 7;
    EXPECT_EQ(tb::ApplyEdit(image, base, edited)[0x2606], 7);
}

TEST(TobikBadges, HaveNeutralNamesWithoutRomData) {
    // This test has no fixture, so it resets the tables itself. The names are fetched by a
    // function call and therefore reflect the tables set at that moment.
    ts::gamedata::Set(std::nullopt);
    EXPECT_EQ(tb::BADGE_NAMES()[0], "Badge 1");
    EXPECT_EQ(tb::BADGE_NAMES()[7], "Badge 8");
}

TEST_F(TobikSave, GameInfoReadsTheCartridgeHeader) {
    Fakes::TemporaryFolder folder;
    // Writes a minimal ROM of 0x150 bytes with just the two header fields in use: the title at
    // 0x134 and the destination code at 0x14A, where 0 marks a Japanese cartridge.
    const auto rom = [&folder](const std::string& title, uint8_t destination) {
        Bytes header(0x150, 0);
        std::copy(title.begin(), title.end(), header.begin() + 0x134);
        header[0x14A] = destination;
        const std::string path = folder.File("rom_" + title + ".tbk");
        Fakes::TemporaryFolder::Write(path, std::string(header.begin(), header.end()));
        return path;
    };
    // For a cartridge that is not Japanese the language comes from the save's path, here
    // "saves_de". The title is matched without regard to case and shown with capital initials.
    EXPECT_EQ(tb::GameInfo(rom("VORPLIN UZO", 1), "saves_de/x.sav"),
              (json{{"title", "Vorplin Uzo"}, {"kind", "uzo"}, {"lang", "de"}, {"japanese", false}}));
    EXPECT_EQ(tb::GameInfo(rom("vorplin kwev", 0), "x.sav"),
              (json{{"title", "Vorplin Kwev"}, {"kind", "kwev"}, {"lang", "ja"}, {"japanese", true}}));
    // An unreadable ROM is no error: neutral defaults are returned, with an empty kind and
    // English.
    EXPECT_EQ(tb::GameInfo(folder.File("missing.tbk"), "x.sav"),
              (json{{"title", "Vorplin (Tobik)"}, {"kind", ""}, {"lang", "en"}, {"japanese", false}}));
    const std::string shortRom = folder.File("short.tbk");
    // The file ends exactly where the title would start, so the reader must notice the missing
    // header and leave the kind empty.
    Fakes::TemporaryFolder::Write(shortRom, std::string(0x134, '\0'));
    EXPECT_EQ(tb::GameInfo(shortRom, "")["kind"], "");
}

} // namespace
