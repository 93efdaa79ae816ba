#include "game/records/tobik_data.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/userfiles/digest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// Species n has a Japanese name of two hiragana and a translation table (English and German) whose names sort in
// the reverse of n, so the translated name order is 151, 150, ... 1.
class CatalonNameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mSavedRecords.data(), D_80064C5C, sizeof D_80064C5C);
        std::string table = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n";
        for (s32 n = 1; n <= SPECIES_RECORD_COUNT; ++n) {
            const s32 rank = SPECIES_RECORD_COUNT - n;
            std::string& name = mNames[static_cast<size_t>(n)];
            name = {'\xA4', static_cast<char>(0xA1 + rank / 83), '\xA4', static_cast<char>(0xA1 + rank % 83)};
            const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name.c_str()));
            std::memcpy(&D_80064C5C[n - 1][8], &address, sizeof address);
            char translated[16];
            std::snprintf(translated, sizeof translated, "Name%03d", rank);
            const std::string md5 = Port::Md5Hex(reinterpret_cast<const uint8_t*>(name.data()), name.size());
            table +=
                "SPECIES" + std::to_string(n) + "_NAME," + md5 + ",,," + translated + ",," + translated + ",,,,,\n";
        }
        Fakes::TemporaryFolder::Write(mHome.Path() / "translations" / "ai.csv", table);
        Port::Text::Reset();
        ::CatalonNameOrder::Reset();
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
    }
    void TearDown() override {
        Port::Text::Reset();
        ::CatalonNameOrder::Reset();
        CVarSetConsoleVariable(nullptr);
        std::memcpy(D_80064C5C, mSavedRecords.data(), sizeof D_80064C5C);
    }

    std::array<std::string, SPECIES_RECORD_COUNT + 1> mNames;
    std::array<u8, sizeof D_80064C5C> mSavedRecords{};
    Fakes::TemporaryFolder mHome{"quenlow-names"};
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
        Port_Text_SetLanguage(language);
        EXPECT_EQ(CatalonNameOrder_Entry(1), 0) << language;
    }
}

// One species without a name: no translated order at all, until the language changes and the names are there.
TEST_F(CatalonNameOrder, AMissingNameLeavesTheKanaOrderUntilTheLanguageChanges) {
    uint64_t none = 0;
    std::memcpy(&D_80064C5C[40][8], &none, sizeof none);
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_EQ(CatalonNameOrder_Entry(1), 0);
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(mNames[41].c_str()));
    std::memcpy(&D_80064C5C[40][8], &address, sizeof address);
    EXPECT_EQ(CatalonNameOrder_Entry(1), 0); // still the order built for this language
    Port_Text_SetLanguage(PORT_LANG_DE);
    EXPECT_EQ(CatalonNameOrder_Entry(1), 151);
}

} // namespace
