/*
 * Starts the synthesizer and the player, puts music tracks and sounds on channels, and changes or
 * stops them afterwards. A start checks the data, takes a free channel, resets it, fills it in and
 * sets its stream position last; the frame handler then plays it. The caller gets a handle, which
 * a track's channels share, and the control functions search the channel array for it and alter
 * the fields they find. func_800371A4 has to run first, since it allocates the array and sets the
 * frame rate that a channel reset divides by.
 */
#include "game/audio/player/player_control.h"

#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/block_relocate.h"
#include "game/audio/player/player_internal.h"
#include "game/audio/subtitles.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstdio>
#include <cstring>

PlayerState gPlayer;
// Exists for its side effect: registering the player's record under this name while the program's
// globals are initialized. It has to follow gPlayer.
[[maybe_unused]] const bool kPlayerRegistered = Lumo::StateRecords::Register("music and effect player", gPlayer);

namespace Player {
namespace {

constexpr s32 kChannelScratchBytes = 28;
// Tells the two byte orders of a track header apart; PrepareSong shows how.
constexpr u32 kSongWordLimit = 0x10000;
// More track channels than any player could run: a header claiming them is not a track.
constexpr u32 kMaxSongChannels = 256;
// All ones, so -1. It is kept apart from 0, which the start functions return when a sound cannot
// be started.
constexpr s32 kNotStarted = static_cast<s32>(0xFFFFFFFF);

bool Ready() {
    return gSoundData.audioPortReady != 0;
}

channel_t* ChannelAt(s32 index) {
    return index >= 0 && index < gPlayer.D_800B3638 ? &gPlayer.D_800B3640[index] : nullptr;
}

// The first free channel, reserved and reset; null when none is free.
channel_t* TakeChannel() {
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        if (channel->pdata == nullptr) {
            // The mark makes pdata non-null, so a further search passes over this channel. The
            // reset clears the whole record, mark included, which is why it is set a second time.
            channel->pdata = Player::ReservedMark();
            func_8003A2B8(channel);
            channel->pdata = Player::ReservedMark();
            return channel;
        }
    }
    return nullptr;
}

// Bit 1 of kinds selects effects and bit 2 music, so 3 selects both.
bool OfKinds(const channel_t* channel, s32 kinds) {
    return channel->IsFX != 0 ? (kinds & 1) != 0 : (kinds & 2) != 0;
}

template <typename Change> s32 ForHandle(s32 handle, Change change) {
    // Channels that were reset and not started hold handle 0, so without this test a call with 0
    // would change them all.
    if (handle == 0) {
        return 0;
    }
    s32 changed = 0;
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        if (channel->handle == handle) {
            change(channel);
            changed++;
        }
    }
    return changed;
}

void Fade(channel_t* channel, s32 frames) {
    channel->duration = frames;
    // The scale keeps the fade's full length while duration holds what is left, and it stays at
    // least 1 for a length of 0 or less. A length of -1 takes a running fade off.
    channel->duration_scale = frames > 1 ? frames : 1;
}

// The header of a track still in the ROM's order turned into host order, with its stream tables.
bool PrepareSong(song_t* song) {
    // A host-order offset is below 0x10000. The same offset still in ROM order has its low bytes
    // on top, so 0x18 reads as 0x18000000. A track started before is thus recognised and not
    // swapped a second time, which would undo the first.
    if (song->channel_data < kSongWordLimit) {
        return song->num_channels <= kMaxSongChannels;
    }
    // Checked on a swapped copy before anything is written, so a refused header stays as it was.
    if (__builtin_bswap32(song->num_channels) > kMaxSongChannels) {
        return false;
    }
    Block_SwapWords(reinterpret_cast<u32*>(song), sizeof(song_t) / sizeof(u32));
    auto* base = reinterpret_cast<u8*>(song);
    const u32 n = song->num_channels;
    Block_SwapWords(reinterpret_cast<u32*>(base + song->channel_data), n);
    // Tables may share one place. Swapping the same words twice would put them back into ROM
    // order, so each distinct table is swapped once.
    if (song->volume_data != 0 && song->volume_data != song->channel_data) {
        Block_SwapWords(reinterpret_cast<u32*>(base + song->volume_data), n);
    }
    if (song->pitchbend_data != 0 && song->pitchbend_data != song->channel_data &&
        song->pitchbend_data != song->volume_data) {
        Block_SwapWords(reinterpret_cast<u32*>(base + song->pitchbend_data), n);
    }
    return true;
}

