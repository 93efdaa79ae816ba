#include "InterpreterFixture.h"

#include "fakes/LogCapture.h"
#include "rastra/interpreter/DispatchState.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace RastraTest;
using ::testing::ElementsAre;

namespace {

// Marks that a command ran: geometry-mode bit n (the keep mask keeps everything else).
void Mark(DisplayList& dl, int bit) {
    dl.Op(0xD9, 0xFFFFFF, uint64_t{1} << bit);
}

class Dispatch : public InterpreterTest {
protected:
    uint32_t Marks() { return Zsp().geometry_mode; }
};

TEST_F(Dispatch, ListOfOnlyEndPreparesAndFinishesTheFrame) {
    mGfx->StartFrame();
    mApi.Clear();
    DisplayList dl;
    dl.End();
    Run(dl);
    EXPECT_THAT(mApi.mLog, ElementsAre("UpdateFramebufferParameters(0, 640, 480, 1, false, true, true, false)",
                                       "StartFrame()", "StartDrawToFramebuffer(1, 2)", "ClearFramebuffer(false, true)",
                                       "StartDrawToFramebuffer(0, 1)", "ClearFramebuffer(true, true)",
                                       "GetFramebufferTextureId(1)"));
    EXPECT_EQ(mGfx->mTargets.mGfxFrameBufferFb, 1);
    EXPECT_TRUE(Rastra::gDispatch.execStack.cmd_stack.empty());
}

TEST_F(Dispatch, CalledListReturnsToTheCommandAfterTheCall) {
    DisplayList b;
    Mark(b, 1);
    b.End();
    DisplayList main;
    Mark(main, 0);
    main.Op(0xDE, 0, b.Addr());
    Mark(main, 2);
    main.End();
    Run(main);
    EXPECT_EQ(Marks(), 0b111u);
    EXPECT_TRUE(Rastra::gDispatch.execStack.gfx_path.empty());
}

TEST_F(Dispatch, BranchGivesUpTheListThatBranched) {
    DisplayList b;
    Mark(b, 1);
    b.End();
    DisplayList a;
    a.Op(0xDE, 0x010000, b.Addr());
    Mark(a, 4);
    a.End();
    DisplayList main;
    main.Op(0xDE, 0, a.Addr());
    Mark(main, 3);
    main.End();
    Run(main);
    EXPECT_EQ(Marks(), (1u << 1) | (1u << 3));
}

TEST_F(Dispatch, BranchToNullEndsTheListButKeepsTheMarker) {
    DisplayList a;
    a.Op(0x33).Add(0);       // marker with its payload
    a.Op(0xDE, 0x010000, 0); // branch to nothing
    Mark(a, 5);
    a.End();
    DisplayList main;
    main.Op(0xDE, 0, a.Addr());
    Mark(main, 6);
    main.Op(0xDE, 0x010000, 0); // ends the run without an end command, which would clear the marker
    Run(main);
    EXPECT_EQ(Marks(), 1u << 6);
    EXPECT_TRUE(mGfx->mRun.mMarkerOn);
}

TEST_F(Dispatch, TwoBranchesInARowRemoveBothNullMarkers) {
    DisplayList c;
    Mark(c, 2);
    c.End();
    DisplayList b;
    b.Op(0xDE, 0x010000, c.Addr());
    DisplayList a;
    a.Op(0xDE, 0x010000, b.Addr());
    DisplayList main;
    main.Op(0xDE, 0, a.Addr());
    Mark(main, 7);
    main.End();
    Run(main);
    EXPECT_EQ(Marks(), (1u << 2) | (1u << 7));
    EXPECT_TRUE(Rastra::gDispatch.execStack.gfx_path.empty());
    EXPECT_TRUE(Rastra::gDispatch.execStack.cmd_stack.empty());

    // Back in the caller the path is the caller's own: a breakpoint on its next command is met.
    Zsp().geometry_mode = 0;
    mDebugger->DebugDisplayList(&main[0]);
    mDebugger->SetBreakPoint({&main[1]});
    Run(main);
    EXPECT_EQ(Marks(), 1u << 2);
}

TEST_F(Dispatch, OpcodeMissingFromTheSetAbandonsTheListAndLogs) {
    Fakes::LogCapture log;
    DisplayList a;
    a.Op(0xDD, Rastra::ucode_rastra);
    a.Op(0x07);
    a.Op(0xD9, 0, 1); // not reached
    a.Op(0xB8);       // an end, so that a list run on past the opcode still stops
    DisplayList main;
    main.Op(0xDE, 0, a.Addr()); // the called list switches to the Rastra set, which stays
    main.Op(0xB7, 0, 1u << 9);  // Rastra G_SETGEOMETRYMODE
    main.Op(0xB8);
    Run(main);
    EXPECT_TRUE(log.Contains("[critical] Unhandled OP code: 0x7, for loaded ucode: 1"));
    EXPECT_EQ(Marks(), 1u << 9);
}

TEST_F(Dispatch, QuadOpcodeDrawsUnderRastraEx2) {
    Fakes::LogCapture log;
    DisplayList main;
    main.Op(0x07);
    main.End();
    Run(main);
    EXPECT_FALSE(log.Contains("Unhandled"));
}

TEST_F(Dispatch, SetSwitchClearsFogOnlyForSetsUpToFour) {
    struct Row {
        uint32_t set;
        bool fogCleared;
    };
    for (const Row row : {Row{4, true}, Row{5, false}}) {
        Zsp().fog_mul = 7;
        Zsp().fog_offset = 9;
        DisplayList only;
        only.Op(0xDD, row.set);
        only.End(); // 0xDF ends the list in the RastraEX2 and SprastraEX sets alike
        Run(only);
        EXPECT_EQ(Zsp().fog_mul == 0, row.fogCleared) << "set " << row.set;
        EXPECT_EQ(Rastra::gDispatch.ucodeHandlerIndex, row.set);
        Rastra::gDispatch.ucodeHandlerIndex = 4;
    }
}

TEST_F(Dispatch, InvalidSetLogsAndSkipsSetCommandsButRunsSharedOnes) {
    Fakes::LogCapture log;
    DisplayList dl;
    dl.Op(0xDD, 6);
    dl.Op(0xD9, 0xFFFFFF, 1);   // set-specific: logged and skipped
    dl.Op(0xFB, 0, 0x11223344); // display-processor: runs
    dl.Op(0xDD, 4);
    dl.End();
    Run(dl);
    EXPECT_TRUE(log.Contains("[critical] Unhandled OP code: 0xD9, invalid ucode: 6"));
    EXPECT_EQ(Zsp().geometry_mode, 0u);
    EXPECT_EQ(Zdp().env_color.r, 0x11);
    EXPECT_EQ(Zdp().env_color.a, 0x44);
}

// A list that ends right after a command of several records must still end there: the command is skipped and
// nothing after the end runs.
TEST_F(Dispatch, CommandOfSeveralRecordsNeverStepsOverTheEnd) {
    struct Row {
        uint8_t op;
        int records; // records the command reads after its own
    };
    for (const Row row : {Row{0xE4, 2}, Row{0xE5, 2}, Row{0x37, 2}, Row{0x3C, 2}, Row{0x4A, 4}, Row{0x38, 1},
                          Row{0x47, 1}, Row{0x33, 1}}) {
        for (int endAt = 1; endAt <= row.records; endAt++) {
            Zsp().geometry_mode = 0;
            DisplayList dl;
            dl.Op(row.op);
            for (int i = 1; i < endAt; i++) {
                dl.Op(0xE7);
            }
            dl.End();
            // Where a command that read its records anyway would go on.
            for (int i = endAt; i < row.records; i++) {
                dl.Op(0xE7);
            }
            Mark(dl, 3);
            dl.End();
            Run(dl);
            EXPECT_EQ(Marks(), 0u) << std::hex << int{row.op} << " with the end at record " << endAt;
        }
    }
}

// The translator ends a console list with 0xDF whatever set the list switched to; in a Rastra set that record
// abandons the list, so a rectangle before it must not read past it either.
TEST_F(Dispatch, RectangleBeforeTheEndOfAnotherSetStopsThere) {
    DisplayList dl;
    dl.Op(0xDD, Rastra::ucode_rastrab);
    dl.Op(0xE5);
    dl.Op(0xE7);
    dl.End();
    dl.Op(0xFB, 0, 0x11223344); // would run if the rectangle stepped over the end
    dl.Op(0xB8);
    Run(dl);
    EXPECT_EQ(Zdp().env_color.r, 0);
}

TEST_F(Dispatch, UnknownCommandSetStillEndsAtItsEndCommand) {
    DisplayList dl;
    dl.Op(0xDD, 0x7FF); // a console list's own ucode load: no set of ours
    dl.Op(0xE7);
    dl.End();
    dl.Op(0xFB, 0, 0x11223344); // display-processor: would run if the end were skipped
    dl.Op(0xDD, 4);
    dl.End();
    Run(dl);
    EXPECT_EQ(Zdp().env_color.r, 0);
}

// A console list may point a segment into its own data; an offset past the end of that data names nothing.
TEST_F(Dispatch, SegmentIntoConsoleDataEndsWithTheData) {
    static uint8_t sData[64];
    Rastra::gPortServices.rawExtent = [](const void* p) -> size_t {
        const auto* at = static_cast<const uint8_t*>(p);
        return at >= sData && at < sData + 48 ? static_cast<size_t>(sData + 48 - at) : 0;
    };
    auto* saved = Rastra::gPortServices.addressResolver;
    mGfx->mRun.mSegmentPointers[6] = reinterpret_cast<uintptr_t>(sData + 16); // 32 bytes of data left
    const uintptr_t base = mGfx->mRun.mSegmentPointers[6];
    const Rastra::AddressResolver knowsNothing = [](uint32_t) -> void* { return nullptr; };
    for (const bool resolver : {true, false}) {
        Rastra::gPortServices.addressResolver = resolver ? knowsNothing : nullptr;
        // With the resolver the last bit is part of the offset; without it, it marks a segmented address.
        EXPECT_EQ(mGfx->SegAddr(0x06000011), base + (resolver ? 0x11 : 0x10)) << resolver;
        EXPECT_EQ(mGfx->SegAddr(0x0600001F), base + (resolver ? 0x1F : 0x1E)) << resolver;
        EXPECT_EQ(mGfx->SegAddr(0x06000021), 0u) << resolver;
        EXPECT_EQ(mGfx->SegAddr(0x060000FF), 0u) << resolver;
    }
    Rastra::gPortServices.addressResolver = knowsNothing;
    EXPECT_EQ(mGfx->SegAddr(0x06000020), 0u);
    // A console value as a base stays a console value, also when the offset carries it past 32 bits.
    mGfx->mRun.mSegmentPointers[7] = 0xFFFF0000;
    Rastra::gPortServices.addressResolver = nullptr;
    EXPECT_EQ(mGfx->SegAddr(0x07010005), 0x00000004u);
    Rastra::gPortServices.addressResolver = saved;
    Rastra::gPortServices.rawExtent = nullptr;
}

// A translated list that ends with a branch has no end command after it.
TEST_F(Dispatch, BranchEndsTheListForRectanglesAndUnknownSets) {
    DisplayList target;
    target.End();
    for (const bool unknownSet : {false, true}) {
        Zdp().env_color.r = 0;
        DisplayList dl;
        dl.Op(0xDD, unknownSet ? 0x8000 : 4);
        dl.Op(0xE4);
        dl.Op(0xE7);
        dl.Op(0xDE, 1 << 16, target.Addr());
        dl.Op(0xFB, 0, 0x11223344); // past the list's last record
        dl.Op(0xDD, 4);
        dl.End();
        Run(dl);
        EXPECT_EQ(Zdp().env_color.r, 0) << unknownSet;
        Rastra::gDispatch.ucodeHandlerIndex = Rastra::ucode_rastraex2;
    }
}

TEST_F(Dispatch, LightFromConsoleDataThatEndsSoonerIsNotRead) {
    static uint8_t sShortLight[32];
    std::fill(std::begin(sShortLight), std::end(sShortLight), uint8_t{0x7F});
    Rastra::gPortServices.rawExtent = [](const void* p) -> size_t {
        const auto* at = static_cast<const uint8_t*>(p);
        return at >= sShortLight && at < sShortLight + 32 ? static_cast<size_t>(sShortLight + 32 - at) : 0;
    };
    const auto before = Zsp().current_lights[0];
    mGfx->GfxSpMovememRastraex2(10, 48, sShortLight + 24); // 8 bytes left; a light takes 16
    EXPECT_EQ(std::memcmp(&before, &Zsp().current_lights[0], sizeof(before)), 0);
    mGfx->GfxSpMovememRastraex2(10, 48, sShortLight);
    EXPECT_NE(std::memcmp(&before, &Zsp().current_lights[0], sizeof(before)), 0);
    Rastra::gPortServices.rawExtent = nullptr;
}

// A call may lead into console data (a segment a console list set, a translation cached before that setting): its
// bytes are console-format, and read as native records their words would be taken for host pointers.
TEST_F(Dispatch, ListsInConsoleDataOrOffTheRecordGridAreNotRun) {
    Fakes::LogCapture log;
    DisplayList console;
    Mark(console, 1);
    console.End();
    static const uint8_t* sConsoleStart;
    sConsoleStart = reinterpret_cast<const uint8_t*>(console.Data());
    Rastra::gPortServices.rawExtent = [](const void* p) -> size_t {
        const auto* at = static_cast<const uint8_t*>(p);
        return at >= sConsoleStart && at < sConsoleStart + 32 ? static_cast<size_t>(sConsoleStart + 32 - at) : 0;
    };
    // Read from 4 bytes in, these records would set mark 3 and end.
    DisplayList native;
    native.Add(uint64_t{0xD9FFFFFF} << 32, uint64_t{1} << 3 << 32);
    native.Add(uint64_t{0xDF000000} << 32, 0);
    DisplayList main;
    Mark(main, 0);
    main.Op(0xDE, 0, console.Addr());
    main.Op(0xDE, 0, native.Addr() + 4); // inside a native list, off its records
    Mark(main, 2);
    main.End();
    Run(main);
    Rastra::gPortServices.rawExtent = nullptr;
    EXPECT_EQ(Marks(), 0b101u);
    EXPECT_TRUE(log.Contains("lies in console data")) << log.Text();
}

// Console addresses the resolver does not map, and segment bases that are console addresses, are never read.
TEST_F(Dispatch, ConsoleAddressesAreNeverReadAsHostPointers) {
    Fakes::LogCapture log;
    auto* saved = Rastra::gPortServices.addressResolver;
    Rastra::gPortServices.addressResolver = [](uint32_t) -> void* { return nullptr; };
    DisplayList dl;
    dl.Op(0xDB, 6 << 16 | 6 * 4, 0x80001000); // segment 6 at a console address
    dl.Op(0xDA, 0x03, 0x06000040);            // a matrix in it
    dl.Op(0xDC, 0x08, 0x06000080);            // a viewport in it
    dl.End();
    Run(dl);
    Rastra::gPortServices.addressResolver = nullptr;
    DisplayList unresolved;
    unresolved.Op(0xDA, 0x03, 0x30001000);
    unresolved.Op(0xDC, 0x08, 0x30002000);
    unresolved.End();
    Run(unresolved);
    Rastra::gPortServices.addressResolver = saved;
    EXPECT_TRUE(log.Contains("is not a host address")) << log.Text();
}

TEST_F(Dispatch, ResourcePathCommandWithImplausiblePointerIsSkippedWithoutLookup) {
    int lookups = 0;
    Rastra::PortServices services;
    services.GetResourceRawPointerByPath = [&](const char*) {
        lookups++;
        return nullptr;
    };
    Rastra::InstallServices(services);
    const char* missing = "missing/list";
    DisplayList dl;
    dl.Op(0x27, 0, 0x1234);
    dl.Op(0x27, 0, reinterpret_cast<uintptr_t>(missing));
    Mark(dl, 3);
    dl.End();
    Run(dl);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(Marks(), 1u << 3);
}

TEST_F(Dispatch, BreakpointStopsBeforeTheCommandAndDrawsWhatWasBatched) {
    DisplayList dl;
    Mark(dl, 0);
    Mark(dl, 1);
    Mark(dl, 2);
    dl.End();
    mDebugger->DebugDisplayList(&dl[0]);
    mDebugger->SetBreakPoint({&dl[2]});
    Run(dl);
    EXPECT_EQ(Marks(), 0b011u);
    EXPECT_THAT(Rastra::gDispatch.execStack.gfx_path, ElementsAre(&dl[2]));
}

// The dispatcher asks the debugger before every command, not once per list: an inspection that a command starts
// (here the lookup of a resource path) stops at its breakpoint further down the same list.
TEST_F(Dispatch, InspectionStartedByACommandStopsAtItsBreakpointInTheSameList) {
    DisplayList dl;
    Mark(dl, 0);
    const char* path = "some/list";
    dl.Op(0x27, 0, reinterpret_cast<uintptr_t>(path));
    Mark(dl, 2);
    Mark(dl, 3);
    dl.End();
    Rastra::PortServices services;
    bool started = false;
    services.GetResourceRawPointerByPath = [&](const char*) -> void* {
        // Placing the breakpoint walks the list, which looks the path up again.
        if (!started) {
            started = true;
            mDebugger->DebugDisplayList(&dl[0]);
            mDebugger->SetBreakPoint({&dl[2]});
        }
        return nullptr;
    };
    Rastra::InstallServices(services);
    Run(dl);
    EXPECT_EQ(Marks(), 1u << 0);
    EXPECT_THAT(Rastra::gDispatch.execStack.gfx_path, ElementsAre(&dl[2]));
}

TEST_F(Dispatch, OpcodeNameLookupFollowsTheTables) {
    Fakes::LogCapture log;
    EXPECT_EQ(Rastra::GfxGetOpcodeName(static_cast<int8_t>(0xDD)), nullptr);
    EXPECT_TRUE(log.Contains("Unhandled OP code: 0xDD, for loaded ucode: 4"));
    EXPECT_STREQ(Rastra::GfxGetOpcodeName(0x07), "G_QUAD");
    EXPECT_STREQ(Rastra::GfxGetOpcodeName(0x31), "G_DL_KZR_HASH");
    EXPECT_STREQ(Rastra::GfxGetOpcodeName(static_cast<int8_t>(0xFC)), "G_SETCOMBINE");
}

TEST_F(Dispatch, ListThatCallsItselfEndsWithOneErrorLine) {
    Fakes::LogCapture log;
    DisplayList dl;
    dl.Op(0xDE, 0, 0);
    dl.End();
    dl[0].words.w1 = dl.Addr();
    Run(dl);
    EXPECT_EQ(log.Count("calls itself without end"), 1u);
    EXPECT_TRUE(Rastra::gDispatch.execStack.cmd_stack.empty());
}

TEST_F(Dispatch, ListThatJumpsToItselfInPlaceEndsWithOneErrorLine) {
    Fakes::LogCapture log;
    DisplayList dl;
    dl.Op(0x31, 0x010000, 0);
    dl.End();
    dl[0].words.w1 = dl.Addr();
    Run(dl);
    EXPECT_EQ(log.Count("calls itself without end"), 1u);
}

TEST_F(Dispatch, CorruptCommandPointerIsDroppedAndTheCallerGoesOn) {
    DisplayList dl;
    dl.Op(0xDE, 0, 0x80001000); // an unresolved console address
    Mark(dl, 4);
    dl.End();
    Run(dl);
    EXPECT_EQ(Marks(), 1u << 4);
}

TEST_F(Dispatch, ConditionalDepthBranchFromTheTranslatorIsHandled) {
    DisplayList target;
    Mark(target, 1);
    target.End();
    struct Row {
        float vertexZ;
        uint32_t depth;
        uint32_t expected;
    };
    for (const Row row : {Row{10.0f, 20, 1u << 1}, Row{30.0f, 20, 1u << 2}}) {
        Zsp().geometry_mode = 0;
        Zsp().loaded_vertices[3].z = row.vertexZ;
        DisplayList dl;
        dl.Op(0xE1, 0, target.Addr());
        dl.Op(0x04, (3 * 5) << 12 | (3 * 2), row.depth);
        Mark(dl, 2);
        dl.End();
        Run(dl);
        EXPECT_EQ(Marks(), row.expected) << "z " << row.vertexZ;
    }
}

TEST_F(Dispatch, DepthBranchOnASlotOutsideTheTableDoesNotBranch) {
    DisplayList target;
    Mark(target, 1);
    target.End();
    DisplayList dl;
    dl.Op(0xE1, 0, target.Addr());
    dl.Op(0x04, 200 * 2, 0xFFFFFFFF);
    Mark(dl, 2);
    dl.End();
    Run(dl);
    EXPECT_EQ(Marks(), 1u << 2);
}

TEST_F(Dispatch, ListIndexCallsIntoASegment) {
    DisplayList seg;
    seg.End();
    Mark(seg, 5);
    seg.End();
    mGfx->mRun.mSegmentPointers[3] = seg.Addr();
    DisplayList dl;
    dl.Op(0x3D, 0, (3u << 24) | 1);   // command 1 of segment 3
    dl.Op(0x3D, 0, (200u << 24) | 1); // segment outside the table: nothing
    dl.End();
    Run(dl);
    EXPECT_EQ(Marks(), 1u << 5);
}

// Console address forms and their host pointers.
TEST_F(Dispatch, SegmentedAddressesResolveByTheOneRule) {
    static uint8_t sBlob[64];
    mGfx->mRun.mSegmentPointers[2] = 0x7000000000;
    const uintptr_t blob = reinterpret_cast<uintptr_t>(sBlob);
    struct Row {
        bool resolver;
        uintptr_t w1;
        uintptr_t expected;
    };
    Rastra::gPortServices.addressResolver = [](uint32_t addr) -> void* {
        return addr == 0x80000010 ? reinterpret_cast<void*>(0x6000000000) : nullptr;
    };
    const Row rows[] = {
        {true, 0x02000040, 0x7000000040},
        {true, 0x02123440, 0x7000123440},         // the offset is 24 bits
        {true, 0xFFFFFFFF02000040, 0x7000000040}, // sign-extended
        {true, 0x80000010, 0x6000000000},
        {true, 0x05000000, 0},             // unset segment goes to the resolver, which knows nothing
        {true, blob, blob},                // a host pointer
        {false, 0x02000041, 0x7000000040}, // marked segmented address without a resolver
        {false, 0x02123441, 0x7000123440},
        {false, 0x05000041, 0x05000041}, // marked, segment unset: unchanged
        {false, 0x40000001, 0},          // marked, segment 64: outside the table
        {false, blob | 1, blob | 1},     // an odd host pointer is not a segment
    };
    for (const Row& row : rows) {
        auto* saved = Rastra::gPortServices.addressResolver;
        if (!row.resolver) {
            Rastra::gPortServices.addressResolver = nullptr;
        }
        EXPECT_EQ(mGfx->SegAddr(row.w1), row.expected) << std::hex << row.w1;
        Rastra::gPortServices.addressResolver = saved;
    }
}

} // namespace

