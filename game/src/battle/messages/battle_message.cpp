/*
 * Formats battle messages and captions into 64-byte texts and reveals them step by step.
 * BattleMessage_FormatArgs fills a slot with a kind and a text, BattleMessage_ShowForSide copies
 * that text to fullText and passes the kind to the announcer, and BattleMessage_TickTypewriter
 * reveals it into shownText and draws it. Captions share the formatter and typewriter but keep
 * their texts in the participant. Battle_AllocMessageQueues has to come first, as messages are
 * dropped while there is no record. The translation layer is told of each text when it is
 * formatted, and asked for the translation when it is drawn.
 */
#include "game/battle/messages/battle_message.h"

#include "game/audio/announcer.h"
#include "game/battle/battle_faults.h"
#include "game/battle/messages/battle_hud.h"
#include "game/battle/participants.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"
#include "port/text/unicode_font.h"

#include <array>
#include <cstdarg>
#include <cstring>

BattleMessagesState gBattleMessages;
// The initialiser does the registering before the battle code runs; the bool itself is not read,
// hence maybe_unused.
[[maybe_unused]] const bool kBattleMessagesRegistered =
    Lumo::StateRecords::Register("battle messages", gBattleMessages);
// The battle data's message templates and text block (the data lifting fills them; tests stand in for it): not run
// state.
const char* gBattleMessageTemplates[BATTLE_MESSAGE_TEMPLATE_COUNT] = {};
u8 gBattleTextBlock[BATTLE_TEXT_BLOCK_SIZE] = {};

