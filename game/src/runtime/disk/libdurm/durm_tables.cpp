#include "game/runtime/disk/libdurm/durm_internal.h"

// The contents of these tables come with the game's lifted data; until it fills them they read 0.
u16 DURMVZONE_TBL[DURM_DISK_TYPES][DURM_ZONES] = {};
u8 DURMVZONE_PZONEHD_TBL[DURM_DISK_TYPES][DURM_ZONES] = {};
u8 DURMBYTE_TBL1[DURM_ZONES / 2 + 1] = {};
u16 DURMBYTE_TBL2[DURM_ZONES / 2 + 1] = {};
u16 DURMZONE_SCYL_TBL[DURM_ZONES] = {};
u16 DURMZONE_OUTERCYL_TBL[DURM_ZONES / 2] = {};
u16 DURMRAM_START_LBA[DURM_DISK_TYPES] = {};
u32 DURMRAM_BYTE[DURM_DISK_TYPES] = {};
u8 ymdupper[6 + 12] = {};
u8 ganlog[512 + 256] = {};
u32 rd_mseq_code[16] = {};
u32 wt_mseq_code[16] = {};
