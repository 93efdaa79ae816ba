/*
 * Walks a graphics command list before it is drawn and reports the first command in each list that
 * the draw could not handle. ValidateList empties the table of readable pages at depth 0 and hands
 * over to Walk, which calls itself for each branch it follows. Pointers wider than 32 bits go
 * through Readable, which consults that table before it probes memory through a pipe. The table,
 * the pipe and the message budget share one state object, which ResetListCheck puts back to its
 * defaults.
 */
#include "port/capture/list_check.h"

#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/gfx_types.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace Port::Shots {
namespace {

constexpr int kMaxListDepth = 24;
constexpr int kMaxListCommands = 200'000;
constexpr int kMessageBudget = 20;
constexpr uint32_t kOpEndList = 0xDF;
constexpr uint32_t kOpBranchList = 0xDE;
constexpr uintptr_t kPageShift = 12;
constexpr size_t kKnownPages = 4096;

struct ListCheckState {
    // Main thread only.
    int messagesLeft = kMessageBudget;
    bool pipeTried = false;
    int pipeFds[2] = {-1, -1};
    // Pages found readable during the current frame's check; a list points into the same few pages many times,
    // and a probe through the pipe costs two system calls.
    std::array<uintptr_t, kKnownPages> readablePages{};
    bool operator==(const ListCheckState&) const = default;
};

ListCheckState& TheListCheckState() {
    static ListCheckState sState;
    return sState;
}

[[maybe_unused]] const bool kListCheckRegistered =
    Lumo::StateRecords::Register("debug captures, list check and window actions, list check", TheListCheckState());

bool ListCheckReport() {
    ListCheckState& state = TheListCheckState();
    if (state.messagesLeft <= 0) {
        return false;
    }
    state.messagesLeft--;
    return true;
}

bool CarriesPointer(uint32_t op) {
    return op == 0x01 || op == 0xDA || op == 0xDC || op == kOpBranchList || op == 0xFD || op == 0xFE || op == 0xFF;
}

// A slot holds the page number plus one, so a zeroed slot matches no page, not even page 0. Pages
// 5 and 4101 share slot 5; the later one replaces the earlier, which costs another probe but gives
// no wrong answer.
bool PageKnownReadable(uintptr_t page) {
    const ListCheckState& state = TheListCheckState();
    return state.readablePages[page % kKnownPages] == page + 1;
}

// Whether the 8 bytes can be read: the kernel copies them into a pipe, or refuses with EFAULT.
bool Readable(uintptr_t address) {
    // Eight bytes can straddle two pages: address 0x1FFC starts in page 1 and its last byte,
    // 0x2003, lies in page 2, so both must be known.
    const uintptr_t first = address >> kPageShift;
    const uintptr_t last = (address + 7) >> kPageShift;
    if (PageKnownReadable(first) && PageKnownReadable(last)) {
        return true;
    }
    ListCheckState& state = TheListCheckState();
    if (!state.pipeTried) {
        state.pipeTried = true;
        if (pipe2(state.pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
            state.pipeFds[0] = state.pipeFds[1] = -1;
        }
    }
    // Without a pipe nothing can be probed, so pointers pass as readable and only the opcode and
    // null checks still work.
    if (state.pipeFds[0] < 0) {
        return true;
    }
    ssize_t wrote;
    do {
        wrote = write(state.pipeFds[1], reinterpret_cast<const void*>(address), 8);
    } while (wrote < 0 && errno == EINTR);
    // Whatever was written is drained at once. Otherwise the pipe would fill up, and its
    // non-blocking write would fail for readable addresses too.
    if (wrote > 0) {
        char sink[8];
        while (read(state.pipeFds[0], sink, static_cast<size_t>(wrote)) < 0 && errno == EINTR) {
        }
    }
    if (wrote != 8) {
        return false;
    }
    state.readablePages[first % kKnownPages] = first + 1;
    state.readablePages[last % kKnownPages] = last + 1;
    return true;
}

void Walk(const Gfx* list, int depth) {
    // The depth limit also ends a list that branches to itself. The first command is read here
    // without a probe, so the caller must pass a readable list.
    if (depth > kMaxListDepth || (list->w0 >> 24 & 0xFF) == kOpEndList) {
        return;
    }
    for (int i = 0; i < kMaxListCommands; i++) {
        const Gfx* cmd = list + i;
        const auto w0 = static_cast<uint32_t>(cmd->w0);
        const uint32_t op = w0 >> 24;
        const uintptr_t pointer = cmd->w1;
        if (op == kOpEndList) {
            return;
        }
        if (op >= 0x09 && op <= 0xD6) {
            if (ListCheckReport()) {
                std::fprintf(stderr, "[dlcheck] invalid opcode %02x (w0=%08x w1=%p) at %p depth %d\n", op, w0,
                             reinterpret_cast<void*>(pointer), static_cast<const void*>(cmd), depth);
            }
            // The return does not depend on the message budget, and it ends only this list: a
            // caller one level up goes on with its next command.
            return;
        }
        if (!CarriesPointer(op)) {
            continue;
        }
        if (op == kOpBranchList && pointer == 0) {
            if (ListCheckReport()) {
                std::fprintf(stderr, "[dlcheck] G_DL to NULL at %p depth %d\n", static_cast<const void*>(cmd), depth);
            }
            return;
        }
        // A value that fits in 32 bits is not taken as a host address, so it is neither probed nor
        // followed, even in a branch command.
        if (static_cast<uint64_t>(pointer) <= 0xFFFFFFFFull) {
            continue;
        }
        if (!Readable(pointer)) {
            if (ListCheckReport()) {
                std::fprintf(stderr, "[dlcheck] unreadable pointer %p in cmd %02x (w0=%08x) at %p depth %d (%s)\n",
                             reinterpret_cast<void*>(pointer), op, w0, static_cast<const void*>(cmd), depth, "frame");
            }
            return;
        }
        if (op == kOpBranchList) {
            Walk(reinterpret_cast<const Gfx*>(pointer), depth + 1);
            // A 1 in bits 16 to 23 marks a branch without return: 0xDE010000 ends this list here,
            // while 0xDE000000 continues with the next command.
            if ((w0 >> 16 & 0xFF) == 1) {
                return;
            }
        }
    }
}

} // namespace

bool ValidateListsWanted() {
    return sPortValidateDl.IsSet();
}

void ResetListCheck() {
    ListCheckState& state = TheListCheckState();
    // The descriptors must be closed before the assignment below overwrites them with -1. That
    // assignment also clears pipeTried, so the next probe opens a new pipe.
    for (int fd : state.pipeFds) {
        if (fd >= 0) {
            close(fd);
        }
    }
    state = {};
}

} // namespace Port::Shots

namespace Port {

void ValidateList(const void* list, int depth) {
    if (depth == 0) {
        // Memory may have been unmapped since the last frame.
        Shots::TheListCheckState().readablePages.fill(0);
    }
    Shots::Walk(static_cast<const Gfx*>(list), depth);
}

} // namespace Port
