/*
 * Gives the console OS's C records an equality test, so that larger records holding them can be
 * compared as a whole. Pointers are compared by address and not followed, while records held by
 * value go through their own operator, which must be declared above its user. Byte comparison is
 * kept for messages, arrays and blocks of fields without padding. The size checks stop the build
 * when a listed record changes size.
 */
#pragma once

// Comparisons of the console OS records, so that a module's state record holding them can default its own `==`.
// The records are C layouts without comparisons; these compare them field by field, padding left out.

#include "liblumo/libhexos/os_pi.h"
#include "liblumo/libhexos/os_types.h"

#include <cstring>

// A field added to one of these records changes its size; its comparison below must then name it.
static_assert(sizeof(OSMesgQueue) == 40 && sizeof(OSThread) == 456 && sizeof(OSIoMesgHdr) == 16 &&
              sizeof(OSIoMesg) == 48 && sizeof(__OSBlockInfo) == 48 && sizeof(__OSTranxInfo) == 120 &&
              sizeof(OSPiHandle) == 144 && sizeof(OSContStatus) == 4 && sizeof(OSContPad) == 20 &&
              sizeof(OSTimer) == 48 && sizeof(OSPfs) == 112 && sizeof(OSTask_t) == 120 && sizeof(OSDovelId) == 80);

// A message compared by all its eight bytes, whichever member wrote it.
inline bool operator==(const OSMesg& a, const OSMesg& b) {
    // If a message was written through a member narrower than eight bytes, the remaining bytes
    // still count, so they must match too.
    return std::memcmp(&a, &b, sizeof(OSMesg)) == 0;
}

// Two queues are equal when they use the same message buffer at the same position and fill level;
// the messages stored in that buffer are not compared.
inline bool operator==(const OSMesgQueue& a, const OSMesgQueue& b) {
    return a.mtqueue == b.mtqueue && a.fullqueue == b.fullqueue && a.validCount == b.validCount && a.first == b.first &&
           a.msgCount == b.msgCount && a.msg == b.msg;
}

// The saved registers have no padding between them: they compare as bytes.
static_assert(sizeof(__OSThreadContext) == 31 * sizeof(u64) + 6 * sizeof(u32) + 16 * sizeof(__OSfp));

inline bool operator==(const OSThread& a, const OSThread& b) {
    // The links and the queue are compared by address, so the test does not walk the thread lists.
    // The register block is compared bit by bit, floating-point registers included: there 0.0 and
    // -0.0 differ, and a NaN equals its exact copy.
    return a.next == b.next && a.priority == b.priority && a.queue == b.queue && a.tlnext == b.tlnext &&
           a.state == b.state && a.flags == b.flags && a.id == b.id && a.fp == b.fp && a.thprof == b.thprof &&
           std::memcmp(&a.context, &b.context, sizeof(__OSThreadContext)) == 0;
}

inline bool operator==(const OSIoMesgHdr& a, const OSIoMesgHdr& b) {
    return a.type == b.type && a.pri == b.pri && a.status == b.status && a.retQueue == b.retQueue;
}

// The header is held by value and uses the operator above; the target memory and the handle are
// compared by address.
inline bool operator==(const OSIoMesg& a, const OSIoMesg& b) {
    return a.hdr == b.hdr && a.dramAddr == b.dramAddr && a.devAddr == b.devAddr && a.size == b.size &&
           a.piHandle == b.piHandle;
}

inline bool operator==(const __OSBlockInfo& a, const __OSBlockInfo& b) {
    // Using == on the sector arrays would compare their addresses, so their bytes are compared;
    // sizeof covers the whole array.
    return a.errStatus == b.errStatus && a.dramAddr == b.dramAddr && a.C2Addr == b.C2Addr &&
           a.sectorSize == b.sectorSize && a.C1ErrNum == b.C1ErrNum &&
           std::memcmp(a.C1ErrSector, b.C1ErrSector, sizeof a.C1ErrSector) == 0;
}

