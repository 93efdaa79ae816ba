/*
 * Loads the game's sound data from the ROM into one fixed heap and starts music from it.
 * Audio_LoadSoundData has to run first: it carves the buffers, reads the directory of sections,
 * follows it to each table and bank, sets up the player and raises audioPortReady last. Compressed
 * data passes through a single staging buffer before it is decompressed into its own buffer. Music
 * tracks share one track buffer as well, so loading a track replaces the one before it.
 */
#include "game/audio/audio_sound_data.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/block_relocate.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/player/player_control.h"
#include "game/runtime/rom_device.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/audio/audio_out.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

SoundDataState gSoundData;
[[maybe_unused]] const bool kSoundDataRegistered = Lumo::StateRecords::Register("sound data", gSoundData);

namespace {

constexpr s32 kSoundDataRate = 32000;
// Bit 31 of D_80075C30: set once Audio_LoadWaveTablesAndMusic has put a bank's samples in host
// memory, cleared by Audio_ClearWaveDataLoaded.
constexpr u32 kHostWaveFlag = 0x80000000u;
constexpr s32 kSoundPlayerChannels = 24;
// How many of the record's buffers are published; atomic, so kept beside the record.
std::atomic<int> sSoundDataBufferCount{0};

// Gives the bytes left from an address to the end of its buffer: 100 bytes into a buffer of 256
// gives 156. An address outside the published buffers gives 0. The acquire load pairs with the
// release store in SoundBuffer, so a counted range is seen complete.
size_t SoundBufferExtent(const void* address) {
    const auto* p = static_cast<const u8*>(address);
    const int count = sSoundDataBufferCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; i++) {
        const SoundBufferRange& range = gSoundData.buffers[i];
        if (p >= range.start && p < range.start + range.size) {
            return static_cast<size_t>(range.start + range.size - p);
        }
    }
    return 0;
}

// A fixed buffer of the heap that the decoder may write, known to it by its exact size so that a block too big
// for it is refused instead of running into its neighbour.
void* SoundBuffer(s32 bytes) {
    void* p = alHeapAlloc(&gSoundData.D_800B41F8, 1, bytes);
    const int count = sSoundDataBufferCount.load(std::memory_order_relaxed);
    // A full range table fails just like a full heap: the caller gets null and incomplete is set,
    // which later keeps Audio_LoadSoundData from raising audioPortReady.
    if (p != nullptr && count < kSoundBuffers) {
        std::memset(p, 0, static_cast<size_t>(bytes));
        gSoundData.buffers[count] = {static_cast<const u8*>(p), static_cast<size_t>(bytes)};
        // The count goes up only after the range is written, so a reader on another thread can't
        // pick up a half-filled entry.
        sSoundDataBufferCount.store(count + 1, std::memory_order_release);
    } else {
        p = nullptr;
        std::fprintf(stderr, "[audio] sound heap full: %d bytes wanted\n", bytes);
        gSoundData.incomplete = true;
    }
    return p;
}

// Reads [start, end) of the ROM into dst when it fits capacity.
bool ReadSoundRom(u32 start, u32 end, void* dst, u32 capacity) {
    // The order of start and end is tested before the subtraction, which is unsigned and would
    // wrap to a huge size. An empty range succeeds without a read.
    if (dst == nullptr || end < start || end - start > capacity) {
        std::fprintf(stderr, "[audio] ROM range 0x%x-0x%x refused: it does not fit a buffer of %u bytes\n", start, end,
                     capacity);
        return false;
    }
    if (end > start) {
        Rom_DmaRead(start, reinterpret_cast<uintptr_t>(dst), end - start);
    }
    return true;
}

// Reads a compressed ROM range through the staging buffer and decompresses it into dst.
bool ReadCompressedSound(u32 start, u32 end, void* dst, s32 capacity) {
    // Decompression runs only if the ROM read went through. The staging bytes last just until the
    // next call, which writes over them.
    if (!ReadSoundRom(start, end, gSoundData.D_800B41F0, SOUND_STAGING_BYTES) ||
        Audio_CopyDataWithCacheSync(gSoundData.D_800B41F0, dst, capacity) == 0) {
        gSoundData.incomplete = true;
        return false;
    }
    return true;
}

