/*
 * Runs the overlay that reads a cartridge's party and draws its icons, then checks the count, the
 * launch parameters and the pixels it leaves behind. The first test covers a save that cannot be
 * read, where cleared output is expected. The later ones put small synthetic models into a ROM
 * image, let a fake renderer paint the icon targets and tell creatures apart by the hue stored for
 * their species.
 */
#include "fakes/ModelFragments.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TrigTables.h"

#include "game/models/fragment_loader.h"
#include "game/models/model_loader.h"
#include "game/modes/state_overlays.h"
#include "game/records/tobik_data.h"
#include "game/ui/vorp_icon.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class PartyIcons : public ScreenTesting::ScreenTest {
protected:
    s32 Prepare(s32 port, TobikPlayerLaunchParams* params) {
        // Starts at -1, which is no possible party size, so a run that ends before the overlay
        // returns is not mistaken for an empty party.
        s32 count = -1;
        RunScreens([&] { count = TobikPlayer_PreparePartyIcons(port, reinterpret_cast<intptr_t>(params)); },
                   [](size_t) -> u16 { return 0; });
        return count;
    }
};

TEST_F(PartyIcons, ACartridgeWithoutMainDataGivesNoPartyAndSixClearedIcons) {
    mServices.link.ports[1].saveState = 3; // unreadable
    // Three creatures are staged behind the unreadable save: a count of 0 then shows that the save
    // state keeps them out, not that there were none.
    mServices.link.parties[1] = std::vector<BattleCrin>(3);
    mServices.save.frameTier = 2;
    // The marker here and the count of 9 below must both be overwritten, so a 0 found in them
    // later was written by the overlay.
    std::vector<u16> icons(TOBIK_ICON_COUNT * TOBIK_ICON_PIXELS, 0xBEEF);
    TobikPlayerLaunchParams params{};
    params.partyIcons = icons.data();
    params.partyCount = 9;
    EXPECT_EQ(Prepare(1, &params), 0);
    EXPECT_EQ(params.partyCount, 0);
    EXPECT_EQ(params.framesUnlocked, 2);
    EXPECT_EQ(params.buttonConfig, 0);
    EXPECT_EQ(icons, std::vector<u16>(icons.size(), 0));
    EXPECT_EQ(mServices.link.deckOpens, 0);
    EXPECT_GE(DrawnFrames().size(), 8u) << "the stage runs eight frames";
}

// The party over the background model loader: the fake renderer paints every icon-sized target, and the game
// recolours each icon in its creature's colours after the frame.
using namespace ModelFragments;

constexpr size_t kIconsRomBytes = 0x540000;
constexpr u16 kIconsPainted = 0xF801; // what the fake renderer paints into every 40-wide colour image
// Species alternate between the two: species 1 gets 120, species 2 gets 240 and species 3 gets 120
// again.
constexpr s16 kIconsHues[2] = {120, 240};

// A renderer that only paints: every colour image of 40 columns that a drawn list targets is filled red, as a
// rendered icon would be covered; the game recolours it after the frame.
void IconsPaintTargets(const void* dl) {
    // Steps through the list until the end command, 0xDF. Called lists are not entered, so a
    // target set inside one would stay unpainted.
    for (const Gfx* g = static_cast<const Gfx*>(dl); g != nullptr; g++) {
        const u32 op = g->w0 >> 24;
        if (op == 0xDF) {
            break;
        }
        // 0xFF sets the colour image, with its width less one in the low 12 bits: a 40-wide icon
        // has 39 there, while a 320-wide screen has 319 and is left alone.
        if (op == 0xFF && (g->w0 & 0xFFF) + 1 == 40 && g->w1 != 0) {
            auto* pixels = reinterpret_cast<u8*>(static_cast<uintptr_t>(g->w1));
            for (int i = 0; i < TOBIK_ICON_PIXELS; i++) {
                Lumo::StoreBe16(pixels + 2 * i, kIconsPainted);
            }
        }
    }
}