namespace {

// 63, the last index of a 64-byte text, which is kept for the closing 0.
constexpr s32 kTextRoom = BATTLE_TEXT_BYTES - 1;
// Slots 7 and 8 hold the residual lines, which outlive the clearing before an action.
constexpr s32 kResidualSlots[] = {7, 8};
constexpr s32 kTranslatedBytes = BATTLE_TRANSLATED_BYTES;
// The most text arguments a template takes.
constexpr s32 kNoteArguments = 4;
constexpr u8 kGeneralMessage = 0x80;

// Null until Battle_AllocMessageQueues succeeds and again after Reset, so callers check it before
// use.
BattleMessageQueue* MessageRecord() {
    return gBattleMessages.battleMessageQueues[0];
}

struct BattleFormattedText {
    // Bytes written, without the closing 0.
    u32 length = 0;
    bool cut = false;     // an argument or the whole text ran past its room
    bool missing = false; // "%s" without an argument left
};

// "%s" takes the next argument, at most its limit; "%" and any other character are left out; a "%" that ends the
// format is left out too. Stops at the room, so nothing past the format's end or the room is read.
BattleFormattedText FormatBattleText(char* destination, u32 capacity, const char* format, const BattleTextArg* args,
                                     s32 count) {
    BattleFormattedText result;
    // One byte is kept for the closing 0. A capacity of 0 would wrap to a huge room, so callers
    // must pass at least 1; Battle_SimpleStringFormatArgs turns 0 away itself.
    const u32 room = capacity - 1;
    s32 next = 0;
    const char* f = format != nullptr ? format : "";
    while (*f != '\0' && result.length < room) {
        if (*f != '%') {
            destination[result.length++] = *f++;
            continue;
        }
        const char conversion = f[1];
        if (conversion == '\0') {
            // Moves onto the closing 0, so the test after the loop does not take the dropped "%"
            // for cut text.
            f++;
            break;
        }
        f += 2;
        // Both characters are already passed, so "100%%" comes out as "100".
        if (conversion != 's') {
            continue;
        }
        if (next >= count) {
            result.missing = true;
            continue;
        }
        const BattleTextArg& arg = args[next++];
        u32 i = 0;
        // A null text uses up its argument but writes nothing and does not count as cut. The limit
        // is tested before the byte is read, so a field without a 0 is not read past its end.
        while (arg.text != nullptr && i < arg.limit && arg.text[i] != '\0' && result.length < room) {
            destination[result.length++] = arg.text[i++];
        }
        // Reaching the limit counts as cut, since the byte after it may lie outside the field and
        // is not looked at. With a limit of 13, a name of 12 characters and its 0 is whole, while
        // 13 characters without a 0 are all copied and still set the flag. The second half catches
        // an argument stopped by the destination's room.
        if (arg.text != nullptr && (i == arg.limit || (i < arg.limit && arg.text[i] != '\0'))) {
            result.cut = true;
        }
    }
    if (*f != '\0') {
        result.cut = true;
    }
    destination[result.length] = '\0';
    return result;
}

// Whether every directive of the format is "%s", as the translation layer must read the same arguments.
bool OnlyTextDirectives(const char* format, s32* texts) {
    *texts = 0;
    for (const char* f = format; *f != '\0'; f++) {
        if (*f != '%') {
            continue;
        }
        // Even "%%" fails here, although FormatBattleText merely drops it.
        if (f[1] != 's') {
            return false;
        }
        ++*texts;
        f++;
    }
    return true;
}

// Exists to turn plain pointers into the va_list that Port_Text_NoteFormatted takes.
void NoteWithTexts(const char* destination, const char* format, ...) {
    va_list texts;
    va_start(texts, format);
    Port_Text_NoteFormatted(destination, format, texts);
    va_end(texts);
}

// Tells the translation layer what `destination` now holds, with each argument as a text ended within its limit.
void NoteFormattedText(const char* destination, const char* format, const BattleTextArg* args, s32 count) {
    if (format == nullptr || Port_Text_GetLanguage() == PORT_LANG_ORIGINAL) {
        return;
    }
    s32 texts = 0;
    if (!OnlyTextDirectives(format, &texts) || texts > kNoteArguments) {
        Battle_ReportFault(BattleFault::FormatArguments,
                           "battle: a message template takes other arguments than texts; it is shown untranslated");
        return;
    }
    std::array<std::array<char, BATTLE_TEXT_BYTES>, kNoteArguments> copies{};
    // Arguments that are null or not given stay "", so all four pointers can be passed whatever
    // the count.
    std::array<const char*, kNoteArguments> pointers{"", "", "", ""};
    for (s32 i = 0; i < count && i < kNoteArguments; i++) {
        const BattleTextArg& arg = args[i];
        if (arg.text == nullptr) {
            continue;
        }
        const u32 limit = arg.limit < kTextRoom ? arg.limit : kTextRoom;
        const size_t length = strnlen(arg.text, limit);
        // A 0 within the limit means the text can be passed as it is. Otherwise it is copied and
        // ended: a 13-byte nickname without a 0 gets one at index 13. The limit is at most 63, so
        // the 0 fits in the 64-byte copy.
        if (length < limit) {
            pointers[i] = arg.text;
        } else {
            std::memcpy(copies[i].data(), arg.text, length);
            copies[i][length] = '\0';
            pointers[i] = copies[i].data();
        }
    }
    NoteWithTexts(destination, format, pointers[0], pointers[1], pointers[2], pointers[3]);
}

// Faults are only reported; the destination still holds a usable text with its 0.
u32 FormatReported(char* destination, u32 capacity, const char* format, const BattleTextArg* args, s32 count) {
    const BattleFormattedText text = FormatBattleText(destination, capacity, format, args, count);
    if (text.cut) {
        Battle_ReportFault(BattleFault::LongText, "battle: a message text or name ran past its room; it is cut");
    }
    if (text.missing) {
        Battle_ReportFault(BattleFault::FormatArguments,
                           "battle: a message template asks for more texts than it was given; they are left out");
    }
    return text.length;
}

u8 SpeakerPortOfSide(s32 side) {
    // Falls back to port 0 when the side is out of range, has no participant or shows no roster.
    const ActiveVorplin* participant =
        side >= 0 && side < BATTLE_SIDES ? gBattleParticipants.activeVorplin[side] : nullptr;
    if (participant == nullptr || participant->side == nullptr) {
        return 0;
    }
    const s32 shown = participant->thumbnail.shownTeamMemberIndex;
    const TeamRoster* roster = shown == 0 || shown == 1 ? participant->side->teamMember[shown] : nullptr;
    return roster != nullptr ? roster->controllerPort : 0;
}

u8 PortOfRoster(const TeamRoster* roster) {
    return roster != nullptr ? roster->controllerPort : 0;
}

} // namespace