// A table of `head` leading words (the count among them at countIndex) and count offsets: read, swapped and made
// absolute except the count.
u32* ReadSoundTable(u32 rom, s32 countIndex) {
    // Three leading words are read first, only to learn the count; the whole table is read again
    // once its size is known.
    u32 head[3] = {};
    Rom_DmaRead(rom, reinterpret_cast<uintptr_t>(head), sizeof head);
    const u32 count = __builtin_bswap32(head[countIndex]);
    // Bounds the count by the words the whole heap could hold, which keeps a corrupt value out of
    // the signed size arithmetic below. SoundBuffer still decides whether the table fits.
    const u32 maxCount = (SOUND_HEAP_BYTES / 4);
    if (count > maxCount) {
        std::fprintf(stderr, "[audio] sound table at 0x%x refused: %u entries\n", rom, count);
        gSoundData.incomplete = true;
        return nullptr;
    }
    // Three leading words plus one offset per entry: a count of 4 makes 7 words, or 28 bytes.
    const s32 words = static_cast<s32>(count) + 3;
    auto* table = static_cast<u32*>(SoundBuffer(words * 4));
    if (table == nullptr) {
        return nullptr;
    }
    Rom_DmaRead(rom, reinterpret_cast<uintptr_t>(table), static_cast<u32>(words) * 4);
    Block_SwapWords(table, static_cast<u32>(words));
    for (s32 i = 0; i < words; i++) {
        if (i != countIndex) {
            table[i] += rom;
        }
    }
    return table;
}

// The three words are the starts of the effect block, the bank and the samples, and each start
// also ends the part before it. With words 0x10, 0x50 and 0x90 at ROM 0x1000, the block is
// 0x1010-0x1050, the bank 0x1050-0x1090, and the samples begin at 0x1090. The samples stay in the
// ROM.
u32* ReadBlockPair(u32 rom, AudioFxBlock** block, s32 blockBytes, SoundBank** bank, s32 bankBytes) {
    auto* pair = static_cast<u32*>(SoundBuffer(12));
    Rom_DmaRead(rom, reinterpret_cast<uintptr_t>(pair), 12);
    Block_SwapWords(pair, 3);
    Audio_RelocateOffsets(pair, rom, 3);
    *block = static_cast<AudioFxBlock*>(SoundBuffer(blockBytes));
    *bank = static_cast<SoundBank*>(SoundBuffer(bankBytes));
    ReadCompressedSound(pair[0], pair[1], *block, blockBytes);
    // The bank is relocated only after it was decompressed, since relocation reads its header and
    // wave records.
    if (ReadCompressedSound(pair[1], pair[2], *bank, bankBytes)) {
        Audio_RelocateSoundBankWrapper(*bank, pair[2]);
    }
    return pair;
}

// Word 0 is the item count, word 1 the start of the bank and word 2 its end, where the samples
// begin. The item offsets from word 3 on are left for Audio_ReadItemBlock.
u32* ReadItemTable(u32 rom, SoundBank** bank, s32 bankBytes) {
    u32* table = ReadSoundTable(rom, 0);
    *bank = static_cast<SoundBank*>(SoundBuffer(bankBytes));
    if (table != nullptr && ReadCompressedSound(table[1], table[2], *bank, bankBytes)) {
        Audio_RelocateSoundBankWrapper(*bank, table[2]);
    }
    return table;
}

