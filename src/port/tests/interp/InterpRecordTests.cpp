/*
 * Checks the recorder that collects matrices while a frame is built and hands the finished frame
 * over by its display-list start. Port_InterpBeginFrame opens a frame and finishes the one before
 * it, tagging adds matrices to the open frame, and Take returns a finished frame or finishes the
 * open one. The recorder's state is shared by the whole process, so the fixture resets it around
 * each test. The last tests check how fixed-point matrices are read back as floats.
 */
#include "fakes/DisplayListBuilder.h"
#include "port/interp/interp_record.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>

namespace {

using Port::Interp::FramePtr;
using Port::Interp::QueuedFrames;
using Port::Interp::Take;

const void* Site(uintptr_t n) {
    return reinterpret_cast<const void*>(n);
}

// Heap matrices (host pointers above 4 GiB) and display-list starts that only identify frames.
class InterpRecording : public ::testing::Test {
protected:
    // Recording is switched on after the reset and before a test begins its first frame, since the
    // switch takes effect for frames begun after it.
    void SetUp() override {
        Port::Interp::Reset();
        Port::Interp::SetRecording(true);
    }
    void TearDown() override { Port::Interp::Reset(); }

    Rastra::MtxS* NewMatrix(float x) {
        // The fixture owns the matrix until after TearDown, because the recorder reads its value
        // only when the frame is finished. The address must not fit in 32 bits, or the tag would
        // be dropped as a console address.
        mMatrices.push_back(std::make_unique<Rastra::MtxS>(Fakes::ToMtx(Fakes::Translation(x, 0, 0).mf)));
        Rastra::MtxS* m = mMatrices.back().get();
        EXPECT_GT(reinterpret_cast<uintptr_t>(m), 0xffffffffull) << "the test needs host pointers above 4 GiB";
        return m;
    }
    static const void* List(uintptr_t n) { return reinterpret_cast<const void*>(0x7f0000000000ull + n * 0x1000); }
    // Starts the frame of list n and tags one matrix in it.
    void FrameWithOneMatrix(uintptr_t n) {
        // The matrix carries n as its x, so a test can tell from the value which frame it was
        // given.
        Port_InterpBeginFrame(List(n));
        Port_InterpTagMtx(NewMatrix(static_cast<float>(n)), Site(1));
    }

    std::deque<std::unique_ptr<Rastra::MtxS>> mMatrices;
};

TEST_F(InterpRecording, ConsoleAddressIsNeverRecordedSoTheFrameFindsNoRecord) {
    // A readable page below 2^32, where console addresses lie: were it recorded, reading it would not fault.
    void* low = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(low, MAP_FAILED);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(low) >> 32, 0u);
    Port_InterpBeginFrame(List(1));
    Port_InterpTagMtx(low, Site(1));
    Port_InterpBeginFrame(List(2));
    EXPECT_EQ(QueuedFrames(), 0u);
    EXPECT_EQ(Take(List(1)), nullptr);
    munmap(low, 4096);
}

// Beginning frame 7 finishes frame 6, which leaves 3 to 6 waiting. The failed Take of frame 2 must
// not disturb them, and frame 3 keeps the serial it got when recorded.
TEST_F(InterpRecording, AtMostFourFinishedFramesWaitAndTheOldestGoFirst) {
    for (uintptr_t n = 1; n <= 6; ++n) {
        FrameWithOneMatrix(n);
    }
    Port_InterpBeginFrame(List(7));
    EXPECT_EQ(QueuedFrames(), 4u);
    EXPECT_EQ(Take(List(2)), nullptr) << "pushed out by a later frame";
    const FramePtr third = Take(List(3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->serial, 3u);
    EXPECT_EQ(third->mats[0].v.mf[3][0], 3.0f);
}

// Taking frame 2 drops frame 1 with it and leaves 3 and 4; frame 4 can then be taken past 3.
TEST_F(InterpRecording, TakingAFrameRemovesOlderFramesAndKeepsNewerOnes) {
    for (uintptr_t n = 1; n <= 4; ++n) {
        FrameWithOneMatrix(n);
    }
    Port_InterpBeginFrame(List(5));
    ASSERT_NE(Take(List(2)), nullptr);
    EXPECT_EQ(QueuedFrames(), 2u);
    EXPECT_EQ(Take(List(1)), nullptr);
    EXPECT_NE(Take(List(4)), nullptr);
}

// No later frame has begun, so Take itself has to finish frame 2, turning its tags into matrices,
// and drops the older frame 1.
TEST_F(InterpRecording, TakingTheFrameBeingRecordedClearsTheQueue) {
    FrameWithOneMatrix(1);
    FrameWithOneMatrix(2);
    const FramePtr frame = Take(List(2));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mats.size(), 1u);
    EXPECT_TRUE(frame->tags.empty());
    EXPECT_EQ(QueuedFrames(), 0u);
    EXPECT_EQ(Take(List(2)), nullptr) << "a frame is handed over once";
}