extern "C" {

s32 Battle_AllocMessageQueues(void) {
    void* block = MainPool_Alloc(sizeof(BattleMessageQueue), MAIN_POOL_SIDE_LEFT);
    if (block == nullptr) {
        SPDLOG_ERROR("battle: no room in the main pool for the message record");
        return 0;
    }
    // Zeroing leaves each slot with kind 0 and an empty text, and nothing being shown.
    std::memset(block, 0, sizeof(BattleMessageQueue));
    gBattleMessages.battleMessageQueues[0] = static_cast<BattleMessageQueue*>(block);
    return 1;
}

void BattleScene_ResetMessageQueue(void) {
    Battle_ClearMessageCursor();
}

void Battle_ClearMessageCursor(void) {
    BattleMessageQueue* queue = MessageRecord();
    if (queue == nullptr) {
        return;
    }
    // Touches only the message on show; prepared slots and the speaker's port stay.
    queue->revealIndex = 0;
    queue->fullText[0] = queue->fullText[1] = '\0';
    queue->shownText[0] = queue->shownText[1] = '\0';
}

void Battle_ClearAllMessageQueues(void) {
    BattleMessageQueue* queue = MessageRecord();
    if (queue == nullptr) {
        return;
    }
    for (s32 slot = 0; slot < BATTLE_MESSAGE_SLOTS; slot++) {
        if (slot == kResidualSlots[0] || slot == kResidualSlots[1]) {
            continue;
        }
        // Clearing the kind and the first text byte is enough for the slot to read as empty; older
        // bytes remain behind them.
        queue->slots[slot][0] = 0;
        queue->slots[slot][1] = 0;
    }
}

char* BattleMessage_SlotText(s32 slot) {
    BattleMessageQueue* queue = MessageRecord();
    if (queue == nullptr || slot < 0 || slot >= BATTLE_MESSAGE_SLOTS) {
        return nullptr;
    }
    // Points at byte 1 of the slot, so the kind lies just before the returned text;
    // BattleMessage_FormatArgs relies on this.
    return reinterpret_cast<char*>(&queue->slots[slot][1]);
}

u8 BattleMessage_SlotKind(s32 slot) {
    const BattleMessageQueue* queue = MessageRecord();
    return queue != nullptr && slot >= 0 && slot < BATTLE_MESSAGE_SLOTS ? queue->slots[slot][0] : 0;
}

const char* BattleMessage_Template(s32 id) {
    const char* text = id >= 0 && id < BATTLE_MESSAGE_TEMPLATE_COUNT ? gBattleMessageTemplates[id] : nullptr;
    if (text == nullptr) {
        // The caller gets an empty string instead of null, so it can format the result without a
        // check.
        Battle_ReportFault(BattleFault::MissingText, "battle: message {} has no template; it is left empty", id);
        return "";
    }
    return text;
}

void BattleMessage_FormatArgs(s32 slot, s8 kind, const char* format, const BattleTextArg* args, s32 count) {
    char* text = BattleMessage_SlotText(slot);
    if (text == nullptr) {
        return;
    }
    text[-1] = static_cast<char>(kind);
    // The capacity is 63 because the kind takes the slot's first byte: 62 characters and the 0 fit
    // in bytes 1 to 63.
    FormatReported(text, BATTLE_TEXT_BYTES - 1, format, args, count);
    NoteFormattedText(text, format, args, count);
}

u32 Battle_SimpleStringFormatArgs(char* destination, u32 capacity, const char* format, const BattleTextArg* args,
                                  s32 count) {
    if (destination == nullptr || capacity == 0) {
        return 0;
    }
    return FormatReported(destination, capacity, format, args, count);
}

void BattleMessage_ShowForSide(s32 slot, s32 side) {
    BattleMessageQueue* queue = MessageRecord();
    const char* text = BattleMessage_SlotText(slot);
    if (queue == nullptr || text == nullptr) {
        return;
    }
    // Must come before the copy, as it empties fullText; it also starts the reveal again from the
    // first character.
    Battle_ClearMessageCursor();
    queue->speakerPort = SpeakerPortOfSide(side);
    // The slot's own room: its text is read no further than its last byte.
    Battle_SimpleStringFormatArgs(queue->fullText, BATTLE_TEXT_BYTES - 1, text, nullptr, 0);
    // The translation is looked up by fullText when drawing, so what was noted for the slot's text
    // has to be passed on to it.
    Port_Text_NoteSame(queue->fullText, text);
    const u8 kind = queue->slots[slot][0];
    // BattleMessage_Send stores the message id as the kind: id 133 is kept as byte 0x85, whose bit
    // 7 marks a general message and whose low bits give 5. Id 5 has the bit clear and goes out as
    // side message 5.
    if ((kind & kGeneralMessage) != 0) {
        Announcer_CommentOnMessage(kind & ~kGeneralMessage);
    } else {
        Announcer_CommentOnSideMessage(kind);
    }
    // The text stays in the slot, but showing it again passes kind 0, which asks for no comment.
    queue->slots[slot][0] = 0;
}

void BattleMessage_TickTypewriter(void) {
    BattleMessageQueue* queue = MessageRecord();
    if (queue == nullptr) {
        return;
    }
    queue->revealIndex = Battle_TypewriterStep(queue->fullText, queue->shownText, queue->revealIndex);
    // An empty text still goes through the step above, which keeps shownText empty, but no box is
    // drawn.
    if (queue->fullText[0] != '\0') {
        BattleMessage_DrawBox(queue->speakerPort, BATTLE_MESSAGE_BOX_X, BATTLE_MESSAGE_BOX_Y,
                              Port_BattleText_Shown(queue->fullText, queue->revealIndex, queue->shownText));
    }
}

void BattleMessage_UnusedNopA(void) {}

void BattleMessage_UnusedNopB(void) {}

void ActiveVorplin_ShowCaptionArgs(ActiveVorplin* participant, const char* format, const BattleTextArg* args,
                                   s32 count) {
    CrinCaptionState& caption = participant->captionState;
    if (BattleMessageQueue* queue = MessageRecord(); queue != nullptr) {
        const s32 teamMember = participant->state.menuTeamMemberIndex;
        const TeamRoster* roster =
            participant->side != nullptr && teamMember < 2 ? participant->side->teamMember[teamMember] : nullptr;
        // Sets the colour port of the message box, not of the caption; the caption's box takes its
        // port from the participant's teamRoster when drawn.
        queue->speakerPort = PortOfRoster(roster);
    }
    // The reveal index is left as it is; ActiveVorplin_ClearCaption is what puts it back to 0.
    caption.active = 1;
    FormatReported(caption.fullText, sizeof caption.fullText, format, args, count);
    NoteFormattedText(caption.fullText, format, args, count);
}

void ActiveVorplin_TickCaptionTypewriter(ActiveVorplin* participant) {
    CrinCaptionState& caption = participant->captionState;
    caption.revealIndex = Battle_TypewriterStep(caption.fullText, caption.shownText, caption.revealIndex);
    if (caption.fullText[0] == '\0') {
        return;
    }
    const bool side0 = BattleScene_GetParticipantSideIndex(participant) == 0;
    BattleHud_DrawCaptionBox(PortOfRoster(participant->teamRoster),
                             side0 ? BATTLE_CAPTION_SIDE0_X : BATTLE_CAPTION_SIDE1_X,
                             side0 ? BATTLE_CAPTION_SIDE0_Y : BATTLE_CAPTION_SIDE1_Y,
                             Port_BattleText_Shown(caption.fullText, caption.revealIndex, caption.shownText));
}

void ActiveVorplin_ClearCaption(ActiveVorplin* participant) {
    CrinCaptionState& caption = participant->captionState;
    caption.active = 0;
    caption.revealIndex = 0;
    caption.fullText[0] = '\0';
    caption.shownText[0] = '\0';
}

s32 Battle_TypewriterStep(const char* full, char* shown, s32 revealIndex) {
    // The last byte of a text holds its 0; a reveal never passes it.
    s32 i = revealIndex < 0 ? 0 : revealIndex > kTextRoom ? kTextRoom : revealIndex;
    char ch = full[i];
    // At the end the same index comes back, so further calls change nothing.
    if (ch == '\0' || i == kTextRoom) {
        shown[i] = '\0';
        return i;
    }
    // A space or line break is shown together with what follows it, so no step goes by on a blank
    // alone.
    if (ch == ' ' || ch == '\n') {
        shown[i++] = ch;
        ch = full[i];
        if (ch == '\0' || i == kTextRoom) {
            shown[i] = '\0';
            return i;
        }
    }
    shown[i] = ch;
    const u8 byte = static_cast<u8>(ch);
    // Bytes 0x21 to 0x3F, which include digits and "!", are revealed singly; others bring the next
    // byte along. "Go 5!" shows "Go", then "Go 5", then "Go 5!", with indices 2, 4 and 5. The
    // tests on i + 1 keep a pair from running over the text's end or its last byte.
    if ((byte >= 0x21 && byte <= 0x3F) || full[i + 1] == '\0' || i + 1 == kTextRoom) {
        i += 1;
    } else {
        shown[i + 1] = full[i + 1];
        i += 2;
    }
    shown[i] = '\0';
    return i;
}

const char* Port_BattleText_Shown(const char* full, s32 cursor, const char* shown) {
    if (Port_Text_GetLanguage() == PORT_LANG_ORIGINAL) {
        return shown;
    }
    const char* translation = full[0] != '\0' ? Port_Text_Utf8Of(full) : nullptr;
    if (translation == nullptr) {
        return "";
    }
    s32 points = 0;
    for (const char* p = translation; Port_Utf8Next(&p) != 0;) {
        points++;
    }
    const s32 length = static_cast<s32>(strnlen(full, BATTLE_TEXT_BYTES));
    // The share is rounded up, so a started reveal shows something at once. With 10 bytes of text
    // and 25 code points, cursor 1 gives 3 points, cursor 4 gives 10 and cursor 10 gives all 25.
    // The length is at least 1 here, because an empty text has already returned.
    const s32 wanted = cursor >= length ? points : (points * cursor + length - 1) / length;
    // Switching buffers keeps the previous result intact for one more call; the second call after
    // it writes over it.
    gBattleMessages.translatedLast ^= 1;
    std::array<char, kTranslatedBytes>& out = gBattleMessages.translatedBuffers[gBattleMessages.translatedLast];
    const char* end = translation;
    for (s32 n = 0; n < wanted; n++) {
        const char* next = end;
        // Steps by whole code points and stops at 511 bytes, so a long translation is not cut
        // inside a character and the 0 still fits.
        if (Port_Utf8Next(&next) == 0 || next - translation > kTranslatedBytes - 1) {
            break;
        }
        end = next;
    }
    const size_t bytes = static_cast<size_t>(end - translation);
    std::memcpy(out.data(), translation, bytes);
    out[bytes] = '\0';
    return out.data();
}

} // extern "C"

namespace BattleMessages {

void Reset() {
    // Only the pointer to the record is dropped; its memory is not returned to the pool here.
    gBattleMessages = {};
}

} // namespace BattleMessages