void ReadCrySynthData() {
    const u32 start = gSoundData.D_800B4160[SOUND_DIR_CRY_DATA];
    const u32 end = gSoundData.D_800B4160[SOUND_DIR_CRY_SAMPLES];
    void* data = SoundBuffer(SOUND_CRY_DATA_BYTES);
    // This range is stored uncompressed, so it goes straight into its buffer; the pointer is
    // published only if it fits.
    if (ReadSoundRom(start, end, data, SOUND_CRY_DATA_BYTES)) {
        gTobikMusic.D_800FD688 = static_cast<TobikMusicBank*>(data);
    }
    auto* samples = reinterpret_cast<u32*>(D_800B41E4);
    Rom_DmaRead(end, reinterpret_cast<uintptr_t>(samples), SOUND_CRY_SAMPLE_TABLE_BYTES);
    Block_SwapWords(samples, SOUND_CRY_SAMPLE_TABLE_BYTES / 4);
    // The table is made of word pairs. Only the first word of a pair is an offset from the sample
    // section and becomes absolute; pair 2 changes samples[4] and leaves samples[5].
    for (s32 i = 0; i < SOUND_CRY_SAMPLE_TABLE_BYTES / 8; i++) {
        samples[2 * i] += end;
    }
}

// The track's ROM range, or false when the index lies outside the music table.
bool TrackRange(u32 index, u32* start, u32* end) {
    // Word 2 of the music table is the count and the track starts follow from word 3. A track ends
    // where the next begins, and the last one where the system section begins: with 3 tracks,
    // track 1 runs from word 4 to word 5, and track 2 from word 5 to that section.
    const u32 count = gSoundData.D_800B4164[2];
    if (index >= count) {
        std::fprintf(stderr, "[audio] music track %u refused: the table holds %u\n", index, count);
        return false;
    }
    *start = gSoundData.D_800B4164[3 + index];
    *end = index + 1 < count ? gSoundData.D_800B4164[4 + index] : gSoundData.D_800B4160[SOUND_DIR_SYSTEM];
    return true;
}

// Reads a track into the track buffer. Music still sounding from the buffer is stopped first: its channels would
// read the new bytes as commands.
bool LoadTrack(u32 index) {
    u32 start = 0;
    u32 end = 0;
    // The index is checked before anything is stopped, so a refused track leaves the current music
    // playing.
    if (!TrackRange(index, &start, &end)) {
        return false;
    }
    if (Audio_IsSoundPlaying(2) != 0) {
        Audio_StopAllSoundEffects();
    }
    return ReadCompressedSound(start, end, gSoundData.D_800B419C, SOUND_TRACK_BYTES);
}

struct MusicCommand {
    s8 fanfare;   // D_80077524: -1 unchanged
    s8 lock;      // D_80077528
    s8 keepTalk;  // D_8007752C
    s8 blockTalk; // D_8007753C
    bool talk;    // turns the commentary on
    s8 track;     // -1: none
    u8 volume;
};

constexpr s8 kFlagUnchanged = -1;

// Music commands by id; ids absent here start nothing.
bool FindMusicCommand(u32 id, MusicCommand* out) {
    struct Row {
        u32 id;
        MusicCommand command;
    };
    // The id is not always the track: 40 and 42 use track 9, 41 uses track 1, 50 uses track 2, and
    // 10 changes flags only. For 2 and 50 the track given here is replaced by the choice of
    // BattleOpening.
    static constexpr Row kRows[] = {
        {0, {0, 0, 0, 0, false, 0, 144}},
        {1, {0, 0, 0, 1, true, 1, 104}},
        {2, {kFlagUnchanged, 0, 0, 0, true, 2, 64}},
        {3, {kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, false, 3, 80}},
        {4, {kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, false, 4, 80}},
        {5, {kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, false, 5, 80}},
        {6, {kFlagUnchanged, 0, 1, 0, false, 6, 80}},
        {7, {kFlagUnchanged, 0, 1, 0, false, 7, 120}},
        {8, {kFlagUnchanged, 0, 1, 1, true, 8, 160}},
        {9, {0, 0, 0, 1, false, 9, 80}},
        {10, {kFlagUnchanged, 0, 0, 1, false, -1, 0}},
        {11, {0, 1, 0, 1, false, 11, 104}},
        {12, {kFlagUnchanged, 0, 0, 1, false, 12, 96}},
        {13, {kFlagUnchanged, 0, 0, 0, false, 13, 80}},
        {14, {kFlagUnchanged, 0, 0, 0, false, 14, 80}},
        {15, {kFlagUnchanged, 0, 1, 0, false, 15, 80}},
        {16, {kFlagUnchanged, 0, 0, 0, false, 16, 96}},
        {17, {kFlagUnchanged, 0, 0, 0, false, 17, 88}},
        {18, {kFlagUnchanged, 0, 1, 0, false, 18, 80}},
        {19, {kFlagUnchanged, 0, 0, 0, false, 19, 120}},
        {20, {kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, kFlagUnchanged, false, 20, 96}},
        {40, {kFlagUnchanged, kFlagUnchanged, 0, kFlagUnchanged, false, 9, 80}},
        {41, {0, 0, 0, kFlagUnchanged, false, 1, 80}},
        {42, {kFlagUnchanged, 0, 0, kFlagUnchanged, false, 9, 80}},
        {50, {kFlagUnchanged, 0, 0, 0, true, 2, 64}},
    };
    for (const Row& row : kRows) {
        if (row.id == id) {
            *out = row.command;
            return true;
        }
    }
    return false;
}