// Needs the table in host order, so PrepareSong has to come first. A missing table and a zero
// entry both give null, meaning that the channel has no such stream.
u8* SideStream(song_t* song, u32 table, u32 index) {
    if (table == 0) {
        return nullptr;
    }
    auto* base = reinterpret_cast<u8*>(song);
    const u32 offset = reinterpret_cast<const u32*>(base + table)[index];
    return offset != 0 ? base + offset : nullptr;
}

s32 NextHandle() {
    // Counts up from 1, which leaves 0 free to mean no sound.
    return gPlayer.D_800B365C++;
}

bool NumberedSoundExists(s32 number) {
    if (gPlayer.D_800B3644 == nullptr || gPlayer.portFxBlock == nullptr || number < 0) {
        return false;
    }
    const auto* block = reinterpret_cast<const AudioFxBlock*>(gPlayer.portFxBlock);
    // A block relocated in place knows how many sounds it has.
    if ((gPlayer.portFxBlock[4] & 1) != 0 && static_cast<u32>(number) >= block->count) {
        std::fprintf(stderr, "[audio] numbered sound %d is past the %u sounds of its block\n", number, block->count);
        return false;
    }
    return true;
}

s32 SetUpNumbered(channel_t* channel, s32 number, s32 volumeScale, s32 panScale, s32 priority) {
    func_8003A2B8(channel);
    channel->sample_bank = gPlayer.D_800B3668;
    channel->IsFX = static_cast<u16>(number);
    channel->volume_scale = static_cast<s16>(volumeScale);
    channel->sweep_amount = static_cast<s16>(panScale);
    channel->priority = priority;
    // The offset table stays big-endian, and its entries count from the start of the block.
    const u32 offset = Lumo::LoadBe32(&gPlayer.D_800B3644[number]);
    channel->pbase = gPlayer.portFxBlock + offset;
    channel->handle = NextHandle();
    // Set last: a stream position in pdata is what makes the channel live, so the other fields
    // have to be in place before it.
    channel->pdata = channel->pbase;
    return channel->handle;
}

bool BlockSoundExists(AudioFxBlock* block, s32 index) {
    if (block == nullptr || index < 0) {
        return false;
    }
    // The count below can be used only once the block is relocated. The flag bit keeps a block
    // that has been through this from going through it again.
    if ((reinterpret_cast<u8*>(block)[4] & 1) == 0) {
        Block_RelocateSelf(block);
    }
    if (static_cast<u32>(index) >= block->count) {
        std::fprintf(stderr, "[audio] block sound %d is past the %u sounds of its block\n", index, block->count);
        return false;
    }
    return true;
}

s32 SetUpBlockSound(channel_t* channel, SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale,
                    s32 priority) {
    auto* base = reinterpret_cast<u8*>(block);
    if (priority == -1) {
        // A priority of -1 asks for the sound's own, from a table of big-endian words in the
        // block: sound 3 has its word 12 bytes in.
        priority = static_cast<s32>(Lumo::LoadBe32(base + block->unk08 + 4 * index));
    }
    func_8003A2B8(channel);
    channel->sample_bank = bank;
    // Adding 256 keeps IsFX nonzero for index 0, which would otherwise count as music.
    channel->IsFX = static_cast<u16>(256 + index);
    channel->volume_scale = static_cast<s16>(volumeScale);
    channel->sweep_amount = static_cast<s16>(panScale);
    channel->priority = priority;
    channel->fx_sample_bank = bank;
    channel->fx_block = block;
    channel->pbase = base + Lumo::LoadBe32(base + block->table + 4 * index);
    channel->handle = NextHandle();
    channel->pdata = channel->pbase;
    Subtitles_OnSound(block, index, channel->handle);
    return channel->handle;
}

