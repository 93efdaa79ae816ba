/*
 * Tests the order of species names sorted by their translated text. The fixture replaces the names
 * in the game's species records, writes a matching translation table into a temporary home folder
 * and hooks up the options. A test then picks a language and asks CatalonNameOrder_Entry for the
 * species at a position. The order is built at the first such ask and kept, so a changed table
 * takes effect only after a reset, which WriteTable does itself. An answer of 0 means that the
 * translated order does not apply.
 */
#include "game/records/tobik_data.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/text/collate.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/userfiles/digest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Species n has a Japanese name of two hiragana and a translation table (English and German) whose names sort in
// the reverse of n, so the translated name order is 151, 150, ... 1.
class CatalonNameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        // The records are global and are about to receive pointers into mNames, so the original
        // bytes are saved for TearDown.
        std::memcpy(mSavedRecords.data(), D_80064C5C, sizeof D_80064C5C);
        for (s32 n = 1; n <= SPECIES_RECORD_COUNT; ++n) {
            const s32 rank = SPECIES_RECORD_COUNT - n;
            std::string& name = mNames[static_cast<size_t>(n)];
            // Writes the rank in base 83 as two characters, which makes the names unique. Species
            // 151 has rank 0 and gets 0xA1 twice as its second bytes; species 1 has rank 150 = 1 x
            // 83 + 67 and gets 0xA2 and 0xE4.
            name = {'\xA4', static_cast<char>(0xA1 + rank / 83), '\xA4', static_cast<char>(0xA1 + rank % 83)};
            const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name.c_str()));
            // The name pointer sits at byte 8 of a record as a 64-bit value. It stays valid
            // because the strings in mNames are not changed after this.
            std::memcpy(&D_80064C5C[n - 1][8], &address, sizeof address);
        }
        WriteTable([](s32 n) {
            char translated[16];
            // The zero padding makes text order equal number order: species 151 becomes Name000
            // and leads, species 1 becomes Name150 and comes last.
            std::snprintf(translated, sizeof translated, "Name%03d", SPECIES_RECORD_COUNT - n);
            return std::string(translated);
        });
        Port::Text::Reset();
        ::CatalonNameOrder::Reset();
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
    }
    void TearDown() override {
        Port::Text::Reset();
        ::CatalonNameOrder::SetCollation(nullptr);
        CVarSetConsoleVariable(nullptr);
        // Without this the records would keep pointers to names that end with the fixture.
        std::memcpy(D_80064C5C, mSavedRecords.data(), sizeof D_80064C5C);
    }

    // The English and German text of each species (an empty text: no row); the order is built anew at the next ask.
    void WriteTable(const std::function<std::string(s32)>& translated) {
        std::string table = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n";
        for (s32 n = 1; n <= SPECIES_RECORD_COUNT; ++n) {
            const std::string text = translated(n);
            if (text.empty()) {
                continue;
            }
            const std::string& name = mNames[static_cast<size_t>(n)];
            // A row is tied to its name by the MD5 of the name's raw bytes, so it has to be
            // computed from the very string the record points at.
            const std::string md5 = Port::Md5Hex(reinterpret_cast<const uint8_t*>(name.data()), name.size());
            // The text goes into the en and de columns; addr, ja, es and the columns after de stay
            // empty.
            table += "SPECIES" + std::to_string(n) + "_NAME," + md5 + ",,," + text + ",," + text + ",,,,,\n";
        }
        Fakes::TemporaryFolder::Write(mHome.Path() / "translations" / "ai.csv", table);
        Port::Text::Reset();
        ::CatalonNameOrder::Reset();
    }
    // Positions count from 1, so element 0 of the result is position 1.
    std::vector<u8> Order() const {
        std::vector<u8> order;
        for (s32 pos = 1; pos <= SPECIES_RECORD_COUNT; ++pos) {
            order.push_back(CatalonNameOrder_Entry(pos));
        }
        return order;
    }

    // One element more than there are species, so that it can be indexed by species number;
    // element 0 is unused.
    std::array<std::string, SPECIES_RECORD_COUNT + 1> mNames;
    std::array<u8, sizeof D_80064C5C> mSavedRecords{};
    Fakes::TemporaryFolder mHome{"quenlow-names"};
    // Must be declared after mHome, whose path it reads while the fixture is being constructed.
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mLanguage{"PORT_LANGUAGE", std::nullopt};
    Fakes::ScopedEnv mNameStyle{"PORT_NAME_STYLE", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
};

TEST_F(CatalonNameOrder, TranslatedNamesGiveTheirSortedOrder) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_EQ(CatalonNameOrder_Entry(1), 151);
    EXPECT_EQ(CatalonNameOrder_Entry(2), 150);
    EXPECT_EQ(CatalonNameOrder_Entry(151), 1);
    for (const s32 outside : {0, -1, 152}) {
        EXPECT_EQ(CatalonNameOrder_Entry(outside), 0) << outside;
    }
}

TEST_F(CatalonNameOrder, TheGamesOwnTextAndJapaneseKeepTheKanaOrder) {
    for (const int language : {PORT_LANG_ORIGINAL, PORT_LANG_JA}) {
        // Both languages must give 0, which tells the caller to stay with the kana order.
        Port_Text_SetLanguage(language);
        EXPECT_EQ(CatalonNameOrder_Entry(1), 0) << language;
    }
}

