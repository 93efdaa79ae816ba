#include "libnumus/player_control.h"

s32 D_800B3638 = 0;
channel_t* D_800B3640 = nullptr;
u32* D_800B3644 = nullptr;
s32* D_800B3648 = nullptr;
s32 D_800B364C = 60;
s32 D_800B3650 = 16666;
s16 D_800B3654 = 0x7FFF;
s16 D_800B3656 = 0x7FFF;
s32 D_800B365C = 1;
u32 D_800B3660 = 0x12345678;
SoundBank* D_800B3664 = nullptr;
SoundBank* D_800B3668 = nullptr;
SoundBank* D_800B366C = nullptr;
audio_voice_t D_800B3670[PLAYER_VOICES];
ALPlayer D_800B3610;
u32 D_800B3CC4 = 0;
s32 D_800B3CC8 = 0;
s32 D_800B3CCC = 0;
s32 D_800B3CD0 = 0;
s32 D_80075C34 = 0;
u32 D_80075C38[PLAYER_HANDLERS];
u8* sPortFxBlock = nullptr;

extern "C" {

s32 func_800371A4(AudioInitConfig* /*config*/) {
    return 0;
}

void func_8003A2B8(channel_t* /*channel*/) {}

s32 func_80037F68(SoundBank* /*bank*/, song_t* /*song*/) {
    return 0;
}

s32 func_80037508(song_t* /*song*/) {
    return 0;
}

s32 func_80037828(s32 /*number*/, s32 /*volumeScale*/, s32 /*panScale*/, s32 /*reserved*/, s32 /*priority*/) {
    return 0;
}

s32 func_800376E8(s32 /*number*/) {
    return 0;
}

s32 func_80038014(SoundBank* /*bank*/, s32 /*number*/, s32 /*volumeScale*/, s32 /*panScale*/, s32 /*reserved*/,
                  s32 /*priority*/) {
    return 0;
}

s32 func_80037FCC(SoundBank* /*bank*/, s32 /*number*/) {
    return 0;
}

s32 func_8003A638(s32 /*channel*/, s32 /*number*/, s32 /*volumeScale*/, s32 /*panScale*/, s32 /*priority*/) {
    return 0;
}

s32 func_8003821C(SoundBank* /*bank*/, AudioFxBlock* /*block*/, s32 /*index*/, s32 /*volumeScale*/, s32 /*panScale*/,
                  s32 /*reserved*/, s32 /*priority*/) {
    return 0;
}

s32 func_8003834C(SoundBank* /*bank*/, AudioFxBlock* /*block*/, s32 /*index*/, s32 /*volumeScale*/, s32 /*panScale*/,
                  s32 /*reserved*/, s32 /*priority*/) {
    return 0;
}

s32 func_800383DC(SoundBank* /*bank*/, AudioFxBlock* /*block*/, s32 /*index*/, s32 /*volumeScale*/, s32 /*panScale*/,
                  s32 /*reserved*/, s32 /*priority*/) {
    return 0;
}

s32 func_8003815C(SoundBank* /*bank*/, AudioFxBlock* /*block*/, s32 /*channel*/, s32 /*index*/, s32 /*volumeScale*/,
                  s32 /*panScale*/, s32 /*priority*/) {
    return 0;
}

s32 func_8003A4A8(void) {
    return static_cast<s32>(0xFFFFFFFF);
}

s32 func_80037AC4(s32 /*handle*/, s32 /*frames*/) {
    return 0;
}

s32 func_800386E4(s32 /*handle*/, s32 /*frames*/) {
    return 0;
}

s32 func_8003798C(s32 /*kinds*/, s32 /*frames*/) {
    return 0;
}

s32 func_80037C04(s32 /*handle*/, s32 /*scale*/) {
    return 0;
}

s32 func_80037CA4(s32 /*handle*/, s32 /*scale*/) {
    return 0;
}

s32 func_80037D4C(s32 /*handle*/, f32 /*offset*/) {
    return 0;
}

s32 func_80037DF4(s32 /*handle*/, s32 /*scale*/) {
    return 0;
}

s32 func_80037E84(s32 /*handle*/, s32 /*value*/) {
    return 0;
}

void func_800374E0(s32 /*which*/, s32 /*volume*/) {}

void Audio_FadeCategoriesAndStreams(s32 /*frames*/) {}

void Audio_FadeCategoriesAndStreamsDefault(void) {}

void Audio_StopAllSoundEffects(void) {}

s32 Audio_IsSoundPlaying(s32 /*kinds*/) {
    return 0;
}

s32 Audio_QueueSetMonoOutputCommand(s32 /*handle*/) {
    return 0;
}

s32 Team_IsOpponentIndexUsed(s32 /*handle*/) {
    return 0;
}

s32 Audio_GetActivityScore(void) {
    return 0;
}

s32 func_800380D0(void) {
    return 0;
}

void Audio_FillBytes(void* destination, s32 value, s32 count) {
    auto* bytes = static_cast<u8*>(destination);
    for (s32 i = 0; i < count; i++) {
        bytes[i] = static_cast<u8>(value);
    }
}

void Audio_RelocatePointerArray(u32* array, u32 base, s32 count) {
    for (s32 i = 0; i < count; i++) {
        if (array[i] != 0) {
            array[i] += base;
        }
    }
}

void Player_ResetModule(void) {}

} // extern "C"
