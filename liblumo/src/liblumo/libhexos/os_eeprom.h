#ifndef LIBHEXOS_OS_EEPROM_H
#define LIBHEXOS_OS_EEPROM_H

/* The cartridge's serial EEPROM: 512 bytes (64 blocks of 8) kept in the file "default.sav" of the application
 * directory. There is no buffer: every call reads or writes the file. The queue argument is ignored. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EEPROM_TYPE_4K 0x01
#define EEPROM_BLOCK_SIZE 8
#define EEPROM_MAXBLOCKS 64
#define EEPROM_SIZE (EEPROM_BLOCK_SIZE * EEPROM_MAXBLOCKS)

/* Name of the EEPROM file in the application directory. */
#define EEPROM_FILE_NAME "default.sav"

s32 osEepromProbe(OSMesgQueue* mq);
/* 0, or -1 when the file is missing or short, or the request leaves the 512 bytes. */
s32 osEepromLongRead(OSMesgQueue* mq, u8 address, u8* buffer, s32 length);
s32 osEepromRead(OSMesgQueue* mq, u8 address, u8* buffer);
/* 0, or -1 when the file cannot be replaced whole, or the request leaves the 512 bytes. */
s32 osEepromLongWrite(OSMesgQueue* mq, u8 address, u8* buffer, s32 length);
s32 osEepromWrite(OSMesgQueue* mq, u8 address, u8* buffer);

#ifdef __cplusplus
}
#endif

#endif