class PartyIconsOverModels : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mRom.assign(kIconsRomBytes, 0);
        // File n holds model n + 1. Models 1, 2 and the fallback get contents and the rest stay
        // empty, which is why the parties below use species 1 and 2.
        std::vector<std::vector<uint8_t>> files(VORP_ICON_FALLBACK_MODEL);
        files[0] = MakeModel({.modelId = 1}).bytes;
        files[1] = MakeModel({.modelId = 2, .parts = 3}).bytes;
        files[VORP_ICON_FALLBACK_MODEL - 1] = MakeModel({.modelId = VORP_ICON_FALLBACK_MODEL}).bytes;
        Put(MODEL_ARCHIVE_ROM, MakeArchive(239, files));
        Put(BATTLE_ANIM_ARCHIVE_ROM, MakeArchive(18, {MakeResourceFile(0x100, 1, 1)}));
        LoadRom();
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        // Record s - 1 belongs to species s. The values are copied to byte offsets 2, 28 and 30
        // because the records are addressed as raw bytes.
        for (s32 s = 1; s <= SPECIES_RECORD_COUNT; s++) {
            const s16 scale = 200;
            const s16 hue = kIconsHues[(s - 1) % 2];
            std::memcpy(&D_80064C5C[s - 1][2], &scale, sizeof scale);
            std::memcpy(&D_80064C5C[s - 1][28], &hue, sizeof hue);
            std::memcpy(&D_80064C5C[s - 1][30], &hue, sizeof hue);
        }
        Port::OsHooks hooks = FrameTesting::Recorder::Hooks();
        // The painting has to be done before this hook returns, because the recolouring that
        // follows the frame works on the painted pixels.
        hooks.runGameFrame = [](void* dl, bool) {
            FrameTesting::Recorder::Instance().Add(FrameTesting::Event::Draw, dl);
            IconsPaintTargets(dl);
        };
        Port::SetOsHooks(hooks);
        mServices.save.frameTier = 2;
        // These values must come back in the launch parameters: tier 2 as framesUnlocked and
        // 0x0203 as buttonConfig.
        mServices.save.Table().getTobikPlayerSettings = [](s8* tier, s32* buttons) {
            *tier = 2;
            *buttons = 0x0203;
            return 1;
        };
    }
    void TearDown() override {
        // The species records are global, so they are emptied again for the tests that follow.
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        TrigTables::Clear();
        ScreenTest::TearDown();
    }

    void SetParty(const std::vector<u16>& species) {
        mServices.link.ports[0].saveState = 0;
        std::vector<BattleCrin> party;
        for (const u16 s : species) {
            BattleCrin crin{};
            // The id keeps one byte, so a species above 255 would wrap.
            crin.species.id = static_cast<u8>(s);
            crin.nickname[0] = 0xA4; // a nickname: the icon takes the species' hue
            crin.nickname[1] = 0xA2;
            party.push_back(crin);
        }
        mServices.link.parties[0] = party;
    }

    // Runs the overlay for port 1 with the loader started; the icons start out filled with a marker.
    s32 Prepare() {
        s32 count = -1;
        RunScreens(
            [&] {
                // The trigonometry tables and the icon thread have to be ready before the overlay
                // asks for its first icon.
                TrigTables::Fill();
                VorpIcon_StartThread();
                count = TobikPlayer_PreparePartyIcons(0, reinterpret_cast<intptr_t>(&mParams));
            },
            [](size_t) -> u16 { return 0; });
        return count;
    }
    u16 Icon(int n, int pixel = 0) const {
        // Pixels are read high byte first, as the renderer stores them. The marker 0xABAB and the
        // cleared 0 consist of two equal bytes, so they compare the same in either byte order.
        return Lumo::LoadBe16(&mIcons[static_cast<size_t>(n) * TOBIK_ICON_PIXELS + pixel]);
    }

    std::vector<u16> mIcons = std::vector<u16>(TOBIK_ICON_COUNT * TOBIK_ICON_PIXELS, 0xABAB);
    // Must stay below mIcons: members are initialised in the order of declaration, and this one
    // takes the buffer's address.
    TobikPlayerLaunchParams mParams{0, 0, 0, mIcons.data()};
};

TEST_F(PartyIconsOverModels, DrawsOneIconPerCreatureInPartyOrderAndFillsTheLaunchParameters) {
    // The hues are 240, 120 and 240, so icons 0 and 2 have to match and icon 1 has to differ.
    SetParty({2, 1, 2});
    EXPECT_EQ(Prepare(), 3);
    EXPECT_EQ(mParams.partyCount, 3);
    EXPECT_EQ(mParams.framesUnlocked, 2);
    EXPECT_EQ(mParams.buttonConfig, 0x0203);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(Icon(i), 0) << "icon " << i << " was drawn";
        EXPECT_NE(Icon(i), 0xABAB) << "icon " << i << " was copied";
        // The painting is uniform, so the last pixel equals the first once the whole icon has been
        // recoloured and copied.
        EXPECT_EQ(Icon(i, TOBIK_ICON_PIXELS - 1), Icon(i)) << "the whole icon";
    }
    EXPECT_EQ(Icon(0), Icon(2)) << "the same species, the same colours";
    EXPECT_NE(Icon(0), Icon(1)) << "each icon in its creature's colours";
    for (int i = 3; i < TOBIK_ICON_COUNT; i++) {
        EXPECT_EQ(Icon(i), 0) << "icon " << i << " is cleared";
        EXPECT_EQ(Icon(i, TOBIK_ICON_PIXELS - 1), 0);
    }
}

// The party and its count stay with the overlay after a run; the overlays' reset forgets them.
TEST_F(PartyIconsOverModels, TheResetForgetsTheParty) {
    constexpr const char* kRecord = "screen overlay stand-ins, party icons";
    const auto stale = [kRecord] {
        const std::vector<std::string> names = Lumo::StateRecords::Stale();
        return std::find(names.begin(), names.end(), kRecord) != names.end();
    };
    SetParty({2, 1});
    ASSERT_EQ(Prepare(), 2);
    // Checked before the reset as well: a misspelt record name would otherwise pass the check
    // after it.
    EXPECT_TRUE(stale());
    StateOverlays::Reset();
    EXPECT_FALSE(stale());
}

} // namespace
