/*
 * Turns logical block addresses into a physical position on the disk and into byte sizes. The
 * address picks a virtual zone for the current disk type, the zone gives a physical zone code, and
 * the code selects head, start cylinder, sector size and block size. durmLbaToPhys leaves its
 * result in gDurmLibrary.tgtParam for the transfer code; the other functions hand theirs back to
 * the caller.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

namespace {

// The first 12 LBAs use these sizes when the drive's region word is 0.
constexpr u32 kEarlyLbas = 12;
constexpr u16 kEarlySectorBytes = 192;
constexpr u16 kEarlyBlockBytes = 16320;

// A type outside the tables falls back to 0, so lookups stay inside the first dimension.
u8 DiskType() {
    return gDurmLibrary.diskType < DURM_DISK_TYPES ? gDurmLibrary.diskType : 0;
}

// Physical zone code (0-15) of a virtual zone: 0-7 head 0, 8-15 head 1.
u8 ZoneCode(u16 vzone) {
    return DURMVZONE_PZONEHD_TBL[DiskType()][vzone] & 0x0F;
}

// Index into the per-zone byte tables: head 1's codes 8-15 are zones 1-8.
u8 ByteZone(u8 code) {
    return code >= 8 ? static_cast<u8>(code - 7) : code;
}

void Sizes(u32 absoluteLba, u8 code, u16* secBytes, u16* blkBytes) {
    if (absoluteLba < kEarlyLbas && gDurmLibrary.region == 0) {
        *secBytes = kEarlySectorBytes;
        *blkBytes = kEarlyBlockBytes;
        return;
    }
    *secBytes = DURMBYTE_TBL1[ByteZone(code)];
    *blkBytes = DURMBYTE_TBL2[ByteZone(code)];
}

} // namespace

// An entry is the first LBA past its zone, so the first entry above the address names the zone.
// 255 means no zone holds it.
extern "C" u16 durmVZoneOf(u32 absoluteLba) {
    for (u16 zone = 0; zone < DURM_ZONES; zone++) {
        if (DURMVZONE_TBL[DiskType()][zone] > absoluteLba) {
            return zone;
        }
    }
    return 255;
}

extern "C" u8 durmLbaToPhys(u32 absoluteLba) {
    const u16 vzone = durmVZoneOf(absoluteLba);
    if (vzone == 255 || absoluteLba >= DURM_LBA_COUNT) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    const u8 code = ZoneCode(vzone);
    const bool head1 = code >= 8;
    const u32 vzoneStart = vzone == 0 ? 0 : DURMVZONE_TBL[DiskType()][vzone - 1];
    // Two consecutive LBAs share a cylinder.
    const u32 offset = (absoluteLba - vzoneStart) / 2;
    s32 cylinder = head1 ? static_cast<s32>(DURMZONE_SCYL_TBL[code]) - static_cast<s32>(offset)
                         : static_cast<s32>(DURMZONE_SCYL_TBL[code]) + static_cast<s32>(offset);
    // Step over the zone's defective cylinders, counted from its start (head 1: from its outer cylinder).
    const u8 first = code == 0 ? 0 : gDurmLibrary.systemBlock.defectEnd[code - 1];
    // defectEnd holds running ends: this zone's defects run from the previous code's end up to its
    // own.
    const u8 last = gDurmLibrary.systemBlock.defectEnd[code];
    const s32 reference =
        head1 ? static_cast<s32>(DURMZONE_OUTERCYL_TBL[(code - 8) & 7]) : static_cast<s32>(DURMZONE_SCYL_TBL[code]);
    // The list must ascend, because each step moves the cylinder that the next defect is compared
    // with. On head 0 with start 100, offset 5 and defects 3 and 6, 103 moves 105 to 106, and then
    // 106 moves it to 107.
    for (u32 i = first; i < last && i < DURM_DEFECT_BYTES; i++) {
        const s32 defective =
            head1 ? reference - gDurmLibrary.systemBlock.defects[i] : reference + gDurmLibrary.systemBlock.defects[i];
        if (head1 ? defective >= cylinder : defective <= cylinder) {
            cylinder += head1 ? -1 : 1;
        }
    }
    gDurmLibrary.tgtParam.lba = absoluteLba;
    gDurmLibrary.tgtParam.cylinder = static_cast<u16>(cylinder < 0 ? 0 : cylinder);
    gDurmLibrary.tgtParam.head = head1 ? 1 : 0;
    gDurmLibrary.tgtParam.zone = ByteZone(code);
    Sizes(absoluteLba, code, &gDurmLibrary.tgtParam.sec_bytes, &gDurmLibrary.tgtParam.blk_bytes);
    // An odd LBA starts a two-block step over both halves of the track.
    gDurmLibrary.tgtParam.rdwr_blocks = (absoluteLba & 1) != 0 ? 2 : 1;
    gDurmLibrary.tgtParam.start_block = static_cast<u8>(absoluteLba & 1);
    return DURM_SENSE_NO_ERROR;
}

extern "C" u32 durmBlockBytes(u32 absoluteLba) {
    const u16 vzone = durmVZoneOf(absoluteLba);
    if (vzone == 255) {
        return 0;
    }
    u16 secBytes = 0;
    u16 blkBytes = 0;
    Sizes(absoluteLba, ZoneCode(vzone), &secBytes, &blkBytes);
    return blkBytes;
}

extern "C" u8 durmLbaToByteCount(u32 startLba, u32 nlbas, u32* bytes) {
    // Subtracting avoids the overflow that startLba + nlbas could have. A start of exactly
    // DURM_LBA_COUNT passes with zero blocks and gives 0 bytes.
    if (startLba > DURM_LBA_COUNT || nlbas > DURM_LBA_COUNT - startLba) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    u32 total = 0;
    for (u32 lba = startLba; lba < startLba + nlbas; lba++) {
        total += durmBlockBytes(lba);
    }
    *bytes = total;
    return DURM_SENSE_NO_ERROR;
}

extern "C" u8 durmByteToLbaCount(u32 startLba, u32 nbytes, u32* nlbas) {
    u32 count = 0;
    u32 held = 0;
    // Rounds up to whole blocks: with 16320-byte blocks, 16321 bytes need 2. Zero bytes give 0
    // without a look at startLba, and running off the disk ends the loop with an error.
    for (u32 lba = startLba; held < nbytes; lba++) {
        const u32 size = lba < DURM_LBA_COUNT ? durmBlockBytes(lba) : 0;
        if (size == 0) {
            return DURM_SENSE_LBA_OUT_OF_RANGE;
        }
        held += size;
        count++;
    }
    *nlbas = count;
    return DURM_SENSE_NO_ERROR;
}