// Lets the voice go without cutting it off. It fades to silence in two frames, 33332 microseconds
// at 60 frames a second, and release_end_frame marks the same moment. Priority 0 lets other notes
// claim the voice first. The channel drops its pointer at once, so it can take a new sound while
// the old voice still fades.
void ReleaseOverTwoFrames(channel_t* channel) {
    if (audio_voice_t* voice = channel->voice; voice != nullptr) {
        voice->env_phase = Player::kPhaseReleased;
        voice->release_end_frame = gPlayer.D_800B3CC4 + 2;
        n_alSynSetVol(&voice->voice, 0, 2 * gPlayer.D_800B3650);
        n_alSynSetPriority(&voice->voice, 0);
        channel->voice = nullptr;
    }
    channel->playing = 0;
    channel->sample = nullptr;
}

} // namespace

// Gives a sound started from a stream the handle of the channel that started it, so that later
// calls with that handle reach both. The volume scale and the state of a running fade are copied
// too, which keeps the two in step; the pan scale, tempo and tuning are not.
void JoinHandle(const channel_t* from, s32 handle) {
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        if (channel->handle == handle) {
            channel->handle = from->handle;
            channel->sample_bank = from->sample_bank;
            channel->volume_scale = from->volume_scale;
            channel->duration = from->duration;
            channel->duration_scale = from->duration_scale;
        }
    }
}

} // namespace Player

extern "C" {

// func_800371A4 reads these values, so they have to be filled in before it runs.
void Player_SetGameSynthesizerSettings(AudioInitConfig* config) {
    config->synUpdates = 256;
    config->synZspCmds = 1024;
    config->synRetraceCount = 1;
    config->synNumDmaBufs = 48;
    config->synDmaBufSize = 1280;
}

s32 func_800371A4(AudioInitConfig* config) {
    ALHeap* heap = config->heap;
    gPlayer.D_800B3644 = config->unk_0C;
    gPlayer.D_800B3648 = config->unk_10;
    gPlayer.portFxBlock = reinterpret_cast<u8*>(config->portFxBlock);
    // A TV type of 0 is PAL with 50 frames a second. Both rates are needed early: the audio
    // manager is given the frame rate below, and the channel reset divides by it.
    gPlayer.D_800B364C = osTvType != 0 ? 60 : 50;
    gPlayer.D_800B3650 = osTvType != 0 ? 16666 : 20000;
    gPlayer.D_800B3640 = static_cast<channel_t*>(alHeapAlloc(heap, config->channels, sizeof(channel_t)));
    gPlayer.playerStart.channelScratch =
        static_cast<u8*>(alHeapAlloc(heap, config->channels, Player::kChannelScratchBytes));
    // With no memory for the channels the count is 0, so loops over them do nothing and the search
    // for a free one finds none.
    gPlayer.D_800B3638 = gPlayer.D_800B3640 != nullptr ? config->channels : 0;
    if (gPlayer.D_800B3640 == nullptr) {
        std::fprintf(stderr, "[audio] the audio heap has no room for %d player channels; nothing will play\n",
                     config->channels);
    } else {
        std::memset(static_cast<void*>(gPlayer.D_800B3640), 0,
                    sizeof(channel_t) * static_cast<size_t>(gPlayer.D_800B3638));
    }
    if (gPlayer.playerStart.channelScratch != nullptr) {
        std::memset(gPlayer.playerStart.channelScratch, 0,
                    static_cast<size_t>(config->channels) * Player::kChannelScratchBytes);
    }
    gPlayer.D_800B3668 = config->bank;
    gPlayer.D_800B366C = config->bank;

    ALSynConfig& syn = gPlayer.playerStart.synConfig;
    syn = {};
    // One virtual voice for each entry of D_800B3670, while the number of physical voices follows
    // the channel count.
    syn.maxVVoices = PLAYER_VOICES;
    syn.maxPVoices = config->channels;
    syn.maxUpdates = config->synUpdates;
    syn.fxType = AL_FX_BIGROOM;
    syn.heap = heap;
    syn.outputRate = config->outputRate;
    gPlayer.playerStart.managerConfig = {static_cast<u32>(config->outputRate),
                                         static_cast<u32>(config->synRetraceCount),
                                         static_cast<u32>(config->synZspCmds)};
    amCreateAudioMgr(&syn, &gPlayer.playerStart.managerConfig, static_cast<u32>(config->synNumDmaBufs),
                     config->synDmaBufSize, gPlayer.D_800B364C);

    // The same values as the record's defaults, set again so that a start-up does not depend on a
    // reset before it.
    gPlayer.D_800B3654 = 0x7FFF;
    gPlayer.D_800B3656 = 0x7FFF;
    gPlayer.D_800B365C = 1;
    gPlayer.D_800B3660 = 0x12345678;
    gPlayer.D_800B3CC4 = 0;
    gPlayer.D_800B3CC8 = 0;
    gPlayer.D_800B3CCC = 0;
    gPlayer.D_80075C34 = 0;
    gPlayer.D_800B3CD0 = 0;
    gPlayer.D_800B3610 = {};
    // The handler has to be in the record before the record is added, because the synthesizer
    // calls the player through it.
    gPlayer.D_800B3610.handler = func_800388BC;
    n_alSynAddPlayer(&gPlayer.D_800B3610);
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        gPlayer.D_800B3640[i].playing = 0;
        gPlayer.D_800B3640[i].pdata = nullptr;
        func_8003A2B8(&gPlayer.D_800B3640[i]);
    }
    for (audio_voice_t& voice : gPlayer.D_800B3670) {
        voice = {};
        // Zeroing leaves phase 0, which is not one of the phases 1 to 5, so free has to be set
        // separately.
        voice.env_phase = Player::kPhaseFree;
    }
    gPlayer.playerStart.heapAfterStart = *heap;
    // The number of heap bytes in use after start-up, including whatever was taken before it.
    return static_cast<s32>(heap->cur - heap->base);
}