// Both block records are named one by one, since == on the array would compare addresses. At 48
// bytes each they take 96 of the record's 120 bytes, so a third would not fit without tripping the
// size check.
inline bool operator==(const __OSTranxInfo& a, const __OSTranxInfo& b) {
    return a.cmdType == b.cmdType && a.transferMode == b.transferMode && a.blockNum == b.blockNum &&
           a.sectorNum == b.sectorNum && a.devAddr == b.devAddr && a.bmCtlShadow == b.bmCtlShadow &&
           a.seqCtlShadow == b.seqCtlShadow && a.block[0] == b.block[0] && a.block[1] == b.block[1];
}

// The transfer record is part of the handle and is compared in full, while the next handle in the
// list is compared by address.
inline bool operator==(const OSPiHandle& a, const OSPiHandle& b) {
    return a.next == b.next && a.type == b.type && a.latency == b.latency && a.pageSize == b.pageSize &&
           a.relDuration == b.relDuration && a.pulse == b.pulse && a.domain == b.domain &&
           a.baseAddress == b.baseAddress && a.speed == b.speed && a.transferInfo == b.transferInfo;
}

inline bool operator==(const OSContStatus& a, const OSContStatus& b) {
    return a.type == b.type && a.status == b.status && a.err_no == b.err_no;
}

// The gyro values compare as floats, not as bytes: 0.0 equals -0.0, and a pad holding a NaN is
// unequal even to its own copy.
inline bool operator==(const OSContPad& a, const OSContPad& b) {
    return a.button == b.button && a.stick_x == b.stick_x && a.stick_y == b.stick_y && a.err_no == b.err_no &&
           a.gyro_x == b.gyro_x && a.gyro_y == b.gyro_y && a.right_stick_x == b.right_stick_x &&
           a.right_stick_y == b.right_stick_y;
}

// The neighbours are compared by address, so the test ends even when the timers form a ring.
inline bool operator==(const OSTimer& a, const OSTimer& b) {
    return a.next == b.next && a.prev == b.prev && a.interval == b.interval && a.value == b.value && a.mq == b.mq &&
           a.msg == b.msg;
}

inline bool operator==(const OSPfs& a, const OSPfs& b) {
    return a.status == b.status && a.queue == b.queue && a.channel == b.channel &&
           std::memcmp(a.id, b.id, sizeof a.id) == 0 && std::memcmp(a.label, b.label, sizeof a.label) == 0 &&
           a.version == b.version && a.dir_size == b.dir_size && a.inode_table == b.inode_table &&
           a.minode_table == b.minode_table && a.dir_table == b.dir_table && a.inode_start_page == b.inode_start_page &&
           a.banks == b.banks && a.activebank == b.activebank;
}

// A cartridge identity has no padding: it compares as bytes.
inline bool operator==(const OSDovelId& a, const OSDovelId& b) {
    return std::memcmp(&a, &b, sizeof(OSDovelId)) == 0;
}

// Microcode, stack, output and data buffers are compared by address along with their sizes; a
// change to their contents alone leaves two tasks equal.
inline bool operator==(const OSTask_t& a, const OSTask_t& b) {
    return a.type == b.type && a.flags == b.flags && a.ucode_boot == b.ucode_boot &&
           a.ucode_boot_size == b.ucode_boot_size && a.ucode == b.ucode && a.ucode_size == b.ucode_size &&
           a.ucode_data == b.ucode_data && a.ucode_data_size == b.ucode_data_size && a.dram_stack == b.dram_stack &&
           a.dram_stack_size == b.dram_stack_size && a.output_buff == b.output_buff &&
           a.output_buff_size == b.output_buff_size && a.data_ptr == b.data_ptr && a.data_size == b.data_size &&
           a.yield_data_ptr == b.yield_data_ptr && a.yield_data_size == b.yield_data_size;
}
