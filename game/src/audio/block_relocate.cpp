/*
 * Turns big-endian effect blocks, word tables and sound banks into host form in place, the bank
 * calls differing only in where they take the samples to start.
 */
#include "game/audio/block_relocate.h"

#include "liblumo/libhexos/os_cache.h"

#include <cstring>

extern "C" {

// The mark is set but not tested here, so call this once per block: a second call would swap the
// header back.
void Block_RelocateSelf(AudioFxBlock* block) {
    block->count = __builtin_bswap32(block->count);
    block->flags = __builtin_bswap32(block->flags);
    block->unk08 = __builtin_bswap32(block->unk08);
    block->table = __builtin_bswap32(block->table);
    reinterpret_cast<u8*>(block)[4] |= 1;
}

void Block_SwapWords(u32* words, u32 count) {
    for (u32 i = 0; i < count; i++) {
        words[i] = __builtin_bswap32(words[i]);
    }
}

void Audio_RelocateSoundBank(SoundBank* bank, uintptr_t base) {
    PortSoundBank* view = PortA_RelocateSoundBank(bank, base);
    if (view != nullptr) {
        for (s32 i = 0; i < view->count; i++) {
            u8* slot = reinterpret_cast<u8*>(&view->detune[i]);
            // The slot's first byte is signed hundredths, read before the float overwrites it: 50
            // with base note 60 gives 0.5 + 12 = 12.5.
            const f32 pitch = static_cast<f32>(static_cast<s8>(slot[0])) / 100.0f +
                              static_cast<f32>(static_cast<s32>(view->basenote[i]) - 48);
            std::memcpy(slot, &pitch, sizeof pitch);
        }
    }
    osWritebackDCacheAll();
}

void Audio_RelocateSoundBankWrapper(SoundBank* bank, uintptr_t base) {
    Audio_RelocateSoundBank(bank, base);
}

void Audio_RelocateSoundBankInPlace(SoundBank* bank) {
    Audio_RelocateSoundBankWrapper(bank, reinterpret_cast<uintptr_t>(bank));
}

SoundBank* Audio_RelocateSoundBankHeader(Unk8003A7AC* header) {
    Audio_RelocateSoundBankWrapper(&header->data, reinterpret_cast<uintptr_t>(header) + header->size);
    reinterpret_cast<u8*>(header)[4] |= 1;
    return &header->data;
}

} // extern "C"