// Clears the whole record, the handle and stream position included, so a caller that has reserved
// the channel must mark it again.
void func_8003A2B8(channel_t* channel) {
    std::memset(static_cast<void*>(channel), 0, sizeof *channel);
    // These all-ones values stand for nothing set yet. func_80037CA4 and func_80037E84 put the
    // same mark back when they change the pan scale or the reverb.
    channel->volume_current = 0xFFFF;
    channel->reverb_mix = 0xFF;
    channel->pan_current = 0xFF;
    // The tempo of 120 beats a minute, as the tempo command would work it out: 24576 / 60 = 409.
    channel->channel_tempo = static_cast<u16>(0x6000 / gPlayer.D_800B364C);
    channel->channel_tempo_save = channel->channel_tempo;
    channel->note_duration = 1;
    channel->wobble_on_speed = 0;
    channel->wobble_off_speed = 127;
    channel->duration = -1;
    channel->bendrange = 1.0f / 32.0f;
    // 128 is the neutral value of the three scales; for the tempo this is the shift by 7 in
    // func_80037DF4.
    channel->volume_scale = 128;
    channel->sweep_amount = 128;
    channel->temscale = 128;
    channel->env_speed = 1;
    channel->env_attack_speed = 1;
    channel->env_decay_speed = 255;
    channel->env_max_vol = 127;
    channel->env_sustain_vol = 127;
    channel->env_decay_calc = 1.0f / 255.0f;
    channel->env_attack_calc = 1.0f;
    channel->env_release_speed = 15;
    channel->volume = 127;
    channel->pan = 64;
    channel->cont_vol_repeat_count = 1;
    channel->cont_pb_repeat_count = 1;
    channel->pitch_current = 99.9f;
    channel->pending = 1;
}

s32 func_80037F68(SoundBank* bank, song_t* song) {
    // Only a bank with this flag bit becomes the music bank; with any other, or null, the track
    // plays with the bank set before. Each channel copies the pointer at its start, so tracks
    // already playing keep theirs.
    if (bank != nullptr && (reinterpret_cast<u8*>(bank)[16] & 1) != 0) {
        gPlayer.D_800B366C = bank;
    }
    return func_80037508(song);
}

