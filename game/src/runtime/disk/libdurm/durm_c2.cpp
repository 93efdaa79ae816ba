/*
 * Rebuilds up to four unreadable sectors of a block from the syndromes, working on one byte column
 * at a time. The positions of the bad sectors are known, so only the error values are missing:
 * durmC2_Correction turns each position into a locator, SolveVandermonde solves the linear
 * equations, and the results are XORed into the data. Arithmetic is over GF(2^8), where XOR both
 * adds and subtracts and the ganlog and glog tables do the multiplying.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

#include <cstring>

namespace {

// Sector i of a block is the field element alpha^(88 - i).
u8 Locator(u32 sector) {
    // The sector must be 88 or less, or the unsigned subtraction wraps; durmC2_Correction checks
    // this first.
    return ganlog[88 - sector];
}

// alpha's powers of a locator: x^j.
u8 Power(u8 x, u32 j) {
    u8 result = 1;
    for (u32 i = 0; i < j; i++) {
        result = durmAlpha_mult(result, x);
    }
    return result;
}

// Solves sum_k E_k x_k^j = S_j (j < n) for the erasure values E by elimination over GF(2^8).
bool SolveVandermonde(const u8* x, const u8* syndromes, u32 n, u8* values) {
    // Four rows, plus a fifth column for the syndromes, so n may be at most 4.
    u8 m[4][5];
    for (u32 j = 0; j < n; j++) {
        for (u32 k = 0; k < n; k++) {
            m[j][k] = Power(x[k], j);
        }
        m[j][n] = syndromes[j];
    }
    for (u32 col = 0; col < n; col++) {
        u32 pivot = col;
        while (pivot < n && m[pivot][col] == 0) {
            pivot++;
        }
        if (pivot == n) {
            // No pivot means the equations are dependent, as when the same bad sector is listed
            // twice.
            return false;
        }
        if (pivot != col) {
            for (u32 k = 0; k <= n; k++) {
                const u8 t = m[col][k];
                m[col][k] = m[pivot][k];
                m[pivot][k] = t;
            }
        }
        // Copied out because the first pass of the loop turns m[col][col] into 1; factor below is
        // copied for the same reason.
        const u8 lead = m[col][col];
        for (u32 k = col; k <= n; k++) {
            m[col][k] = durmAlpha_div(m[col][k], lead);
        }
        for (u32 row = 0; row < n; row++) {
            if (row == col || m[row][col] == 0) {
                continue;
            }
            const u8 factor = m[row][col];
            for (u32 k = col; k <= n; k++) {
                m[row][k] ^= durmAlpha_mult(factor, m[col][k]);
            }
        }
    }
    for (u32 k = 0; k < n; k++) {
        values[k] = m[k][n];
    }
    return true;
}

// Sectors 85-88 are parity and go to scratch, which needs room for four sectors: sector 86 starts
// at scratch + sectorBytes.
u8* SectorByte(u8* blockData, u8* scratch, u32 sector, u32 sectorBytes, u32 column) {
    return sector < DURM_DATA_SECTORS ? blockData + sector * sectorBytes + column
                                      : scratch + (sector - DURM_DATA_SECTORS) * sectorBytes + column;
}

} // namespace

u8* const glog = ganlog + 512;

extern "C" u8 durmAlpha_mult(u8 a, u8 b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    // Logs go up to 254, so the sum is at most 508 and stays inside the 512 antilog entries
    // without a modulo. Zero has no logarithm, hence the early return.
    return ganlog[glog[a] + glog[b]];
}

extern "C" u8 durmAlpha_div(u8 a, u8 b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    // Adding 255, the period of the powers, keeps the index positive when b has the larger log.
    return ganlog[glog[a] + 255 - glog[b]];
}

extern "C" u32 durmC2_Correction(u8* blockData, u32 sectorBytes, const u8* syndromes, const u32* badSectors,
                                 u32 erasures, u8* scratch) {
    if (erasures > 4) {
        return 0xFFFF;
    }
    if (erasures == 0) {
        return 0;
    }
    if (erasures == 1) {
        // With one erasure the first syndrome of each column is the error value itself. A bad
        // parity sector leaves the data as it is.
        if (badSectors[0] > DURM_DATA_SECTORS - 1) {
            return 0;
        }
        for (u32 column = 0; column < sectorBytes; column++) {
            blockData[badSectors[0] * sectorBytes + column] ^= syndromes[column * 4];
        }
        return 0;
    }
    u8 locators[4];
    for (u32 k = 0; k < erasures; k++) {
        if (badSectors[k] >= DURM_SECTORS_PER_BLOCK) {
            return 0xFFFF;
        }
        locators[k] = Locator(badSectors[k]);
    }
    for (u32 column = 0; column < sectorBytes; column++) {
        u8 values[4];
        if (!SolveVandermonde(locators, syndromes + column * 4, erasures, values)) {
            // Whether a solution exists depends on the locators alone, so a failure shows at
            // column 0, before any byte has changed.
            return 0xFFFF;
        }
        for (u32 k = 0; k < erasures; k++) {
            *SectorByte(blockData, scratch, badSectors[k], sectorBytes, column) ^= values[k];
        }
    }
    return 0;
}
