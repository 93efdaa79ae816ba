#ifndef GAME_BATTLE_MESSAGES_BATTLE_MESSAGE_H
#define GAME_BATTLE_MESSAGES_BATTLE_MESSAGE_H

/* The battle's messages and captions. The rules and the battle flow write messages into numbered slots of the one
 * message record; a slot shown for a side becomes the message in the box at the bottom, revealed by the typewriter
 * one character a frame, and its kind byte asks the announcer for a comment. Captions are the same for one
 * participant, beside its menus. Texts stay the game's console text; with a translation language the drawn text is
 * the translation, revealed in proportion. */

#include "game/battle/battle_records.h"

#include <stddef.h>

#ifdef __cplusplus
#include <array>

extern "C" {
#endif

#define BATTLE_MESSAGE_SLOTS 17
/* Slots 15 and 16 carry side 0's and side 1's send-out line. */
#define BATTLE_MESSAGE_SIDE_SLOT 15

/* The message record: the message being shown and the prepared ones. Byte 0 of a slot is its kind (0 no comment,
 * 1-127 a side message, bit 7 a general message numbered by the low bits); bytes 1 to 63 its text. */
typedef struct BattleMessageQueue {
    u8 speakerPort; /* the controller port whose colour the box takes */
    s32 revealIndex;
    char shownText[BATTLE_TEXT_BYTES];
    char fullText[BATTLE_TEXT_BYTES];
    u8 slots[BATTLE_MESSAGE_SLOTS][BATTLE_TEXT_BYTES];
} BattleMessageQueue;

/* ---- ROM data (the data lifting fills them) ---- */

/* The message templates by message id; ids 128 and up are general messages. */
#define BATTLE_MESSAGE_TEMPLATE_COUNT 216
extern const char* gBattleMessageTemplates[BATTLE_MESSAGE_TEMPLATE_COUNT];
/* The battle's own texts: the faint line at its start, the number format at byte 768. */
#define BATTLE_TEXT_BLOCK_SIZE 832
#define BATTLE_TEXT_FAINT_LINE 0
#define BATTLE_TEXT_NUMBER_FORMAT 768
extern u8 gBattleTextBlock[BATTLE_TEXT_BLOCK_SIZE];

/* ---- The record ---- */

/* Takes the record from the main pool, cleared; false when the pool has no room. */
s32 Battle_AllocMessageQueues(void);
/* No message shown. */
void BattleScene_ResetMessageQueue(void);
void Battle_ClearMessageCursor(void);
/* Empties slots 0 to 6 and 9 to 16; the residual lines of slots 7 and 8 stay. */
void Battle_ClearAllMessageQueues(void);
/* Slot n's text, or null without a record or for a slot past the record. */
char* BattleMessage_SlotText(s32 slot);
u8 BattleMessage_SlotKind(s32 slot);

/* ---- Formatting ---- */

/* One text argument and the most bytes of it that may be copied: 63 for a text, 13 for a nickname, whose field
 * need not hold its 0. */
typedef struct BattleTextArg {
    const char* text;
    u32 limit;
} BattleTextArg;

#define BATTLE_NAME_BYTES 13

/* The template of message id, or "" when the ROM data gives none. */
const char* BattleMessage_Template(s32 id);
/* Writes kind and the format into the slot: "%s" takes the next argument, "%" with any other character is left
 * out with it; at most 63 bytes of text and the 0. Tells the translation layer what the slot holds. */
void BattleMessage_FormatArgs(s32 slot, s8 kind, const char* format, const BattleTextArg* args, s32 count);
/* The same into a buffer of `capacity` bytes, without a kind; the bytes written without the 0. */
u32 Battle_SimpleStringFormatArgs(char* destination, u32 capacity, const char* format, const BattleTextArg* args,
                                  s32 count);

/* ---- Showing ---- */

/* The slot becomes the message shown, in the box colour of the roster the side's thumbnail shows; its kind goes to
 * the announcer and is consumed. */
void BattleMessage_ShowForSide(s32 slot, s32 side);
/* Reveals one more character of the message and draws it; once a frame while messages are shown. */
void BattleMessage_TickTypewriter(void);
void BattleMessage_UnusedNopA(void);
void BattleMessage_UnusedNopB(void);

/* ---- Captions ---- */

void ActiveVorplin_ShowCaptionArgs(ActiveVorplin* participant, const char* format, const BattleTextArg* args,
                                   s32 count);
void ActiveVorplin_TickCaptionTypewriter(ActiveVorplin* participant);
void ActiveVorplin_ClearCaption(ActiveVorplin* participant);

/* ---- Typewriter and translated reveal ---- */

/* One frame of the reveal of `full` into `shown` from `revealIndex`; the new reveal index. */
s32 Battle_TypewriterStep(const char* full, char* shown, s32 revealIndex);
/* The text to draw for `full` revealed up to `cursor`: `shown` in the game's own language, else the translation's
 * share of code points (the empty text when there is none). */
const char* Port_BattleText_Shown(const char* full, s32 cursor, const char* shown);

#ifdef __cplusplus
}