s32 func_80037508(song_t* song) {
    if (!Player::Ready() || song == nullptr) {
        return 0;
    }
    // Streams pause while the channels are filled in, so that none runs ahead of the others. Every
    // way out from here has to clear the flag again.
    gPlayer.D_800B3CC8 = 1;
    if (!Player::PrepareSong(song)) {
        std::fprintf(stderr, "[audio] music track %p claims too many channels; not started\n",
                     static_cast<void*>(song));
        gPlayer.D_800B3CC8 = 0;
        return 0;
    }
    // One handle for the whole track, so a single call later reaches all its channels.
    const s32 handle = Player::NextHandle();
    auto* base = reinterpret_cast<u8*>(song);
    const auto* streams = reinterpret_cast<const u32*>(base + song->channel_data);
    for (u32 i = 0; i < song->num_channels; i++) {
        if (streams[i] == 0) {
            continue;
        }
        channel_t* channel = Player::TakeChannel();
        // With no channel free the track plays without this part. The handle is returned even if
        // no part found a channel.
        if (channel == nullptr) {
            continue;
        }
        channel->sample_bank = gPlayer.D_800B366C;
        channel->song_addr = song;
        // The second copy stays at the stream's start, as the base from which the jump command
        // counts its offsets.
        channel->pvolumebase = channel->pvolumebase_offset = Player::SideStream(song, song->volume_data, i);
        channel->ppitchbendbase = channel->ppitchbendbase_offset = Player::SideStream(song, song->pitchbend_data, i);
        channel->pbase = base + streams[i];
        channel->handle = handle;
        channel->pdata = channel->pbase;
    }
    gPlayer.D_800B3CC8 = 0;
    return handle;
}

s32 func_80037828(s32 number, s32 volumeScale, s32 panScale, s32 /*reserved*/, s32 priority) {
    // Tested before a channel is taken, so a refused sound leaves none reserved.
    if (!Player::Ready() || !Player::NumberedSoundExists(number)) {
        return 0;
    }
    gPlayer.D_800B3CCC = 1;
    // -1 asks for the sound's own priority. This table is read directly, so it is in host order,
    // unlike the offsets.
    if (priority == -1 && number != 0xFFFF && gPlayer.D_800B3648 != nullptr) {
        priority = gPlayer.D_800B3648[number];
    }
    s32 handle = 0;
    if (channel_t* channel = Player::TakeChannel(); channel != nullptr) {
        handle = Player::SetUpNumbered(channel, number, volumeScale, panScale, priority);
    }
    gPlayer.D_800B3CCC = 0;
    return handle;
}

s32 func_800376E8(s32 number) {
    // Neutral volume and pan scales, and the priority from the table.
    return func_80037828(number, 128, 128, 0, -1);
}

s32 func_80038014(SoundBank* bank, s32 number, s32 volumeScale, s32 panScale, s32 reserved, s32 priority) {
    // The current-bank word holds the given bank only for the length of the call and then gets its
    // earlier value back. A null bank or one without the flag bit leaves it alone.
    SoundBank* const saved = gPlayer.D_800B3664;
    if (bank != nullptr && (reinterpret_cast<u8*>(bank)[16] & 1) != 0) {
        gPlayer.D_800B3664 = bank;
    }
    const s32 handle = func_80037828(number, volumeScale, panScale, reserved, priority);
    gPlayer.D_800B3664 = saved;
    return handle;
}

s32 func_80037FCC(SoundBank* bank, s32 number) {
    SoundBank* const saved = gPlayer.D_800B3664;
    if (bank != nullptr && (reinterpret_cast<u8*>(bank)[16] & 1) != 0) {
        gPlayer.D_800B3664 = bank;
    }
    const s32 handle = func_800376E8(number);
    gPlayer.D_800B3664 = saved;
    return handle;
}

// Starts the sound on a channel the caller names, such as one reserved with func_8003A4A8. It does
// not test whether the channel is free: whatever the record held is wiped.
s32 func_8003A638(s32 channel, s32 number, s32 volumeScale, s32 panScale, s32 priority) {
    channel_t* target = Player::ChannelAt(channel);
    if (target == nullptr || !Player::NumberedSoundExists(number)) {
        return 0;
    }
    if (priority == -1 && number != 0xFFFF && gPlayer.D_800B3648 != nullptr) {
        priority = gPlayer.D_800B3648[number];
    }
    return Player::SetUpNumbered(target, number, volumeScale, panScale, priority);
}

s32 func_8003821C(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale, s32 /*reserved*/,
                  s32 priority) {
    // Both tests come before TakeChannel, so a refusal leaves no channel reserved.
    if (!Player::Ready() || !Player::BlockSoundExists(block, index)) {
        return 0;
    }
    channel_t* channel = Player::TakeChannel();
    if (channel == nullptr) {
        return 0;
    }
    return Player::SetUpBlockSound(channel, bank, block, index, volumeScale, panScale, priority);
}

