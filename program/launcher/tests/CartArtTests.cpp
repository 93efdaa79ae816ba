#include "program/launcher/cart_art.h"

#include "fakes/TobikCartArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Fakes::CartArtRom;

CartArtRom UzoRom(int w = 5, int h = 6, int mode = 0, bool bFirst = false) {
    CartArtRom spec;
    spec.picture = Fakes::CartCompress(Fakes::CartTestShades(w, h), w, h, mode, bFirst);
    return spec;
}

TEST(CartArt, EditionComesFromTheTitleWithCirvanFirst) {
    struct Case {
        std::string title;
        std::string version;
    };
    const Case cases[] = {
        {"VORPLIN UZO", "uzo"},       {"VORPLIN KWEV", "kwev"},     {"VORPLIN PALIM", "palim"},
        {"VORPLIN CIRVAN", "cirvan"}, {"VORPLIN UZOCIR", "cirvan"}, {"VORPLIN GOLD", ""},
        {"VORPLINUZO", ""},           {"MONSTERS UZO", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Port::TobikCartVersion(Fakes::TobikCartridge(c.title, 3)), c.version) << c.title;
    }
    EXPECT_EQ(Port::TobikCartVersion(std::vector<uint8_t>(335, 'V')), "");
}

// Every plane mode and either plane first decodes to exactly the picture that was encoded.
TEST(CartArt, DecodesEveryModeToTheEncodedShades) {
    for (int mode = 0; mode < 3; ++mode) {
        for (bool bFirst : {false, true}) {
            const int w = 5 + mode % 2;
            const int h = 7 - mode;
            const CartArtRom spec = UzoRom(w, h, mode, bFirst);
            Port::TobikCartArt art;
            ASSERT_TRUE(Port::DecodeTobikCartArt(spec.Build(), art)) << "mode " << mode << " bFirst " << bFirst;
            EXPECT_EQ(art.version, "uzo");
            EXPECT_EQ(art.catalon, 4);
            EXPECT_EQ(art.width, w * 8);
            EXPECT_EQ(art.height, h * 8);
            EXPECT_EQ(art.shade, Fakes::CartTestShades(w, h)) << "mode " << mode << " bFirst " << bFirst;
        }
    }
}

TEST(CartArt, PaletteComesFromTheVexaTableOrStaysDefault) {
    CartArtRom spec = UzoRom();
    spec.colours = {0x7FFF, 0x001F, 0x03E0, 0x0421};
    Port::TobikCartArt art;
    ASSERT_TRUE(Port::DecodeTobikCartArt(spec.Build(), art));
    EXPECT_TRUE(art.vexaPalette);
    EXPECT_EQ(art.rgb[0], 0xFFFFFFu);
    EXPECT_EQ(art.rgb[1], 0xFF0000u) << "bits 0-4 are red";
    EXPECT_EQ(art.rgb[2], 0x00FF00u);
    EXPECT_EQ(art.rgb[3], 0x080808u) << "5-bit 1 widens to 8";

    const Port::TobikCartArt defaults;
    spec.palette = false;
    ASSERT_TRUE(Port::DecodeTobikCartArt(spec.Build(), art));
    EXPECT_FALSE(art.vexaPalette);
    EXPECT_EQ(art.rgb, defaults.rgb);

    // Species 25's palette number is its own byte of the table: above 0x3F it is no palette.
    CartArtRom cirvan = UzoRom();
    cirvan.title = "VORPLIN CIRVAN";
    cirvan.catalon = 25;
    cirvan.paletteNumber = 0x40;
    ASSERT_TRUE(Port::DecodeTobikCartArt(cirvan.Build(), art));
    EXPECT_FALSE(art.vexaPalette);
    EXPECT_EQ(art.rgb, defaults.rgb);
    cirvan.paletteNumber = 0x3F;
    ASSERT_TRUE(Port::DecodeTobikCartArt(cirvan.Build(), art));
    EXPECT_TRUE(art.vexaPalette);
}

// Bit-level pictures for the failure table: a header byte, the plane flag and packets written by hand.
std::vector<uint8_t> HandPicture(int w, int h, const std::vector<int>& bits) {
    Fakes::CartBitWriter out;
    out.Int(static_cast<uint32_t>(w), 4);
    out.Int(static_cast<uint32_t>(h), 4);
    for (int b : bits) {
        out.Bit(b);
    }
    return out.Bytes;
}

