/*
 * Reads and sets the drive's clock, whose fields are BCD bytes sent two at a time: year and month,
 * day and hour, minute and second. durmSetTimer validates the time, writes the three pairs and
 * reads them back through durmReadTimer to compare.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

namespace {

enum Field { kYear, kMonth, kDay, kHour, kMinute, kSecond };

// The pair sits in the top two bytes: 0x97120000 gives 0x97 and 0x12. Outputs stay untouched if
// the command fails.
u8 ReadPair(u32 command, u8* high, u8* low) {
    const u8 sense = durmSendAsicCmd(command, 0);
    if (sense != 0) {
        return sense;
    }
    const u32 data = durmReadReg(DURM_ASIC_DATA);
    *high = static_cast<u8>(data >> 24);
    *low = static_cast<u8>(data >> 16);
    return DURM_SENSE_NO_ERROR;
}

u8 WritePair(u32 command, u8 high, u8 low) {
    return durmSendAsicCmd(command, (static_cast<u32>(high) << 24) | (static_cast<u32>(low) << 16));
}

bool Valid(const DURMDiskTime* time) {
    const u8 fields[6] = {time->yearlo, time->month, time->day, time->hour, time->minute, time->second};
    // Once both digits are known to be 0-9, BCD bytes compare in the same order as the numbers
    // they stand for.
    for (int i = 0; i < 6; i++) {
        if (durmIsBcd(fields[i]) == 0 || fields[i] > ymdupper[i]) {
            return false;
        }
    }
    // Month 0 would make the lookup below read entry 5, the limit for seconds.
    if (time->month == 0 || time->day == 0) {
        return false;
    }
    const u8 monthDays = ymdupper[6 + DurmLibrary::FromBcd(time->month) - 1];
    // Two digits are enough here: they cover 1996 to 2095, where every fourth year is a leap year.
    const bool leapDay = time->month == 0x02 && time->day == 0x29 && DurmLibrary::FromBcd(time->yearlo) % 4 == 0;
    return time->day <= monthDays || leapDay;
}

} // namespace

extern "C" s32 durmIsBcd(u8 value) {
    return (value >> 4) <= 9 && (value & 0x0F) <= 9 ? 1 : 0;
}

extern "C" u8 durmReadTimer(DURMDiskTime* time) {
    u8 year = 0;
    u8 sense = ReadPair(DURM_ASIC_GET_RTC_YM, &year, &time->month);
    if (sense == 0) {
        sense = ReadPair(DURM_ASIC_GET_RTC_DH, &time->day, &time->hour);
    }
    if (sense == 0) {
        sense = ReadPair(DURM_ASIC_GET_RTC_MS, &time->minute, &time->second);
    }
    // On failure, pairs already read remain in the caller's struct, but the year is not written.
    if (sense != 0) {
        return sense;
    }
    if ((time->minute & 0x80) != 0) {
        time->minute &= 0x7F; // the drive's clock has failed
        sense = DURM_SENSE_DATA_PHASE_ERROR;
    }
    time->yearlo = year;
    // 0x96 to 0x99 mean 1996 to 1999, and 0x00 to 0x95 mean 2000 to 2095.
    time->yearhi = year < 0x96 ? 0x20 : 0x19;
    return sense;
}

extern "C" u8 durmSetTimer(const DURMDiskTime* time) {
    if (!Valid(time)) {
        return DURM_SENSE_ILLEGAL_TIMER_VALUE;
    }
    u8 sense = WritePair(DURM_ASIC_SET_RTC_YM, time->yearlo, time->month);
    if (sense == 0) {
        sense = WritePair(DURM_ASIC_SET_RTC_DH, time->day, time->hour);
    }
    if (sense == 0) {
        sense = WritePair(DURM_ASIC_SET_RTC_MS, time->minute, time->second);
    }
    // A failure part way leaves the earlier pairs already sent to the drive.
    if (sense != 0) {
        return sense;
    }
    DURMDiskTime check{};
    sense = durmReadTimer(&check);
    if (sense != 0) {
        return sense;
    }
    const bool same = check.yearlo == time->yearlo && check.month == time->month && check.day == time->day &&
                      check.hour == time->hour && check.minute == time->minute && check.second == time->second;
    return same ? DURM_SENSE_NO_ERROR : DURM_SENSE_ILLEGAL_TIMER_VALUE;
}
