/*
 * Checks the path of a battle message: a template is formatted into a numbered slot with a kind
 * byte, showing the slot copies its text to the box and queues an announcer line, and a typewriter
 * step reveals the text frame by frame. Captions take a similar path but keep their text in the
 * participant. A second fixture adds the translation layer, where the reveal position in the
 * game's text decides how much of the translation is shown. The tests share global message records
 * and the announcer queue, which the fixtures set up and reset around each test.
 */
#include "game/battle/messages/battle_message.h"

#include "fakes/BattleData.h"
#include "fakes/DisplayListWords.h"
#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "game/audio/announcer.h"
#include "game/audio/audio_sound_data.h"
#include "game/battle/messages/battle_hud.h"
#include "game/composition/game_modules.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace BattleTesting;

// A constant draw in place of a varying one, so that the announcer lines a test expects are the
// same on every run.
u32 NoAnnouncerDraw() {
    return 0;
}

class MessageSlots : public ::testing::Test {
protected:
    // The world is built on a freshly reset game, and the draw source is installed after that
    // reset. The tear-down goes the other way and destroys the world before resetting the game.
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<BattleWorld>();
        BattleAnnouncer::SetDrawSourceForTesting(&NoAnnouncerDraw);
        gSoundData.D_80077538 = 1;
        Announcer_Reset(1, 3);
    }
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }

    // The lines the announcer queued since the last call.
    static std::vector<s32> AnnouncerLines() {
        std::vector<s32> out;
        // The queue is a ring: the walk goes from the first index to the second, wrapping at
        // ANNOUNCER_QUEUE, and equal indices mean it is empty.
        for (u32 i = gAnnouncer.D_80077588; i != gAnnouncer.D_8007758C; i = (i + 1) % ANNOUNCER_QUEUE) {
            out.push_back(gAnnouncer.D_800FD6C0[i].id);
        }
        Announcer_ClearQueue();
        return out;
    }

    std::string Slot(int slot) const { return mWorld->SlotText(slot); }

    std::unique_ptr<BattleWorld> mWorld;
};

TEST_F(MessageSlots, FormatReplacesTextDirectivesAndDropsTheOthers) {
    struct Case {
        const char* format;
        std::vector<const char*> texts;
        const char* text;
    };
    // An unknown directive disappears with its letter and uses up no text, so in the first case %d
    // vanishes and XY still goes to %s. In "%%x%" the first two signs are dropped as one
    // directive, x is kept, and the lone sign at the end is dropped.
    const Case cases[] = {
        {"a%db%sc", {"XY"}, "abXYc"},
        {"%s and %s", {"one", "two"}, "one and two"},
        {"%%x%", {}, "x"},
        {"lone %", {}, "lone "},
        {"%s!", {""}, "!"},
        {"no directives", {"unused"}, "no directives"},
    };
    for (const Case& c : cases) {
        std::vector<BattleTextArg> args;
        for (const char* text : c.texts) {
            args.push_back(BattleMessage_Arg(text));
        }
        BattleMessage_FormatArgs(2, 40, c.format, args.data(), static_cast<s32>(args.size()));
        EXPECT_EQ(Slot(2), c.text) << c.format;
        EXPECT_EQ(BattleMessage_SlotKind(2), 40) << c.format;
    }
}

TEST_F(MessageSlots, TextsStopAtTheirRoomAndNamesAtThirteenBytes) {
    Fakes::LogCapture log;
    // A nickname field of 13 bytes without its 0, followed by bytes that are no part of it.
    u8 crin[20];
    std::memset(crin, 'N', 13);
    std::memset(crin + 13, '#', 7);
    // The pointer type matters: a const u8* is taken as a name field and read for at most 13
    // bytes, while a const char* is read up to its 0.
    BattleMessage_Format(4, 9, "<%s>", static_cast<const u8*>(crin));
    EXPECT_EQ(Slot(4), "<" + std::string(13, 'N') + ">");
    // 70 bytes into a slot of 63: 62 and the 0; the next slot's kind byte is left alone.
    mWorld->Messages().slots[6][0] = 0x5A;
    const std::string longText(70, 'L');
    BattleMessage_Format(5, 9, "%s", longText.c_str());
    EXPECT_EQ(Slot(5), std::string(62, 'L'));
    EXPECT_EQ(mWorld->Messages().slots[6][0], 0x5A);
    EXPECT_EQ(log.Count("ran past its room"), 1u) << "once for the name and the text together";
    // A template that asks for a text it is not given leaves it out.
    BattleMessage_Format(3, 9, "%s-%s", "only");
    // Only the unmatched directive is left out; the literal hyphen before it stays.
    EXPECT_EQ(Slot(3), "only-");
    EXPECT_TRUE(log.Contains("more texts than it was given"));
}