TEST(CartArt, BadRomsGiveNoPictureButKeepTheEdition) {
    struct Case {
        const char* name;
        CartArtRom spec;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, auto change) {
        CartArtRom spec = UzoRom();
        change(spec);
        cases.push_back({name, spec});
    };
    add("no species records", [](CartArtRom& s) { s.records = false; });
    add("no index table", [](CartArtRom& s) { s.index = false; });
    add("no compare chain", [](CartArtRom& s) { s.chain = false; });
    add("a compare chain of three steps", [](CartArtRom& s) { s.chainSteps = 3; });
    add("tile width 0", [](CartArtRom& s) { s.picture = HandPicture(0, 5, {0, 0}); });
    add("tile width 8", [](CartArtRom& s) { s.picture = HandPicture(8, 5, {0, 0}); });
    // Plane flag, then a run packet of sixteen 1-bits.
    add("sixteen 1-bits", [](CartArtRom& s) {
        std::vector<int> bits{0, 0};
        bits.insert(bits.end(), 16, 1);
        bits.insert(bits.end(), 24, 0);
        s.picture = HandPicture(1, 1, bits);
    });
    // A 1 x 1 plane needs 32 pairs; a run of 2^6 - 1 = 63 is too long.
    add("run past the plane", [](CartArtRom& s) {
        s.picture = HandPicture(1, 1, {0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    });
    add("picture byte differs from the record", [](CartArtRom& s) {
        const std::vector<uint8_t> good = s.picture;
        s.picture = good;
        s.picture[0] = static_cast<uint8_t>(good[0] + 1);
    });
    for (Case& c : cases) {
        std::vector<uint8_t> rom = c.spec.Build();
        if (std::string(c.name) == "picture byte differs from the record") {
            rom[Fakes::CartArtRom::kRecords + 3 * 28 + 10] = static_cast<uint8_t>(c.spec.picture[0] - 1);
        }
        Port::TobikCartArt art;
        EXPECT_FALSE(Port::DecodeTobikCartArt(rom, art)) << c.name;
        EXPECT_EQ(art.version, "uzo") << c.name;
        EXPECT_EQ(art.catalon, 4) << c.name;
        EXPECT_EQ(art.width, 0) << c.name;
        EXPECT_TRUE(art.shade.empty()) << c.name;
    }
}

TEST(CartArt, PictureEndingAtTheLastByteDecodesAndOneByteLessFails) {
    CartArtRom spec = UzoRom(4, 4);
    // Move the picture to the end of its bank so the ROM can end right after it.
    spec.address = static_cast<uint16_t>(0x8000 - spec.picture.size());
    spec.romSize = spec.PictureOffset() + spec.picture.size();
    Port::TobikCartArt art;
    EXPECT_TRUE(Port::DecodeTobikCartArt(spec.Build(), art));
    std::vector<uint8_t> cut = spec.Build();
    cut.pop_back();
    EXPECT_FALSE(Port::DecodeTobikCartArt(cut, art));
}

TEST(CartArt, SecondCompareChainIsTriedWhenTheFirstPointsElsewhere) {
    CartArtRom spec = UzoRom();
    std::vector<uint8_t> rom = spec.Build();
    // A second chain, found first, that sends every creature to an empty bank.
    const size_t first = 0x0800;
    for (int s = 0; s < 4; ++s) {
        const size_t j = first + static_cast<size_t>(s) * 7;
        rom[j] = 0xFE;
        rom[j + 1] = static_cast<uint8_t>(210 + s);
        rom[j + 2] = 0x3E;
        rom[j + 3] = 2;
        rom[j + 4] = s == 3 ? 0x38 : 0x28;
        rom[j + 5] = s == 3 ? 0x02 : 0x10;
        rom[j + 6] = s == 3 ? 0x3E : 0x78;
    }
    rom[first + 3 * 7 + 7] = 2;
    Port::TobikCartArt art;
    ASSERT_TRUE(Port::DecodeTobikCartArt(rom, art));
    EXPECT_EQ(art.width, 40);
}

// A made cartridge whose compare chain runs on through the whole image is searched in a few steps a byte, whatever its
// size, and the rule before the chain still finds the picture.
TEST(CartArt, EndlessCompareChainIsSearchedInLinearSteps) {
    for (const size_t size : {size_t{128} << 10, size_t{1} << 20}) {
        const std::vector<uint8_t> rom = Fakes::EndlessChainCartridge(size);
        Port::TobikCartArt art;
        uint64_t work = 0;
        ASSERT_TRUE(Port::DecodeTobikCartArt(rom, art, &work)) << size;
        EXPECT_EQ(art.shade, Fakes::CartTestShades(4, 4)) << size;
        EXPECT_LT(work, size) << size;
    }
}

// Rules that pick a bank whose picture already failed do not decode it again.
TEST(CartArt, EachBankIsDecodedOnceWhateverTheRulesThatNameIt) {
    CartArtRom spec = UzoRom(7, 7);
    spec.chainAt = 0x150;
    // The picture's last byte is cut off with the image's end: every try reads it all and fails.
    spec.address = static_cast<uint16_t>(0x8000 - spec.picture.size());
    spec.romSize = spec.PictureOffset() + spec.picture.size();
    std::vector<uint8_t> rom = spec.Build();
    rom.pop_back();
    Port::TobikCartArt art;
    uint64_t once = 0;
    ASSERT_FALSE(Port::DecodeTobikCartArt(rom, art, &once));
    // The same rule 100 times more, each 32 bytes on.
    constexpr size_t kCopies = 100;
    for (size_t k = 1; k <= kCopies; ++k) {
        std::copy_n(rom.begin() + 0x150, 32, rom.begin() + static_cast<std::ptrdiff_t>(0x150 + 32 * k));
    }
    uint64_t many = 0;
    ASSERT_FALSE(Port::DecodeTobikCartArt(rom, art, &many));
    EXPECT_LT(many, once + kCopies * 32) << "a rule costs its own bytes, not another try of the picture";
}

} // namespace
