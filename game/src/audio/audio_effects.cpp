/*
 * Turns numbered sound requests into effect starts and keeps the returned handles in
 * gSoundEffects, so that later requests can fade, replace or refuse to repeat a sound. Cries and
 * move sounds first read a block into one of three buffers; battle effects start from a block that
 * is already loaded. Move sounds derive an effect number from move, species and kind, and may
 * queue announcer lines on the way. Numbered commands lead back into the move path or into the
 * announcer's reset. A refused or failed request returns 0, which is also the handle for no sound.
 */
#include "game/audio/audio_effects.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/block_relocate.h"
#include "game/audio/player/player_control.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/game_hooks.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

SoundEffectsState gSoundEffects;
[[maybe_unused]] const bool kSoundEffectsRegistered = Lumo::StateRecords::Register("sound effects", gSoundEffects);

namespace {

constexpr s32 kNoSystemSound = 0xFFFF;
// Sounds 1 to 165 get their effect number from MoveEffect. This one takes it straight from the
// kind and is what commands 30 to 35 play.
constexpr u32 kLastMoveSound = 166;

bool IsOneOf(std::initializer_list<u32> values, u32 v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

bool InMoveRanges(std::initializer_list<std::pair<u32, u32>> ranges, u32 v) {
    for (const auto& [lo, hi] : ranges) {
        if (v >= lo && v <= hi) {
            return true;
        }
    }
    return false;
}

// A null block gives handle 0, so callers can pass a block pointer unchecked and store the result:
// Audio_SoundPlays treats 0 as not playing.
s32 StartBlockEffect(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volume = 128, s32 pan = 128) {
    if (block == nullptr) {
        return 0;
    }
    return func_8003834C(bank, block, index, volume, pan, 0, -1);
}

s32 BattleEffect(s32 index, s32 volume = 128, s32 pan = 128) {
    return StartBlockEffect(gSoundData.D_800B4188, gSoundData.D_800B41A4, index, volume, pan);
}

// Fades a stored handle when it still plays and forgets it.
void CutHandle(s32* handle, s32 frames) {
    // A handle whose sound has already ended stays stored. That does no harm here, because the
    // next cut asks again whether it plays.
    if (Audio_SoundPlays(*handle)) {
        func_80037AC4(*handle, frames);
        *handle = 0;
    }
}

// The table starts with species 1, so species 151 is entry 150. Species 0 and numbers above 151
// give null, which callers must handle.
const SpeciesAudio* SpeciesEntry(u32 species) {
    return species >= 1 && species <= SOUND_SPECIES ? &gSoundEffects.D_80077064[species - 1] : nullptr;
}

// A species outside the table gets effect 5 here, while the style commands fall back to the first
// species' entry instead.
s32 VariantEffect(u32 species) {
    const SpeciesAudio* entry = SpeciesEntry(species);
    return entry != nullptr && entry->moveVariant == 1 ? 1 : 5;
}

// Species and moves whose voice clips a move sound lets play on.
bool KeepsVoiceClips(u32 species, u32 move, u32 kind) {
    // These species keep their clips whatever the move and kind; the species below do so only for
    // the moves listed. Species 9 with move 130 keeps them for kind 4 alone.
    if (IsOneOf({68, 91, 95, 103, 128, 144, 146}, species)) {
        return true;
    }
    switch (species) {
    case 9:
        return move == 110 || (move == 130 && kind == 4);
    case 25:
        return move == 57;
    case 76:
        return IsOneOf({57, 84, 105, 121, 130, 150}, move);
    case 113:
        return IsOneOf({39, 100, 112, 113, 115}, move);
    default:
        return false;
    }
}

// The effect of a move sound by kind, after the cuts that come first; 0 for none.
s32 MoveEffect(u32 move, u32 species, u32 kind) {
    // The cut comes before the effect is chosen, so even a kind and move that give 0 can end the
    // previous sound. Kind 5 relies on this: it starts nothing and only fades.
    switch (kind) {
    case 0:
        CutHandle(&gSoundEffects.D_800FD650, 20);
        if (move == 53 || move == 82 || move == 83) {
            return VariantEffect(species);
        }
        if (move == 120 || move == 153) {
            Announcer_QueueLine(35, 0.0f, 128);
            gAnnouncer.D_8007757C = 1;
        }
        return 1;
    case 1:
        if (move == 6 && gAnnouncer.D_8007755C == 0) {
            Announcer_QueueLine(83, 0.0f, 128);
        }
        // The empty branch is deliberate: for these moves the earlier sound plays on under the new
        // one. The tests run in order, so a move must not be added to a later list while it still
        // matches this one.
        if (InMoveRanges({{11, 13},
                          {16, 16},
                          {18, 18},
                          {47, 47},
                          {57, 57},
                          {77, 79},
                          {84, 87},
                          {95, 95},
                          {101, 101},
                          {103, 103},
                          {108, 108},
                          {114, 114},
                          {120, 120},
                          {123, 123},
                          {127, 129},
                          {139, 139},
                          {142, 142},
                          {147, 149},
                          {153, 153}},
                         move)) {
        } else if (InMoveRanges({{20, 20},
                                 {35, 35},
                                 {50, 50},
                                 {53, 53},
                                 {71, 72},
                                 {75, 75},
                                 {80, 82},
                                 {102, 102},
                                 {126, 126},
                                 {132, 132},
                                 {138, 138},
                                 {141, 141},
                                 {160, 160}},
                                move)) {
            if (Audio_SoundPlays(gSoundEffects.D_800FD650)) {
                func_80037AC4(gSoundEffects.D_800FD64C, 20);
                gSoundEffects.D_800FD650 = 0;
            }
        } else if (IsOneOf({43, 48, 59, 61, 62, 63, 109, 134, 137}, move)) {
            // A long fade for these moves; the ones in none of the lists get 2 frames, close to a
            // hard cut. Move 43 fades over 60 frames, move 44 over 2.
            CutHandle(&gSoundEffects.D_800FD650, 60);
        } else {
            CutHandle(&gSoundEffects.D_800FD650, 2);
        }
        return 2;
    case 2:
        CutHandle(&gSoundEffects.D_800FD650, 20);
        if (IsOneOf({1, 2, 3, 4, 6, 10, 11, 12, 15, 21, 22, 23, 32, 44, 68, 125, 128, 154, 158, 162, 163}, move)) {
            return 3;
        }
        if (move == 53 || move == 82 || move == 83) {
            return VariantEffect(species);
        }
        // These moves have no sound for kind 2, but the sound before them has already been faded.
        // The checks above win: move 53 returns its variant effect before this list is reached.
        if (InMoveRanges({{14, 14},
                          {54, 54},
                          {74, 74},
                          {96, 97},
                          {102, 102},
                          {104, 107},
                          {110, 116},
                          {133, 133},
                          {135, 135},
                          {144, 144},
                          {151, 151},
                          {156, 156},
                          {159, 159},
                          {164, 164}},
                         move)) {
            return 0;
        }
        return 1;
    case 3:
        CutHandle(&gSoundEffects.D_800FD650, 20);
        return 1;
    case 4:
        CutHandle(&gSoundEffects.D_800FD650, 20);
        if (IsOneOf({13, 76, 130, 143}, move)) {
            Announcer_QueueLine(82, 0.0f, 128);
            return 5;
        }
        if (move == 19 || move == 91) {
            Announcer_QueueLine(move == 19 ? 74 : 75, 0.0f, 128);
            return 5;
        }
        return 0;
    case 5:
        // Kind 5 only ends the earlier sound. The listed moves let it ring out, move 48 fades it
        // over 40 frames and the rest over 60.
        if (InMoveRanges({{13, 13},
                          {16, 16},
                          {18, 18},
                          {47, 47},
                          {57, 57},
                          {77, 79},
                          {84, 87},
                          {95, 95},
                          {103, 103},
                          {108, 109},
                          {114, 114},
                          {120, 120},
                          {123, 123},
                          {128, 129},
                          {139, 139},
                          {142, 142},
                          {147, 148},
                          {153, 153}},
                         move)) {
        } else if (move == 48) {
            CutHandle(&gSoundEffects.D_800FD650, 40);
        } else {
            CutHandle(&gSoundEffects.D_800FD650, 60);
        }
        return 0;
    default:
        return 0;
    }
}

// Reads the move's block into the next move buffer and starts effect `effect` of it.
s32 PlayMoveBlock(u32 move, s32 effect) {
    // The three buffers are used in turn, 0, 1, 2, 0, so a block stays intact until the third
    // request after it. The step is kept even when the read then fails.
    gSoundEffects.D_800FD604 = (gSoundEffects.D_800FD604 + 1) % 3;
    // A reference to the buffer's own slot: the read stops and clears the old handle through it,
    // and the new handle is stored in the same place. After a failed read it stays 0.
    s32& previous = gSoundEffects.moveBufferHandles[gSoundEffects.D_800FD604];
    AudioFxBlock* block =
        Audio_ReadBlockForReuse(&previous, gSoundData.D_800B4178, move, SOUND_DIR_CLIPS,
                                gSoundData.D_800B41C0[gSoundEffects.D_800FD604], SOUND_MOVE_BLOCK_BYTES);
    if (block == nullptr) {
        return 0;
    }
    const s32 handle = StartBlockEffect(gSoundData.D_800B4194, block, effect);
    previous = handle;
    return handle;
}

// A species out of range sounds as the first one.
const SpeciesAudio& SpeciesEntryOrFirst(u32 species) {
    const SpeciesAudio* entry = SpeciesEntry(species);
    return entry != nullptr ? *entry : gSoundEffects.D_80077064[0];
}

// The effect of one of a species' three styles of a sound; nothing for another style.
s32 StyleEffect(u8 style, const s32 (&effects)[3]) {
    // The style comes from the table as a plain byte, so a value of 3 or more must be stopped
    // before it indexes the three effects.
    return style < 3 ? BattleEffect(effects[style]) : 0;
}

s32 Command50(u32 species) {
    // Indexed by style and running downwards: style 0 plays effect 10, style 2 plays effect 8.
    static constexpr s32 kEffects[] = {10, 9, 8};
    return StyleEffect(SpeciesEntryOrFirst(species).cmd50Style, kEffects);
}

s32 Command51(u32 species) {
    static constexpr s32 kEffects[] = {7, 6, 5};
    return StyleEffect(SpeciesEntryOrFirst(species).cmd51Style, kEffects);
}

// Maps -90 to 90 degrees onto pan 0 to 244. Straight ahead, 0 degrees, gives 90 * 1.4111111 = 127;
// -45 degrees gives 63. At 90 degrees the product is 254, so the upper clamp holds the last few
// degrees at 244.
s32 AngleToPan(s32 degrees) {
    if (degrees < -90) {
        return 0;
    }
    const auto pan = static_cast<s32>(static_cast<f32>(std::min(degrees, 90) + 90) * 1.4111111f);
    return std::clamp(pan, 0, 244);
}

s32 CommentaryStart(s32 first, s32 second) {
    // The sound left by command 61 with argument 0 may still be running from the previous battle;
    // it is faded before a new commentary begins.
    CutHandle(&gAnnouncer.D_800FD738, 100);
    // Only 1 to 6 are kept and other values become 1, whereas Announcer_Reset below is given
    // second unchanged.
    gSoundData.D_80077544 = static_cast<u8>(second >= 1 && second <= 6 ? second : 1);
    // Argument 10 resets the announcer with fixed values and starts no opening sound. It has to be
    // tested before the range check, which would turn it away.
    if (first == 10) {
        Announcer_Reset(1, 1);
        return 0;
    }
    if (first < 0 || first > 8) {
        return 0;
    }
    Announcer_Reset(first, static_cast<u32>(second));
    // Mode 0 opens with effect 35, modes 1 to 8 with effects 16 to 23.
    return BattleEffect(first == 0 ? 35 : first + 15, 160);
}

s32 CommentaryEnd(s32 first, s32 second) {
    gSoundData.D_8007753C = 1;
    switch (first) {
    case 0:
        gAnnouncer.D_800FD738 = BattleEffect(29);
        return gAnnouncer.D_800FD738;
    case 1:
        return BattleEffect(30);
    case 2: {
        // One pan for each value 1 to 6 of second: 1 to 3 go from left to right, and 4 to 6 do so
        // again from other positions. Other values land at 127, near the middle.
        static constexpr s32 kPans[] = {30, 100, 170, 85, 155, 225};
        return BattleEffect(31, 128, second >= 1 && second <= 6 ? kPans[second - 1] : 127);
    }
    case 3:
        // With D_80077540 at 8 the closing effect plays alone and the music is left as it is;
        // otherwise track 20 is started with it.
        if (gSoundData.D_80077540 == 8) {
            return BattleEffect(42);
        }
        Audio_StartMusicTrack(20);
        return BattleEffect(32);
    case 4:
        if (gSoundData.D_80077540 == 0) {
            Audio_StartMusicTrack(20);
            return BattleEffect(43);
        }
        return BattleEffect(33);
    default:
        return 0;
    }
}

// Arguments 1 to 3 act alike. If the crowd sound still plays, it is adjusted rather than started a
// second time, and the result of that call is returned instead of the handle.
s32 Crowd(s32 first) {
    if (first >= 1 && first <= 3) {
        if (Audio_SoundPlays(gSoundEffects.D_800FD680)) {
            return func_80037C04(gSoundEffects.D_800FD680, 80);
        }
        gSoundEffects.D_800FD680 = BattleEffect(34, 80);
        return gSoundEffects.D_800FD680;
    }
    // Other arguments, 0 included, end the crowd sound over 90 frames.
    func_80037AC4(gSoundEffects.D_800FD680, 90);
    gSoundEffects.D_800FD680 = 0;
    return 0;
}

s32 CategoryFadeFrames(s32 frames) {
    return frames < 1 ? 1 : frames;
}

} // namespace

extern "C" {

// Sounds 23 and 15 bypass the frame list, so they are neither limited nor checked for repeats. The
// rest start at most once per audio frame, with no more than eight requests recorded;
// __amHandleFrame sets the count back to 0.
s32 Audio_PlaySystemSound(s32 id) {
    if (gSoundData.audioPortReady == 0) {
        return 0;
    }
    if (id == 23) {
        return StartBlockEffect(gSoundData.D_800B4188, gSoundData.D_800B41A0, 23);
    }
    if (id == 15) {
        // Sound 15 needs the top bit of D_80075C30, the same bit that makes __amDMA take wave
        // addresses as host memory.
        if ((gSoundData.D_80075C30 & 0x80000000u) == 0) {
            return 0;
        }
        const s32 handle = StartBlockEffect(static_cast<SoundBank*>(gSoundData.D_800FD690), gSoundData.D_800B41A0, 15);
        func_8003798C(2, 40);
        return handle;
    }
    const s32 count = gSoundEffects.D_800FD68C;
    // Only the first count entries belong to this frame. Older ids stay behind them in the array
    // and must not be compared.
    for (s32 i = 0; i < count; i++) {
        if (gSoundEffects.D_800FD628[i] == id) {
            return 0;
        }
    }
    if (count >= SOUND_FRAME_SYSTEM_SOUNDS) {
        std::fprintf(stderr, "[audio] system sound %d dropped: %d already started this frame\n", id, count);
        return 0;
    }
    gSoundEffects.D_800FD628[count] = id;
    gSoundEffects.D_800FD68C = count + 1;
    if (id < 1 || id > 37) {
        return 0;
    }
    // Sound 10 also leaves a mark that shortens the fade in Audio_FadeAndClearStoredSounds from 90
    // frames to 50.
    if (id == 10) {
        gSoundData.D_80077524 = 1;
    }
    // Battle effect 26 accompanies these sounds. Its handle is not kept, so the returned handle
    // controls the system sound alone.
    if ((id >= 18 && id <= 22) || id == 36) {
        BattleEffect(26);
    }
    s32 handle = 0;
    if (IsOneOf({1, 2, 3, 5, 6, 8}, static_cast<u32>(id))) {
        // These six ids share four slots in rotation. The fifth start comes back to the first slot
        // and fades the sound there over 1 frame, so quick menu input cannot pile up sounds
        // without limit.
        s32& slot = gSoundEffects.D_800FD610[gSoundEffects.D_800FD620];
        if (slot != 0) {
            func_80037AC4(slot, 1);
        }
        handle = func_800376E8(id);
        slot = handle;
        gSoundEffects.D_800FD620 = (gSoundEffects.D_800FD620 + 1) % 4;
    } else {
        handle = func_800376E8(id);
    }
    if (id == 10) {
        func_80037C04(handle, 224);
    }
    return handle;
}

s32 Audio_PlaySoundEffectByIdWrapper(s32 id) {
    return Audio_PlaySystemSound(id);
}

s32 Audio_PlaySystemBankSound(s32 id) {
    if (gSoundData.audioPortReady == 0) {
        return 0;
    }
    return StartBlockEffect(gSoundData.D_800B418C, gSoundData.D_800B41A8, id);
}

// Reads the species' block into the next of three cry buffers and starts the effects of the style.
// If that buffer's cry still plays, the new request is dropped rather than the old cry stopped,
// since reading would overwrite data in use.
s32 Audio_PlayCry(u32 species, u32 style) {
    Port_SoundLog("cry", static_cast<int>(species), static_cast<int>(style));
    if (species < 1 || species > SOUND_SPECIES || gSoundData.audioPortReady == 0 || gSoundData.D_80077528 != 0) {
        return 0;
    }
    gSoundEffects.D_80077520 = (gSoundEffects.D_80077520 + 1) % 3;
    const s32 buffer = gSoundEffects.D_80077520;
    if (Audio_SoundPlays(gSoundEffects.D_800FD5F8[buffer])) {
        // Adding 2 modulo 3 takes the step back: from 1 the ring moved to 2, and (2 + 2) % 3 is 1
        // again. The next request then tries the same buffer.
        gSoundEffects.D_80077520 = (gSoundEffects.D_80077520 + 2) % 3;
        return 0;
    }
    AudioFxBlock* block = gSoundData.D_800B41B0[buffer];
    if (Audio_ReadItemBlock(gSoundData.D_800B4174, species, SOUND_DIR_MOVES, block, SOUND_CRY_BLOCK_BYTES) == 0) {
        return 0;
    }
    // The read has just replaced the block's contents, so relocation is needed after each read and
    // before the first effect start from it.
    Block_RelocateSelf(block);
    s32& stored = gSoundEffects.D_800FD5F8[buffer];
    switch (style) {
    case 0:
        stored = StartBlockEffect(gSoundData.D_800B4190, block, 1, 160);
        return stored;
    case 1: {
        // Two starts of effect 4, panned to either side of the middle at 80 and 176 and given
        // slightly different values of 5.0 and 6.0. The handle of the left one is stored and
        // returned.
        stored = StartBlockEffect(gSoundData.D_800B4190, block, 4, 120, 80);
        func_80037D4C(stored, 5.0f);
        func_80037E84(stored, 60);
        const s32 other = StartBlockEffect(gSoundData.D_800B4190, block, 4, 120, 176);
        func_80037D4C(other, 6.0f);
        func_80037E84(other, 60);
        return stored;
    }
    case 2:
        stored = StartBlockEffect(gSoundData.D_800B4190, block, 2, 112);
        func_80037D4C(stored, -1.0f);
        func_80037DF4(stored, 112);
        return stored;
    case 3:
        stored = StartBlockEffect(gSoundData.D_800B4190, block, 2, 160);
        // The handle of effect 15 is shared with the announcer. The running one is faded before
        // the slot is overwritten, as its handle would otherwise be lost.
        func_80037AC4(gAnnouncer.D_800775A8, 80);
        gAnnouncer.D_800775A8 = BattleEffect(15);
        return stored;
    case 4:
        // The caller gets 0 although the cry plays. The handle is still stored, so the buffer
        // counts as busy until the cry ends.
        stored = StartBlockEffect(gSoundData.D_800B4190, block, 1, 160);
        return 0;
    case 5:
        stored = StartBlockEffect(gSoundData.D_800B4190, block, 3);
        return stored;
    default:
        return 0;
    }
}

// Cuts voice clips first, then picks the effect, which cuts earlier move sounds, and only then
// reads and starts the new block. Clips are therefore faced with the cut even when the kind turns
// out to have no sound.
s32 Audio_PlayMoveSound(u32 move, u32 species, u32 kind) {
    if (move < 1 || move > kLastMoveSound || gSoundData.audioPortReady == 0 || gSoundData.D_80077528 != 0) {
        return 0;
    }
    if (!KeepsVoiceClips(species, move, kind)) {
        for (s32& clip : gAnnouncer.D_800FD670) {
            CutHandle(&clip, 15);
        }
    }
    // Kind 0 gives effect 1 and kind 5 gives effect 6. These handles are not stored as the last
    // move sound, so the cuts for later moves leave them alone; only reuse of their buffer stops
    // them.
    if (move == kLastMoveSound) {
        return PlayMoveBlock(move, static_cast<s32>(kind) + 1);
    }
    if (kind > 5) {
        return 0;
    }
    const s32 effect = MoveEffect(move, species, kind);
    if (effect == 0) {
        return 0;
    }
    const s32 handle = PlayMoveBlock(move, effect);
    gSoundEffects.D_800FD64C = handle;
    // A kind 1 sound is recorded as the last move sound only. The cuts in MoveEffect that go
    // through D_800FD650 do not reach it, but Audio_FadeAndClearStoredSounds does.
    if (kind != 1) {
        gSoundEffects.D_800FD650 = handle;
    }
    // Some moves add a second sound on top of the block's own. Moves 133 and 156 arrive here only
    // as kind 0, because MoveEffect gives 0 for them as kind 2 and the function has already
    // returned.
    if (kind == 0 || kind == 2) {
        if (move == 45 || move == 46) {
            Audio_PlayCry(species, 0);
        } else if (move == 156) {
            Audio_PlayCommand(50, static_cast<s32>(species), 0);
        } else if (move == 133) {
            BattleEffect(14);
        }
    }
    return handle;
}

s32 Audio_PlayMoveSoundKind1(u32 move, u32 kind) {
    return Audio_PlayMoveSound(move, 1, kind);
}

// Command numbers without a case return 0, like the refused ones. The log call comes first, so
// refused commands are logged as well.
s32 Audio_PlayCommand(u32 id, s32 first, s32 second) {
    Port_SoundLog("cmd", static_cast<int>(id), first);
    if (gSoundData.D_80077528 != 0 || id > 87 || gSoundData.audioPortReady == 0) {
        return 0;
    }
    switch (id) {
    case 0:
        // A repeated command 0 is ignored until its sound has ended. Command 4 starts the same
        // effect without this check.
        if (Audio_SoundPlays(gSoundEffects.D_800FD654)) {
            return 0;
        }
        gSoundEffects.D_800FD654 = BattleEffect(1, 112);
        return gSoundEffects.D_800FD654;
    case 1:
        return BattleEffect(2, 128, AngleToPan(first));
    case 2:
        // Command 2 takes over from command 3: the sound started there is faded as this effect
        // begins.
        CutHandle(&gSoundEffects.D_800FD66C, 20);
        return BattleEffect(3);
    case 3:
        gSoundEffects.D_800FD66C = BattleEffect(4);
        return gSoundEffects.D_800FD66C;
    case 4:
        gSoundEffects.D_800B3CE4 = BattleEffect(1);
        return gSoundEffects.D_800B3CE4;
    case 6:
    case 7:
    case 8:
        // Commands 6 to 8 use the style of species 3, and 15 to 17 that of species 2; the
        // arguments are ignored.
        return Command51(3);
    case 15:
    case 16:
    case 17:
        return Command50(2);
    case 18:
    case 19:
    case 20:
        return BattleEffect(static_cast<s32>(id) - 7);
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return Audio_PlayMoveSound(kLastMoveSound, 1, id - 30);
    case 50:
        return Command50(static_cast<u32>(first));
    case 51:
        return Command51(static_cast<u32>(first));
    case 60:
        return CommentaryStart(first, second);
    case 61:
        return CommentaryEnd(first, second);
    case 70:
        return Crowd(first);
    case 80: {
        // The same sound is started twice, at pan 96 and pan 160, to spread it across both sides.
        // Only the first handle is returned. Command 82 does the same with effect 39.
        const s32 handle =
            StartBlockEffect(gSoundData.D_800B418C, gSoundData.D_800B41A8, gSoundData.D_80077540, 255, 96);
        StartBlockEffect(gSoundData.D_800B418C, gSoundData.D_800B41A8, gSoundData.D_80077540, 255, 160);
        if (gSoundData.D_80077530 == 0) {
            gSoundData.D_800FD608 = Audio_StartMusicTrack(14);
        }
        return handle;
    }
    case 81:
        return BattleEffect(36);
    case 82: {
        const s32 handle = BattleEffect(39, 255, 96);
        BattleEffect(39, 255, 160);
        BattleEffect(26);
        return handle;
    }
    case 87:
        return BattleEffect(41, 255);
    default:
        return 0;
    }
}

// Except for 5, the category is the number of the command that stored the handle. The result 1
// means that the category exists, not that a sound was playing.
s32 Audio_StopSoundByCategory(s32 category, s32 frames) {
    s32* handle = nullptr;
    s32 fade = 0;
    switch (category) {
    case 0:
        handle = &gSoundEffects.D_800FD654;
        fade = CategoryFadeFrames(frames);
        break;
    case 3:
        handle = &gSoundEffects.D_800FD66C;
        fade = 60;
        break;
    case 4:
        handle = &gSoundEffects.D_800B3CE4;
        fade = CategoryFadeFrames(frames);
        break;
    case 5:
        // For category 5 the second argument is a slot number from 1 to 4 instead of a fade
        // length, and the fade is fixed at 10 frames.
        if (frames < 1 || frames > 4) {
            return 0;
        }
        handle = &gSoundEffects.D_800FD658[frames - 1];
        fade = 10;
        break;
    case 61:
        handle = &gAnnouncer.D_800FD738;
        fade = 120;
        break;
    case 70:
        handle = &gSoundEffects.D_800FD680;
        fade = CategoryFadeFrames(frames);
        break;
    default:
        return 0;
    }
    func_80037AC4(*handle, fade);
    *handle = 0;
    return 1;
}

void Audio_FadeAndClearStoredSounds(void) {
    const s32 frames = gSoundData.D_80077524 != 0 ? 50 : 90;
    // Both handles are faded because they can differ: after a kind 0 sound followed by a kind 1
    // sound, the first sits in D_800FD650 and the second in D_800FD64C. After other kinds they are
    // the same.
    func_80037AC4(gSoundEffects.D_800FD64C, frames);
    func_80037AC4(gSoundEffects.D_800FD650, frames);
    gSoundEffects.D_800FD64C = 0;
    gSoundEffects.D_800FD650 = 0;
}

void Audio_CreateFrameTaskWrapper(void) {
    Audio_FadeAndClearStoredSounds();
}

// Despite its name, the called function serves here as the query: a result other than 0 counts as
// still playing.
s32 Audio_SoundPlays(s32 handle) {
    return handle != 0 && Audio_QueueSetMonoOutputCommand(handle) != 0 ? 1 : 0;
}

void Audio_StopSoundBeforeReuse(s32 handle) {
    if (handle == 0) {
        return;
    }
    // A fade of 0 frames ends the channels at the next frame, which reads the streams first: hold the note and
    // drop the side streams so that nothing more is read.
    func_80037AC4(handle, 0);
    // One sound can occupy several channels under the same handle, so the search goes on after the
    // first match.
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t& channel = gPlayer.D_800B3640[i];
        if (channel.handle == handle) {
            channel.note_duration = 0x7FFF;
            channel.pvolumebase = nullptr;
            channel.ppitchbendbase = nullptr;
        }
    }
}

// The order matters: stop the old sound, clear its handle, then read. The handle is cleared even
// if the read fails, so nobody later takes the buffer's old sound for a running one.
AudioFxBlock* Audio_ReadBlockForReuse(s32* handle, const u32* table, u32 item, s32 next, AudioFxBlock* block,
                                      s32 capacity) {
    if (Audio_SoundPlays(*handle)) {
        Audio_StopSoundBeforeReuse(*handle);
    }
    *handle = 0;
    if (Audio_ReadItemBlock(table, item, next, block, capacity) == 0) {
        return nullptr;
    }
    Block_RelocateSelf(block);
    return block;
}

// Forgets handles without stopping their sounds, so it suits a point where nothing needs to be
// faded any more. The species table is kept, unlike in SoundEffects::Reset.
void SoundEffects_ClearState(void) {
    std::fill(std::begin(gSoundEffects.D_800FD610), std::end(gSoundEffects.D_800FD610), 0);
    gSoundEffects.D_800FD620 = 0;
    std::fill(std::begin(gSoundEffects.D_800FD628), std::end(gSoundEffects.D_800FD628), kNoSystemSound);
    gSoundEffects.D_800FD68C = 0;
    std::fill(std::begin(gSoundEffects.D_800FD5F8), std::end(gSoundEffects.D_800FD5F8), 0);
    gSoundEffects.D_80077520 = 0;
    gSoundEffects.D_800FD604 = 0;
    gSoundEffects.D_800FD64C = 0;
    gSoundEffects.D_800FD650 = 0;
    gSoundEffects.D_800FD654 = 0;
    gSoundEffects.D_800FD66C = 0;
    gSoundEffects.D_800B3CE4 = 0;
    gSoundEffects.D_800FD680 = 0;
    std::fill(std::begin(gSoundEffects.D_800FD658), std::end(gSoundEffects.D_800FD658), 0);
    std::fill(std::begin(gSoundEffects.moveBufferHandles), std::end(gSoundEffects.moveBufferHandles), 0);
}

} // extern "C"

void SoundEffects::Reset() {
    gSoundEffects = {};
}