TEST_F(MessageSlots, MissingTemplatesAndRecordsWriteNothingHarmful) {
    Fakes::LogCapture log;
    // A missing template leaves the slot untouched: its text stays empty and its id stays -1.
    gBattleMessageTemplates[77] = nullptr;
    BattleMessage_Send(1, 77, "x");
    EXPECT_EQ(Slot(1), "");
    EXPECT_EQ(mWorld->SlotId(1), -1);
    EXPECT_STREQ(BattleMessage_Template(-1), "");
    EXPECT_STREQ(BattleMessage_Template(BATTLE_MESSAGE_TEMPLATE_COUNT), "");
    EXPECT_TRUE(log.Contains("has no template"));
    // The slot count is the first index past the end and -1 the last one before the start; both
    // must be ignored.
    BattleMessage_Format(BATTLE_MESSAGE_SLOTS, 1, "x");
    BattleMessage_Format(-1, 1, "x");
    // From here on the record itself is gone. Nothing is left to compare, so the calls below pass
    // simply by returning. This has to stay last, since the slots can no longer be reached through
    // this pointer.
    gBattleMessages.battleMessageQueues[0] = nullptr;
    BattleMessage_Format(0, 1, "x");
    BattleMessage_ShowForSide(0, 0);
    BattleMessage_TickTypewriter();
    Battle_ClearAllMessageQueues();
}

TEST_F(MessageSlots, ShowingASlotSendsItsKindToTheAnnouncerAndConsumesIt) {
    struct Case {
        u8 kind;
        std::vector<s32> lines;
    };
    // General message 2 says line 36; side message 3 says line 29; kind 0 says nothing.
    const Case cases[] = {{0x82, {36}}, {0x03, {29}}, {0x00, {}}};
    // Bit 0x80 of the kind marks a general message and the lower bits give its number, so 0x82 is
    // general message 2 and 0x03 is side message 3.
    for (const Case& c : cases) {
        BattleMessage_Format(9, static_cast<s8>(c.kind), "shown");
        // Empties the queue, so that the next read holds only what showing the slot adds.
        AnnouncerLines();
        BattleMessage_ShowForSide(9, 1);
        EXPECT_EQ(AnnouncerLines(), c.lines) << int{c.kind};
        // Kind 0 says nothing, so a consumed slot shown again would keep its text but stay silent.
        EXPECT_EQ(BattleMessage_SlotKind(9), 0) << int{c.kind};
        EXPECT_EQ(Slot(9), "shown") << "the text stays";
        EXPECT_STREQ(mWorld->Messages().fullText, "shown");
        EXPECT_STREQ(mWorld->Messages().shownText, "") << "the reveal starts over";
    }
}

TEST_F(MessageSlots, TheBoxTakesThePortOfTheRosterTheThumbnailShows) {
    // With two members a side, the ports seen here fit side plus twice the member: 1 + 2 * 1 = 3,
    // then 1 + 2 * 0 = 1. The slot is formatted once and shown twice, because showing does not
    // remove its text.
    mWorld->Side(1).tagTeamSize = 2;
    BattleMessage_Format(15, 3, "out");
    mWorld->P(1).thumbnail.shownTeamMemberIndex = 1;
    BattleMessage_ShowForSide(15, 1);
    EXPECT_EQ(mWorld->Messages().speakerPort, 3);
    mWorld->P(1).thumbnail.shownTeamMemberIndex = 0;
    BattleMessage_ShowForSide(15, 1);
    EXPECT_EQ(mWorld->Messages().speakerPort, 1);
}