TEST_F(InterpRecording, ValuesAreReadWhenTheFrameIsFinishedNotWhenTagged) {
    Port_InterpBeginFrame(List(1));
    Rastra::MtxS* m = NewMatrix(0);
    Port_InterpTagMtx(m, Site(1));
    *m = Fakes::ToMtx(Fakes::Translation(12.5f, -3.25f, 7).mf);
    const FramePtr frame = Take(List(1));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mats[0].v.mf[3][0], 12.5f);
    EXPECT_EQ(frame->mats[0].v.mf[3][1], -3.25f);
}

// The node set last applies to the tags after it. Indices count within a group, so the third
// matrix starts again at 0.
TEST_F(InterpRecording, GroupsAreKeyedBySiteAndSceneNode) {
    int nodeA = 0;
    int nodeB = 0;
    Port_InterpBeginFrame(List(1));
    Port_InterpNode(&nodeA);
    Port_InterpTagMtx(NewMatrix(1), Site(0x400100));
    Port_InterpTagMtx(NewMatrix(2), Site(0x400100));
    Port_InterpNode(&nodeB);
    Port_InterpTagMtx(NewMatrix(3), Site(0x400100));
    const FramePtr frame = Take(List(1));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->mats.size(), 3u);
    EXPECT_EQ(frame->groups.size(), 2u);
    EXPECT_EQ(frame->mats[0].group, frame->mats[1].group);
    EXPECT_NE(frame->mats[0].group, frame->mats[2].group) << "same call site, another node";
    EXPECT_EQ(frame->mats[0].index, 0u);
    EXPECT_EQ(frame->mats[1].index, 1u);
    EXPECT_EQ(frame->mats[2].index, 0u);
}

TEST_F(InterpRecording, TheSameMatrixTaggedTwiceIsTwoEntries) {
    Port_InterpBeginFrame(List(1));
    Rastra::MtxS* m = NewMatrix(4);
    Port_InterpTagMtx(m, Site(1));
    Port_InterpTagMtx(m, Site(1));
    const FramePtr frame = Take(List(1));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mats.size(), 2u);
    EXPECT_EQ(frame->mats[1].index, 1u);
}

// Frame 1 is still open when the switch goes off, and beginning frame 2 finishes and queues it all
// the same.
TEST_F(InterpRecording, SwitchedOffTheNextFrameRecordsNothing) {
    FrameWithOneMatrix(1);
    Port::Interp::SetRecording(false);
    FrameWithOneMatrix(2);
    Port_InterpBeginFrame(List(3));
    EXPECT_EQ(Take(List(2)), nullptr);
    EXPECT_NE(Take(List(1)), nullptr) << "the frame recorded before is still queued";
}

TEST_F(InterpRecording, TheTranslatorsFlushesCountGenerations) {
    const uint64_t before = Port::Interp::MapGeneration();
    Port_InterpMapsChanged();
    Port_InterpMapsChanged();
    EXPECT_EQ(Port::Interp::MapGeneration(), before + 2);
}

struct FixedCase {
    float value;
};

class FixedPointRead : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedPointRead, EvenAndOddElementsComeBackFromTheirHalves) {
    const float v = GetParam().value;
    Rastra::MtxF f{};
    float* e = &f.mf[0][0];
    for (int n = 0; n < 16; ++n) {
        // Odd elements get about half of v plus n steps of 1/65536, so swapped halves show. For v
        // = 1, element 3 is 0.5 + 3/65536.
        e[n] = (n % 2 == 0) ? v : std::round(v * 32768.0f) / 65536.0f + static_cast<float>(n) / 65536.0f;
    }
    const Rastra::MtxS fixed = Fakes::ToMtx(f.mf);
    const Rastra::MtxF back = Port::Interp::ReadFixed(&fixed);
    for (int n = 0; n < 16; ++n) {
        EXPECT_FLOAT_EQ((&back.mf[0][0])[n], e[n]) << "element " << n;
    }
}

// The values include the smallest negative step, -1/65536, and the lowest 16.16 number, -32768,
// where a wrong sign in either half would show.
INSTANTIATE_TEST_SUITE_P(Values, FixedPointRead,
                         ::testing::Values(FixedCase{0.0f}, FixedCase{1.0f}, FixedCase{-1.5f}, FixedCase{0.25f},
                                           FixedCase{-0.0000152587890625f}, FixedCase{32767.5f}, FixedCase{-32768.0f}));

// 0x8000 / 65536 is 0.5 and 0x4000 / 65536 is 0.25, which gives 2.5 and 3.25. The upper fraction
// half must be read as unsigned although its word is negative.
TEST(InterpReadFixed, WordLayoutPutsTheEvenElementInTheUpperHalves) {
    Rastra::MtxS m{};
    m.m[0] = static_cast<int32_t>(0x00020003u); // integer halves of elements 0 and 1
    m.m[8] = static_cast<int32_t>(0x80004000u); // their fraction halves
    const Rastra::MtxF f = Port::Interp::ReadFixed(&m);
    EXPECT_EQ(f.mf[0][0], 2.5f);
    EXPECT_EQ(f.mf[0][1], 3.25f);
}

} // namespace
