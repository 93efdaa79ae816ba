/*
 * Converts creatures to packed big-endian records and back, names between one-byte codes and
 * two-byte characters, and item numbers to names. The fixture swaps in its own character table,
 * special word and species index tables, which the conversions read as globals, and restores the
 * old ones afterwards. The expected codes and the species byte therefore follow from the values
 * set there. The item name table is not part of the fixture, so the test that changes it saves and
 * restores it itself.
 */
#include "game/records/tobik_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Handheld codes 0x80 + n stand for console characters 0xA4A2 + 2n; code 0x60 for a full-width A.
class TobikRecords : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mCharset, D_80076FD4_jp, sizeof mCharset);
        std::memcpy(mIndices, D_8006B8C4, sizeof mIndices);
        mWord = D_80076FD0_jp;
        std::memset(D_80076FD4_jp, 0, sizeof D_80076FD4_jp);
        // Code 0x81, for example, becomes 0xA4A4. Codes not set here stay 0, so the characters of
        // the special word have no codes of their own.
        for (int n = 0; n < 32; ++n) {
            D_80076FD4_jp[0x80 + n] = static_cast<u16>(0xA4A2 + 2 * n);
        }
        D_80076FD4_jp[0x60] = 0xA3C1;
        D_80076FD4_jp[0x7F] = 0xA1A1;
        D_80076FD0_jp = reinterpret_cast<uintptr_t>(kSpecialWord);
        // Catalogue number n is internal index n + 100, and back.
        for (int n = 1; n <= 151 && n + 100 < 192; ++n) {
            D_8006B8C4[55 + n] = static_cast<u8>(n + 100);
            D_8006B8C4[207 + n + 100] = static_cast<u8>(n);
        }
    }
    void TearDown() override {
        std::memcpy(D_80076FD4_jp, mCharset, sizeof mCharset);
        std::memcpy(D_8006B8C4, mIndices, sizeof mIndices);
        D_80076FD0_jp = mWord;
    }

    // Five two-byte characters, 10 bytes in all. A global holds the address and not the text, so
    // the array needs static storage.
    static constexpr char kSpecialWord[] = "\xA5\xD0\xA5\xD1\xA5\xD2\xA5\xD3\xA5\xD4";

private:
    u16 mCharset[TOBIK_CHARSET_SIZE]{};
    u8 mIndices[TOBIK_INDEX_TABLE_SIZE]{};
    u64 mWord = 0;
};

TEST_F(TobikRecords, PartyRecordRoundTripsBigEndian) {
    BattleCrin crin{};
    crin.species.id = 25;
    crin.hp = 0x0123;
    crin.boxLevel = 30;
    crin.statusCondition = 4;
    crin.type1 = 5;
    crin.type2 = 6;
    crin.catchRate = 190;
    const u8 moves[4] = {1, 2, 3, 4};
    std::memcpy(crin.moves, moves, 4);
    crin.otId = 0xBEEF;
    crin.exp = 0x123456;
    for (int i = 0; i < 5; ++i) {
        crin.statExp[i] = static_cast<u16>(0x1111 * (i + 1));
    }
    crin.genes = 0xA5C3;
    const u8 mp[4] = {0xC5, 0x10, 0, 0};
    std::memcpy(crin.mp, mp, 4);
    crin.level = 30;
    crin.maxHp = 0x0201;
    crin.attack = 99;
    crin.defense = 98;
    crin.speed = 97;
    crin.special = 0x0300;
    u8 record[TOBIK_RECORD_EXT_SIZE] = {};
    Vorplin_ToTobikRecordExt(&crin, record);
    // Species 25 is stored as its internal index, 125. Wider values go high byte first, so hp
    // 0x0123 gives 0x01 and then 0x23. Experience has three bytes, 14 to 16, so a value must fit
    // 24 bits to survive.
    EXPECT_EQ(record[0], 125);
    EXPECT_EQ(record[1], 0x01);
    EXPECT_EQ(record[2], 0x23);
    EXPECT_EQ(record[12], 0xBE);
    EXPECT_EQ(record[14], 0x12);
    EXPECT_EQ(record[16], 0x56);
    EXPECT_EQ(record[27], 0xA5);
    EXPECT_EQ(record[33], 30);
    EXPECT_EQ(record[42], 0x03);
    BattleCrin back{};
    Vorplin_FromTobikRecordExt(&back, record);
    // The comparison ends where nickname begins, so it vouches just for the fields before it. The
    // species id matches only if the reverse table undoes the first look-up.
    EXPECT_EQ(std::memcmp(&back, &crin, offsetof(BattleCrin, nickname)), 0);
    // The box record stops before the level.
    BattleCrin boxed{};
    // Byte 33 of this record holds 30, so a level still at 0 shows that it was not read.
    Vorplin_FromTobikRecord(&boxed, record);
    EXPECT_EQ(boxed.level, 0);
    EXPECT_EQ(boxed.exp, 0x123456u);
}