#define BATTLE_TRANSLATED_BYTES 512

struct BattleMessagesState {
    /* Only the first is used. */
    BattleMessageQueue* battleMessageQueues[4] = {};
    /* The translated texts drawn this frame, used in turn so that two texts of one frame do not overwrite each
     * other. */
    std::array<std::array<char, BATTLE_TRANSLATED_BYTES>, 2> translatedBuffers{};
    s32 translatedLast = 0;
    bool operator==(const BattleMessagesState&) const = default;
};
extern BattleMessagesState gBattleMessages;

inline BattleTextArg BattleMessage_Arg(const char* text) {
    return {text, BATTLE_TEXT_BYTES - 1};
}
inline BattleTextArg BattleMessage_Arg(const u8* name) {
    return {reinterpret_cast<const char*>(name), BATTLE_NAME_BYTES};
}

/* Texts as `const char*`, nicknames as the `const u8*` of their field. */
template <typename... Texts> void BattleMessage_Format(s32 slot, s8 kind, const char* format, Texts... texts) {
    const BattleTextArg args[sizeof...(Texts) + 1] = {BattleMessage_Arg(texts)..., {nullptr, 0}};
    BattleMessage_FormatArgs(slot, kind, format, args, static_cast<s32>(sizeof...(Texts)));
}

/* Message id with its ROM template, its id as the kind. */
template <typename... Texts> void BattleMessage_Send(s32 slot, s32 id, Texts... texts) {
    BattleMessage_Format(slot, static_cast<s8>(id), BattleMessage_Template(id), texts...);
}

template <size_t Capacity, typename... Texts>
u32 Battle_SimpleStringFormat(char (&destination)[Capacity], const char* format, Texts... texts) {
    const BattleTextArg args[sizeof...(Texts) + 1] = {BattleMessage_Arg(texts)..., {nullptr, 0}};
    return Battle_SimpleStringFormatArgs(destination, static_cast<u32>(Capacity), format, args,
                                         static_cast<s32>(sizeof...(Texts)));
}

template <typename... Texts>
void ActiveVorplin_ShowCaption(ActiveVorplin* participant, const char* format, Texts... texts) {
    const BattleTextArg args[sizeof...(Texts) + 1] = {BattleMessage_Arg(texts)..., {nullptr, 0}};
    ActiveVorplin_ShowCaptionArgs(participant, format, args, static_cast<s32>(sizeof...(Texts)));
}

namespace BattleMessages {
// No record and no translated text, as outside a battle; the ROM data stays.
void Reset();
} // namespace BattleMessages

static_assert(sizeof(BattleMessageQueue) == 1224, "the message record is 1224 bytes");
static_assert(offsetof(BattleMessageQueue, slots) == 136, "slot n lies at byte 136 + 64 n");
#endif

#endif
