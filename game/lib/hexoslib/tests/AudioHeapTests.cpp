/*
 * Checks the audio library's heap, linked list, byte copy and global synthesizer pointer, each
 * through its public calls and the fields they leave behind. Every test sets up its own storage;
 * the last one also changes the shared alGlobals and has to leave it null for whatever runs next.
 */
#include "audio/libaudio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// link must stay the first member: the list test casts an ALLink pointer straight back to its
// Node.
struct Node {
    ALLink link;
    int id;
};

TEST(AudioHeap, BaseIsAlignedAndAllocationsAreWholeSixteenBytes) {
    std::vector<u8> memory(256);
    ALHeap heap{};
    // The odd offset makes the heap move its base up to a multiple of 16.
    alHeapInit(&heap, memory.data() + 3, 200);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.base) % 16, 0u);
    EXPECT_GE(heap.base, memory.data() + 3);
    EXPECT_EQ(heap.cur, heap.base);
    EXPECT_EQ(heap.len, 200);
    EXPECT_EQ(heap.count, 0);
    // 1 x 1 byte takes 16, and 3 x 7 = 21 bytes take 32, which puts cur at 16 + 32 = 48 past the
    // base.
    u8* first = static_cast<u8*>(alHeapAlloc(&heap, 1, 1));
    u8* second = static_cast<u8*>(alHeapAlloc(&heap, 3, 7));
    EXPECT_EQ(first, heap.base);
    EXPECT_EQ(second, heap.base + 16);
    EXPECT_EQ(heap.cur, heap.base + 48);
}

TEST(AudioHeap, AllocationPastTheEndFailsAndChangesNothing) {
    std::vector<u8> memory(256);
    ALHeap heap{};
    alHeapInit(&heap, memory.data(), 64);
    ASSERT_NE(alHeapAlloc(&heap, 1, 48), nullptr);
    u8* before = heap.cur;
    // 48 of 64 bytes are taken; 17 more would round up to 32 and pass the end, while 16 fit
    // exactly.
    EXPECT_EQ(alHeapAlloc(&heap, 1, 17), nullptr);
    EXPECT_EQ(heap.cur, before);
    EXPECT_NE(alHeapAlloc(&heap, 1, 16), nullptr) << "exactly up to the end fits";
}

TEST(AudioList, LinkInsertsAfterAndUnlinkJoinsTheNeighbours) {
    Node head{{nullptr, nullptr}, 0};
    Node a{{nullptr, nullptr}, 1};
    Node b{{nullptr, nullptr}, 2};
    Node c{{nullptr, nullptr}, 3};
    alLink(&a.link, &head.link);
    // c goes in behind a first, then b behind a as well, so b has to land between them and the
    // order becomes a, b, c.
    alLink(&c.link, &a.link);
    alLink(&b.link, &a.link);
    std::vector<int> order;
    for (ALLink* l = head.link.next; l != nullptr; l = l->next) {
        order.push_back(reinterpret_cast<Node*>(l)->id);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c.link.prev, &b.link);
    alUnlink(&b.link);
    EXPECT_EQ(a.link.next, &c.link);
    EXPECT_EQ(c.link.prev, &a.link);
    EXPECT_EQ(b.link.next, &c.link) << "the unlinked node keeps its own links";
}

TEST(AudioList, CopyGoesForwardByteAfterByte) {
    u8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The ranges overlap: bytes 0 and 1 are written to 2 and 3, then read again from there for 4
    // and 5. A copy that preserved the source would leave 3, 4 in those places.
    alCopy(bytes, bytes + 2, 4);
    EXPECT_EQ(std::vector<u8>(bytes, bytes + 8), (std::vector<u8>{1, 2, 1, 2, 1, 2, 7, 8}));
    alCopy(bytes, bytes + 4, 0);
    alCopy(bytes, bytes + 4, -3);
    EXPECT_EQ(bytes[4], 1);
}

TEST(AudioGlobals, FirstInstalledSynthesizerStaysUntilClosed) {
    ALGlobals first{};
    ALGlobals second{};
    alInit(&first);
    // With one synthesizer installed, a second alInit leaves the pointer alone.
    alInit(&second);
    EXPECT_EQ(alGlobals, &first);
    alClose();
    EXPECT_EQ(alGlobals, nullptr);
    // This close runs with alGlobals already null.
    alClose();
}

} // namespace