s32 func_8003834C(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale, s32 reserved,
                  s32 priority) {
    if (!Player::Ready()) {
        return 0;
    }
    // Marks the start as under way, so that func_800383DC turns down another one meanwhile. The
    // stream command calls func_8003821C directly and leaves the flag alone.
    gPlayer.D_800B3CCC = 1;
    const s32 handle = func_8003821C(bank, block, index, volumeScale, panScale, reserved, priority);
    gPlayer.D_800B3CCC = 0;
    return handle;
}

s32 func_800383DC(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale, s32 reserved,
                  s32 priority) {
    if (gPlayer.D_800B3CCC != 0 || gPlayer.D_800B3CC8 != 0) {
        // -1 tells the caller that the player was busy, while 0 from the call below means the
        // sound could not be started.
        return Player::kNotStarted;
    }
    return func_8003834C(bank, block, index, volumeScale, panScale, reserved, priority);
}

// The block counterpart of func_8003A638: the named channel is taken over without a test for being
// free.
s32 func_8003815C(SoundBank* bank, AudioFxBlock* block, s32 channel, s32 index, s32 volumeScale, s32 panScale,
                  s32 priority) {
    channel_t* target = Player::ChannelAt(channel);
    if (target == nullptr || !Player::BlockSoundExists(block, index)) {
        return 0;
    }
    return Player::SetUpBlockSound(target, bank, block, index, volumeScale, panScale, priority);
}

s32 func_8003A4A8(void) {
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        if (gPlayer.D_800B3640[i].pdata == nullptr) {
            // Only reserves: the record is not reset and gets no handle. Other starts pass over
            // the channel until its pdata is null again. The result is an index for func_8003A638
            // or func_8003815C, or -1 when none is free.
            gPlayer.D_800B3640[i].pdata = Player::ReservedMark();
            return i;
        }
    }
    return Player::kNotStarted;
}

s32 func_80037AC4(s32 handle, s32 frames) {
    return Player::ForHandle(handle, [frames](channel_t* channel) { Player::Fade(channel, frames); });
}

s32 func_800386E4(s32 handle, s32 frames) {
    return func_80037AC4(handle, frames);
}

s32 func_8003798C(s32 kinds, s32 frames) {
    s32 changed = 0;
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        // Restricted to running channels, so the count returned is of sounds that really begin to
        // fade.
        if (Player::IsRunning(channel) && Player::OfKinds(channel, kinds)) {
            Player::Fade(channel, frames);
            changed++;
        }
    }
    return changed;
}

s32 func_80037C04(s32 handle, s32 scale) {
    return Player::ForHandle(handle, [scale](channel_t* channel) { channel->volume_scale = static_cast<s16>(scale); });
}

s32 func_80037CA4(s32 handle, s32 scale) {
    return Player::ForHandle(handle, [scale](channel_t* channel) {
        channel->sweep_amount = static_cast<s16>(scale);
        // 0xFF is outside the pan range, so it cannot pass for the pan already in use.
        channel->pan_current = 0xFF;
    });
}

s32 func_80037D4C(s32 handle, f32 offset) {
    // Replaces an earlier offset and keeps the stream's own fine tuning: with a tuning of 0.25, an
    // offset of 2 gives 2.25 however often it is set.
    return Player::ForHandle(handle, [offset](channel_t* channel) { channel->freqoffset = channel->distort + offset; });
}

s32 func_80037DF4(s32 handle, s32 scale) {
    if (scale < 2) {
        scale = 1;
    } else if (scale > 256) {
        scale = 256;
    }
    return Player::ForHandle(handle, [scale](channel_t* channel) {
        channel->temscale = static_cast<s16>(scale);
        // Scaled from the saved tempo, so repeated calls do not build up. 128 is normal speed and
        // the limit of 256 doubles it, 409 becoming 818; at the lowest scale of 1, 409 still gives
        // 3.
        channel->channel_tempo = static_cast<u16>(scale * channel->channel_tempo_save >> 7);
    });
}

s32 func_80037E84(s32 handle, s32 value) {
    if (value < 0) {
        value = 0;
    } else if (value > 127) {
        value = 127;
    }
    return Player::ForHandle(handle, [value](channel_t* channel) {
        channel->reverb_intensity = static_cast<u8>(value);
        // The mark for a reverb not yet set, as after a reset.
        channel->reverb_mix = 0xFF;
    });
}

