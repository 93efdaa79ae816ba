#ifndef GAME_BLOCK_RELOCATE_H
#define GAME_BLOCK_RELOCATE_H

/* Preparing the sound data read from the ROM for use: effect blocks get their header turned into host order with a
 * relocated mark; sound banks get a host view (audio_port.h), their detune slots turned into pitch offsets. */

#include "game/audio/audio_port.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The head of an effect block; the rest stays big-endian. */
typedef struct {
    u32 count;
    u32 flags; /* bit 0 set once relocated (the byte at offset 4 after relocation) */
    u32 unk08; /* offset of the priority table */
    u32 table; /* offset of the table of sound streams */
} AudioFxBlock;

/* A sound bank as read from the ROM: big-endian words, offsets from the bank's start. */
typedef struct {
    char header_name[16];
    u32 flags; /* bit 0 of the byte at offset 16: relocated */
    char wbk_name[12];
    s32 count;
    u32 basenote;
    u32 detune;
    u32 wave_list;
} SoundBank;

/* A header in front of a sound bank. */
typedef struct {
    s32 size; /* from the header's start to the bank's samples */
    s32 flags;
    s32 unk08[2];
    SoundBank data;
} Unk8003A7AC;

void Block_RelocateSelf(AudioFxBlock* block);
/* Turns count big-endian words as the ROM holds them into host words, in place. */
void Block_SwapWords(u32* words, u32 count);
/* The view of the bank (samples at base), then each instrument's detune slot as a float pitch offset. */
void Audio_RelocateSoundBank(SoundBank* bank, uintptr_t base);
void Audio_RelocateSoundBankWrapper(SoundBank* bank, uintptr_t base);
/* The samples lie inside the bank, their offsets counted from its start. */
void Audio_RelocateSoundBankInPlace(SoundBank* bank);
/* The bank after the header, its samples at the header's size; marks the header and returns the bank. */
SoundBank* Audio_RelocateSoundBankHeader(Unk8003A7AC* header);

#ifdef __cplusplus
}
#endif

#endif