TEST_F(MessageSlots, ClearingBeforeAnActionKeepsTheResidualSlots) {
    // Kinds start at 1 so that every slot counts as filled; the survivors, slots 7 and 8, are then
    // recognised by kinds 8 and 9.
    for (int slot = 0; slot < BATTLE_MESSAGE_SLOTS; slot++) {
        BattleMessage_Format(slot, static_cast<s8>(slot + 1), "text");
    }
    Battle_ClearAllMessageQueues();
    EXPECT_EQ(mWorld->SlotIds(), (std::vector<std::pair<int, int>>{{7, 8}, {8, 9}}));
    EXPECT_EQ(Slot(8), "text");
}

// Reveals `full` one frame at a time: what is shown after each frame until nothing more changes.
std::vector<std::string> Reveal(const std::string& full) {
    char fullText[BATTLE_TEXT_BYTES] = {};
    char shown[BATTLE_TEXT_BYTES] = {};
    // Copying one byte less than the buffer keeps the last 0 of the zeroed array, so the text ends
    // even when it is cut.
    std::strncpy(fullText, full.c_str(), sizeof fullText - 1);
    std::vector<std::string> frames;
    s32 index = 0;
    for (int frame = 0; frame < 80; frame++) {
        const s32 next = Battle_TypewriterStep(fullText, shown, index);
        // The step reports the end by returning the index it was given. The limit of 80 frames
        // only keeps a step that never settles from looping forever.
        if (next == index) {
            break;
        }
        index = next;
        frames.emplace_back(shown);
    }
    return frames;
}

TEST_F(MessageSlots, TypewriterRevealsOneCharacterAFrame) {
    struct Case {
        const char* what;
        std::string full;
        std::vector<std::string> frames;
    };
    const std::string kana = "\xa4\xa2\xa4\xa4\xa4\xa6"; // three two-byte characters
    // A frame takes one byte or a pair. In "1 2" the first frame shows the digit, and the second
    // takes the space and the 2 together. In "12A" the letter could lead a pair, but nothing
    // follows it, so it comes alone.
    const Case cases[] = {
        {"two-byte characters two bytes at a time", kana, {kana.substr(0, 2), kana.substr(0, 4), kana}},
        {"digits one byte at a time", "123", {"1", "12", "123"}},
        {"two letters at once, a letter leading a pair", "AB", {"AB"}},
        {"a space with the character after it", "1 2", {"1", "1 2"}},
        {"a newline likewise", "1\n2", {"1", "1\n2"}},
        {"a trailing space stops the reveal there", "1 ", {"1", "1 "}},
        {"a lone lead byte at the end", "12A", {"1", "12", "12A"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reveal(c.full), c.frames) << c.what;
    }
    // A text that fills the whole room is revealed without reading or writing past it.
    const std::vector<std::string> full = Reveal(std::string(63, 'A'));
    // back() on an empty vector is undefined, so the test must stop here if nothing was revealed.
    // The length is odd, so the pairs leave one lone letter for the end.
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full.back(), std::string(63, 'A'));
}

TEST_F(MessageSlots, CaptionsFormatIntoTheParticipantAndClear) {
    ActiveVorplin& p = mWorld->P(0);
    // Side 0 showing member 1 gives port 0 + 2 * 1 = 2, the port expected below.
    mWorld->Side(0).tagTeamSize = 2;
    p.state.menuTeamMemberIndex = 1;
    ActiveVorplin_ShowCaption(&p, "no MP for %s", "mv33");
    EXPECT_EQ(p.captionState.active, 1);
    EXPECT_STREQ(p.captionState.fullText, "no MP for mv33");
    EXPECT_EQ(mWorld->Messages().speakerPort, 2) << "the port of the roster the menus show";
    UiTesting::ListCapture drawn; // the tick draws the caption's box
    ActiveVorplin_TickCaptionTypewriter(&p);
    // One tick is enough for both letters of "no", as letters are revealed in pairs.
    EXPECT_STREQ(p.captionState.shownText, "no");
    ActiveVorplin_ClearCaption(&p);
    EXPECT_EQ(p.captionState.active, 0);
    EXPECT_EQ(p.captionState.revealIndex, 0);
    EXPECT_STREQ(p.captionState.fullText, "");
    EXPECT_STREQ(p.captionState.shownText, "");
}