TEST_F(TobikRecords, NamesTranscodeBothWays) {
    struct Case {
        std::string text;
        std::vector<u8> codes;
    };
    const std::vector<Case> cases = {
        {"\xA4\xA2\xA4\xA4", {0x80, 0x81, 0x50}},
        {"\xA1\xA1\xA3\xC1", {0x7F, 0x60, 0x50}},
        {"\xA4\xA2\xB0\xA1\xA4\xA4", {0x80, 0x81, 0x50}}, // a character the table lacks is dropped
        {kSpecialWord, {0x5D, 0x50}},
        {std::string(kSpecialWord) + "\xA4\xA2", {0x80, 0x50}}, // the word inside a longer text is spelled out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        u8 codes[16];
        // The filler exposes a missing end code, since each expected list includes the closing
        // 0x50. In the last case the five characters of the word are looked up one by one, are not
        // found and are dropped, which leaves 0x80.
        std::memset(codes, 0xEE, sizeof codes);
        Text_TranscodeName(codes, c.text.c_str());
        EXPECT_EQ(std::vector<u8>(codes, codes + c.codes.size()), c.codes);
    }
    // Six two-byte characters and the closing zero fill these 13 bytes. The seven codes have no
    // 0x50 among them, so the count alone must stop the conversion.
    u8 text[13];
    const u8 seven[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86};
    Text_UntranscodeName(text, seven);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(text)), 12u) << "only the first six codes";
    const u8 special[] = {0x5D, 0x50};
    Text_UntranscodeName(text, special);
    EXPECT_STREQ(reinterpret_cast<char*>(text), kSpecialWord);
    // The special word and more codes would need 21 bytes: the name is cut at a whole character.
    const u8 longer[] = {0x5D, 0x80, 0x81, 0x50};
    // The word's 10 bytes, one two-byte character and the closing zero use up the buffer, so code
    // 0x81 no longer fits.
    Text_UntranscodeName(text, longer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), std::string(kSpecialWord) + "\xA4\xA2");
    const u8 fixed[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85};
    Text_UntranscodeFixedName(text, fixed);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(text)), 10u) << "a 5-code field";
}

TEST_F(TobikRecords, CopyFoldsLookAlikeKatakana) {
    char out[16];
    // Folding changes the lead byte from 0xA5 to 0xA4 for chosen characters, not for the whole
    // row: 0xA5A2 comes through unchanged.
    Text_CopyString(out, "\xA5\xEA\xA5\xD8\xA5\xA2");
    EXPECT_STREQ(out, "\xA4\xEA\xA4\xD8\xA5\xA2");
}

TEST_F(TobikRecords, DiscNamesFollowTheItemRanges) {
    static const char kPotion[] = "\xA4\xAB\xA4\xA4";
    static const char kSeventh[] = "\xA4\xA2";
    u64 names[TOBIK_ITEM_NAME_COUNT];
    std::memcpy(names, D_8006B570, sizeof names);
    std::memset(D_8006B570, 0, sizeof D_8006B570);
    D_8006B570[0] = reinterpret_cast<uintptr_t>(kPotion);
    D_8006B570[6] = reinterpret_cast<uintptr_t>(kSeventh);
    struct Case {
        s32 item;
        std::string name;
    };
    // Item n takes entry n - 1. Numbering starts at 01 for item 196 with F and again for item 201
    // with T, so 254 ends in 54. Items 0, 150 and 255 fall back to the name of item 7. The
    // literals are split before the digits because a hex escape swallows all hex digits that
    // follow it.
    const std::vector<Case> cases = {
        {1, kPotion},
        {7, kSeventh},
        {196, "F\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF"
              "01"},
        {201, "T\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF"
              "01"},
        {254, "T\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF"
              "54"},
        {0, kSeventh},
        {150, kSeventh},
        {255, kSeventh},
    };
    for (const Case& c : cases) {
        char out[16];
        Text_GetDiscName(c.item, out);
        EXPECT_EQ(std::string(out), c.name) << c.item;
    }
    // EXPECT lets the test go on after a failure, so this restore is still reached; an ASSERT in
    // the loop could skip it.
    std::memcpy(D_8006B570, names, sizeof names);
}

} // namespace