void ApplyMusicFlag(s8 value, u8* flag) {
    if (value != kFlagUnchanged) {
        *flag = static_cast<u8>(value);
    }
}

// The battle track and its opening line from the commentary's mode and team size; line 0 for none.
void BattleOpening(u32 id, s32* track, s32* line, s32* secondLine) {
    const s32 mode = gSoundData.D_80077540;
    const s32 size = gSoundData.D_80077544;
    *secondLine = 0;
    // Mode 0 is the one that can give two lines: a size of 1 gives 17 and 18, a size of 3 gives 17
    // and 19, and a size of 0 gives 17 alone with track 3.
    switch (mode) {
    case 0:
        *track = size >= 1 && size <= 5 ? 2 : 3;
        *line = 17;
        *secondLine = size == 1 ? 18 : size >= 2 && size <= 5 ? 19 : 0;
        return;
    case 1:
        if (size >= 1 && size <= 5) {
            static constexpr s32 kLines[] = {9, 20, 21, 22, 23};
            *track = 2;
            *line = kLines[size - 1];
            return;
        }
        break;
    case 2:
        *track = 2;
        *line = 11;
        return;
    case 3:
        *track = 2;
        *line = 10;
        return;
    case 4:
        *track = 3;
        *line = 15;
        return;
    case 5:
        *track = 3;
        *line = 14;
        return;
    case 6:
        *track = 3;
        *line = 12;
        return;
    case 7:
        *track = size == 1 ? 4 : 3;
        *line = 16;
        return;
    case 8:
        *track = size == 1 ? 5 : 4;
        *line = 13;
        return;
    default:
        break;
    }
    *track = static_cast<s32>(id);
    *line = 0;
}

// The fades get a length of at least 1: 0 and -5 become 1, while 30 stays 30.
s32 AtLeastOneFrame(s32 frames) {
    return frames < 1 ? 1 : frames;
}

} // namespace

