#ifndef GAME_AUDIO_PORT_H
#define GAME_AUDIO_PORT_H

/* Host views of sound banks. The banks keep the console's big-endian records, with offsets where the console had
 * pointers; the player reads a bank through a PortSoundBank built beside it, with one ALWaveTable per wave, while
 * the loop and codebook data those tables point at are byte-swapped inside the bank. Views are cached by the
 * bank's address and a hash of its header and wave records, so a bank read again into the same buffer reuses its
 * view. Console threads only, one at a time: no lock. */

#include "audio/libaudio.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PORT_BANK_MAX_WAVES 4096

typedef struct {
    s32 count;
    u8* basenote;
    f32* detune;
    ALWaveTable** wave_list; /* max(count, 1) entries; null for a wave offset of 0 */
} PortSoundBank;

/* Builds or reuses the view of the bank at blobv, whose sample offsets count from waveRomBase (a ROM address, or a
 * host address for samples in memory); null when the bank is already relocated or bad. */
PortSoundBank* PortA_RelocateSoundBank(void* blobv, uintptr_t waveRomBase);
/* The current view of the bank at blob, or null. */
PortSoundBank* PortA_Bank(const void* blob);

/* Every view forgotten and freed (the program keeps them for the whole run). */
void AudioPort_ResetModule(void);

#ifdef __cplusplus
}
#endif

#endif