// The text layer in a language of its own, over no tables: a game string's translation is its own text converted
// from EUC-JP.
class TranslatedMessages : public MessageSlots {
protected:
    // The order counts: the console variables are built on the configuration, and they are
    // installed before the language is set. The tear-down resets the text layer first, while they
    // are still in place.
    void SetUp() override {
        MessageSlots::SetUp();
        Port::Text::Reset();
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
        Port_Text_SetLanguage(PORT_LANG_EN);
    }
    void TearDown() override {
        Port::Text::Reset();
        CVarSetConsoleVariable(nullptr);
        MessageSlots::TearDown();
    }

    // Declared before the configuration so that it is destroyed after it: the folder outlives the
    // object whose file lies in it.
    Fakes::TemporaryFolder mHome;
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
};

TEST_F(TranslatedMessages, TheTranslationIsRevealedInProportion) {
    // Ten kana: 20 bytes, ten code points.
    std::string full;
    for (int i = 0; i < 10; i++) {
        full += "\xa4\xa2";
    }
    std::string translated;
    for (int i = 0; i < 10; i++) {
        translated += "あ";
    }
    struct Case {
        s32 cursor;
        int points;
    };
    // The share is rounded up: cursor 5 of 20 bytes is 2.5 of ten characters and shows 3, and
    // cursor 19 is 9.5 and shows all ten. A cursor past the end, such as 40, is held at the full
    // text.
    const Case cases[] = {{0, 0}, {1, 1}, {5, 3}, {19, 10}, {20, 10}, {40, 10}};
    for (const Case& c : cases) {
        const std::string shown = Port_BattleText_Shown(full.c_str(), c.cursor, "ignored");
        // Each character of the translation takes three bytes in UTF-8, so the expected text is
        // cut at multiples of three and never inside a character.
        EXPECT_EQ(shown, translated.substr(0, 3 * static_cast<size_t>(c.points))) << "cursor " << c.cursor;
    }
    // Two texts of one frame do not overwrite each other.
    const char* first = Port_BattleText_Shown(full.c_str(), 20, "");
    const char* second = Port_BattleText_Shown("\xa4\xa4", 2, "");
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(first), translated.substr(0, 30));
    // An empty text gives an empty result, not the fallback passed as the last argument.
    EXPECT_STREQ(Port_BattleText_Shown("", 0, "x"), "");
}

TEST_F(TranslatedMessages, FormattedSlotsAreNotedWithBoundedNames) {
    // A nickname field of 13 bytes without its 0, and other bytes after it.
    u8 name[20];
    std::memset(name, 'N', 13);
    std::memset(name + 13, '#', 6);
    // With this 0 the field reads as a 19-character string, so a name taken without its limit
    // would show up as # signs in the noted text.
    name[19] = 0;
    BattleMessage_Format(0, 3, "%s!", static_cast<const u8*>(name));
    EXPECT_STREQ(Port_Text_Utf8Of(BattleMessage_SlotText(0)), (std::string(13, 'N') + "!").c_str());
}

TEST(BattleMessageRecord, SlotNLiesAt136Plus64N) {
    BattleMessageQueue record{};
    for (int n = 0; n < BATTLE_MESSAGE_SLOTS; n++) {
        EXPECT_EQ(reinterpret_cast<u8*>(&record.slots[n]) - reinterpret_cast<u8*>(&record), 136 + 64 * n);
    }
    // 1224 - 136 is 1088, room for exactly seventeen slots of 64 bytes.
    EXPECT_EQ(sizeof record, 1224u);
}

} // namespace