extern "C" {

s32 Audio_CopyDataWithCacheSync(const void* src, void* dst, s32 size) {
    const auto* head = static_cast<const u8*>(src);
    const u32 declared = Lumo::LoadBe32(head + 4);
    // The decompressed size, a big-endian word at byte 4, is compared with the buffer before the
    // decoder writes anything. A negative size is caught first, because the cast would turn it
    // into a huge limit. A refusal returns 0, which ReadCompressedSound counts as a failure.
    if (size < 0 || declared > static_cast<u32>(size)) {
        std::fprintf(stderr, "[audio] compressed block of %u bytes refused: its buffer holds %d\n", declared, size);
        return 0;
    }
    return D_80048010(src, dst);
}

// Adds in place, so it must run once per table, after the words are in host order.
void Audio_RelocateOffsets(u32* words, u32 base, s32 n) {
    for (s32 i = 0; i < n; i++) {
        words[i] += base;
    }
}

s32 Audio_ReadItemBlock(const u32* table, u32 item, s32 next, void* dst, s32 capacity) {
    // Items count from 1; 0 is refused.
    if (table == nullptr || item == 0 || item > table[0]) {
        std::fprintf(stderr, "[audio] sound item %u refused: the table holds %u\n", item,
                     table != nullptr ? table[0] : 0);
        return 0;
    }
    const u32 start = table[2 + item];
    // The last item has no following offset and ends at the directory section the caller names in
    // next. With 4 items, item 2 runs from table[4] to table[5], and item 4 from table[6] to that
    // section.
    const u32 end = item < table[0] ? table[3 + item] : gSoundData.D_800B4160[next];
    return ReadCompressedSound(start, end, dst, capacity) ? 1 : 0;
}

void Audio_LoadSoundData(void) {
    // The rate that osAiSetFrequency returns, not the one asked for, is what the player is given
    // further down.
    const s32 rate = osAiSetFrequency(kSoundDataRate);
    gSoundData.D_80075C30 = 0;
    std::memset(gSoundData.heap, 0, sizeof gSoundData.heap);
    // alHeapInit below gives out the same memory from the start again, so the ranges of an earlier
    // load must not stay published.
    sSoundDataBufferCount = 0;
    Port::AddBufferExtentProvider(&SoundBufferExtent);
    gSoundData.incomplete = false;
    alHeapInit(&gSoundData.D_800B41F8, gSoundData.heap, SOUND_HEAP_BYTES);
    // Has to exist before the first compressed read, and incomplete has to be cleared before this
    // call, which may set it.
    gSoundData.D_800B41F0 = static_cast<u8*>(SoundBuffer(SOUND_STAGING_BYTES));
    Rom_InitDevice(0);

    gSoundData.D_800B4160 = static_cast<u32*>(SoundBuffer(SOUND_DIRECTORY_WORDS * 4));
    Rom_DmaRead(SOUND_DIRECTORY_ROM, reinterpret_cast<uintptr_t>(gSoundData.D_800B4160), SOUND_DIRECTORY_WORDS * 4);
    Block_SwapWords(gSoundData.D_800B4160, SOUND_DIRECTORY_WORDS);
    // Word 0 is left alone; the words after it are section offsets and become ROM addresses, which
    // the reads below rely on.
    Audio_RelocateOffsets(gSoundData.D_800B4160 + 1, SOUND_DIRECTORY_ROM, SOUND_DIRECTORY_WORDS - 1);

    gSoundData.D_800B4164 = ReadSoundTable(gSoundData.D_800B4160[SOUND_DIR_MUSIC], 2);
    gSoundData.D_800B4180 = static_cast<SoundBank*>(SoundBuffer(SOUND_MUSIC_BANK_BYTES));
    if (gSoundData.D_800B4164 != nullptr && ReadCompressedSound(gSoundData.D_800B4164[0], gSoundData.D_800B4164[1],
                                                                gSoundData.D_800B4180, SOUND_MUSIC_BANK_BYTES)) {
        Audio_RelocateSoundBankWrapper(gSoundData.D_800B4180, gSoundData.D_800B4164[1]);
    }
    gSoundData.D_800B4168 = ReadBlockPair(gSoundData.D_800B4160[SOUND_DIR_SYSTEM], &gSoundData.D_800B41A0,
                                          SOUND_SYSTEM_FX_BYTES, &gSoundData.D_800B4184, SOUND_SYSTEM_BANK_BYTES);
    gSoundData.D_800B416C = ReadBlockPair(gSoundData.D_800B4160[SOUND_DIR_BATTLE], &gSoundData.D_800B41A4,
                                          SOUND_BATTLE_FX_BYTES, &gSoundData.D_800B4188, SOUND_BATTLE_BANK_BYTES);
    gSoundData.D_800B4174 =
        ReadItemTable(gSoundData.D_800B4160[SOUND_DIR_CRIES], &gSoundData.D_800B4190, SOUND_CRY_BANK_BYTES);
    gSoundData.D_800B4178 =
        ReadItemTable(gSoundData.D_800B4160[SOUND_DIR_MOVES], &gSoundData.D_800B4194, SOUND_MOVE_BANK_BYTES);
    gSoundData.D_800B417C =
        ReadItemTable(gSoundData.D_800B4160[SOUND_DIR_CLIPS], &gSoundData.D_800B4198, SOUND_CLIP_BANK_BYTES);
    gSoundData.D_800B4170 = ReadBlockPair(gSoundData.D_800B4160[SOUND_DIR_VOICE], &gSoundData.D_800B41A8,
                                          SOUND_VOICE_FX_BYTES, &gSoundData.D_800B418C, SOUND_VOICE_BANK_BYTES);
    ReadCrySynthData();
    // These three groups of blocks and the track buffer are only reserved and zeroed here; nothing
    // is read into them while loading.
    for (AudioFxBlock*& block : gSoundData.D_800B41B0) {
        block = static_cast<AudioFxBlock*>(SoundBuffer(SOUND_CRY_BLOCK_BYTES));
    }
    for (AudioFxBlock*& block : gSoundData.D_800B41C0) {
        block = static_cast<AudioFxBlock*>(SoundBuffer(SOUND_MOVE_BLOCK_BYTES));
    }
    for (AudioFxBlock*& block : gSoundData.D_800B41D0) {
        block = static_cast<AudioFxBlock*>(SoundBuffer(SOUND_CLIP_BLOCK_BYTES));
    }
    gSoundData.D_800B419C = static_cast<u8*>(SoundBuffer(SOUND_TRACK_BYTES));

    SoundEffects_ClearState();
    Announcer_ClearState();
    gSoundData.D_80077524 = 0;
    gSoundData.D_80077528 = 0;
    gSoundData.D_80077538 = 1;
    gSoundData.D_8007753C = 1;

    // The player setup below reads through this block, so a missing one ends the load here, before
    // the player is touched.
    if (gSoundData.D_800B41A0 == nullptr) {
        std::fprintf(stderr, "[audio] the sound heap could not be set up; the game plays without sound\n");
        return;
    }
    if ((reinterpret_cast<const u8*>(gSoundData.D_800B41A0)[4] & 1) == 0) {
        Block_RelocateSelf(gSoundData.D_800B41A0);
    }
    AudioInitConfig& config = gSoundData.playerConfig;
    config = {};
    config.channels = kSoundPlayerChannels;
    config.heap = &gSoundData.D_800B41F8;
    config.bank = gSoundData.D_800B4184;
    // table and unk08 are byte offsets from the start of the block, so both are turned into
    // pointers here, after Block_RelocateSelf has had its turn.
    config.unk_0C = reinterpret_cast<u32*>(reinterpret_cast<u8*>(gSoundData.D_800B41A0) + gSoundData.D_800B41A0->table);
    config.unk_10 = reinterpret_cast<s32*>(reinterpret_cast<u8*>(gSoundData.D_800B41A0) + gSoundData.D_800B41A0->unk08);
    config.outputRate = rate;
    Player_SetGameSynthesizerSettings(&config);
    config.portFxBlock = gSoundData.D_800B41A0;
    func_800371A4(&config);
    // Through the level table this is 20479 for groups 2, and 24575 for groups 1 in the next call.
    Audio_SetChannelVolume(2, 2);
    Audio_SetChannelVolume(1, 3);
    // A failed read or a full heap is acted on only here: the player is already set up, but
    // audioPortReady is not raised.
    if (gSoundData.incomplete) {
        std::fprintf(stderr, "[audio] the sound data could not be loaded; the game plays without sound\n");
        return;
    }
    // Raised last, because Audio_StartMusicTrack and Audio_LoadWaveTablesAndMusic return 0 while
    // it is 0.
    gSoundData.audioPortReady = 1;
}

s32 Audio_StartMusicTrack(u32 id) {
    // Id 30 returns before anything is touched: music, flags and commentary stay as they are.
    if (id == 30 || gSoundData.audioPortReady == 0) {
        return 0;
    }
    // D_800FD608 is the handle of the last music started here. It is forgotten once the effects
    // are stopped, so the next start doesn't ask about it again.
    if (gSoundData.D_800FD608 != 0 && Audio_QueueSetMonoOutputCommand(gSoundData.D_800FD608) != 0) {
        Audio_StopAllSoundEffects();
        gSoundData.D_800FD608 = 0;
    }
    if (gSoundData.D_8007754C != 0) {
        Announcer_SetActive(0);
    }
    MusicCommand command{};
    // Id 10 has a row but no track, so its flags are stored and nothing is loaded. An unknown id
    // stores no flags, though the steps above have already run for it.
    if (!FindMusicCommand(id, &command) || command.track < 0) {
        if (id == 10) {
            ApplyMusicFlag(command.lock, &gSoundData.D_80077528);
            ApplyMusicFlag(command.keepTalk, &gSoundData.D_8007752C);
            ApplyMusicFlag(command.blockTalk, &gSoundData.D_8007753C);
        }
        return 0;
    }
    const bool battle = id == 2 || id == 50;
    // The battle ids are refused while this flag is set, and the test comes before any flag is
    // stored, so a refusal changes none of them. The rows of the command table only store 0 in it
    // or leave it alone.
    if (battle && gSoundData.D_80077524 != 0) {
        return 0;
    }
    ApplyMusicFlag(command.fanfare, &gSoundData.D_80077524);
    ApplyMusicFlag(command.lock, &gSoundData.D_80077528);
    ApplyMusicFlag(command.keepTalk, &gSoundData.D_8007752C);
    ApplyMusicFlag(command.blockTalk, &gSoundData.D_8007753C);
    s32 track = command.track;
    if (id == 9) {
        Announcer_ClearQueue();
    }
    if (battle) {
        s32 line = 0;
        s32 second = 0;
        BattleOpening(id, &track, &line, &second);
        // Lines are queued in speaking order, before the commentary is turned on below.
        if (line != 0) {
            Announcer_QueueLine(line, 0.0f, 128);
        }
        if (second != 0) {
            Announcer_QueueLine(second, 0.0f, 128);
        }
    }
    if (command.talk) {
        Announcer_SetActive(1);
    }
    // A track that fails to load leaves the flags and queued lines of this command in place, and
    // D_800FD608 keeps its former value.
    if (!LoadTrack(static_cast<u32>(track))) {
        return 0;
    }
    const s32 handle = func_80037F68(gSoundData.D_800B4180, reinterpret_cast<song_t*>(gSoundData.D_800B419C));
    gSoundData.D_800FD608 = handle;
    func_80037C04(handle, command.volume);
    return handle;
}

void Audio_PlayMusicIfChanged(s32 id) {
    if (id == gAudioManager.D_800AAF3C) {
        return;
    }
    if (gAudioManager.D_800AAF3C != -1) {
        Audio_FadeOutAll(0);
    }
    Audio_StartMusicTrack(static_cast<u32>(id));
    // The id is recorded whatever Audio_StartMusicTrack returned, so asking for it again does
    // nothing until Audio_StopMusic or Audio_ResetCurrentMusic sets -1.
    gAudioManager.D_800AAF3C = id;
}

void Audio_StopMusic(s32 frames) {
    if (gAudioManager.D_800AAF3C != -1) {
        Audio_FadeOutAll(frames);
        gAudioManager.D_800AAF3C = -1;
    }
}

// Forgets the track without fading it, so the next Audio_PlayMusicIfChanged starts its id, even
// the same one, with no fade first.
void Audio_ResetCurrentMusic(void) {
    gAudioManager.D_800AAF3C = -1;
}

s32 Audio_FadeOutAll(s32 frames) {
    const s32 faded = func_80037AC4(gSoundData.D_800FD608, AtLeastOneFrame(frames));
    // The commentary goes silent with the music unless the last command set this flag, as ids 6,
    // 7, 8, 15 and 18 do.
    if (gSoundData.D_8007752C == 0) {
        Announcer_SetActive(0);
    }
    return faded;
}

s32 Audio_LoadWaveTablesAndMusic(void* bank) {
    if (gSoundData.audioPortReady == 0 || bank == nullptr) {
        return 0;
    }
    // The music bank's samples lie between the end of the bank and the first track, or the system
    // section when the table holds no tracks.
    const u32 sampleStart = gSoundData.D_800B4164[1];
    const u32 sampleEnd =
        gSoundData.D_800B4164[2] > 0 ? gSoundData.D_800B4164[3] : gSoundData.D_800B4160[SOUND_DIR_SYSTEM];
    const size_t extent = Port::BufferExtentOf(bank);
    // The caller's buffer must hold the bank at its full reserved size plus all the samples.
    // Testing the order first keeps the unsigned difference from wrapping.
    if (sampleEnd < sampleStart || extent < SOUND_MUSIC_BANK_BYTES + static_cast<size_t>(sampleEnd - sampleStart)) {
        std::fprintf(stderr, "[audio] title music bank refused: its buffer holds %zu bytes\n", extent);
        return 0;
    }
    gSoundData.D_800FD690 = bank;
    if (!ReadCompressedSound(gSoundData.D_800B4164[0], sampleStart, bank, SOUND_MUSIC_BANK_BYTES)) {
        return 0;
    }
    u8* samples = static_cast<u8*>(bank) + SOUND_MUSIC_BANK_BYTES;
    if (sampleEnd > sampleStart) {
        Rom_DmaRead(sampleStart, reinterpret_cast<uintptr_t>(samples), sampleEnd - sampleStart);
    }
    // The sample base is a host address here, where Audio_LoadSoundData passes a ROM address for
    // its own copy of this bank.
    Audio_RelocateSoundBankWrapper(static_cast<SoundBank*>(bank), reinterpret_cast<uintptr_t>(samples));
    gSoundData.D_80075C30 |= kHostWaveFlag;
    if (!LoadTrack(0)) {
        return 0;
    }
    // This handle goes only to the caller and not into D_800FD608, so Audio_FadeOutAll doesn't
    // reach this music; Audio_FadeOutHandle can.
    const s32 handle = func_80037F68(static_cast<SoundBank*>(bank), reinterpret_cast<song_t*>(gSoundData.D_800B419C));
    func_80037C04(handle, 112);
    return handle;
}

void Audio_ClearWaveDataLoaded(void) {
    gSoundData.D_80075C30 &= ~kHostWaveFlag;
}

void Audio_SetChannelVolume(s32 groups, u32 level) {
    static constexpr s32 kLevels[] = {0, 16383, 20479, 24575, 28671, 32767};
    // Levels 0 to 5 pick from the table; a higher one gets 28671, the same as level 4.
    const s32 volume = level < 6 ? kLevels[level] : 28671;
    func_800374E0(groups, volume);
}

// The commentary flags and the queue are settled before the fade is asked for, with a length of at
// least one frame.
void Audio_FadeCategoriesAndStreamsWithDuration(s32 frames) {
    gSoundData.D_8007754C = 0;
    gSoundData.D_8007753C = 1;
    Announcer_ClearQueue();
    Audio_FadeCategoriesAndStreams(AtLeastOneFrame(frames));
}

s32 Audio_FadeOutHandle(s32 handle, s32 frames) {
    return func_80037AC4(handle, AtLeastOneFrame(frames));
}

s32 Audio_FadeOutHandleAlt(s32 flags, s32 frames) {
    return func_8003798C(flags, AtLeastOneFrame(frames));
}

s32 Audio_IsSoundPlayingWrapper(s32 flags) {
    return Audio_IsSoundPlaying(flags);
}

s32 Audio_SetMonoOutput(s32 handle) {
    return Audio_QueueSetMonoOutputCommand(handle);
}

} // extern "C"

// The buffer count lives outside the record, so it needs its own reset. Left as it was,
// SoundBuffer would go on from the old slot and SoundBufferExtent would search blank ranges.
void SoundData::Reset() {
    Lumo::StateRecords::Reset(gSoundData);
    sSoundDataBufferCount = 0;
}