// Names translated alike keep number order; untranslated names sort as empty, so they lead, also in number order.
TEST_F(CatalonNameOrder, EqualNamesKeepNumberOrderAndUntranslatedNamesSortAsEmpty) {
    WriteTable([](s32 n) -> std::string {
        if (n == 3 || n == 40) {
            return "";
        }
        // The 74 even species other than 40 share one text. The odd ones run from Zed999 for
        // species 1 down to Zed849 for species 151, so they sort in reverse number order after
        // them.
        return n % 2 == 0 ? "Same" : "Zed" + std::to_string(1000 - n);
    });
    Port_Text_SetLanguage(PORT_LANG_EN);
    const std::vector<u8> order = Order();
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 40);
    std::vector<u8> same;
    for (s32 n = 2; n <= SPECIES_RECORD_COUNT; n += 2) {
        if (n != 40) {
            same.push_back(static_cast<u8>(n));
        }
    }
    // Skips the two untranslated species at the front; the equal names must then follow in rising
    // number.
    EXPECT_EQ(std::vector<u8>(order.begin() + 2, order.begin() + 2 + static_cast<long>(same.size())), same);
    EXPECT_EQ(order.back(), 1) << "Zed999 sorts last";
}

// A collation that counts its calls: the order is built on the first ask in a language, kept while the language
// stays, and built once more after a change.
int gNameOrderCollations = 0;
// Passes the comparison on to the normal collation, so counting does not change the resulting
// order.
int CountingCollate(const char* a, const char* b, int language) {
    gNameOrderCollations++;
    return Port_Collate(a, b, language);
}

TEST_F(CatalonNameOrder, IsBuiltOncePerLanguageChange) {
    ::CatalonNameOrder::SetCollation(CountingCollate);
    gNameOrderCollations = 0;
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_EQ(Order().front(), 151);
    const int firstBuild = gNameOrderCollations;
    EXPECT_GT(firstBuild, 0);
    EXPECT_EQ(Order().back(), 1);
    EXPECT_EQ(gNameOrderCollations, firstBuild) << "no rebuild in the same language";
    Port_Text_SetLanguage(PORT_LANG_DE);
    Order();
    Order();
    // The table holds the same text for English and German, so both sorts make the same
    // comparisons and the total is exactly double.
    EXPECT_EQ(gNameOrderCollations, 2 * firstBuild) << "one rebuild for the change";
}

TEST_F(CatalonNameOrder, TheOptionOffKeepsTheKanaOrder) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_EQ(CatalonNameOrder_Active(), 1);
    CVarSetInteger("gPort.CatalonNameOrder", 0);
    EXPECT_EQ(CatalonNameOrder_Active(), 0);
    EXPECT_EQ(CatalonNameOrder_Entry(1), 0);
    // With the option off, the kana lookup must also return the game's own entry.
    EXPECT_EQ(Species_GetKanaOrderEntry(1), D_8006B8C4[399 + 1]) << "the game's own syllabary order";
    CVarSetInteger("gPort.CatalonNameOrder", 1);
    // Turning the option on again brings the translated order back without a change of language.
    EXPECT_EQ(CatalonNameOrder_Entry(1), 151);
    Port_Text_SetLanguage(PORT_LANG_JA);
    EXPECT_EQ(CatalonNameOrder_Active(), 0);
}

// Every name the collation sees is whole UTF-8: the 47-byte cut never splits a sequence.
bool gNameOrderSawSplitText = false;
// Reads the sequence length from the lead byte and then checks that many continuation bytes. C3 A9
// passes, while C3 followed by the terminator fails, because 0 is no continuation byte. The loop
// also stops there and does not read past the end.
bool IsWholeUtf8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        const int extra = *p < 0x80             ? 0
                          : (*p & 0xE0) == 0xC0 ? 1
                          : (*p & 0xF0) == 0xE0 ? 2
                          : (*p & 0xF8) == 0xF0 ? 3
                                                : -1;
        // Catches a stray continuation byte, 0x80 to 0xBF, in the place of a lead byte.
        if (extra < 0) {
            return false;
        }
        for (int k = 1; k <= extra; k++) {
            if ((p[k] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += 1 + extra;
    }
    return true;
}
int CheckingCollate(const char* a, const char* b, int language) {
    // The flag stays set once a broken text was seen, so one check after the sort covers the whole
    // build.
    gNameOrderSawSplitText = gNameOrderSawSplitText || !IsWholeUtf8(a) || !IsWholeUtf8(b);
    return Port_Collate(a, b, language);
}

TEST_F(CatalonNameOrder, LongNamesAreCutAtACharacterBoundary) {
    // 46 letters, then a two-byte letter across bytes 46-47 and one more: the cut at 47 falls inside it.
    const std::string stem(46, 'a');
    // Cutting species 1 after 47 bytes would keep C3 and lose A9. Cut back to 46 letters, its name
    // is a prefix of species 2's and sorts before it; uncut, the accented letter would sort after
    // the b. The other names start with zz and stay behind both.
    WriteTable([&](s32 n) -> std::string {
        if (n == 1) {
            return stem + "\xC3\xA9" + "z";
        }
        if (n == 2) {
            return stem + "b";
        }
        return "zz" + std::to_string(n);
    });
    ::CatalonNameOrder::SetCollation(CheckingCollate);
    gNameOrderSawSplitText = false;
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_EQ(CatalonNameOrder_Entry(1), 1) << "cut back to the 46 letters, it leads";
    EXPECT_EQ(CatalonNameOrder_Entry(2), 2);
    EXPECT_FALSE(gNameOrderSawSplitText);
}

} // namespace