namespace {

class ResourceCommands : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        mList.Op(0xD9, 0xFFFFFF, 1u << 8);
        mList.End();
        mVerts[2] = Vtx(7, 8, 9);
        Rastra::PortServices services;
        services.GetResourceRawPointerByHash = [this](uint64_t hash) -> void* {
            mLookups++;
            if (hash == 0x1122334455667788ULL)
                return mList.Data();
            if (hash == 0xAABBCCDD00000001ULL)
                return mVerts;
            return nullptr;
        };
        Rastra::InstallServices(services);
    }

    DisplayList mList;
    Rastra::RastraVtx mVerts[4] = {};
    int mLookups = 0;
};

TEST_F(ResourceCommands, ListByHashIsCalledAndItsPayloadSkipped) {
    DisplayList dl;
    dl.Op(0x31).Add(0x11223344, 0x55667788);
    dl.Op(0x31).Add(0x99999999, 0x1); // not found: nothing
    Mark(dl, 3);
    dl.End();
    Run(dl);
    EXPECT_EQ(Zsp().geometry_mode, (1u << 8) | (1u << 3));
}

TEST_F(ResourceCommands, VertexHashResolvesOnceAndRewritesItsOperand) {
    mGfx->SpReset();
    DisplayList dl;
    dl.Op(0x32, 1 << 12 | 1 << 1, 2 * sizeof(Rastra::RastraVtx)).Add(0xAABBCCDD, 0x00000001);
    dl.End();
    Run(dl);
    Run(dl);
    EXPECT_EQ(mLookups, 1);
    EXPECT_EQ(dl[0].words.w1, reinterpret_cast<uintptr_t>(&mVerts[2]));
}

} // namespace