void func_800374E0(s32 which, s32 volume) {
    // The same bits as the kinds elsewhere: 1 for effects, 2 for music, 3 for both.
    if ((which & 1) != 0) {
        gPlayer.D_800B3654 = static_cast<s16>(volume);
    }
    if ((which & 2) != 0) {
        gPlayer.D_800B3656 = static_cast<s16>(volume);
    }
}

void Audio_FadeCategoriesAndStreams(s32 frames) {
    gSoundData.D_8007754C = 0;
    if (frames < 1) {
        frames = 1;
    }
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        // Free channels get the fade too. That does not carry over to a later sound, because the
        // reset at its start puts duration back to -1.
        gPlayer.D_800B3640[i].duration = frames;
        gPlayer.D_800B3640[i].duration_scale = frames;
    }
    gPlayer.D_80075C34 = frames;
}

void Audio_FadeCategoriesAndStreamsDefault(void) {
    gSoundData.D_8007754C = 0;
    // Stops nothing by itself; the player does so at the end of its next frame.
    gPlayer.D_800B3CD0 = 1;
}

void Audio_StopAllSoundEffects(void) {
    gPlayer.D_800B3CC8 = 1;
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        channel_t* channel = &gPlayer.D_800B3640[i];
        // Picks the channels with IsFX 0, so it is music that stops here, while effects play on.
        if (Player::IsRunning(channel) && channel->IsFX == 0) {
            Player::ForgetStreams(channel);
            // Frees the channel; its voice is then let go and fades on its own.
            channel->pdata = nullptr;
            Player::ReleaseOverTwoFrames(channel);
        }
    }
    gPlayer.D_800B3CC8 = 0;
}

s32 Audio_IsSoundPlaying(s32 kinds) {
    s32 count = 0;
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        if (Player::IsRunning(&gPlayer.D_800B3640[i]) && Player::OfKinds(&gPlayer.D_800B3640[i], kinds)) {
            count++;
        }
    }
    return count;
}

s32 Audio_QueueSetMonoOutputCommand(s32 handle) {
    // Changes nothing: the result is how many channels carry the handle, and 0 for handle 0.
    return Player::ForHandle(handle, [](channel_t*) {});
}

s32 Team_IsOpponentIndexUsed(s32 handle) {
    // Reset channels hold handle 0 and would match. Past this test the first channel with the
    // handle decides the answer.
    if (handle == 0) {
        return 0;
    }
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        if (gPlayer.D_800B3640[i].handle == handle) {
            return gPlayer.D_800B3640[i].sample_bank != nullptr ? 1 : 0;
        }
    }
    return 0;
}

s32 Audio_GetActivityScore(void) {
    if (!Player::Ready()) {
        return 0;
    }
    for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
        if (Player::IsRunning(&gPlayer.D_800B3640[i])) {
            return 1;
        }
    }
    for (const audio_voice_t& voice : gPlayer.D_800B3670) {
        if (voice.env_phase != Player::kPhaseFree) {
            // Reached only when no channel runs but a voice is not free yet: 10 plus the phase of
            // the first such voice, so 14 for one that is released. A running channel gives 1 and
            // silence 0.
            return voice.env_phase + 10;
        }
    }
    return 0;
}

s32 func_800380D0(void) {
    for (const audio_voice_t& voice : gPlayer.D_800B3670) {
        if (voice.env_phase != 0) {
            return 1;
        }
    }
    return 0;
}

void Audio_FillBytes(void* destination, s32 value, s32 count) {
    // A negative count would turn into a huge size in the cast, so it is ignored like 0.
    if (count > 0) {
        std::memset(destination, value, static_cast<size_t>(count));
    }
}

void Audio_RelocatePointerArray(u32* array, u32 base, s32 count) {
    for (s32 i = 0; i < count; i++) {
        // Zero entries stay zero and go on meaning none. The base is added on each call, so an
        // array should pass through here once.
        if (array[i] != 0) {
            array[i] += base;
        }
    }
}

void Player_ResetModule(void) {
    // Returns the fields to their defaults. The channel pointer becomes null and the count 0, so
    // the control functions find no channels until start-up has run again; the memory itself
    // belongs to the audio heap and is not released here.
    gPlayer = {};
}

} // extern "C"
